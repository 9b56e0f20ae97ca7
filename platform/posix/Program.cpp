// SPDX-License-Identifier: GPL-3.0-or-later
// The program's folders and version.
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <climits>
#include <cstdlib>

#include <unistd.h>

#ifndef SORVANE_VERSION_MAJOR
#error "SORVANE_VERSION_MAJOR, _MINOR and _PATCH come from the build"
#endif

namespace plat {

using namespace posix;

namespace {

// Drops closing separators, except the one of a root ("/", "C:\").
std::string withoutClosingSeparator(std::string path)
{
    auto isSep = [](char c) { return c == '/' || c == '\\'; };
    while (path.size() > 1 && isSep(path.back())) {
        if (path.size() == 3 && path[1] == ':')
            break;
        path.pop_back();
    }
    return path;
}

} // namespace

std::string executableFolder()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return currentFolder();
    return parentOf(std::string(buf, std::size_t(n)));
}

std::string userConfigFolder()
{
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        base = x;
    else
        base = homeFolder() + "/.config";
    std::string folder = withoutClosingSeparator(base) + "/sorvane2004";
    makeFoldersNative(folder);
    return folder;
}

std::string logFolder()
{
    std::string base;
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/')
        base = x;
    else
        base = homeFolder() + "/.local/state";
    std::string folder = withoutClosingSeparator(base) + "/sorvane2004";
    makeFoldersNative(folder);
    return folder;
}

std::string programFolder()
{
    if (const char* home = std::getenv("SORVANE_HOME"); home && *home)
        return withoutClosingSeparator(home);
    std::string exe = executableFolder();
    if (!exe.empty() && ::access(exe.c_str(), W_OK) == 0)
        return exe;
    return userConfigFolder();
}

bool isWindows()
{
    return false;
}

Version programVersion()
{
    return {SORVANE_VERSION_MAJOR, SORVANE_VERSION_MINOR, SORVANE_VERSION_PATCH};
}

std::string currentFolder()
{
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf))
        return buf;
    return ".";
}

} // namespace plat
