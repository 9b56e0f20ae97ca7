// SPDX-License-Identifier: GPL-3.0-or-later
// The registry through the Win32 functions. Every open and create asks for
// the 32-bit view, so that a 64-bit build sees the keys the games wrote.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace plat {

using namespace win32;

namespace {

HKEY handleOf(RegKey key)
{
    return reinterpret_cast<HKEY>(key);
}

// The reason of the last failed write (create or set), empty after a
// successful one.
thread_local std::string lastError;

long remember(LONG status)
{
    lastError = status == ERROR_SUCCESS ? std::string() : errorText(DWORD(status));
    return status;
}

} // namespace

long regCreateKeyEx(RegKey root, const std::string& path, std::uint32_t access, RegKey* out)
{
    HKEY h = nullptr;
    LONG s = RegCreateKeyExA(handleOf(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             REGSAM(access) | KEY_WOW64_32KEY, nullptr, &h, nullptr);
    if (out)
        *out = s == ERROR_SUCCESS ? reinterpret_cast<RegKey>(h) : 0;
    else if (s == ERROR_SUCCESS)
        RegCloseKey(h);
    return remember(s);
}

long regOpenKeyEx(RegKey root, const std::string& path, std::uint32_t access, RegKey* out)
{
    HKEY h = nullptr;
    LONG s = RegOpenKeyExA(handleOf(root), path.c_str(), 0, REGSAM(access) | KEY_WOW64_32KEY, &h);
    if (out)
        *out = s == ERROR_SUCCESS ? reinterpret_cast<RegKey>(h) : 0;
    else if (s == ERROR_SUCCESS)
        RegCloseKey(h);
    return s;
}

long regQueryValueEx(RegKey key, const std::string& name, std::uint32_t* type, unsigned char* data, std::uint32_t* size)
{
    DWORD t = 0, n = size ? DWORD(*size) : 0;
    LONG s = RegQueryValueExA(handleOf(key), name.c_str(), nullptr, &t, data, size ? &n : nullptr);
    if (type)
        *type = t;
    if (size)
        *size = n;
    return s;
}

long regSetValueEx(RegKey key, const std::string& name, std::uint32_t type, const unsigned char* data,
                   std::uint32_t size)
{
    return remember(RegSetValueExA(handleOf(key), name.c_str(), 0, DWORD(type), data, DWORD(size)));
}

long regCloseKey(RegKey key)
{
    if (key == 0)
        return REG_INVALID_HANDLE;
    return RegCloseKey(handleOf(key));
}

std::string registryFile()
{
    return {};
}

std::string registryLastError()
{
    return lastError;
}

} // namespace plat
