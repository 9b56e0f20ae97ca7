// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Instance.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using sorvtest::ScopedEnv;
using sorvtest::TempFolder;

namespace {

// Checks how runs of the program that share one folder find each other, through a socket path
// derived from the folder, a lock file at that path plus ".lock", and a claim that answers with a
// role. The tests play the rival runs as separate channel objects, as a thread or as a forked
// process under another user id. A later claim is answered only while the first channel keeps
// calling takeRequest, so the two sides have to run at the same time.
TEST(Instance, TheSocketIsNamedAfterTheUserAndTheFolder)
{
    TempFolder t;
    std::filesystem::create_directories(t / "a");
    std::filesystem::create_directories(t / "b");
    std::filesystem::create_symlink(t / "a", t / "link");
    ScopedEnv runtime("XDG_RUNTIME_DIR", t.path());
    const std::string a = plat::instanceSocketPath(t / "a");
    EXPECT_EQ(a.rfind(t.path() + "/sorvane2004-", 0), 0u) << a;
    EXPECT_NE(a, plat::instanceSocketPath(t / "b"));
    EXPECT_EQ(a, plat::instanceSocketPath(t / "link")); // one folder, however it is reached
    // A relative runtime folder is passed over, and the base becomes TMPDIR.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "relative");
    ScopedEnv tmp("TMPDIR", t / "b");
    EXPECT_EQ(plat::instanceSocketPath(t / "a").rfind(t / "b/sorvane2004-", 0), 0u);
}

// In a folder that every user can write (/tmp when XDG_RUNTIME_DIR is
// unset), another user's lock file must neither keep the program from
// starting nor receive its files.
TEST(Instance, AnotherUsersLockFileIsNotThisUsersRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempFolder t;
    ::chmod(t.path().c_str(), 01777);
    const std::string path = t / "sock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    // The child leaves only through _exit, so it never runs the test program's own exit work. The
    // group changes first, because after setuid the child would no longer have the right to change
    // it.
    if (other == 0) {
        // The other user holds a lock file that this user could open.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
        // The umask cuts the mode given to open, for example 0666 to 0644 under 022. The fchmod
        // restores it, so that the file really is one this user could open.
        if (fd < 0 || ::fchmod(fd, 0666) != 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    // Waits until the child has its lock. Since the parent's write end is closed, a child that
    // exits early gives end of file: read returns 0 and held is false.
    const bool held = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    plat::InstanceChannel::Role role = plat::InstanceChannel::Role::NoAnswer;
    if (held) {
        plat::InstanceChannel mine(path);
        role = mine.claim({"/a/One.demo4"}, 300);
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    // Asserted only after the child is killed and reaped, because a failing ASSERT returns at once
    // and would leave it paused.
    ASSERT_TRUE(held) << "the other user's process could not take its lock";
    EXPECT_EQ(role, plat::InstanceChannel::Role::First);
}

TEST(Instance, ALaterClaimHandsItsFilesToTheFirstAndAKilledRunLeavesNoLock)
{
    TempFolder t;
    const std::string path = t / "sock";
    // What a killed run leaves: its socket file and an unlocked lock file.
    {
        std::ofstream(path) << "stale";
    }
    {
        std::ofstream(path + ".lock") << "";
    }
    plat::InstanceChannel first(path);
    ASSERT_EQ(first.claim({}, 100), plat::InstanceChannel::Role::First);
    ASSERT_GE(first.listenHandle(), 0);

    std::atomic<int> role{-1};
    // The claim blocks until it is answered, so it needs its own thread while this one polls.
    std::thread later([&] {
        plat::InstanceChannel second(path);
        role = int(second.claim({"/a/One.demo4", "/b/Two words.dem"}, 5000));
    });
    std::vector<std::string> files;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!first.takeRequest(files) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    later.join();
    EXPECT_EQ(role, int(plat::InstanceChannel::Role::HandedOver));
    EXPECT_EQ(files, (std::vector<std::string>{"/a/One.demo4", "/b/Two words.dem"}));

    // Nobody answers: the later claim gives up at its deadline.
    plat::InstanceChannel deaf(path);
    // The first channel still exists and holds the claim, but nothing polls it any more.
    EXPECT_EQ(deaf.claim({}, 300), plat::InstanceChannel::Role::NoAnswer);
}

TEST(Instance, TheFolderIsFreeOnceTheFirstRunHasGone)
{
    TempFolder t;
    const std::string path = t / "sock";
    {
        plat::InstanceChannel first(path);
        ASSERT_EQ(first.claim({}, 100), plat::InstanceChannel::Role::First);
    }
    // The end of the block destroyed the first channel, which removes its socket file.
    EXPECT_FALSE(std::filesystem::exists(path));
    plat::InstanceChannel next(path);
    EXPECT_EQ(next.claim({}, 100), plat::InstanceChannel::Role::First);
}

} // namespace
