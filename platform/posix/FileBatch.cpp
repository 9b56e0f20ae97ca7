// SPDX-License-Identifier: GPL-3.0-or-later
// Batched placement of files: one listing per folder, the data of every
// waiting file flushed together (one syncfs per file system on Linux), the
// renames in order, one flush per changed folder.
#include "platform/FileBatch.h"
#include "platform/posix/Posix.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

using namespace posix;

namespace {

constexpr std::size_t kMostWaiting = 4096;                // placements before a commit of its own
constexpr std::uint64_t kMostWaitingBytes = 256ull << 20; // bytes of waiting copies before one
std::atomic<unsigned> batchCounter{0};

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

bool allDigits(std::string_view s)
{
    if (s.empty() || s.size() > 18)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The process id of a temporary `.<name>.<pid>-<n>.tmp`; 0 for other names.
long temporaryOwner(std::string_view name)
{
    if (name.size() < 9 || name[0] != '.' || !name.ends_with(".tmp"))
        return 0;
    std::string_view rest = name.substr(0, name.size() - 4);
    const std::size_t dot = rest.rfind('.');
    if (dot == 0 || dot == std::string_view::npos)
        return 0;
    rest = rest.substr(dot + 1);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1)))
        return 0;
    const long pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
    return pid > 0 && pid <= 0x7fffffffL ? pid : 0;
}

Result failed(int err)
{
    Result r = Result::failure(errorText(err));
    r.noSpace = err == ENOSPC || err == EDQUOT;
    return r;
}

// Copies the open file `in` of `size` bytes to `out`: in the kernel where
// it can.
int copyData(int in, int out, std::uint64_t size)
{
    bool kernel = true;
    std::uint64_t copied = 0;
    for (;;) {
        if (kernel) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
            if (n > 0) {
                copied += std::uint64_t(n);
                if (copied >= size)
                    return 0;
                continue;
            }
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return errno;
            kernel = false;
        }
        char buf[65536];
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

} // namespace

struct FileBatch::Impl {
    // The names of one folder, lower-cased, each to the first of its
    // spellings in byte order.
    struct Listing {
        std::unordered_map<std::string, std::string> names;
    };
    std::unordered_map<std::string, Listing> listings;    // by native folder
    std::unordered_map<std::string, std::string> folders; // settings' form -> native, for folders that exist
    std::unordered_map<std::string, dev_t> devices;       // native folder -> its file system

    struct Waiting {
        std::string from, to;     // as given
        std::string file, target; // native: the temporary or the moved file, the place it takes
        dev_t device = 0;
        bool rename = false;
    };
    std::vector<Waiting> waiting;
    std::unordered_set<std::string> waitingTargets;
    std::uint64_t waitingBytes = 0;
    std::vector<Failure> failures; // of commits the batch made by itself

    Listing& listing(const std::string& folder)
    {
        auto found = listings.find(folder);
        if (found != listings.end())
            return found->second;
        Listing& l = listings[folder];
        DIR* d = ::opendir(folder.c_str());
        if (!d)
            return l;
        const long self = long(::getpid());
        while (const dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            if (name == "." || name == "..")
                continue;
            if (const long pid = temporaryOwner(name); pid && pid != self) {
                if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
                    struct stat st {};
                    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                        ::unlinkat(::dirfd(d), e->d_name, 0) == 0)
                        continue;
                }
            }
            auto [it, fresh] = l.names.try_emplace(lowered(name), name);
            if (!fresh && name < std::string_view(it->second))
                it->second = std::string(name);
        }
        ::closedir(d);
        return l;
    }

    // The native folder of a settings' form folder, remembered once it exists.
    std::string nativeFolder(const std::string& folder)
    {
        if (auto it = folders.find(folder); it != folders.end())
            return it->second;
        std::string n = toNative(folder.empty() ? std::string(".") : folder);
        while (n.size() > 1 && n.back() == '/')
            n.pop_back();
        struct stat st {};
        if (::stat(n.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folders.emplace(folder, n);
        return n;
    }

    // The last paths made native, with their native form and where a
    // placement onto them lands: a run asks about a source and a target
    // several times each. Emptied at every commit.
    struct Known {
        std::string path, native, landing;
    };
    Known known[2];
    int nextKnown = 0;

    const Known& lookUp(const std::string& path)
    {
        for (const Known& k : known)
            if (!k.path.empty() && k.path == path)
                return k;
        Known& k = known[nextKnown];
        nextKnown ^= 1;
        bool link = false;
        k.native = resolve(path, &link);
        k.landing = link ? writeTarget(k.native) : k.native;
        k.path = path;
        return k;
    }
    std::string native(const std::string& path) { return lookUp(path).native; }
    void forget()
    {
        for (Known& k : known)
            k.path.clear();
    }

    // The native path of a file path in the settings' form.
    std::string resolve(const std::string& path, bool* link = nullptr)
    {
        std::size_t sep = path.size();
        while (sep > 0 && !isSeparator(path[sep - 1]))
            --sep;
        if (sep == 0 || sep == path.size()) {
            std::string n = toNative(path);
            struct stat st {};
            if (link)
                *link = ::lstat(n.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            return n;
        }
        const std::string folder = nativeFolder(path.substr(0, sep));
        const std::string name = path.substr(sep);
        const std::string exact = (folder == "/" ? "" : folder) + "/" + name;
        struct stat st {};
        if (name == "." || name == ".." || ::lstat(exact.c_str(), &st) == 0) {
            if (link)
                *link = name != "." && name != ".." && S_ISLNK(st.st_mode);
            return exact;
        }
        const Listing& l = listing(folder);
        if (auto it = l.names.find(lowered(name)); it != l.names.end()) {
            const std::string found = (folder == "/" ? "" : folder) + "/" + it->second;
            if (link)
                *link = ::lstat(found.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            return found;
        }
        if (link)
            *link = false;
        return exact;
    }

    // 0 when `target` may be replaced.
    static int replaceable(const std::string& target)
    {
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0)
            return 0;
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // A FIFO, device or socket is never replaced.
        if (!S_ISREG(st.st_mode))
            return kNotOrdinary;
        if ((st.st_mode & 0222) == 0)
            return kReadOnly;
        return 0;
    }

    void remember(const std::string& target)
    {
        auto l = listings.find(parentOf(target));
        if (l != listings.end())
            l->second.names.try_emplace(lowered(lastNameOf(target)), lastNameOf(target));
    }

    std::vector<Failure> commit()
    {
        std::vector<Failure> out;
        out.swap(failures);
        forget();
        if (waiting.empty())
            return out;
        // The data of every waiting file reaches the disk before any takes its name.
        std::unordered_map<dev_t, int> flushed; // device -> 0 or the error
        for (const Waiting& w : waiting) {
            if (flushed.count(w.device))
                continue;
            int err = 0;
#if defined(__linux__)
            const int fd = ::open(parentOf(w.file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::syncfs(fd) != 0)
                err = errno;
            if (fd >= 0)
                ::close(fd);
#endif
            flushed[w.device] = err;
        }
        std::unordered_set<std::string> changed;
        for (const Waiting& w : waiting) {
            int err = flushed[w.device];
#if !defined(__linux__)
            if (err == 0) {
                const int fd = ::open(w.file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::fsync(fd) != 0)
                    err = errno;
                if (fd >= 0)
                    ::close(fd);
            }
#endif
            if (err == 0 && ::rename(w.file.c_str(), w.target.c_str()) != 0)
                err = errno;
            if (err != 0) {
                if (!w.rename)
                    ::unlink(w.file.c_str());
                out.push_back({w.from, w.to, failed(err)});
                continue;
            }
            remember(w.target);
            changed.insert(parentOf(w.target));
            if (w.rename)
                changed.insert(parentOf(w.file));
        }
        for (const std::string& folder : changed) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
        waiting.clear();
        waitingTargets.clear();
        waitingBytes = 0;
        return out;
    }

    void add(Waiting w, std::uint64_t bytes)
    {
        waitingTargets.insert(w.target);
        waiting.push_back(std::move(w));
        waitingBytes += bytes;
        if (waiting.size() >= kMostWaiting || waitingBytes >= kMostWaitingBytes) {
            std::vector<Failure> f = commit();
            failures.insert(failures.end(), f.begin(), f.end());
        }
    }

    // The file system of a native folder; 0 or the errno value.
    int deviceOf(const std::string& folder, dev_t& device)
    {
        auto it = devices.find(folder);
        if (it == devices.end()) {
            struct stat st {};
            if (::stat(folder.c_str(), &st) != 0)
                return errno;
            it = devices.emplace(folder, st.st_dev).first;
        }
        device = it->second;
        return 0;
    }

    // A placement onto `target` commits what waits for it first.
    void settle(const std::string& target)
    {
        if (waitingTargets.count(target)) {
            std::vector<Failure> f = commit();
            failures.insert(failures.end(), f.begin(), f.end());
        }
    }
};

FileBatch::FileBatch() : impl_(std::make_unique<Impl>())
{
}

FileBatch::~FileBatch()
{
    impl_->commit();
}

std::string FileBatch::nativeOf(const std::string& path)
{
    return impl_->native(path);
}

FileBatch::Kind FileBatch::kind(const std::string& path)
{
    struct stat st {};
    if (::stat(impl_->native(path).c_str(), &st) != 0)
        return Kind::Missing;
    return S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

bool FileBatch::fileExists(const std::string& path)
{
    const std::string native = impl_->native(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool FileBatch::waits(const std::string& to)
{
    return !impl_->waitingTargets.empty() && impl_->waitingTargets.count(impl_->lookUp(to).landing) != 0;
}

Result FileBatch::makeFolders(const std::string& folder, std::vector<std::string>& made)
{
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !isSeparator(folder[i]))
            continue;
        const std::string part = folder.substr(0, i);
        if (part.empty() || isSeparator(part.back()) || part.back() == ':')
            continue;
        if (impl_->folders.count(part))
            continue;
        const std::string native = impl_->nativeFolder(part);
        if (impl_->folders.count(part))
            continue;
        if (::mkdir(native.c_str(), 0777) != 0) {
            const int err = errno;
            if (err == EEXIST && (impl_->nativeFolder(part), impl_->folders.count(part)))
                continue; // made meanwhile by someone else
            Result r = failed(err);
            r.error = "cannot create the folder '" + native + "': " + r.error;
            return r;
        }
        made.push_back(native);
        impl_->nativeFolder(part);
    }
    return Result::success();
}

void FileBatch::removeFolders(const std::vector<std::string>& made)
{
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (::rmdir(it->c_str()) != 0)
            break;
        for (auto f = impl_->folders.begin(); f != impl_->folders.end();)
            f = f->second == *it ? impl_->folders.erase(f) : std::next(f);
        impl_->listings.erase(*it);
        impl_->devices.erase(*it);
        impl_->forget();
    }
}

Result FileBatch::copy(const std::string& from, const std::string& to)
{
    const std::string src = impl_->native(from);
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return failed(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : (errno ? errno : EINVAL);
        ::close(in);
        return failed(err);
    }
    const std::string target = impl_->lookUp(to).landing;
    impl_->settle(target);
    if (const int err = Impl::replaceable(target)) {
        ::close(in);
        return failed(err);
    }
    const std::string dir = parentOf(target);
    impl_->listing(dir); // the first placement into a folder clears its stale temporaries
    const std::string prefix = dir + "/." + lastNameOf(target).substr(0, 200) + "." + std::to_string(::getpid()) + "-";
    std::string temp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temp = prefix + std::to_string(batchCounter++) + ".tmp";
        out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return failed(err);
    }
    ::fchmod(out, st.st_mode & 07777);
    int err = copyData(in, out, std::uint64_t(st.st_size));
    if (err == 0) {
        // A copy keeps the source's modification time.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0 && err == 0)
        err = errno;
    ::close(in);
    dev_t device = 0;
    if (err == 0)
        err = impl_->deviceOf(dir, device);
    if (err != 0) {
        ::unlink(temp.c_str());
        return failed(err);
    }
    impl_->add({from, to, temp, target, device, false}, std::uint64_t(st.st_size));
    return Result::success();
}

Result FileBatch::move(const std::string& from, const std::string& to, bool& renamed)
{
    renamed = false;
    const std::string src = impl_->native(from);
    struct stat st {};
    if (::lstat(src.c_str(), &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode))
        return failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    const std::string target = impl_->lookUp(to).landing;
    impl_->settle(target);
    dev_t device = 0;
    if (const int err = impl_->deviceOf(parentOf(target), device))
        return failed(err);
    if (device != st.st_dev)
        return Result::success();
    if (const int err = Impl::replaceable(target))
        return failed(err);
    impl_->listing(parentOf(target));
    impl_->add({from, to, src, target, st.st_dev, true}, 0);
    renamed = true;
    return Result::success();
}

std::vector<FileBatch::Failure> FileBatch::commit()
{
    return impl_->commit();
}

} // namespace plat
