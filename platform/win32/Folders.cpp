// SPDX-License-Identifier: GPL-3.0-or-later
// Folder listing, ranged reads, resolved paths and the environment through
// the Win32 file functions.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <algorithm>
#include <vector>

namespace plat {

std::vector<std::string> listFolders(const std::string& folder)
{
    std::string native = toNative(folder);
    // A bare drive such as "C:" gets no backslash, as that would turn its current folder into its
    // root.
    if (!native.empty() && native.back() != '\\' && !(native.size() == 2 && native[1] == ':'))
        native += '\\';
    std::vector<std::string> names;
    WIN32_FIND_DATAA d{};
    HANDLE h = FindFirstFileA((native + "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = d.cFileName;
        // The dot test drops "." and ".." and with them every other folder whose name begins with
        // a dot.
        if (name.empty() || name[0] == '.' || !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        names.push_back(std::move(name));
    } while (FindNextFileA(h, &d));
    FindClose(h);
    // Sorted without regard to case; names equal in that sense are ordered by their exact bytes,
    // so "Maps" comes before "maps" and the result does not depend on the order the file system
    // gives.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerAscii(a), lb = lowerAscii(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

// Judged by the attributes alone; no file is created to try it out.
bool folderWritable(const std::string& path)
{
    const std::string native = toNative(path);
    const DWORD a = native.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(native.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_READONLY);
}

// Takes a path already in native form and uses it without toNative, unlike the functions around
// it.
bool nativeFolderExists(const std::string& nativePath)
{
    if (nativePath.empty())
        return false;
    const DWORD a = GetFileAttributesA(nativePath.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> readFileBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                                         std::string* error)
{
    const std::string native = toNative(path);
    auto fail = [&](DWORD code) -> std::optional<std::string> {
        if (error)
            *error = win32::errorText(code, native);
        return std::nullopt;
    };
    HANDLE h = CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail(GetLastError()); // a folder gives "access denied"
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        // Saved before CloseHandle, which may replace it.
        const DWORD err = GetLastError();
        CloseHandle(h);
        return fail(err);
    }
    std::string out;
    // Sized to what the file can give: 4096 bytes asked at offset 90 of a 100-byte file make 10.
    // An offset at or past the end leaves the string empty, which is a success and not an error.
    if (size.QuadPart >= 0 && offset < std::uint64_t(size.QuadPart))
        out.resize(std::min<std::uint64_t>(count, std::uint64_t(size.QuadPart) - offset));
    std::size_t have = 0;
    while (have < out.size()) {
        OVERLAPPED at{};
        const std::uint64_t pos = offset + have;
        at.Offset = DWORD(pos & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(pos >> 32);
        const DWORD want = DWORD(std::min<std::size_t>(out.size() - have, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(h, out.data() + have, want, &n, &at)) {
            const DWORD err = GetLastError();
            // Reached when the file has become shorter since its size was taken; what was read so
            // far is still returned.
            if (err == ERROR_HANDLE_EOF)
                break;
            CloseHandle(h);
            return fail(err);
        }
        if (n == 0)
            break;
        have += n;
    }
    // Cuts off the zero bytes that were reserved but not filled.
    out.resize(have);
    CloseHandle(h);
    return out;
}

std::string resolvedPath(const std::string& path)
{
    const std::string native = toNative(path);
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened; access 0 suffices to ask
    // for its name. A path that cannot be opened gives an empty string.
    HANDLE h = CreateFileA(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::string out(MAX_PATH, '\0');
    DWORD n = GetFinalPathNameByHandleA(h, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED);
    // When the name fits, the call gives its length without the final null; when it does not, the
    // size it needs. One more try with a larger buffer follows.
    if (n >= out.size()) {
        out.resize(n + 1);
        n = GetFinalPathNameByHandleA(h, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (n == 0 || n >= out.size())
        return win32::fullPath(native);
    out.resize(n);
    // The longer prefix must be tested first, as the shorter one matches it too.
    // "\\?\UNC\server\share" loses 8 characters and becomes "\\server\share"; "\\?\C:\Games" loses
    // 4 and becomes "C:\Games".
    if (out.rfind("\\\\?\\UNC\\", 0) == 0)
        out = "\\\\" + out.substr(8);
    else if (out.rfind("\\\\?\\", 0) == 0)
        out = out.substr(4);
    return out;
}

std::string environmentValue(const std::string& name)
{
    // Asked without a buffer, the call gives the size including the final null, so 0 means that
    // the variable is not set.
    const DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (n == 0)
        return {};
    std::string out(n, '\0');
    const DWORD got = GetEnvironmentVariableA(name.c_str(), out.data(), n);
    // The second call gives the length without the null, so a good result is below `n`. A value
    // that has grown between the two calls does not fit and gives an empty string.
    out.resize(got < n ? got : 0);
    return out;
}

std::string userHomeFolder()
{
    if (std::string home = environmentValue("USERPROFILE"); !home.empty())
        return home;
    const std::string drive = environmentValue("HOMEDRIVE"), rest = environmentValue("HOMEPATH");
    // The two parts are simply joined, "C:" and "\Users\Player" making "C:\Users\Player"; one
    // alone is used as it is, and with neither the result is empty.
    return drive.empty() && rest.empty() ? std::string() : drive + rest;
}

} // namespace plat
