// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/FontConfig.h"

#ifdef SORVANE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace sorvqt {

FontConfigLoad::FontConfigLoad()
{
#ifdef SORVANE_FONTCONFIG
    // FcInit loads the configuration once a process; Qt's later call finds it.
    thread_ = std::thread([] { FcInit(); });
#endif
}

FontConfigLoad::~FontConfigLoad()
{
    wait();
}

void FontConfigLoad::wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace sorvqt
