// SPDX-License-Identifier: GPL-3.0-or-later
// The private-profile functions over a file's bytes, shared by both
// backends, which bring the file I/O: a read looks one value up; a write
// splices one key into the file and leaves every other byte, line ends
// included, as it was. Not part of the platform interface: only the
// backends' private-profile sources include this.
#pragma once

#include "platform/Platform.h"

#include <optional>
#include <string>

namespace plat::profile {

// The value a read gives from the file's bytes; `file` is nothing for a
// missing file. Empty for a `bufferSize` of 0 or less.
std::string lookUp(std::optional<std::string> file, const std::string& section, const std::string& key,
                   const std::string& def, int bufferSize);
// The value a read gives when the file exists but cannot be read: `def`
// shortened, its enclosing quotes kept.
std::string unreadableDefault(const std::string& def, int bufferSize);

// A backend's whole-file access on native paths. `ReadWhole` gives the
// file's bytes, nothing for a missing file, or fails with the reason;
// `ReplaceWhole` writes the file atomically.
using ReadWhole = Result (*)(const std::string& native, std::optional<std::string>& bytes);
using ReplaceWhole = Result (*)(const std::string& native, const std::string& bytes);

// Sets the key in the file at `path` through the backend's file access.
// Refused before the file is read: a line break in one of the texts, an
// invalid key or section name, no file; refused after: UTF-16 text.
Result write(const std::string& section, const std::string& key, const std::string& value, const std::string& path,
             ReadWhole read, ReplaceWhole replace);

} // namespace plat::profile
