#include "cache/Cache.h"

#include "platform/Platform.h"

#include <cmath>

namespace sorv {

double purgeDaysNumber(const std::string& text)
{
    // The number at the start of the text: blanks, a sign, digits and a
    // decimal fraction. Anything else ends it; no digits at all give 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    if (negative)
        value = -value;

    return std::nearbyint(value); // halves to the even neighbour
}

bool writePurgeDays(App& app, const std::string& text)
{
    // A value the file holds already is not written again, so that leaving
    // the controls of a read-only file without a change reports nothing.
    if (app.configIni.getValue("Core.System", "PurgeCacheDays", "\x01") == text)
        return true;
    if (app.configIni.setValue("Core.System", "PurgeCacheDays", text))
        return true;
    app.msg("Unable to write the purge days '" + text + "' to the file '" + plat::toNative(app.configIni.path()) + "':\r\n" +
                app.configIni.lastError(),
            forms::mb::Exclamation);
    return false;
}

} // namespace sorv
