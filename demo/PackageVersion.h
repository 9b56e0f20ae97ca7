// SPDX-License-Identifier: GPL-3.0-or-later
// Which version of a package is installed, and whether the game's cache
// holds a package: the package header's GUID and the GUID keys of
// Cache.ini. Only the header (and, before file version 68, the last
// heritage entry) of an installed package is read.
#pragma once

#include "platform/Platform.h"
#include "settings/CfgIO.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

// The text form of a GUID of 16 bytes (four little-endian DWORDs): each
// DWORD as %08X, 32 upper-case hex digits. "" when `bytes` is shorter.
std::string guidText(std::string_view bytes);

// Two GUID texts name the same GUID: equal without regard to letter case.
// An empty text names none.
bool sameGuid(std::string_view a, std::string_view b);

// The GUID text of the package file at `path` (settings' form), read by
// the package reader (pkgfile/Package.h, pkg::readPackageGuid); nothing
// when the file cannot be read, is not a package (wrong tag, too short) or
// names no GUID (an empty or cut heritage table).
std::optional<std::string> readPackageGuid(const plat::SettingsPath& path);

// The entry of section "Cache" of the cache index `index` that holds the
// package with `guid`: its 1-based position, 0 for none. A key is the GUID
// alone (UT) or the GUID, "-" and a number (UT2003, UT2004), the GUID part
// compared without regard to letter case; of several, the one whose
// number equals `generation` is taken, else the first. With `usable`, only
// the entries whose key it accepts count.
int cacheEntryOf(const CCfgIO& index, std::string_view guid, std::int32_t generation,
                 const std::function<bool(const std::string& key)>& usable = {});

} // namespace sorv
