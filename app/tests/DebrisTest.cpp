// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up removes the temporaries that killed writes left in every folder
// the program writes to, and nothing else.
#include "app/App.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace sorv;
using namespace sorv::testing;
namespace fs = std::filesystem;

namespace {

// The id of a process that has ended; it is not given to another process
// while the test runs.
class EndedProcess {
public:
    EndedProcess()
    {
#if defined(_WIN32)
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        char line[] = "cmd.exe /c exit 0";
        if (CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
            WaitForSingleObject(pi.hProcess, INFINITE);
            CloseHandle(pi.hThread);
            handle_ = pi.hProcess; // held open: the id stays its own
            id = long(pi.dwProcessId);
        }
#else
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        id = long(pid);
#endif
    }
    ~EndedProcess()
    {
#if defined(_WIN32)
        if (handle_)
            CloseHandle(handle_);
#endif
    }
    EndedProcess(const EndedProcess&) = delete;
    EndedProcess& operator=(const EndedProcess&) = delete;
    long id = 0;

private:
#if defined(_WIN32)
    HANDLE handle_ = nullptr;
#endif
};

long ownProcess()
{
#if defined(_WIN32)
    return long(GetCurrentProcessId());
#else
    return long(::getpid());
#endif
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Startup, RemovesTheTemporariesOfKilledWritesWhereverTheProgramWrites)
{
    EndedProcess ended;
    ASSERT_GT(ended.id, 0);
    const std::string dead = std::to_string(ended.id);
    const std::string own = std::to_string(ownProcess());
    Sandbox box;
    box.makeGame();
    // A player folder beside the install, as a native port has.
    box.writeSettings("UT2004", "\r\n[Sorv.Paths]\r\nUUserPath=" + box.below("home/.ut2004") + "\r\n");

    // One temporary of a killed write in each folder the program writes to.
    std::vector<std::string> folders = {
        "tool",        "tool/Data",  "game/System",         "game/Maps",         "game/Textures",
        "game/Sounds", "game/Music", "game/StaticMeshes",   "game/Animations",   "game/KarmaData",
        "game/Cache",  "game/Demos", "home/.ut2004/System", "home/.ut2004/Maps", "home/.ut2004/Cache",
    };
#if !defined(_WIN32)
    folders.push_back("config/sorvane2004"); // the registry stand-in's folder
#endif
    for (const std::string& f : folders) {
        box.write(f + "/.Pack.u." + dead + "-0.tmp", "partial");
        box.write(f + "/Pack.u", "whole");
    }
    // What stays: a running writer's temporary, names outside the pattern,
    // and folders the program does not write to.
    box.write("game/System/.User.ini." + own + "-1.tmp", "in progress");
    box.write("game/System/.User.ini." + dead + ".tmp", "not the pattern");
    box.write("game/System/User.ini." + dead + "-1.tmp", "not hidden");
    box.write("game/Help/.Pack.u." + dead + "-0.tmp", "not written there");
    box.write("game/Maps/Sub/.Pack.u." + dead + "-0.tmp", "below a destination");

    auto run = start(box);
    for (const std::string& f : folders) {
        EXPECT_FALSE(box.exists(f + "/.Pack.u." + dead + "-0.tmp")) << f;
        EXPECT_EQ(box.read(f + "/Pack.u"), "whole") << f;
    }
    EXPECT_EQ(namesIn(box.below("game/Maps")), (std::vector<std::string>{"Pack.u", "Sub"}));
    for (const std::string& rel : {"game/System/.User.ini." + own + "-1.tmp", "game/System/.User.ini." + dead + ".tmp",
                                   "game/System/User.ini." + dead + "-1.tmp", "game/Help/.Pack.u." + dead + "-0.tmp",
                                   "game/Maps/Sub/.Pack.u." + dead + "-0.tmp"})
        EXPECT_TRUE(box.exists(rel)) << rel;
    EXPECT_TRUE(run->dialogs.messages().empty());
}
