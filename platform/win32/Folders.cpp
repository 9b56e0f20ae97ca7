// Folder listing, partial reads, resolved paths, the home folder and the
// environment on Win32.
#include "platform/Platform.h"
#include "platform/Text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace plat {

std::vector<std::string> listFolders(const std::string& folder)
{
    std::string base = toNative(folder);
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd{};
    HANDLE h = FindFirstFileA((base + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::string name = fd.cFileName;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !name.empty() && name[0] != '.')
            out.push_back(name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return lowerAscii(a) < lowerAscii(b); });
    return out;
}

bool nativeFolderExists(const std::string& nativePath)
{
    const DWORD a = GetFileAttributesA(nativePath.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> readFileBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                                         std::string* error)
{
    HANDLE h = CreateFileA(toNative(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = "The file cannot be opened";
        return std::nullopt;
    }
    std::string out;
    LARGE_INTEGER to{};
    to.QuadPart = LONGLONG(offset);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && std::uint64_t(size.QuadPart) > offset &&
        SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) {
        out.resize(std::min<std::uint64_t>(count, std::uint64_t(size.QuadPart) - offset));
        DWORD got = 0;
        if (!out.empty() && !ReadFile(h, out.data(), DWORD(out.size()), &got, nullptr)) {
            CloseHandle(h);
            if (error)
                *error = "The file cannot be read";
            return std::nullopt;
        }
        out.resize(got);
    }
    CloseHandle(h);
    return out;
}

std::string resolvedPath(const std::string& path)
{
    const std::string native = toNative(path);
    if (GetFileAttributesA(native.c_str()) == INVALID_FILE_ATTRIBUTES)
        return "";
    char buf[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameA(native.c_str(), DWORD(sizeof buf), buf, nullptr);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : native;
}

std::string environmentValue(const std::string& name)
{
    const DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (n == 0)
        return "";
    std::string out(n, '\0');
    const DWORD got = GetEnvironmentVariableA(name.c_str(), out.data(), n);
    out.resize(got < n ? got : 0);
    return out;
}

std::string userHomeFolder()
{
    return environmentValue("USERPROFILE");
}

} // namespace plat
