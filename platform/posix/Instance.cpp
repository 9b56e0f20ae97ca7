// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Instance.h"

#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

// Lets a second start of the program pass its file names to the run already active for the same
// settings folder. instanceSocketPath derives a name both starts agree on. claim then either takes
// the file lock and opens the listening socket, or connects and sends the names, each ended by a
// zero byte. On the first run's side, takeRequest serves one waiting connection per call. The lock
// decides who is first and the socket only carries data, so the lock is held until the channel is
// destroyed.
constexpr std::size_t kMaxRequestBytes = 256 * 1024;
constexpr std::size_t kMaxFiles = 64;
constexpr char kAnswer[] = "SORVANE2004-OK\n";
// Applies to each single wait on a socket, not to a whole request.
constexpr int kIoTimeoutMs = 3000;

// Mixes in each byte by xor and multiplication, wrapping modulo 2^64, and prints 16 hex digits.
// Both starts must get the same text, so a changed constant would keep them from finding each
// other.
std::string digestOf(const std::string& text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool isFolder(const char* path)
{
    struct stat st {};
    // An unset variable arrives as null. Relative values are refused, as they would name different
    // places for starts from different folders.
    return path && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool fillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until `fd` is ready for `events`; false at the deadline.
bool waitFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (!waitFor(fd, POLLOUT, kIoTimeoutMs))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, which by
        // default ends the program. send may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Reads until the peer closes its side, at most `limit` bytes.
bool readToEnd(int fd, std::string& out, std::size_t limit)
{
    char buf[4096];
    while (true) {
        if (!waitFor(fd, POLLIN, kIoTimeoutMs))
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, std::size_t(n));
        if (out.size() > limit)
            return false;
    }
}

// Whether the process at the other end of a connected socket runs as this
// user.
bool peerIsThisUser(int s)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    return ::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
}

} // namespace

std::string instanceSocketPath(const std::string& settingsFolder)
{
    // Resolving links first gives different spellings of one folder the same digest; a folder that
    // cannot be resolved is used as spelled.
    std::string folder = resolvedPath(settingsFolder);
    if (folder.empty())
        folder = settingsFolder;
    const std::string name = "sorvane2004-" + std::to_string(::getuid()) + "-" + digestOf(folder);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = isFolder(runtime) ? std::string(runtime) : std::string();
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = isFolder(tmp) ? std::string(tmp) : std::string("/tmp");
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // With user id 1000 the name has 33 characters, so a base of up to 66 still fits: 66 + 1 + 33
    // = 100.
    std::string path = base + "/" + name;
    // A socket's path has room for about 100 bytes.
    if (path.size() > 100)
        path = "/tmp/" + name;
    return path;
}

InstanceChannel::InstanceChannel(std::string socketPath) : path_(std::move(socketPath))
{
}

// The socket is removed before the lock is released; in the other order, a new run could take the
// lock and have its fresh socket unlinked here. The lock file itself stays on disk.
InstanceChannel::~InstanceChannel()
{
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(path_.c_str());
    }
    if (lock_ >= 0)
        ::close(lock_);
}

// Each round tries the lock again, so this start becomes First if the other run ends meanwhile.
// The deadline is checked after a round, so one attempt is made even when waitMs is 0.
InstanceChannel::Role InstanceChannel::claim(const std::vector<std::string>& files, int waitMs)
{
    const std::string lockPath = path_ + ".lock";
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock file of another user (in a shared folder such as /tmp) is not
    // this user's run: the program then runs alone.
    struct stat lockInfo {};
    if (lock_ >= 0 && (::fstat(lock_, &lockInfo) != 0 || lockInfo.st_uid != ::getuid())) {
        ::close(lock_);
        lock_ = -1;
    }
    std::string request;
    for (const std::string& f : files) {
        request += f;
        request += '\0';
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
            // The first run; without a lock file (an unusable folder) it
            // runs alone as well.
            sockaddr_un addr;
            if (fillAddress(path_, addr)) {
                ::unlink(path_.c_str()); // a socket left by a run that was killed
                listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                // bind creates the socket file under the current umask, and 077 leaves it to the
                // owner. The umask belongs to the whole process, so it is put back at once.
                const mode_t old = ::umask(077);
                const bool bound = listen_ >= 0 &&
                                   ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
                ::umask(old);
                if (!bound || ::listen(listen_, 16) != 0) {
                    if (listen_ >= 0)
                        ::close(listen_);
                    // The role is still First without a socket; takeRequest then returns false.
                    listen_ = -1;
                }
            }
            return Role::First;
        }
        sockaddr_un addr;
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0 && fillAddress(path_, addr) && ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            peerIsThisUser(s)) {
            std::string answer;
            // Closing the sending side marks the end of the request; without it the other run's
            // readToEnd would wait until its timeout.
            const bool sent = writeAll(s, request) && ::shutdown(s, SHUT_WR) == 0;
            if (sent && readToEnd(s, answer, 64) && answer == kAnswer) {
                ::close(s);
                return Role::HandedOver;
            }
        }
        if (s >= 0)
            ::close(s);
        if (std::chrono::steady_clock::now() >= until)
            return Role::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Returns false at once when nobody is connecting, because the listening socket does not block.
// True with an empty list means a start without file names.
bool InstanceChannel::takeRequest(std::vector<std::string>& files)
{
    files.clear();
    if (listen_ < 0)
        return false;
    const int s = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0)
        return false;
    // Only the same user's starts are heard.
    bool ok = peerIsThisUser(s);
    std::string request;
    ok = ok && readToEnd(s, request, kMaxRequestBytes);
    if (ok) {
        writeAll(s, kAnswer);
        std::string name;
        for (char c : request) {
            if (c != '\0') {
                name += c;
                continue;
            }
            // Names past the 64th are dropped, although the sender has already had its answer.
            // Only a zero byte completes a name, and empty names are skipped.
            if (!name.empty() && files.size() < kMaxFiles)
                files.push_back(name);
            name.clear();
        }
    }
    ::close(s);
    return ok;
}

} // namespace plat
