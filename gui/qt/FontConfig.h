// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's font configuration (fontconfig), loaded on a thread of its
// own while the program reaches the window system, so the first text the
// window measures finds it ready. Where the program is built without
// fontconfig, nothing is done.
#pragma once

#include <thread>

namespace sorvqt {

class FontConfigLoad {
public:
    FontConfigLoad();
    ~FontConfigLoad();
    FontConfigLoad(const FontConfigLoad&) = delete;
    FontConfigLoad& operator=(const FontConfigLoad&) = delete;

    // Returns once the configuration is loaded.
    void wait();

private:
    std::thread thread_;
};

} // namespace sorvqt
