// SPDX-License-Identifier: GPL-3.0-or-later
// A FIFO or a device where the game keeps a file: the Profiles and Cache
// tabs show without waiting on it, a write names the reason, and the FIFO is
// left as it was; the files beside it are read and written as ever.
#include "cache/tests/CacheScenario.h"

// FIFOs are a POSIX thing; the Windows build tests pipes and devices in its
// platform tests.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* kReason = "Not an ordinary file (a FIFO, a device or a socket)";

// A run that waits on a FIFO never returns: the alarm then ends the test
// program, which fails the test.
class NoWaiting {
public:
    NoWaiting() { ::alarm(30); }
    ~NoWaiting() { ::alarm(0); }
    NoWaiting(const NoWaiting&) = delete;
    NoWaiting& operator=(const NoWaiting&) = delete;
};

bool isFifo(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void makeFifo(const Sandbox& box, const std::string& rel)
{
    const std::string path = box.below(rel);
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

bool anyMessageHas(const std::vector<forms::ScriptedDialogs::Shown>& shown, const std::string& part)
{
    for (const auto& m : shown)
        if (m.text.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(SpecialGameFiles, FifoIniFilesDoNotHoldTheTabs)
{
    CacheScenario s;
    s.writeIndex(cacheIni({{"K0", "Pack.u"}}));
    s.addCacheFile("K0");
    makeFifo(s.box, "game/System/UT2004.ini");
    makeFifo(s.box, "game/System/User.ini");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    NoWaiting guard;
    s.start(false); // the Profiles tab reads User.ini
    EXPECT_EQ(s.ctl("lblProfData").text(), "");
    s.ctl("optTab", 1).click(); // the Cache tab reads the purge days from UT2004.ini
    EXPECT_EQ(s.ctl("txtCache").text(), "30");
    EXPECT_EQ(s.rows(), std::vector<std::string>{"Pack.u"});

    // Writing the purge days names the file and the reason.
    s.ctl("txtCache").type("250");
    s.list().clickRow(0);
    EXPECT_TRUE(anyMessageHas(s.messages(), kReason));
    EXPECT_TRUE(isFifo(s.box.below("game/System/UT2004.ini")));
    EXPECT_TRUE(isFifo(s.box.below("game/System/User.ini")));
}

TEST(SpecialGameFiles, AnExtractionOntoAFifoNamesTheReasonAndGoesOn)
{
    CacheScenario s;
    s.writeIndex(cacheIni({{"K0", "Blocked.u"}, {"K1", "Free.u"}}));
    s.addCacheFile("K0");
    s.addCacheFile("K1");
    makeFifo(s.box, "game/System/Blocked.u");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (int i = 0; i < 8; ++i)
        s.dialogs.answer(forms::mb::Yes); // any question of the run: go on

    NoWaiting guard;
    s.start();
    s.extract({0, 1}, false);
    EXPECT_TRUE(anyMessageHas(s.messages(), kReason));
    EXPECT_TRUE(isFifo(s.box.below("game/System/Blocked.u")));
    EXPECT_EQ(s.game("System/Free.u"), standIn("K1"));
    EXPECT_TRUE(s.cacheFile("K0"));
}

#endif
