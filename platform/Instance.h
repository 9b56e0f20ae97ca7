// SPDX-License-Identifier: GPL-3.0-or-later
// One run per settings folder on POSIX: the first run holds a lock on a file
// and listens on a local (Unix domain) socket named after the user and the
// folder; a later start finds the lock taken, hands its files to the socket
// and ends. The lock goes with the process that holds it, however it ends.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The socket's path for a settings folder: $XDG_RUNTIME_DIR (else the
// temporary folder) + "/sorvane2004-" + the user's id + "-" + a digest of the
// folder's resolved path.
std::string instanceSocketPath(const std::string& settingsFolder);

class InstanceChannel {
public:
    explicit InstanceChannel(std::string socketPath);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    enum class Role {
        First,      // no other run: this one listens
        HandedOver, // the running one took the files
        NoAnswer,   // another run holds the lock but does not answer
    };
    // Decides the role; waits at most `waitMs` for a running one that is
    // still starting.
    Role claim(const std::vector<std::string>& files, int waitMs);

    // The first run's listening socket (non-blocking), -1 before claim().
    int listenHandle() const { return listen_; }
    // Takes one waiting request: its files (data from another process of
    // the same user: checked by the receiver). False when none was waiting
    // or it was not a whole request from this user.
    bool takeRequest(std::vector<std::string>& files);

    const std::string& socketPath() const { return path_; }

private:
    std::string path_;
    int lock_ = -1;
    int listen_ = -1;
};

} // namespace plat
