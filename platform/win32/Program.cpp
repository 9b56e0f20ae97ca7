// SPDX-License-Identifier: GPL-3.0-or-later
// The program's folders and version.
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <cstdlib>

#ifndef SORVANE_VERSION_MAJOR
#error "SORVANE_VERSION_MAJOR, _MINOR and _PATCH come from the build"
#endif

namespace plat {

using namespace win32;

namespace {

// Drops closing separators, except the one of a root ("\", "C:\").
std::string withoutClosingSeparator(std::string path)
{
    auto isSep = [](char c) { return c == '/' || c == '\\'; };
    while (path.size() > 1 && isSep(path.back())) {
        // "C:\" must keep its separator, while "C:\a\" has four or more characters and loses it.
        if (path.size() == 3 && path[1] == ':')
            break;
        path.pop_back();
    }
    return path;
}

// An unset variable and an empty one look the same to the callers, which test for empty to choose
// a fallback.
std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A folder counts as writable when a file can be created in it.
bool writableFolder(const std::string& folder)
{
    // The process id keeps two running copies from using the same probe name, since CREATE_NEW
    // fails on an existing file.
    const std::string probe = folder + "\\.sorvane-probe-" + std::to_string(GetCurrentProcessId());
    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // Closing the handle also removes the probe, through FILE_FLAG_DELETE_ON_CLOSE.
    CloseHandle(h);
    return true;
}

} // namespace

std::string executableFolder()
{
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    // A path that does not fit is cut and n equals the buffer size, so that case counts as a
    // failure too.
    if (n == 0 || n >= sizeof buf)
        return currentFolder();
    return withoutClosingSeparator(parentOf(std::string(buf, n)));
}

std::string userConfigFolder()
{
    std::string base = environment("APPDATA");
    if (base.empty())
        base = executableFolder();
    const std::string folder = withoutClosingSeparator(base) + "\\Sorvane2004";
    // The result is not checked: once the folder exists, the call fails on each later run. Only
    // this last level is created, not its parents.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string logFolder()
{
    std::string base = environment("LOCALAPPDATA");
    if (base.empty())
        base = environment("APPDATA");
    if (base.empty())
        base = executableFolder();
    const std::string folder = withoutClosingSeparator(base) + "\\Sorvane2004";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// SORVANE_HOME wins and is taken without a test. Next comes the executable's folder, if a file can
// be created there, and last the user's folder, as for a copy installed where the user may not
// write.
std::string programFolder()
{
    if (std::string home = environment("SORVANE_HOME"); !home.empty())
        return withoutClosingSeparator(toNative(home));
    std::string exe = executableFolder();
    if (!exe.empty() && writableFolder(exe))
        return exe;
    return userConfigFolder();
}

bool isWindows()
{
    return true;
}

Version programVersion()
{
    return {SORVANE_VERSION_MAJOR, SORVANE_VERSION_MINOR, SORVANE_VERSION_PATCH};
}

std::string currentFolder()
{
    char buf[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    // When the buffer is too small, n is the size needed and buf holds no usable path.
    if (n == 0 || n >= sizeof buf)
        return ".";
    return withoutClosingSeparator(std::string(buf, n));
}

} // namespace plat
