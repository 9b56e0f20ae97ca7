// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of an open file at any offset through the Win32 file functions.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <algorithm>

namespace plat {

FileReader::~FileReader()
{
    close();
}

void FileReader::close()
{
    if (handle_ != invalid())
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    // The reset makes a second close harmless, which matters as both open and the destructor call
    // it.
    handle_ = invalid();
    size_ = 0;
}

bool FileReader::open(const std::string& path, std::string* error)
{
    // The earlier file is closed first, so a failed open leaves the reader closed and not on the
    // old file.
    close();
    const std::string native = toNative(path);
    // Sharing all three kinds of access lets other programs write, rename or delete the file while
    // it is open here; `size_` is therefore the size at opening.
    HANDLE h = CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = win32::lastErrorText(native); // a folder gives "access denied"
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        if (error)
            *error = win32::lastErrorText(native);
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    size_ = size.QuadPart > 0 ? std::uint64_t(size.QuadPart) : 0;
    return true;
}

// Gives the number of bytes read, which is less than `count` when the file ends first, or -1 on an
// error.
std::int64_t FileReader::readAt(std::uint64_t offset, char* out, std::size_t count, std::string* error) const
{
    if (handle_ == invalid()) {
        if (error)
            *error = win32::errorText(ERROR_INVALID_HANDLE);
        return -1;
    }
    std::size_t have = 0;
    while (have < count) {
        OVERLAPPED at{};
        const std::uint64_t pos = offset + have;
        // The position goes with the read itself, split into two halves: 0x100000005 gives Offset
        // 5 and OffsetHigh 1.
        at.Offset = DWORD(pos & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(pos >> 32);
        // ReadFile takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
        const DWORD want = DWORD(std::min<std::size_t>(count - have, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out + have, want, &n, &at)) {
            const DWORD err = GetLastError();
            // With a position given, a read that starts at or past the end fails with this code
            // instead of succeeding with 0 bytes.
            if (err == ERROR_HANDLE_EOF)
                break;
            if (error)
                *error = win32::errorText(err);
            return -1;
        }
        if (n == 0)
            break;
        have += n;
    }
    return std::int64_t(have);
}

} // namespace plat
