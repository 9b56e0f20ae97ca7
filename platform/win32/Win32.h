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

// The code of a path that names a pipe, a device or anything else that is
// not a file on a disk (an application-defined code: bit 29 set).
constexpr DWORD kNotOrdinary = 0x20000001;

// 0 when `path` names an ordinary file or nothing at all (the call that
// follows reports a missing file), kNotOrdinary for a pipe or a device,
// ERROR_ACCESS_DENIED for a folder. The check opens the path without any
// access to its data.
DWORD ordinaryOrMissing(const std::string& path);

// Opens an ordinary file for reading; INVALID_HANDLE_VALUE and `err` (a
// Win32 error code or kNotOrdinary) otherwise.
HANDLE openOrdinaryForReading(const std::string& path, DWORD& err, DWORD share);

// Whole-file read; 0, the Win32 error code or kNotOrdinary.
DWORD readWhole(const std::string& path, std::string& out);
// Atomic replacement; 0, the Win32 error code, kNotOrdinary, or
// ERROR_FILE_READ_ONLY when the target carries the read-only attribute (it
// is then left alone, as is anything not ordinary).
DWORD writeWholeAtomic(const std::string& path, std::string_view bytes);

// "File is read-only" for ERROR_FILE_READ_ONLY, the reason of kNotOrdinary,
// else errorText.
std::string resultText(DWORD code, const std::string& subject = {});

} // namespace plat::win32
