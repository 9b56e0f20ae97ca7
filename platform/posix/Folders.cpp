// SPDX-License-Identifier: GPL-3.0-or-later
// Folder listing, ranged reads, resolved paths and the environment.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// Answers questions about folders and files on disk, and hands out the home folder and environment
// values. Functions that take a settings path convert it with toNative first; nativeFolderExists
// and environmentValue use their argument unchanged. No state is kept between calls. Failures come
// back as an empty list, false, an empty string or nullopt, and only readFileBytes can give a
// reason.
std::vector<std::string> listFolders(const std::string& folder)
{
    const std::string native = toNative(folder);
    std::vector<std::string> names;
    DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        struct stat st {};
        const std::string full = native + (native.back() == '/' ? "" : "/") + name;
        // stat follows links, so a link to a folder is listed and a dangling one is dropped;
        // entries the listing already calls folders skip the look-up.
        if (e->d_type != DT_DIR && (::stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            continue;
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerAscii(a), lb = lowerAscii(b);
        // Names with equal lower-case forms fall back to byte order, which keeps the result fixed:
        // alpha, Beta, beta.
        return la != lb ? la < lb : a < b;
    });
    return names;
}

bool folderWritable(const std::string& path)
{
    const std::string native = toNative(path);
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.c_str(), W_OK | X_OK) == 0;
}

bool nativeFolderExists(const std::string& nativePath)
{
    struct stat st {};
    return !nativePath.empty() && ::stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readFileBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                                         std::string* error)
{
    const std::string native = toNative(path);
    auto fail = [&](int err) -> std::optional<std::string> {
        if (error)
            *error = posix::errnoText(err);
        return std::nullopt;
    };
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // Opening a folder with O_RDONLY succeeds, hence this check; errno is saved before close
        // can change it.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(err);
    }
    std::string out;
    // Asks only for what the file holds: 100 bytes, offset 90 and count 20 give 10. An offset at
    // or past the end gives an empty string, not an error.
    if (st.st_size >= 0 && offset < std::uint64_t(st.st_size))
        out.resize(std::min<std::uint64_t>(count, std::uint64_t(st.st_size) - offset));
    std::size_t have = 0;
    while (have < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + have, out.size() - have, off_t(offset + have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    // Cuts off the unread tail when the file shrank after fstat.
    out.resize(have);
    ::close(fd);
    return out;
}

std::string resolvedPath(const std::string& path)
{
    const std::string native = toNative(path);
    char* real = ::realpath(native.c_str(), nullptr);
    // realpath fails unless the whole path exists, so callers must expect an empty string.
    if (!real)
        return {};
    std::string out = real;
    std::free(real);
    return out;
}

std::string userHomeFolder()
{
    return posix::homeFolder();
}

std::string environmentValue(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

} // namespace plat
