// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Schema.h"
#include "settings/EasyReg.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Files.h"
#include "tests/support/RegistrySandbox.h"

#include <gtest/gtest.h>

using namespace sorv;
using sorv::testing::EnvVar;
using sorv::testing::TempDir;

namespace {

// The environment of a first run: program folder, an empty registry
// stand-in and no Wine prefix unless a test writes one.
struct FirstRun : ::testing::Test {
    // Declared first because config and prefix take their paths from it during initialisation.
    TempDir t;
    // Has no trailing backslash on purpose of the checks below: SorvPath holds it unchanged until
    // normaliseFolders runs.
    EnvVar home{"SORVANE_HOME", "D:\\Tools"};
    EnvVar config{"XDG_CONFIG_HOME", t / "config"};
    EnvVar prefix{"WINEPREFIX", t / "wine"};
    sorv::testing::RegistrySandbox registry;

    // Plants an installed game's folder. The key is created first because regWriteKeyValue fails
    // on a key that doesn't exist. Call it before writeGameDefaults, which looks the folder up.
    static void registryFolder(const std::string& game, const std::string& folder)
    {
        const std::string key = std::string(kInstalledAppsKey) + game;
        regCreateKey(key, HKEY_LOCAL_MACHINE);
        regWriteKeyValue(HKEY_LOCAL_MACHINE, key, "Folder", folder, REG_SZ);
    }

    // What start-up does to the two folders after the defaults.
    static void normaliseFolders(CCfgIO& s)
    {
        // A folder that already ends in a backslash stays as it is, so running this twice changes
        // nothing. An empty or missing value would become a lone backslash.
        s.setValue(kSecPaths, "SorvPath", ensureTrailingBackslash(s.getValue(kSecPaths, "SorvPath")));
        s.setValue(kSecPaths, "UPath", ensureTrailingBackslash(s.getValue(kSecPaths, "UPath")));
    }
};

TEST_F(FirstRun, SettingsFileAfterTheFirstRun)
{
    // The folder is stored without its closing backslash; the one in the expected UPath line comes
    // from normaliseFolders.
    registryFolder("UT2004", "C:\\UT2004");
    CCfgIO s;
    writeGameDefaults(s, "UT2004");
    normaliseFolders(s);
    // The Profiles tab shown once remembers both selections.
    s.setValue(kSecDefault, "Profile", "0");
    s.setValue(kSecDefault, "Config", "0");

    // The text pins the order as well as the values. Profile and Config are set last, yet they
    // join the section that already exists, and the rewritten UPath and SorvPath keep their
    // places. Empty values such as UParms are still written, and a blank line stands between
    // sections but not after the last.
    const std::string expected = "[Sorv.Default]\r\n"
                                 "UGame=UT2004\r\n"
                                 "Profile=0\r\n"
                                 "Config=0\r\n"
                                 "\r\n"
                                 "[Sorv.Paths]\r\n"
                                 "UPath=C:\\UT2004\\\r\n"
                                 "UExec=System\\UT2004.exe\r\n"
                                 "UParms=\r\n"
                                 "UEdExec=System\\UnrealEd.exe\r\n"
                                 "UEdParms=\r\n"
                                 "SorvPath=D:\\Tools\\\r\n"
                                 "UDemos=Demos\\\r\n"
                                 "\r\n"
                                 "[Sorv.Cache.Extensions]\r\n"
                                 "u=System\\\r\n"
                                 "int=System\\\r\n"
                                 "ut2=Maps\\\r\n"
                                 "utx=Textures\\\r\n"
                                 "ogg=Music\\\r\n"
                                 "uax=Sounds\\\r\n"
                                 "usx=StaticMeshes\\\r\n"
                                 "ukx=Animations\\\r\n"
                                 "ka=KarmaData\\\r\n";
    // Stops the test on a failed write, as comparing the file would then say nothing.
    ASSERT_TRUE(s.writeCfg(kSettingsFile, t.path()));
    EXPECT_EQ(t.read(kSettingsFile), expected);
}

TEST_F(FirstRun, DefaultsByGameWithoutRegistryEntry)
{
    struct Case {
        std::string chosen, upath, uexec, udemos;
    } cases[] = {
        {"UT", "C:\\UnrealTournament\\", "System\\UnrealTournament.exe", "System\\"},
        {"UT2003", "C:\\UT2003\\", "System\\UT2003.exe", "System\\"},
        {"UT2004", "C:\\UT2004\\", "System\\UT2004.exe", "Demos\\"},
        // The demo folder compares upper-cased; the game name only maps "UT" exactly.
        {"ut2004", "C:\\ut2004\\", "System\\ut2004.exe", "Demos\\"},
        {"ut", "C:\\ut\\", "System\\ut.exe", "System\\"},
        {"Unreal", "C:\\Unreal\\", "System\\Unreal.exe", ""},
    };
    for (const auto& tc : cases) {
        // A fresh store for each case, so that the section and extension counts below come from a
        // single call.
        CCfgIO s;
        writeGameDefaults(s, tc.chosen);
        EXPECT_EQ(s.getValue(kSecDefault, "UGame"), tc.chosen);
        EXPECT_EQ(s.getValue(kSecPaths, "UPath"), tc.upath) << tc.chosen;
        EXPECT_EQ(s.getValue(kSecPaths, "UExec"), tc.uexec) << tc.chosen;
        EXPECT_EQ(s.getValue(kSecPaths, "UDemos"), tc.udemos) << tc.chosen;
        // Still without a backslash, since writeGameDefaults copies the program folder as it is.
        EXPECT_EQ(s.getValue(kSecPaths, "SorvPath"), "D:\\Tools");
        EXPECT_EQ(s.sectionLen(kSecExtensions), 9);
        // The sections are Sorv.Default, Sorv.Paths and Sorv.Cache.Extensions.
        EXPECT_EQ(s.sectionCount(), 3);
    }
    EXPECT_EQ(gameNameOf("UT"), "UnrealTournament");
    EXPECT_EQ(gameNameOf("UT2003"), "UT2003");
}

TEST_F(FirstRun, GameFolderFromTheRegistry)
{
    // The key carries the full game name although "UT" is chosen below: the lookup uses the mapped
    // name, not the stored UGame.
    registryFolder("UnrealTournament", "E:\\Games\\UT99");
    CCfgIO s;
    writeGameDefaults(s, "UT");
    // A folder from the registry is taken over verbatim, unlike the built-in default, which
    // already ends in a backslash.
    EXPECT_EQ(s.getValue(kSecPaths, "UPath"), "E:\\Games\\UT99");
    normaliseFolders(s);
    EXPECT_EQ(s.getValue(kSecPaths, "UPath"), "E:\\Games\\UT99\\");
}

TEST_F(FirstRun, GameFolderFromAWinePrefix)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a Wine prefix's system.reg stands in for the registry on POSIX only";
#endif
    // The file has to be in place before writeGameDefaults reads the registry. WINEPREFIX already
    // points at this wine folder, and no registryFolder call is made, so the hive is the only
    // source of E:\Games\UT2004.
    t.write("wine/system.reg", "WINE REGISTRY Version 2\n"
                               ";; All keys relative to \\\\Machine\n\n"
                               "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UT2004] 1700000000\n"
                               "#time=1da0b0c0d0e0f00\n"
                               "\"Folder\"=\"E:\\\\Games\\\\UT2004\"\n"
                               "\"Version\"=\"3369\"\n");
    CCfgIO s;
    writeGameDefaults(s, "UT2004");
    EXPECT_EQ(s.getValue(kSecPaths, "UPath"), "E:\\Games\\UT2004");
}

TEST(GameIdentity, FromUGame)
{
    // An empty optional colour means that the game has none, which a plain number couldn't tell
    // from the colour 0. The rows show that section and key names ignore case and that gameKey is
    // UGame in upper case, so "ut2003" is recognised. Blanks are not trimmed: " UT2004" keeps its
    // space, matches no game and gets the same empty fields as a missing UGame.
    struct Case {
        const char* file;
        std::string key, base, demo, caption;
        std::optional<std::uint32_t> colour;
        PackageListMode mode;
    } cases[] = {
        {"[Sorv.Default]\r\nUGame=UT2004\r\n", "UT2004", "UT2004", "demo4", "UT2004", 0xF7C27B,
         PackageListMode::Hidden},
        {"[Sorv.Default]\r\nUGame=ut2003\r\n", "UT2003", "UT2003", "dem", "UT2003", 0x00FFFF, PackageListMode::Shown},
        {"[sorv.default]\r\nugame=UT\r\n", "UT", "UnrealTournament", "dem", "UT99", 0xC0C000,
         PackageListMode::Disabled},
        {"[Sorv.Default]\r\nUGame=Unreal\r\n", "UNREAL", "", "", "", std::nullopt, PackageListMode::Shown},
        {"[Sorv.Default]\r\nUGame= UT2004\r\n", " UT2004", "", "", "", std::nullopt, PackageListMode::Shown},
        {"[Sorv.Paths]\r\nUPath=C:\\UT2004\\\r\n", "", "", "", "", std::nullopt, PackageListMode::Shown},
        {"", "", "", "", "", std::nullopt, PackageListMode::Shown},
    };
    for (const auto& tc : cases) {
        CCfgIO s;
        s.parse(tc.file);
        // Without a ShowPackages value UT2004 starts as Hidden; UT is Disabled, and unrecognised
        // games fall back to Shown.
        GameIdentity id = applyGameIdentity(s);
        EXPECT_EQ(id.gameKey, tc.key) << tc.file;
        EXPECT_EQ(id.gameBaseName, tc.base) << tc.file;
        EXPECT_EQ(id.demoExtension, tc.demo) << tc.file;
        EXPECT_EQ(id.gameCaption, tc.caption) << tc.file;
        EXPECT_EQ(id.gameColour, tc.colour) << tc.file;
        EXPECT_EQ(id.packageListMode, tc.mode) << tc.file;
    }
}

TEST(EnsureTrailingBackslash, Cases)
{
    EXPECT_EQ(ensureTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(ensureTrailingBackslash("C:\\UT2004"), "C:\\UT2004\\");
    // An empty path gains a backslash too, so a caller that treats empty as unset must test for it
    // beforehand.
    EXPECT_EQ(ensureTrailingBackslash(""), "\\");
    // A forward slash doesn't count as an ending, so both characters end up in the path.
    EXPECT_EQ(ensureTrailingBackslash("Demos/"), "Demos/\\");
}

} // namespace
