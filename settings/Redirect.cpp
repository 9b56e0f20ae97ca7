// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Redirect.h"

#include "platform/Text.h"
#include "settings/LeadingNumber.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace sorv {

namespace {

// The number of a key Server<number>; -1 for any other key.
long serverNumber(const std::string& key)
{
    // A bare "Server" is refused here too, so at least one character is left to parse after the
    // prefix.
    if (key.size() <= 6 || !plat::equalsNoCase(std::string_view(key).substr(0, 6), "Server"))
        return -1;
    long n = 0;
    const char* first = key.data() + 6;
    const char* last = key.data() + key.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    // The whole rest of the key must be a number: "Server12x" stops at the x and fails on end, an
    // overflow fails on ec, and "Server-1" parses but fails on n >= 0. Leading zeros pass, so
    // "Server01" gives 1.
    return ec == std::errc() && end == last && n >= 0 ? n : -1;
}

// The value of a key without creating its section; "" when absent.
std::string peekValue(const CCfgIO& settings, const char* section, const char* key)
{
    // getValue is not const and can't be called on this store, so the key is looked for by
    // position instead.
    const int n = settings.sectionLen(section);
    for (int i = 1; i <= n; ++i)
        if (plat::equalsNoCase(settings.fieldGetIdx(section, i), key))
            return settings.getValueIdx(section, i);
    return {};
}

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // The count takes in both end characters: in "  a b " they are at 2 and 4, so 3 characters
    // remain and the inner blank stays.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::vector<std::string> redirectServers(const CCfgIO& settings)
{
    std::vector<std::pair<long, std::string>> found;
    const int n = settings.sectionLen(kSecRedirect);
    for (int i = 1; i <= n; ++i) {
        const long number = serverNumber(settings.fieldGetIdx(kSecRedirect, i));
        const std::string value = trimmed(settings.getValueIdx(kSecRedirect, i));
        if (number >= 0 && !value.empty())
            found.emplace_back(number, value);
    }
    // Sorting by number puts Server2 before Server10. Keys with equal numbers, such as Server1 and
    // Server01, keep their order in the section.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

void setRedirectServers(CCfgIO& settings, const std::vector<std::string>& servers)
{
    // Positions count the keys still present, so a removal moves the later ones down. Going from
    // the end leaves the positions yet to be visited unchanged.
    for (int i = settings.sectionLen(kSecRedirect); i >= 1; --i) {
        const std::string key = settings.fieldGetIdx(kSecRedirect, i);
        if (serverNumber(key) >= 0)
            settings.valueDel(kSecRedirect, key);
    }
    for (std::size_t i = 0; i < servers.size(); ++i)
        settings.setValue(kSecRedirect, "Server" + std::to_string(i), servers[i]);
}

std::vector<std::string> serversFromLines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    auto flush = [&] {
        if (std::string t = trimmed(line); !t.empty())
            out.push_back(std::move(t));
        line.clear();
    };
    for (char c : text) {
        // CR LF flushes twice; the second flush sees an empty line and adds nothing.
        if (c == '\r' || c == '\n')
            flush();
        else
            line += c;
    }
    // The last line may have no line end, so it is still waiting in `line`.
    flush();
    return out;
}

std::string linesFromServers(const std::vector<std::string>& servers)
{
    std::string out;
    for (const std::string& s : servers) {
        if (!out.empty())
            out += "\r\n";
        out += s;
    }
    return out;
}

int downloadTimeoutSeconds(const CCfgIO& settings)
{
    // A missing key gives "", which reads as 0 and so ends in the default. The range is tested
    // before the cast, which keeps an infinity away from int: "90.7" gives 90, while "0.5" and
    // "600.5" give the default.
    const double v = leadingNumber(peekValue(settings, kSecRedirect, kTimeoutKey));
    return v >= 1 && v <= 600 ? int(v) : kDefaultTimeoutSeconds;
}

bool showPackagesForUT2004(const CCfgIO& settings)
{
    // Any non-zero number turns the list on, "0.5" included; a text without a leading number, such
    // as "true", reads as 0 and leaves it off.
    return leadingNumber(peekValue(settings, "Sorv.Demo", kShowPackagesKey), {.fraction = true}) != 0;
}

} // namespace sorv
