// SPDX-License-Identifier: GPL-3.0-or-later
// "Download missing packages": fetches the packages of the Demo tab's list
// that neither the game's folders nor its cache hold from the redirect
// servers of the settings, checks each one's GUID against the demo's record
// and stores those that pass in the game's cache, as the game stores its
// own downloads.
#pragma once

#include "app/App.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// What a row of the Demo tab's package list stands for.
struct PackRow {
    std::string package;
    std::string fileName;
    std::string guid;
    std::int32_t generation = 0;
    std::int32_t size = 0;
    bool installed = false;    // a file of that name is in the game's folders
    bool otherVersion = false; // ... and names another GUID
    bool inCache = false;      // the cache holds the record's GUID
};

// Per row of the Demo tab's package list, kept while the list is filled.
struct PackRows : FeatureState {
    std::vector<PackRow> rows;
};
PackRows& packRows(App& app);

// Click of "Download missing packages": the chosen rows, or every row when
// none is chosen, whose package is missing (not installed, or installed in
// another version) and not in the cache.
void downloadMissingPackages(App& app);

// The name is a plain file name that may go into an address and the cache
// index: not empty, at most 255 bytes, no folder, no control character,
// none of \ / : * ? " < > |, not beginning with a dot.
bool isPlainFileName(std::string_view name);

// The bytes with every byte but the unreserved A-Z a-z 0-9 - . _ ~ written
// as %XX.
std::string percentEncode(std::string_view bytes);

// The address of a file on a redirect server: the server, a "/" unless it
// ends in one, and the encoded file name.
std::string serverFileUrl(const std::string& server, std::string_view fileName);

// The GUID text the package header in `bytes` names (from file version 68
// on the header's GUID, before it the last heritage entry); nothing for
// bytes that are not a package.
std::optional<std::string> packageGuidIn(std::string_view bytes);

// The size limit of a download for a record's file size: twice the size, at
// most 512 MB (512 MB when the record gives no size).
std::uint64_t downloadLimit(std::int32_t recordSize);

} // namespace sorv
