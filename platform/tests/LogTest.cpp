// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Log.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using sorvtest::readAll;
using sorvtest::ScopedEnv;
using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Checks where the log file lives, how a line is written, when a full log is moved aside, and what
// happens when it cannot be written. Each test points XDG_STATE_HOME at a place in its own
// temporary folder, so the path is worked out anew from the environment and no test sees another's
// lines.
TEST(Log, LivesInTheStateFolderElseBelowHome)
{
    TempFolder t;
    {
        ScopedEnv state("XDG_STATE_HOME", t / "state/");
        EXPECT_EQ(plat::logFilePath(), t / "state/sorvane2004/sorvane.log");
        EXPECT_TRUE(fs::is_directory(t / "state/sorvane2004"));
    }
    // A relative value is not a base folder: the default takes its place.
    ScopedEnv state("XDG_STATE_HOME", "relative/state");
    ScopedEnv home("HOME", t / "home");
    EXPECT_EQ(plat::logFilePath(), t / "home/.local/state/sorvane2004/sorvane.log");
}

TEST(Log, OneLinePerCallWithItsTime)
{
    TempFolder t;
    ScopedEnv state("XDG_STATE_HOME", t.path());
    plat::logLine("start: game \"C:\\UT2004\\System\\UT2004.exe\"");
    // A line break inside the text would look like a second entry, so each of the three control
    // characters becomes one "?".
    plat::logLine("name with\nline end\r and tab\t");
    const std::string text = readAll(t / "sorvane2004/sorvane.log");
    std::istringstream lines(text);
    std::string first, second, more;
    std::getline(lines, first);
    std::getline(lines, second);
    // The third read fails, which proves that two calls made exactly two lines.
    EXPECT_FALSE(std::getline(lines, more));
    // "YYYY-MM-DD HH:MM:SS " before the text.
    ASSERT_GE(first.size(), 20u);
    EXPECT_EQ(first[4], '-');
    EXPECT_EQ(first[10], ' ');
    EXPECT_EQ(first[13], ':');
    EXPECT_EQ(first.substr(20), "start: game \"C:\\UT2004\\System\\UT2004.exe\"");
    EXPECT_EQ(second.substr(20), "name with?line end? and tab?");
}

TEST(Log, AFullLogMovesAsideAndOnlyOneOlderIsKept)
{
    TempFolder t;
    ScopedEnv state("XDG_STATE_HOME", t.path());
    const fs::path log = t / "sorvane2004/sorvane.log";
    const fs::path older = t / "sorvane2004/sorvane.log.1";
    plat::logLine("first");
    {
        std::ofstream(older) << "oldest\n";
    }
    // Fill the log up to a few bytes below the limit.
    {
        std::ofstream out(log, std::ios::app | std::ios::binary);
        const std::uint64_t have = fs::file_size(log);
        // Brings the file to have + (limit - have - 10) + 1 bytes, that is 9 below the limit. The
        // next entry needs 25 bytes: 20 for the time, 4 for "next" and 1 for the line end.
        out << std::string(plat::kLogLimit - have - 10, 'x') << '\n';
    }
    const auto before = fs::file_size(log);
    plat::logLine("next");
    EXPECT_EQ(fs::file_size(older), before);
    // The moved log begins with "first", so it replaced the file holding "oldest" and was not
    // appended to it.
    EXPECT_EQ(readAll(older).substr(20, 5), "first");
    EXPECT_EQ(readAll(log).substr(20), "next\n");
    EXPECT_LE(fs::file_size(log) + fs::file_size(older), 2 * plat::kLogLimit);
}

TEST(Log, VerboseAlsoWritesToStandardError)
{
    TempFolder t;
    ScopedEnv state("XDG_STATE_HOME", t.path());
    testing::internal::CaptureStderr();
    plat::setLogVerbose(true);
    plat::logLine("seen");
    // The switch outlives the call, so it is turned off again before the second line and for later
    // tests.
    plat::setLogVerbose(false);
    plat::logLine("not seen");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" seen\n"), std::string::npos);
    EXPECT_EQ(err.find("not seen"), std::string::npos);
}

TEST(Log, AnUnwritableFolderIsSkippedQuietly)
{
    TempFolder t;
    {
        std::ofstream(t / "file") << "x";
    }
    // The base is a regular file, so no folder can be created below it, not even by root.
    ScopedEnv state("XDG_STATE_HOME", t / "file");
    plat::logLine("nowhere"); // no crash, no exception
    EXPECT_TRUE(fs::is_regular_file(t / "file"));
}

} // namespace
