// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the POSIX backend's source files. Not part of the
// platform interface: nothing outside platform/posix includes this.
#pragma once

#include "platform/Text.h"

#include <string>
#include <string_view>

namespace plat::posix {

// The system's description of an errno value.
std::string errnoText(int err);

// $HOME, else the password database's home folder.
std::string homeFolder();
// $WINEPREFIX, else ~/.wine.
std::string winePrefix();

// Creates a native folder and its missing parents; true when it exists after.
bool makeFoldersNative(const std::string& native);

// Opens a native path for reading when it names an ordinary file (or a
// link to one), without waiting: a FIFO, a device or a socket gives
// kNotOrdinary, a folder EISDIR, each before anything could block. `fd` is
// then a blocking descriptor, else -1. 0 or the error value.
int openOrdinary(const std::string& native, int& fd);
constexpr int kNotOrdinary = -1001;

// Reads a whole native file into `out`; 0 or the error value (openOrdinary's).
int readNative(const std::string& native, std::string& out);
// Atomic replacement of a native file; 0, the errno value, kNotOrdinary for
// a FIFO, device or socket, or kReadOnly when the file has no write
// permission bit (it is then left alone, as is anything not ordinary).
// Stale temporaries of killed writes beside it are removed first.
int writeNativeAtomic(const std::string& native, std::string_view bytes);
constexpr int kReadOnly = -1000;
// errnoText, "File is read-only" for kReadOnly, and the reason of
// kNotOrdinary.
std::string errorText(int err);

// The file a write to `native` lands in: the target of a symbolic link, so
// that replacing the file keeps the link.
std::string writeTarget(const std::string& native);

// The folder part of a native path ("." when it has none) and the last name.
std::string parentOf(const std::string& native);
std::string lastNameOf(const std::string& native);

// The full path of `name` in $PATH, or "" when it is not there.
std::string findOnPath(const std::string& name);

} // namespace plat::posix
