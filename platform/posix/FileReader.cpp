// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of an open file at any offset.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

FileReader::~FileReader()
{
    close();
}

void FileReader::close()
{
    if (handle_ != invalid())
        ::close(int(handle_));
    handle_ = invalid();
    size_ = 0;
}

bool FileReader::open(const std::string& path, std::string* error)
{
    close();
    const std::string native = toNative(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = posix::errnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
        ::close(fd);
        if (error)
            *error = posix::errnoText(err);
        return false;
    }
    handle_ = fd;
    size_ = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    return true;
}

std::int64_t FileReader::readAt(std::uint64_t offset, char* out, std::size_t count, std::string* error) const
{
    if (handle_ == invalid()) {
        if (error)
            *error = posix::errnoText(EBADF);
        return -1;
    }
    std::size_t have = 0;
    while (have < count) {
        const ssize_t n = ::pread(int(handle_), out + have, count - have, off_t(offset + have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = posix::errnoText(errno);
            return -1;
        }
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    return std::int64_t(have);
}

} // namespace plat
