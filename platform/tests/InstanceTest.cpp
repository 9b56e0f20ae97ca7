// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Instance.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using sorvtest::ScopedEnv;
using sorvtest::TempFolder;

namespace {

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
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "relative");
    ScopedEnv tmp("TMPDIR", t / "b");
    EXPECT_EQ(plat::instanceSocketPath(t / "a").rfind(t / "b/sorvane2004-", 0), 0u);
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
    EXPECT_FALSE(std::filesystem::exists(path));
    plat::InstanceChannel next(path);
    EXPECT_EQ(next.claim({}, 100), plat::InstanceChannel::Role::First);
}

} // namespace
