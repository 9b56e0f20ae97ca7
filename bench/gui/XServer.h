// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual X server for the benchmarks and a watch for windows being mapped
// on it.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

struct xcb_connection_t;

namespace bench {

// Xvfb on a free display, 1024x768x24, ended with the object.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ok() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Listens on the root window of `display` for top-level windows being mapped.
class MapWatch {
public:
    explicit MapWatch(const std::string& display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    bool ok() const { return conn_ != nullptr; }

    struct Mapped {
        bool seen = false;
        std::chrono::steady_clock::time_point at;
        int width = 0, height = 0;
    };
    // Waits for the first top-level (not override-redirect) window mapped
    // after the call by process `child`; gives up when the child ends or
    // after `limit`.
    Mapped waitForMap(pid_t child, std::chrono::milliseconds limit);
    // Drops the events received so far.
    void drain();

private:
    xcb_connection_t* conn_ = nullptr;
};

// Resident memory of a process in kilobytes (0 when unknown).
long residentKb(pid_t pid);

} // namespace bench
