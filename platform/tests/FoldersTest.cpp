// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using sorvtest::TempFolder;
namespace fs = std::filesystem;

// Checks how the platform layer lists folders, reads byte ranges, resolves paths and looks up
// environment values. The file tests build a small tree in a TempFolder of their own and compare
// the plat calls with what was put there, so they can run in any order. Several cases ask for a
// name in the wrong letter case and still expect the entry on disk.
TEST(ListFolders, FoldersAndLinksToFoldersOnlyNoHiddenSortedWithoutCase)
{
    TempFolder t;
    t.mkdir("b/sub");
    t.mkdir("A");
    t.mkdir("c");
    t.mkdir(".hidden");
    t.write("file.txt", "x");
    t.write("Zfile", "x");
    fs::create_directory_symlink(t / "c", t / "linked");
    fs::create_symlink(t / "file.txt", t / "filelink");
    fs::create_symlink(t / "nowhere", t / "dangling");
    EXPECT_EQ(plat::listFolders(t.path()), (std::vector<std::string>{"A", "b", "c", "linked"}));
    EXPECT_EQ(plat::listFolders(t / "B"), (std::vector<std::string>{"sub"})); // letter case of the path ignored
    EXPECT_TRUE(plat::listFolders(t / "missing").empty());
    EXPECT_TRUE(plat::listFolders(t / "file.txt").empty());
}

TEST(ReadFileBytes, RangesInsideAtAndBeyondTheEnd)
{
    TempFolder t;
    const std::string path = t.write("data.bin", "0123456789");
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        const char* bytes;
    };
    // A range is cut at the end of the file: offset 8 with count 10 gives the two bytes left,
    // "89". Starting at or past the end succeeds with no bytes, and 1ull << 40 also needs the
    // offset kept in 64 bits.
    const Case cases[] = {
        {0, 4, "0123"}, {6, 4, "6789"}, {8, 10, "89"}, {10, 4, ""}, {1ull << 40, 4, ""}, {3, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto got = plat::readFileBytes(path, c.offset, c.count);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.bytes);
    }
    std::string error;
    EXPECT_FALSE(plat::readFileBytes(t / "missing", 0, 4, &error));
    EXPECT_FALSE(error.empty());
    // A folder is a failure, not an empty read; the error argument may be left out.
    EXPECT_FALSE(plat::readFileBytes(t.path(), 0, 4));
    EXPECT_EQ(plat::readFileBytes(t / "DATA.BIN", 2, 3).value_or("?"), "234"); // letter case ignored
}

TEST(ReadFileBytes, UnreadableFileGivesNothing)
{
    // Mode 0 does not stop root, so the read would succeed and the expectation fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempFolder t;
    const std::string path = t.write("locked.u", "0123");
    ::chmod(path.c_str(), 0);
    EXPECT_FALSE(plat::readFileBytes(path, 0, 4));
}

TEST(ResolvedPath, TwoPathsToOneFolderGiveOneText)
{
    TempFolder t;
    t.mkdir("real/Steam");
    fs::create_directory_symlink(t / "real", t / "alias");
    const std::string a = plat::resolvedPath(t / "real/Steam");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(plat::resolvedPath(t / "alias/Steam"), a);
    // The link, the letter case and the trailing slash must all vanish from the result.
    EXPECT_EQ(plat::resolvedPath(t / "alias/steam/"), a);
    EXPECT_EQ(plat::resolvedPath(t / "missing"), "");
}

TEST(Environment, ValueAndHome)
{
    sorvtest::ScopedEnv home("HOME", "/some/home");
    EXPECT_EQ(plat::userHomeFolder(), "/some/home");
    sorvtest::ScopedEnv unset("SORVANE_SURELY_UNSET", nullptr);
    EXPECT_EQ(plat::environmentValue("SORVANE_SURELY_UNSET"), "");
    EXPECT_EQ(plat::environmentValue("HOME"), "/some/home");
}
