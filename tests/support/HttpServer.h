// SPDX-License-Identifier: GPL-3.0-or-later
// A redirect server on 127.0.0.1 for a test (tests/support/http_server.py
// under Python): it serves a folder on a free port, logs the paths asked
// for and stops when the test's end closes its standard input, or by
// itself after a while.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace sorv::testing {

class LocalHttpServer {
public:
    // Serves `root`; the log of paths goes to `logFile`.
    LocalHttpServer(const std::string& root, const std::string& logFile) : log_(logFile)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const std::string script = SORVANE_HTTP_SERVER_SCRIPT;
        std::vector<std::string> args = {"python3", script, root, logFile, "120"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, "python3", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        if (rc != 0) {
            pid_ = -1;
            close(in[1]);
            close(out[0]);
            return;
        }
        stdin_ = in[1];
        fcntl(stdin_, F_SETFD, FD_CLOEXEC);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    ~LocalHttpServer()
    {
        if (stdin_ >= 0)
            close(stdin_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // The paths asked for so far, in order.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

} // namespace sorv::testing
