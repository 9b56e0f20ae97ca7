// SPDX-License-Identifier: GPL-3.0-or-later
// File operations: existence, times, copy, rename, delete, folders, whole
// reads and atomic writes.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace posix {
namespace {

// Implements the file functions of `plat` on POSIX calls. Paths pass through `toNative`, and errno
// values come back as a `Result`, an empty optional or false. Both `writeFileAtomic` and
// `copyFile` end in `replaceAtomically`, which fills a temporary in the target's folder and
// renames it over the target, so a reader sees the old or the new content and no mixture. The
// counter below is the state these functions share; with the process id it keeps the names of
// temporaries apart between threads and processes.
std::atomic<unsigned> tempCounter{0};

// The name part the temporaries of a target share: "." + name + ".".
std::string tempPrefixOf(const std::string& native)
{
    // The cut at 200 bytes leaves room for the process id, counter and ".tmp" within the usual
    // 255-byte limit on a name.
    return "." + lastNameOf(native).substr(0, 200) + ".";
}

bool allDigits(std::string_view s)
{
    // Eighteen digits fit a 64-bit `long`, so `std::stol` on an accepted text cannot overflow
    // there.
    if (s.empty() || s.size() > 18)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The process that wrote `name` when it is a temporary of an atomic write
// whose name part begins with `prefix` (".<name>."): -1 for any other name.
long temporaryWriter(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || !name.ends_with(".tmp") || name.size() < prefix.size() + 4)
        return -1;
    std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1)))
        return -1;
    const long pid = std::stol(std::string(rest.substr(0, dash)));
    return pid > 0 && pid <= 0x7fffffffL ? pid : -1;
}

// True when `pid` names no running process (nor this one).
bool writerEnded(long pid)
{
    return pid != long(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the ordinary file `dir`/`name`; true when it is gone.
bool removeOrdinary(const std::string& dir, std::string_view name)
{
    struct stat st {};
    const std::string path = dir + "/" + std::string(name);
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
}

// Removes the temporaries `.<name>.<pid>-<n>.tmp` beside `native` that a
// process left behind which no longer runs (a killed write).
void removeStaleTemporariesOf(const std::string& native)
{
    const std::string dir = parentOf(native);
    const std::string prefix = tempPrefixOf(native);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const long pid = temporaryWriter(e->d_name, prefix);
        if (pid > 0 && writerEnded(pid))
            removeOrdinary(dir, e->d_name);
    }
    ::closedir(d);
}

// Creates a fresh temporary file beside `native`, hidden by its leading dot
// so that folder listings do not show it. -1 and errno on failure.
int openTempBeside(const std::string& native, std::string& temp)
{
    std::string dir = parentOf(native);
    std::string prefix = tempPrefixOf(native);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = dir + "/" + prefix + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) + ".tmp";
        // O_EXCL makes creation fail with EEXIST if the name is taken, so an existing file is
        // never opened; the loop then tries the next counter value.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Returns 0 or an errno value. A write may take fewer bytes than asked: if 4 of 10 are taken, the
// loop goes on with the remaining 6.
int writeAll(int fd, const char* p, std::size_t left)
{
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= std::size_t(n);
    }
    return 0;
}

// A rename is an entry in the folder, so the folder needs its own sync to survive a power loss.
// Errors are ignored, as the new file is already in place.
void syncFolder(const std::string& native)
{
    int dfd = ::open(parentOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Fills the temporary file through `fill`, then renames it over `target`.
// A target without any write permission bit is read-only, for every user:
// it is not replaced (kReadOnly).
template <class Fill> int replaceAtomically(const std::string& target, const struct stat* keepMode, Fill fill)
{
    removeStaleTemporariesOf(target);
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && S_ISREG(now.st_mode) && (now.st_mode & 0222) == 0)
        return kReadOnly;
    std::string temp;
    int fd = openTempBeside(target, temp);
    if (fd < 0)
        return errno;
    int err = 0;
    if (keepMode)
        ::fchmod(fd, keepMode->st_mode & 07777);
    err = fill(fd);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return err;
    }
    syncFolder(target);
    return 0;
}

} // namespace

// The file a write to `native` lands in: the target of a symbolic link, so
// that replacing the file keeps the link.
std::string writeTarget(const std::string& native)
{
    struct stat st {};
    if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // `realpath` follows the whole chain of links and allocates its result, which must be
        // freed.
        if (char* real = ::realpath(native.c_str(), nullptr)) {
            std::string out = real;
            std::free(real);
            return out;
        }
    }
    return native;
}

std::string errorText(int err)
{
    if (err == kReadOnly)
        return "File is read-only";
    if (err == kNotOrdinary)
        return "Not an ordinary file (a FIFO, a device or a socket)";
    return errnoText(err);
}

int openOrdinary(const std::string& native, int& fd)
{
    fd = -1;
    // A path that names something else is refused before it is opened.
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : kNotOrdinary;
    int f = -1;
    do {
        f = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (f < 0 && errno == EINTR);
    if (f < 0)
        return errno;
    // What was opened may have been swapped in after the check above.
    int err = 0;
    if (::fstat(f, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : kNotOrdinary;
    if (err != 0) {
        ::close(f);
        return err;
    }
    const int flags = ::fcntl(f, F_GETFL);
    if (flags >= 0)
        ::fcntl(f, F_SETFL, flags & ~O_NONBLOCK);
    fd = f;
    return 0;
}

int readNative(const std::string& native, std::string& out)
{
    int fd = -1;
    if (const int err = openOrdinary(native, fd))
        return err;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    std::string data;
    data.reserve(st.st_size > 0 ? std::size_t(st.st_size) : 0);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0)
            break;
        data.append(buf, std::size_t(n));
    }
    ::close(fd);
    out = std::move(data);
    return 0;
}

int writeNativeAtomic(const std::string& nativeIn, std::string_view bytes)
{
    std::string native = writeTarget(nativeIn);
    struct stat st {};
    const bool existed = ::stat(native.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : kNotOrdinary;
    return replaceAtomically(native, existed ? &st : nullptr,
                             [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

} // namespace posix

using namespace posix;

// True only for a regular file, or a link to one, that this process can open for reading.
bool fileExists(const std::string& path)
{
    std::string native = toNative(path);
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place since `stat`.
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool folderExists(const std::string& path)
{
    std::string native = toNative(path);
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::time_t> fileModificationTime(const std::string& path)
{
    std::string native = toNative(path);
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtime;
}

std::tm localTime(std::time_t t)
{
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
}

Result copyFile(const std::string& from, const std::string& to)
{
    std::string src = toNative(from);
    int in = -1;
    if (const int err = openOrdinary(src, in))
        return Result::failure(errorText(err));
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return Result::failure(errnoText(err));
    }
    std::string dst = writeTarget(toNative(to));
    struct stat dstSt {};
    if (::stat(dst.c_str(), &dstSt) == 0 && !S_ISREG(dstSt.st_mode)) {
        ::close(in);
        return Result::failure(errorText(S_ISDIR(dstSt.st_mode) ? EISDIR : kNotOrdinary));
    }
    int err = replaceAtomically(dst, &st, [&](int out) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (n == 0)
                break;
            if (int e = writeAll(out, buf, std::size_t(n)))
                return e;
        }
        // A copy keeps the source's modification time.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        return 0;
    });
    ::close(in);
    return err ? Result::failure(errorText(err)) : Result::success();
}

Result renameFile(const std::string& from, const std::string& to)
{
    std::string src = toNative(from);
    struct stat srcSt {};
    if (::lstat(src.c_str(), &srcSt) != 0)
        return Result::failure(errnoText(errno));
    std::string dst = toNative(to);
    struct stat dstSt {};
    if (::lstat(dst.c_str(), &dstSt) == 0) {
        if (dstSt.st_dev != srcSt.st_dev || dstSt.st_ino != srcSt.st_ino)
            return Result::failure(errnoText(EEXIST));
        // The target names the source in another letter case: a rename
        // that changes only the case of the name.
        const std::string& given = to;
        auto sep = given.find_last_of("/\\");
        std::string name = sep == std::string::npos ? given : given.substr(sep + 1);
        dst = parentOf(dst) + "/" + name;
        if (dst == src)
            return Result::success();
        if (::rename(src.c_str(), dst.c_str()) != 0)
            return Result::failure(errnoText(errno));
        return Result::success();
    }
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return Result::success();
    if (errno != EINVAL && errno != ENOSYS)
        return Result::failure(errnoText(errno));
    // File systems without the no-replace flag: the check above stands in.
    if (::rename(src.c_str(), dst.c_str()) != 0)
        return Result::failure(errnoText(errno));
    return Result::success();
}

Result deleteFile(const std::string& path)
{
    std::string native = toNative(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0)
        return Result::failure(errnoText(errno));
    // Folders are refused here, whether empty or not.
    if (S_ISDIR(st.st_mode))
        return Result::failure(errnoText(EISDIR));
    if (::unlink(native.c_str()) != 0)
        return Result::failure(errnoText(errno));
    return Result::success();
}

Result makeFolder(const std::string& path)
{
    std::string native = toNative(path);
    // Creates one level only: a missing parent or an existing folder is a failure.
    if (::mkdir(native.c_str(), 0777) != 0)
        return Result::failure(errnoText(errno));
    return Result::success();
}

std::optional<std::string> readFile(const std::string& path, std::string* error)
{
    std::string out;
    if (int err = readNative(toNative(path), out)) {
        if (error)
            *error = errorText(err);
        return std::nullopt;
    }
    return out;
}

int removeStaleTemporaries(const std::string& folder)
{
    const std::string dir = toNative(folder);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return 0;
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        // The name part of a temporary is its target's name: the last dot
        // before "<pid>-<n>.tmp" ends it.
        const std::string_view name = e->d_name;
        if (name.size() < 8 || !name.ends_with(".tmp"))
            continue;
        const auto dot = name.rfind('.', name.size() - 5);
        if (dot == std::string_view::npos || dot < 2)
            continue;
        const long pid = temporaryWriter(name, name.substr(0, dot + 1));
        if (pid > 0 && name[0] == '.' && writerEnded(pid) && removeOrdinary(dir.empty() ? "." : dir, name))
            ++removed;
    }
    ::closedir(d);
    return removed;
}

Result writeFileAtomic(const std::string& path, const std::string& bytes)
{
    if (int err = writeNativeAtomic(toNative(path), bytes))
        return Result::failure(errorText(err));
    return Result::success();
}

} // namespace plat
