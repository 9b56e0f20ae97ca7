// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/Cache.h"

#include "platform/Platform.h"
#include "settings/LeadingNumber.h"

#include <cmath>

namespace sorv {

double purgeDaysNumber(const std::string& text)
{
    // Blanks, a sign, digits and a decimal fraction; anything else ends it.
    return std::nearbyint(leadingNumber(text, {.fraction = true})); // halves to the even neighbour
}

bool writePurgeDays(App& app, const std::string& text)
{
    // A value the file holds already is not written again, so that leaving
    // the controls of a read-only file without a change reports nothing.
    if (app.configIni.getValue("Core.System", "PurgeCacheDays", "\x01") == text)
        return true;
    if (app.configIni.setValue("Core.System", "PurgeCacheDays", text))
        return true;
    app.msg("Unable to write the purge days '" + text + "' to the file '" + plat::toNative(app.configIni.path()) +
                "':\r\n" + app.configIni.lastError(),
            forms::mb::Exclamation);
    return false;
}

} // namespace sorv
