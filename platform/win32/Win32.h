// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the Win32 backend's source files. Not part of the
// platform interface: nothing outside platform/win32 includes this.
#pragma once

#include "platform/Text.h"

#include <string>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace plat::win32 {

// The system's description of a Win32 error code (FormatMessageA), without
// its closing line end. Its inserts ("Bad EXE format for %1.") name
// `subject`, the path the failed call was given; "the file" when empty.
std::string errorText(DWORD code, const std::string& subject = {});
// errorText of GetLastError().
std::string lastErrorText(const std::string& subject = {});

// The folder part of a path ("" when it has none, a root keeps its
// separator) and the last name.
std::string parentOf(const std::string& path);
std::string lastNameOf(const std::string& path);

// An absolute path (GetFullPathNameA); the path itself when that fails.
std::string fullPath(const std::string& path);

// Whole-file read; 0 or the Win32 error code.
DWORD readWhole(const std::string& path, std::string& out);
// Atomic replacement; 0, the Win32 error code, or ERROR_FILE_READ_ONLY when
// the target carries the read-only attribute (it is then left alone).
DWORD writeWholeAtomic(const std::string& path, std::string_view bytes);

// "File is read-only" for ERROR_FILE_READ_ONLY, else errorText.
std::string resultText(DWORD code, const std::string& subject = {});

} // namespace plat::win32
