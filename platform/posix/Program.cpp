// SPDX-License-Identifier: GPL-3.0-or-later
// The program's folders and version.
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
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
        // Tested before each removal, so "C:\\" with two separators shrinks to "C:\" and stops
        // there.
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
    // readlink adds no closing zero, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return currentFolder();
    return parentOf(std::string(buf, std::size_t(n)));
}

std::string userConfigFolder()
{
    std::string base;
    // A relative value is ignored, since it would change meaning with the current folder.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        base = x;
    else
        base = homeFolder() + "/.config";
    std::string folder = withoutClosingSeparator(base) + "/sorvane2004";
    // Asking for the folder also creates it. The path is returned even when that fails.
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

namespace {

bool isRegularFile(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A portable copy keeps its settings beside the program: a folder holding
// the marker file "portable" (the build tree has one) that the user can write.
bool isPortableCopy(const std::string& exe)
{
    return !exe.empty() && isRegularFile(exe + "/portable") && ::access(exe.c_str(), W_OK) == 0;
}

// Copies the files of `from` into `to`, folders below included; existing
// files in `to` are kept. False when a file could not be copied.
bool copyTree(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to, ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec)
        why = ec.message();
    return !ec;
}

// An installed program that finds the settings of an older run beside
// itself and none in the user's folder takes them over once: the file and
// its Data folder are copied, and a tool folder that named the program's
// folder names the user's folder from then on.
void adoptOlderSettings(const std::string& exe, const std::string& config)
{
    const std::string older = exe + "/Sorv2004.ini";
    const std::string mine = config + "/Sorv2004.ini";
    if (!isRegularFile(older) || isRegularFile(mine) || ::access(mine.c_str(), F_OK) == 0)
        return;
    const Result copied = copyFile(older, mine);
    if (!copied) {
        logLine("settings: the older settings file " + older + " could not be copied to " + mine + ": " + copied.error);
        return;
    }
    std::string why;
    const bool data = !folderExists(exe + "/Data") || copyTree(exe + "/Data", config + "/Data", why);
    const std::string tool = getPrivateProfileString("Sorv.Paths", "SorvPath", "", mine, 4096);
    if (withoutClosingSeparator(tool) == exe)
        writePrivateProfileString("Sorv.Paths", "SorvPath", config + "\\", mine);
    logLine("settings: copied the older settings " + older +
            (folderExists(exe + "/Data") ? " and its Data folder" : "") + " to " + config +
            (data ? std::string() : " (Data folder incomplete: " + why + ")"));
}

} // namespace

std::string programFolder()
{
    if (const char* home = std::getenv("SORVANE_HOME"); home && *home)
        return withoutClosingSeparator(home);
    const std::string exe = executableFolder();
    if (isPortableCopy(exe))
        return exe;
    const std::string config = userConfigFolder();
    if (!exe.empty() && exe != config)
        adoptOlderSettings(exe, config);
    return config;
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
    // getcwd fails when the buffer is too small or the folder is gone; "." still works as a
    // relative base.
    if (::getcwd(buf, sizeof buf))
        return buf;
    return ".";
}

} // namespace plat
