// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/PackageVersion.h"

#include "pkgfile/Package.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <charconv>

namespace sorv {

// Hands GUID formatting and package header reading on to the package reader, compares GUID texts,
// and searches a cache index for the entry that holds a given package version.
std::string guidText(std::string_view bytes)
{
    return pkg::guidText(bytes);
}

bool sameGuid(std::string_view a, std::string_view b)
{
    // Without the check for empty, two packages that both lack a GUID would count as the same one.
    return !a.empty() && plat::equalsNoCase(a, b);
}

std::optional<std::string> readPackageGuid(const plat::SettingsPath& path)
{
    return pkg::readPackageGuid(path);
}

int cacheEntryOf(const CCfgIO& index, std::string_view guid, std::int32_t generation,
                 const std::function<bool(const std::string& key)>& usable)
{
    if (guid.empty())
        return 0;
    int first = 0;
    const int n = index.sectionLen("Cache");
    for (int i = 1; i <= n; ++i) {
        const std::string key = index.fieldGetIdx("Cache", i);
        if (key.size() < guid.size() || !plat::equalsNoCase(std::string_view(key).substr(0, guid.size()), guid))
            continue;
        if (usable && !usable(key))
            continue;
        // A bare GUID is only kept as the fallback, because a later key may carry the wanted
        // number.
        if (key.size() == guid.size()) {
            if (!first)
                first = i;
            continue;
        }
        if (key[guid.size()] != '-')
            continue;
        const std::string_view number = std::string_view(key).substr(guid.size() + 1);
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole rest must be a number, so "-2x" never matches generation 2. With keys G, G-1,
        // G-2, generation 2 gives 3 and generation 5 gives 1.
        if (ec == std::errc() && end == number.data() + number.size() && value == generation)
            return i;
        if (!first)
            first = i;
    }
    return first;
}

} // namespace sorv
