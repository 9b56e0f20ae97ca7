// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/PackageVersion.h"

#include "pkgfile/Package.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <charconv>

namespace sorv {

namespace {

std::uint32_t dwordAt(std::string_view b, std::size_t at)
{
    auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(b[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::uint16_t wordAt(std::string_view b, std::size_t at)
{
    return std::uint16_t(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

constexpr std::size_t kGuidBytes = 16;
constexpr std::size_t kOldHeaderBytes = 44;

} // namespace

std::optional<PackageHeader> parsePackageHeader(std::string_view b)
{
    if (b.size() < kOldHeaderBytes || dwordAt(b, 0) != kPackageTag)
        return std::nullopt;
    PackageHeader h;
    h.fileVersion = wordAt(b, 4);
    h.licenseeVersion = wordAt(b, 6);
    h.flags = dwordAt(b, 8);
    h.nameCount = dwordAt(b, 12);
    h.nameOffset = dwordAt(b, 16);
    h.exportCount = dwordAt(b, 20);
    h.exportOffset = dwordAt(b, 24);
    h.importCount = dwordAt(b, 28);
    h.importOffset = dwordAt(b, 32);
    if (h.fileVersion < kGuidInHeaderVersion) {
        h.heritageCount = dwordAt(b, 36);
        h.heritageOffset = dwordAt(b, 40);
    } else {
        if (b.size() < kPackageHeaderBytes)
            return std::nullopt;
        h.guid = guidText(b.substr(36, kGuidBytes));
    }
    return h;
}

std::string guidText(std::string_view bytes)
{
    return pkg::guidText(bytes);
}

bool sameGuid(std::string_view a, std::string_view b)
{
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
        if (ec == std::errc() && end == number.data() + number.size() && value == generation)
            return i;
        if (!first)
            first = i;
    }
    return first;
}

} // namespace sorv
