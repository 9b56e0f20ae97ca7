// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using sorvtest::ScopedEnv;
using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// A game installed under a Wine prefix: drive c: of the prefix holds it.
struct WineGame : ::testing::Test {
    // Must stay the first member: prefix takes its value from t, and members are constructed in
    // declaration order and destroyed in reverse.
    TempFolder t;
    std::string drive;
    ScopedEnv prefix{"WINEPREFIX", t / "wine"};

    WineGame()
    {
        drive = t.mkdir("wine/drive_c");
        t.mkdir("wine/dosdevices");
        // The link target is relative to dosdevices, where the link lives, so it leads to
        // wine/drive_c.
        fs::create_directory_symlink("../drive_c", t / "wine/dosdevices/c:");
        t.write("wine/drive_c/UT2004/System/UT2004.ini", "[Engine.Engine]\n");
        t.write("wine/drive_c/UT2004/System/User.ini", "[Engine.Input]\n");
        t.mkdir("wine/drive_c/UT2004/Maps");
        t.write("game/System/Default.ini", "x");
    }
};

// Each part of the path is looked up on disk and takes the spelling found there. A trailing
// separator is kept, while a doubled one becomes a single slash.
TEST_F(WineGame, ConvertsWindowsFormPaths)
{
    // Expected results keep the link in the path: conversion goes through dosdevices/c: and does
    // not replace it by drive_c.
    const std::string c = t / "wine/dosdevices/c:";
    struct Case {
        std::string in, out;
    } cases[] = {
        // Drive letters go through the prefix's dosdevices, either case.
        {"C:\\UT2004\\System\\UT2004.ini", c + "/UT2004/System/UT2004.ini"},
        {"c:\\ut2004\\system\\ut2004.INI", c + "/UT2004/System/UT2004.ini"},
        {"C:\\UT2004\\", c + "/UT2004/"},
        {"C:\\", c + "/"},
        // A missing name is kept as given, below the resolved folders.
        {"C:\\ut2004\\SYSTEM\\New.ini", c + "/UT2004/System/New.ini"},
        {"C:\\ut2004\\Nothing\\System\\x.ini", c + "/UT2004/Nothing/System/x.ini"},
        // Native paths in the settings' form: backslashes and letter case.
        {t / "GAME\\system\\DEFAULT.INI", t / "game/System/Default.ini"},
        {t / "game/System/Default.ini", t / "game/System/Default.ini"},
        {t / "game\\\\System\\", t / "game/System/"},
        {"", ""},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(plat::toNative(tc.in), tc.out) << tc.in;
}

TEST_F(WineGame, ExactNameWinsOverOtherCase)
{
    // The two names differ only in letter case, so this needs a file system that tells them apart;
    // otherwise the second write would replace the first file.
    t.write("game/System/user.ini", "lower");
    t.write("game/System/User.ini", "upper");
    EXPECT_EQ(plat::toNative(t / "game\\System\\user.ini"), t / "game/System/user.ini");
    EXPECT_EQ(plat::toNative(t / "game\\System\\User.ini"), t / "game/System/User.ini");
    // Neither spelling given: the first in byte order, whatever the folder's order.
    EXPECT_EQ(plat::toNative(t / "game\\System\\USER.INI"), t / "game/System/User.ini");
}

TEST_F(WineGame, DrivePathsWithoutPrefixDoNotExist)
{
    // Overrides the fixture's value for this test; as a local it is destroyed before the fixture's
    // own ScopedEnv.
    ScopedEnv none("WINEPREFIX", t / "no-such-prefix");
    EXPECT_FALSE(plat::fileExists("C:\\UT2004\\System\\UT2004.ini"));
    EXPECT_TRUE(plat::listFiles("C:\\UT2004\\System\\*.ini").empty());
}

TEST_F(WineGame, ReachesTheGameThroughTheDrive)
{
    EXPECT_TRUE(plat::fileExists("C:\\UT2004\\System\\UT2004.ini"));
    EXPECT_TRUE(plat::fileExists("c:\\UT2004\\SYSTEM\\ut2004.ini"));
    EXPECT_TRUE(plat::folderExists("C:\\UT2004\\maps"));
    // Maps exists but is a folder, so the file check must say no where folderExists says yes.
    EXPECT_FALSE(plat::fileExists("C:\\UT2004\\Maps"));
    EXPECT_EQ(plat::readFile("C:\\ut2004\\system\\user.ini").value_or(""), "[Engine.Input]\n");
}

// Works on the text alone, so the paths need not exist. A drive path passes unchanged, an absolute
// native path goes under Z:, and a relative one only has its slashes turned.
TEST(WindowsForm, ForProgramsStartedThroughWine)
{
    EXPECT_EQ(plat::toWindowsForm("C:\\UT2004\\System\\UT2004.ini"), "C:\\UT2004\\System\\UT2004.ini");
    EXPECT_EQ(plat::toWindowsForm("/home/p/ut2004/System/UT2004.ini"), "Z:\\home\\p\\ut2004\\System\\UT2004.ini");
    EXPECT_EQ(plat::toWindowsForm("/home/p/ut2004\\System\\User.ini"), "Z:\\home\\p\\ut2004\\System\\User.ini");
    EXPECT_EQ(plat::toWindowsForm("System/User.ini"), "System\\User.ini");
}

TEST(ListFiles, OrdinaryFilesMatchingThePattern)
{
    TempFolder t;
    for (const char* name : {"b.ini", "A.INI", "c.txt", "d.ini.bak", ".hidden.ini", "noext"})
        t.write(std::string("Data/") + name, "x");
    // Matches *.ini by name but is a folder, so it must not be listed. Of the two links below,
    // link.ini counts because its target is a file, and dangling.ini does not because its target
    // is missing.
    t.mkdir("Data/folder.ini");
    fs::create_symlink(t / "Data/c.txt", t / "Data/link.ini");
    fs::create_symlink(t / "Data/gone", t / "Data/dangling.ini");

    using V = std::vector<std::string>;
    // As in Windows, *.* also matches a name without a dot, so it lists noext just as * does.
    // Neither pattern shows .hidden.ini, and names come back in their spelling on disk.
    struct Case {
        std::string pattern;
        V names;
    } cases[] = {
        {t / "Data\\*.ini", {"A.INI", "b.ini", "link.ini"}},
        {t / "data\\*.INI", {"A.INI", "b.ini", "link.ini"}},
        {t / "Data/?.txt", {"c.txt"}},
        {t / "Data\\*.*", {"A.INI", "b.ini", "c.txt", "d.ini.bak", "link.ini", "noext"}},
        {t / "Data\\*", {"A.INI", "b.ini", "c.txt", "d.ini.bak", "link.ini", "noext"}},
        {t / "Data\\b.ini", {"b.ini"}},
        {t / "Data\\folder.ini", {}},
        {t / "Missing\\*.ini", {}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(plat::listFiles(tc.pattern), tc.names) << tc.pattern;

    EXPECT_EQ(plat::findFileNoCase(t / "DATA", "a.ini"), V{"A.INI"});
    // The name is taken literally here: the star is no wildcard, so nothing matches.
    EXPECT_EQ(plat::findFileNoCase(t / "Data", "*.ini"), V{});
    EXPECT_EQ(plat::findFileNoCase(t / "Data", "folder.ini"), V{});
}

} // namespace
