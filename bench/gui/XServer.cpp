// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/gui/XServer.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bench {

// Failure is not thrown: callers have to ask ok() before they use the display.
XServer::XServer()
{
    for (int n = 150; n < 250; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        // Either file marks a number as taken: with /tmp/.X150-lock present and nothing for 151,
        // the display becomes ":151".
        if (::access(lock.c_str(), F_OK) == 0 || ::access(sock.c_str(), F_OK) == 0)
            continue;
        display_ = ":" + std::to_string(n);
        break;
    }
    if (display_.empty())
        return;
    const pid_t pid = ::fork();
    // -noreset matters because the probe below connects and leaves at once, and a server losing
    // its last client would otherwise reset. _exit is reached only when the exec fails; it skips
    // the exit handlers and stdio buffers inherited from the parent.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        return;
    pid_ = pid;
    // At most 100 probes 50 ms apart, so roughly five seconds; an Xvfb that exits early ends the
    // wait sooner.
    for (int i = 0; i < 100; ++i) {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        const bool up = !xcb_connection_has_error(c);
        // xcb_connect returns an object even on failure, so it is released either way.
        xcb_disconnect(c);
        if (up)
            return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

XServer::~XServer()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

MapWatch::MapWatch(const std::string& display)
{
    conn_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    // On the root window this mask reports the mapping of its direct children, the top-level
    // windows, whichever client owns them. The flush sends the request before a program is
    // started.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn_);
}

MapWatch::~MapWatch()
{
    if (conn_)
        xcb_disconnect(conn_);
}

// Without this, a map event left from an earlier run would be taken for the next program's window.
// Needs an open connection.
void MapWatch::drain()
{
    while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_))
        std::free(ev);
}

// The first ordinary window mapped counts, whoever owns it; the pid only serves to stop waiting
// when the child exits. On exit or timeout, seen stays unset.
MapWatch::Mapped MapWatch::waitForMap(pid_t child, std::chrono::milliseconds limit)
{
    Mapped out;
    const auto end = std::chrono::steady_clock::now() + limit;
    pollfd pfd{xcb_get_file_descriptor(conn_), POLLIN, 0};
    while (std::chrono::steady_clock::now() < end) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) {
            // The top bit only flags events sent by another client, so it is masked off.
            if ((ev->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                // Menus, tooltips and similar popups set override_redirect and are passed over.
                if (!m->override_redirect) {
                    out.seen = true;
                    // Taken before the geometry round trip, which would otherwise add to the
                    // measured time.
                    out.at = std::chrono::steady_clock::now();
                    const xcb_window_t w = m->window;
                    std::free(ev);
                    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w),
                                                                             nullptr)) {
                        out.width = g->width;
                        out.height = g->height;
                        std::free(g);
                    }
                    return out;
                }
            }
            std::free(ev);
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return out;
        ::poll(&pfd, 1, 5);
    }
    return out;
}

// A line such as "VmRSS:   5120 kB" gives 5120, as atol skips the blanks and stops at the unit.
// Without such a line the result is 0.
long residentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace bench
