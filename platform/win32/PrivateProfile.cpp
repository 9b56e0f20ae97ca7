// SPDX-License-Identifier: GPL-3.0-or-later
// Private-profile reads through GetPrivateProfileStringA. Writes go through
// the byte-keeping, atomic writer shared with the POSIX build (see
// platform/CMakeLists.txt), over the helpers below.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"
#include "platform/win32/Win32.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace plat {

using namespace win32;

std::string getPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    if (path.empty()) {
        std::string d = def.substr(0, std::size_t(bufferSize) - 1);
        while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
            d.pop_back();
        return d;
    }
    std::vector<char> buf(std::size_t(bufferSize) + 1, '\0');
    // A path without a folder would be looked up in the Windows folder.
    const std::string full = fullPath(toNative(path));
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buf.data(), DWORD(bufferSize),
                                       full.c_str());
    return std::string(buf.data(), std::strlen(buf.data()) < n ? std::strlen(buf.data()) : n);
}

// The helpers the shared writer calls, with Win32 error codes carried as
// negative numbers (ENOENT stays ENOENT: the writer creates missing files).
namespace posix {

namespace {

int encode(DWORD err)
{
    if (err == 0)
        return 0;
    if (err == ERROR_FILE_NOT_FOUND)
        return ENOENT;
    if (err == ERROR_FILE_READ_ONLY)
        return kReadOnly;
    return -int(err);
}

DWORD decode(int err)
{
    if (err == ENOENT)
        return ERROR_FILE_NOT_FOUND;
    if (err == kReadOnly)
        return ERROR_FILE_READ_ONLY;
    return err < 0 ? DWORD(-err) : DWORD(ERROR_GEN_FAILURE);
}

} // namespace

int readNative(const std::string& native, std::string& out)
{
    return encode(readWhole(native, out));
}

int writeNativeAtomic(const std::string& native, std::string_view bytes)
{
    return encode(writeWholeAtomic(native, bytes));
}

std::string errnoText(int err)
{
    return win32::resultText(decode(err));
}

std::string errorText(int err)
{
    return win32::resultText(decode(err));
}

} // namespace posix
} // namespace plat
