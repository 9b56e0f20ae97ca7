// Folder listing, ranged reads and the user's environment, for the searches
// that look for an installed game and read package headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Names (without folder) of the folders in `folder` (settings' form or
// native), symbolic links to folders included. Hidden ones (a name
// beginning with ".") are left out. Order: by name without regard to case.
// A missing folder gives an empty list.
std::vector<std::string> listFolders(const std::string& folder);

// The native path names a folder under its exact names: no letter-case
// matching, so a missing folder costs no listing of its parent.
bool nativeFolderExists(const std::string& nativePath);

// At most `count` bytes of the file from byte `offset` on: fewer at the end
// of the file, none beyond it. Nothing when the file cannot be opened or
// read (a folder, missing, unreadable); `error` then holds the reason.
std::optional<std::string> readFileBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                                         std::string* error = nullptr);

// The native absolute path of an existing file or folder with every
// symbolic link resolved: two paths to the same place give the same text.
// "" when the path does not exist.
std::string resolvedPath(const std::string& path);

// The user's home folder ($HOME, else the password database's entry).
std::string userHomeFolder();

// The value of an environment variable; "" when it is unset.
std::string environmentValue(const std::string& name);

} // namespace plat
