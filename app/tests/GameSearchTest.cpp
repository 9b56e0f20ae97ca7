// SPDX-License-Identifier: GPL-3.0-or-later
// The first run's search for an installed game in a sandbox home: Wine,
// Lutris, Bottles and Steam prefixes, Steam libraries and native folders;
// on Windows in a sandbox machine: installation keys, install folders and
// Steam libraries.
#include "app/GameSearch.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace sorv;
namespace fs = std::filesystem;

namespace {

// Builds small file trees in a temporary folder, runs the search over them and compares the
// returned lists whole, so that a missing, extra, repeated or reordered folder fails the test.
// Home, and WindowsMachine in the Windows build, present one temporary folder as a machine: the
// test first writes the tree, then takes places() and hands it to findGameFolders together with a
// game key. The parsers beneath the search (steamLibraryPaths, wineRegGameFolder,
// prefixNativePath) are also called directly, with texts or paths made up for one rule each. The
// tests of SearchPlaces::fromEnvironment set the environment variables before they call it.
class Home {
public:
    sorv::testing::TempDir dir;
    std::string root() const { return dir.path(); }
    std::string home() const { return root() + "/home"; }

    // Moves the search into the sandbox. With systemRoot set, a system folder such as /opt/ut2004
    // is looked for at <root>/sys/opt/ut2004, so a game installed on the test machine cannot enter
    // the result. winePrefix keeps its default; a test that needs it sets it on the returned copy.
    SearchPlaces places() const
    {
        SearchPlaces p;
        p.home = home();
        p.dataHome = home() + "/.local/share";
        p.configHome = home() + "/.config";
        p.systemRoot = root() + "/sys";
        return p;
    }
    // Writes a file below the sandbox root (parents created).
    std::string write(const std::string& rel, const std::string& bytes = "x") const
    {
        // rel has to be relative: joining an absolute path with / would drop the root and write
        // outside the sandbox.
        const fs::path p = fs::path(root()) / rel;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before a search reads them.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // A folder that already exists is no error, so tests may name overlapping paths in any order.
    std::string mkdir(const std::string& rel) const
    {
        fs::create_directories(fs::path(root()) / rel);
        return root() + "/" + rel;
    }
    // Joins text only and creates nothing; it serves for expected results and for both ends of
    // links.
    std::string path(const std::string& rel) const { return root() + "/" + rel; }
};

// A path with each backslash doubled, as Wine's system.reg and Steam's
// libraryfolders.vdf write it.
std::string escaped(const std::string& path)
{
    std::string out;
    for (char c : path) {
        // The extra backslash goes in front of the one copied below: D:\Spiele becomes D:\\Spiele.
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A system.reg with two keys. keyName is inserted as it is, so the caller passes it with its
// backslashes already doubled, while folder is given as a plain Windows path and doubled here.
std::string systemReg(const std::string& keyName, const std::string& folder)
{
    // The first key carries a Folder value too. A parser that took the first Folder in the file,
    // without regard to the key above it, would return C:\Wrong.
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
           "[Software\\\\Microsoft\\\\Windows] 1600000000\n\"Folder\"=\"C:\\\\Wrong\"\n\n[" +
           keyName + "] 1600000000\n#time=1d6f0c0a0b0c0d0\n\"Version\"=\"3369\"\n\"Folder\"=\"" + escaped(folder) +
           "\"\n";
}

} // namespace

TEST(GameSearch, FindsEveryKindOfPlaceOnceInOrder)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the search of Wine prefixes, Steam libraries and the native ports' folders looks in POSIX places";
#endif
    Home h;
    // Wine's default prefix: an install folder below drive C:, letter case of System and the ini ignored.
    h.write("home/.wine/drive_c/UT2004/system/ut2004.INI");
    h.mkdir("home/.wine/drive_c/Program Files/UT2004/System"); // System without ini or program
    h.write("home/.wine/drive_c/Games/UT2004/UT2004.ini");     // no System folder
    // A winetricks prefix whose system.reg names a folder on drive D:.
    h.write(
        "home/.local/share/wineprefixes/ut/system.reg",
        systemReg("Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\UT2004", "D:\\Spiele\\UT 2004"));
    h.write("drives/d/Spiele/UT 2004/System/UT2004.exe");
    h.mkdir("home/.local/share/wineprefixes/ut/dosdevices");
    fs::create_directory_symlink(h.path("drives/d"), h.path("home/.local/share/wineprefixes/ut/dosdevices/d:"));
    h.mkdir("home/.local/share/wineprefixes/ut/drive_c");
    // A folder there that is no prefix.
    h.write("home/.local/share/wineprefixes/notaprefix/UT2004/System/UT2004.ini");
    // Lutris: the prefix a game file names.
    h.write("home/.config/lutris/games/unreal-tournament-2004-1600000000.yml",
            "game:\n  exe: drive_c/x.exe\n  prefix: " + h.path("lutris/ut2004") + "\nwine:\n  version: x\n");
    h.write("lutris/ut2004/drive_c/Program Files (x86)/Unreal Tournament 2004/System/UT2004.ini");
    // Bottles.
    h.write("home/.local/share/bottles/bottles/Games/drive_c/GOG Games/Unreal Tournament 2004/System/UT2004.ini");
    // Steam: ~/.steam/steam is a link to the installation, whose library list names a second library.
    h.mkdir("home/.local/share/Steam/steamapps");
    h.mkdir("home/.steam");
    fs::create_directory_symlink(h.path("home/.local/share/Steam"), h.path("home/.steam/steam"));
    h.write("home/.local/share/Steam/steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + h.path("home/.local/share/Steam") +
                "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + h.path("games/SteamLibrary") +
                "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"13230\"\t\t\"1\"\n\t\t}\n\t}\n}\n");
    h.write("games/SteamLibrary/steamapps/common/Unreal Tournament 2004/System/UT2004.exe");
    h.write("games/SteamLibrary/steamapps/compatdata/13230/pfx/drive_c/UT2004/System/UT2004.ini");
    h.write("home/.local/share/Steam/steamapps/common/Unreal Tournament/System/UnrealTournament.ini"); // UT
    // Native ports; a player folder is no game folder.
    h.write("sys/opt/ut2004/System/UT2004.ini");
    h.write("home/.ut2004/System/UT2004.ini");
    // Deeper than the search goes.
    h.write("home/Games/deep/nested/UT2004/System/UT2004.ini");

    const std::vector<std::string> expected = {
        h.path("home/.wine/drive_c/UT2004"),
        h.path("home/.local/share/wineprefixes/ut/dosdevices/d:/Spiele/UT 2004"),
        h.path("lutris/ut2004/drive_c/Program Files (x86)/Unreal Tournament 2004"),
        h.path("home/.local/share/bottles/bottles/Games/drive_c/GOG Games/Unreal Tournament 2004"),
        h.path("games/SteamLibrary/steamapps/compatdata/13230/pfx/drive_c/UT2004"),
        h.path("games/SteamLibrary/steamapps/common/Unreal Tournament 2004"),
        h.path("sys/opt/ut2004"),
    };
    EXPECT_EQ(findGameFolders("UT2004", h.places()), expected);

    // UT finds its own Steam folder only; UT2003 finds nothing here.
    EXPECT_EQ(findGameFolders("UT", h.places()),
              (std::vector<std::string>{h.path("home/.steam/steam/steamapps/common/Unreal Tournament")}));
    EXPECT_TRUE(findGameFolders("UT2003", h.places()).empty());
}

TEST(GameSearch, WinePrefixVariableAndPrefixesSeenTwiceCountOnce)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the search of Wine prefixes, Steam libraries and the native ports' folders looks in POSIX places";
#endif
    Home h;
    h.write("wine32/drive_c/UnrealTournament/System/UnrealTournament.exe");
    h.mkdir("home");
    fs::create_directory_symlink(h.path("wine32"), h.path("home/.wine"));
    h.write("home/.loki/ut/System/UnrealTournament.ini"); // a player folder
    SearchPlaces p = h.places();
    p.winePrefix = h.path("wine32");
    EXPECT_EQ(findGameFolders("UT", p), (std::vector<std::string>{h.path("wine32/drive_c/UnrealTournament")}));
}

// Hardly one of the searched places exists here. Missing folders must give an empty list and no
// exception.
TEST(GameSearch, EmptyHomeFindsNothing)
{
    Home h;
    h.mkdir("home");
    for (const char* game : {"UT2004", "UT2003", "UT"})
        EXPECT_TRUE(findGameFolders(game, h.places()).empty()) << game;
}

TEST(GameSearch, PlacesFromTheEnvironment)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the search of Wine prefixes, Steam libraries and the native ports' folders looks in POSIX places";
#endif
    sorv::testing::TempDir other;
    const sorv::testing::EnvVar home("HOME", other.path() + "/h");
    const sorv::testing::EnvVar prefix("WINEPREFIX", other.path() + "/w");
    // With no value for XDG_DATA_HOME, dataHome is built from HOME, as <HOME>/.local/share;
    // XDG_CONFIG_HOME is given and is taken over unchanged.
    const sorv::testing::EnvVar data("XDG_DATA_HOME", std::nullopt);
    const sorv::testing::EnvVar config("XDG_CONFIG_HOME", other.path() + "/c");
    const SearchPlaces p = SearchPlaces::fromEnvironment();
    EXPECT_EQ(p.home, other.path() + "/h");
    EXPECT_EQ(p.winePrefix, other.path() + "/w");
    EXPECT_EQ(p.dataHome, other.path() + "/h/.local/share");
    EXPECT_EQ(p.configHome, other.path() + "/c");
    EXPECT_EQ(p.systemRoot, "");
}

TEST(SteamLibraries, BothFormsOfLibraryFolders)
{
    // The current form has a numbered block for each library with its folder under "path". The
    // text also checks that the key's letter case is ignored ("PATH"), that \" within a value
    // becomes a plain quote, and that contentstatsid beside the blocks yields no folder.
    const std::string current = "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-123\"\n"
                                "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
                                "\t\t\"label\"\t\t\"\"\n\t}\n"
                                "\t\"1\"\n\t{\n\t\t\"PATH\"\t\t\"/mnt/games/Steam \\\"Lib\\\"\"\n\t}\n}\n";
    EXPECT_EQ(steamLibraryPaths(current),
              (std::vector<std::string>{"/home/u/.local/share/Steam", "/mnt/games/Steam \"Lib\""}));
    // The older form puts the folder directly behind the number. The two statistics entries have
    // the same shape, a key and a string, so only the numeric key tells a library from them.
    const std::string older = "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n"
                              "\t\"ContentStatsID\"\t\t\"-42\"\n\t\"1\"\t\t\"/media/disk/SteamLibrary\"\n}\n";
    EXPECT_EQ(steamLibraryPaths(older), (std::vector<std::string>{"/media/disk/SteamLibrary"}));
    EXPECT_TRUE(steamLibraryPaths("").empty());
    EXPECT_TRUE(steamLibraryPaths("\"path\"").empty()); // cut file
}

TEST(WineRegistry, FolderOfTheGamesKey)
{
    const std::string key = "Software\\\\Unreal Technology\\\\Installed Apps\\\\";
    // An empty folder stands for "not found".
    struct Case {
        std::string text;
        const char* game;
        const char* folder;
    };
    // The key is compared without letter case but as a whole name: ut2004 matches UT2004, while
    // UT2004Demo does not, although it begins the same way. Where the game has no key, the result
    // must be empty and not the C:\Wrong of the other key.
    const Case cases[] = {
        {systemReg(key + "UT2004", "C:\\UT2004"), "UT2004", "C:\\UT2004"},
        {systemReg("SOFTWARE\\\\unreal technology\\\\Installed Apps\\\\ut2004", "E:\\G"), "UT2004", "E:\\G"},
        {systemReg(key + "UnrealTournament", "C:\\UnrealTournament"), "UnrealTournament", "C:\\UnrealTournament"},
        {systemReg(key + "UT2004", "C:\\UT2004"), "UT2003", ""},
        {systemReg(key + "UT2004Demo", "C:\\UT2004Demo"), "UT2004", ""},
        {"", "UT2004", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The result has single backslashes again: C:\\UT2004 in the file comes back as C:\UT2004.
        EXPECT_EQ(wineRegGameFolder(c.text, c.game), c.folder);
    }
}

TEST(WineRegistry, WindowsPathsOfAPrefix)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the search of Wine prefixes, Steam libraries and the native ports' folders looks in POSIX places";
#endif
    Home h;
    h.mkdir("pfx/drive_c");
    h.mkdir("other");
    // Without a dosdevices folder, C: stands for drive_c. Games/UT2004 was never created, so the
    // function translates the path without asking whether the target exists.
    EXPECT_EQ(prefixNativePath(h.path("pfx"), "C:\\Games\\UT2004"), h.path("pfx/drive_c/Games/UT2004"));
    EXPECT_EQ(prefixNativePath(h.path("pfx"), "c:"), h.path("pfx/drive_c"));
    EXPECT_EQ(prefixNativePath(h.path("pfx"), "D:\\UT2004"), ""); // no such drive
    EXPECT_EQ(prefixNativePath(h.path("pfx"), "\\UT2004"), "");
    EXPECT_EQ(prefixNativePath(h.path("pfx"), ""), "");
    h.mkdir("pfx/dosdevices");
    // Once dosdevices has a c: link it goes before drive_c, though drive_c is still there. The
    // result goes through the link's name and not through "other".
    fs::create_directory_symlink(h.path("other"), h.path("pfx/dosdevices/c:"));
    EXPECT_EQ(prefixNativePath(h.path("pfx"), "C:\\UT2004"), h.path("pfx/dosdevices/c:/UT2004"));
}

#if defined(_WIN32)
// Windows' own places exist only in the Windows build.
namespace {

// A Windows machine in a sandbox: the system drive's root, its two program
// folders, a second drive.
class WindowsMachine {
public:
    sorv::testing::TempDir dir;

    // Tests write paths with forward slashes; the result has only backslashes, the form in which
    // the search returns its folders.
    std::string path(const std::string& rel) const
    {
        std::string p = dir.path() + "\\" + rel;
        std::replace(p.begin(), p.end(), '/', '\\');
        return p;
    }
    SearchPlaces places() const
    {
        SearchPlaces p;
        p.home = path("home");
        p.dataHome = path("home/.local/share");
        p.configHome = path("home/.config");
        // Ends in a backslash, like the "C:\" that fromEnvironment() gives.
        p.systemDrive = path("c") + "\\";
        p.programFiles = path("c/Program Files");
        p.programFilesX86 = path("c/Program Files (x86)");
        return p;
    }
    void write(const std::string& rel, const std::string& bytes = "x") const { dir.write(rel, bytes); }
    void mkdir(const std::string& rel) const { dir.mkdir(rel); }
};

} // namespace

TEST(GameSearchWindows, InstallFoldersAndSteamLibrariesOnceInOrder)
{
    WindowsMachine m;
    // Install folders: letter case of System and the ini ignored.
    m.write("c/UT2004/system/ut2004.INI");
    m.write("c/Games/Unreal Tournament 2004/System/UT2004.ini");
    m.mkdir("c/Program Files/UT2004/System"); // System without ini or program
    m.write("c/Program Files (x86)/Unreal Tournament 2004/System/UT2004.exe");
    m.write("c/GOG Games/UT2004/UT2004.ini");         // no System folder
    m.write("c/Games/deep/UT2004/System/UT2004.ini"); // deeper than the search goes
    // Steam in the 32-bit program folder, its list naming itself and a
    // library on a second drive.
    m.write("c/Program Files (x86)/Steam/steamapps/libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + escaped(m.path("c/Program Files (x86)/Steam")) +
                "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + escaped(m.path("e/SteamLibrary")) + "\"\n\t}\n}\n");
    // Lies outside drive c, so only entry "1" of the library list leads here.
    m.write("e/SteamLibrary/steamapps/common/Unreal Tournament 2004/System/UT2004.ini");
    m.write("c/Program Files (x86)/Steam/steamapps/common/Unreal Tournament/System/UnrealTournament.ini");
    // The places of POSIX are not looked at.
    m.write("home/.wine/drive_c/UT2004/System/UT2004.ini");
    m.write("home/.ut2004/System/UT2004.ini");

    // The install folders come first (drive root, Games, program folders), the Steam libraries
    // after them.
    const std::vector<std::string> expected = {
        m.path("c/UT2004"),
        m.path("c/Games/Unreal Tournament 2004"),
        m.path("c/Program Files (x86)/Unreal Tournament 2004"),
        m.path("e/SteamLibrary/steamapps/common/Unreal Tournament 2004"),
    };
    EXPECT_EQ(findGameFolders("UT2004", m.places()), expected);
    EXPECT_EQ(findGameFolders("UT", m.places()),
              (std::vector<std::string>{m.path("c/Program Files (x86)/Steam/steamapps/common/Unreal Tournament")}));
    EXPECT_TRUE(findGameFolders("UT2003", m.places()).empty());

    // Both program folders the same, as a 32-bit program sees them: its
    // game once.
    SearchPlaces one = m.places();
    // Nothing in c/Program Files had counted, so the list must stay exactly the same; a second
    // visit to the x86 folder would show as a repeated entry.
    one.programFiles = one.programFilesX86;
    EXPECT_EQ(findGameFolders("UT2004", one), expected);
    // Places left out ("") are not looked at.
    EXPECT_TRUE(findGameFolders("UT2004", SearchPlaces{}).empty());
}

TEST(GameSearchWindows, PlacesFromTheEnvironment)
{
    const sorv::testing::EnvVar pf("ProgramFiles", "D:\\Programs");
    const sorv::testing::EnvVar pf86("ProgramFiles(x86)", "D:\\Programs (x86)");
    {
        // Lives in its own block so that it is gone before SystemDrive is set a second time below.
        const sorv::testing::EnvVar drive("SystemDrive", "D:");
        const SearchPlaces p = SearchPlaces::fromEnvironment();
        EXPECT_EQ(p.programFiles, "D:\\Programs");
        EXPECT_EQ(p.programFilesX86, "D:\\Programs (x86)");
        // The variable holds the bare "D:", which on Windows means the current folder of that
        // drive; the added backslash makes it the root.
        EXPECT_EQ(p.systemDrive, "D:\\");
    }
    // Without the variable the system drive is taken to be C:.
    const sorv::testing::EnvVar drive("SystemDrive", std::nullopt);
    EXPECT_EQ(SearchPlaces::fromEnvironment().systemDrive, "C:\\");
}

#endif
