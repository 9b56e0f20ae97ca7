// SPDX-License-Identifier: GPL-3.0-or-later
// The two catalogue lists: what they list, the remembered positions, the
// selection handlers and the paths an entry stands for.
#include "app/Launcher.h"
#include "profiles/Profiles.h"
#include "profiles/tests/Scenario.h"

#include <map>

using namespace sorv;
using namespace sorv::testing;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// Stored files of all three games side by side, with the odd names a Data
// folder can hold.
const Files kMixedData = {
    {"UT2004.user.Clan.ini", userIni("Clanner")},
    {"ut2004.USER.Lan.INI", userIni("Lanner")}, // another letter case
    {"UT2004.user.My.Clan.ini", userIni("Dotted")},
    {"UT2004.user..ini", userIni("Nameless")},
    {"UT2004.user.Clan.bak", userIni("Backup")},
    {"UT2004.ut2004.Fast.ini", mainIni("1")},
    {"UT2004.UT2004.Slow.ini", mainIni("2")},
    {"UT2003.user.Mid.ini", userIni("Middle")},
    {"UT2003.ut2003.Mid.ini", mainIni("3")},
    {"UT.user.Old.ini", userIni("Oldie")},
    {"UT.unrealtournament.Classic.ini", mainIni("4")},
    {"notes.txt", "not an ini"},
};

} // namespace

TEST(Catalogue, ListsOnlyTheGamesOwnFilesOfEachKind)
{
    struct Case {
        std::string game, base;
        Names profiles, configs;
    };
    const Case cases[] = {
        {"UT2004", "UT2004", {"<default>", "", "Clan", "Lan", "My"}, {"<default>", "Fast", "Slow"}},
        {"UT2003", "UT2003", {"<default>", "Mid"}, {"<default>", "Mid"}},
        {"UT", "UnrealTournament", {"<default>", "Old"}, {"<default>", "Classic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        Scenario s(c.game, kMixedData);
        // A folder named like a stored file is not listed.
        std::filesystem::create_directories(s.box.tool() + "/Data/" + c.game + ".user.Folder.ini");
        s.ctl("optTab", 3).click();
        s.ctl("optTab", 0).click();

        EXPECT_EQ(s.entries("lstProfiles"), c.profiles);
        EXPECT_EQ(s.entries("lstConfig"), c.configs);
        // Nothing remembered: both lists select "<default>", which stands
        // for the game's own files.
        EXPECT_EQ(s.ctl("lstProfiles").listIndex(), 0);
        EXPECT_EQ(s.ctl("lstConfig").listIndex(), 0);
        EXPECT_EQ(s.ctl("lblProfData").text(), "Player");
        EXPECT_EQ(s.app().profileIni.path(), s.box.gameSetting() + "System\\User.ini");
        EXPECT_EQ(s.app().configIni.path(), s.box.gameSetting() + "System\\" + c.base + ".ini");
        EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Profile"), "0");
        EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Config"), "0");
    }
}

TEST(Catalogue, AnEntryStandsForTheFileItsNameBuilds)
{
    Scenario s("UT2004", kMixedData);
    forms::Control& list = s.ctl("lstProfiles");
    auto rowOf = [&](const std::string& entry) {
        const auto& items = list.items();
        return int(std::find(items.begin(), items.end(), entry) - items.begin());
    };
    const std::string data = s.toolSetting() + "Data\\";
    struct Case {
        std::string entry, path, player;
    };
    const Case cases[] = {
        {"Clan", data + "UT2004.user.Clan.ini", "Clanner"},
        // Matched without regard to case, as the game's file system does.
        {"Lan", data + "UT2004.user.Lan.ini", "Lanner"},
        // A stored name with a dot is listed up to the dot and maps to a
        // file the folder does not hold.
        {"My", data + "UT2004.user.My.ini", ""},
        {"", data + "UT2004.user..ini", "Nameless"},
        {"<default>", s.box.gameSetting() + "System\\User.ini", "Player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        list.clickRow(rowOf(c.entry));
        EXPECT_EQ(selectedIniPath(s.app(), list, true), c.path);
        EXPECT_EQ(s.app().profileIni.path(), c.path);
        EXPECT_EQ(s.ctl("lblProfData").text(), c.player);
        EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Profile"), std::to_string(rowOf(c.entry)));
    }

    // With nothing selected the path names a stored file with an empty name.
    list.clear();
    EXPECT_EQ(selectedIniPath(s.app(), list, true), data + "UT2004.user..ini");
}

TEST(Catalogue, ConfigPathKeepsTheBaseNamesCaseAndStillFindsTheFile)
{
    Scenario s("UT", {{"UT.unrealtournament.Clan.ini", mainIni("7")}});
    forms::Control& list = s.ctl("lstConfig");
    ASSERT_EQ(list.items(), (Names{"<default>", "Clan"}));
    list.clickRow(1);
    EXPECT_EQ(selectedIniPath(s.app(), list, false), s.toolSetting() + "Data\\UT.UnrealTournament.Clan.ini");
    EXPECT_EQ(s.app().configIni.getValue("Core.System", "PurgeCacheDays", ""), "7");
    EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Config"), "1");
}

TEST(Catalogue, RememberedPositionsAreRestoredWhenTheyFitTheList)
{
    const Files stored = {
        {"UT2004.user.A.ini", userIni("Alice")},
        {"UT2004.user.B.ini", userIni("Bob")},
        {"UT2004.ut2004.A.ini", mainIni("1")},
        {"UT2004.ut2004.B.ini", mainIni("2")},
    };
    const std::map<std::string, std::string> players = {{"<default>", "Player"}, {"A", "Alice"}, {"B", "Bob"}};
    struct Case {
        const char* stored; // nullptr: no such key
        int selected;       // -1: nothing
    };
    const Case cases[] = {
        {nullptr, 0}, {"0", 0},   {"2", 2},
        {"3", -1},    {"-1", -1}, {" 1 apples", 1},
        {"pears", 0}, {"", 0},    {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        std::string extra;
        if (c.stored)
            extra = std::string("[Sorv.Default]\r\nProfile=") + c.stored + "\r\nConfig=" + c.stored + "\r\n";
        Scenario s("UT2004", stored, extra);
        forms::Control& profiles = s.ctl("lstProfiles");
        forms::Control& configs = s.ctl("lstConfig");
        ASSERT_EQ(profiles.listCount(), 3);
        EXPECT_EQ(profiles.listIndex(), c.selected);
        EXPECT_EQ(configs.listIndex(), c.selected);
        if (c.selected >= 0) {
            // The restore ran the handlers: setting, accessors and label agree.
            EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Profile"), std::to_string(c.selected));
            EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Config"), std::to_string(c.selected));
            EXPECT_EQ(s.ctl("lblProfData").text(), players.at(profiles.text()));
            EXPECT_EQ(s.app().profileIni.path(), selectedIniPath(s.app(), profiles, true));
            EXPECT_EQ(s.app().configIni.path(), selectedIniPath(s.app(), configs, false));
        } else {
            // Nothing selected: nothing changed.
            EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Profile"), c.stored);
            EXPECT_EQ(s.ctl("lblProfData").text(), "xxx");
            EXPECT_EQ(s.app().profileIni.path(), "");
            EXPECT_EQ(s.app().configIni.path(), "");
        }
    }
}

TEST(Catalogue, ShowingTheTabAgainRereadsTheFolderAndRestoresByPosition)
{
    Scenario s("UT2004", {{"UT2004.user.B.ini", userIni("Bob")}, {"UT2004.user.C.ini", userIni("Carol")}});
    s.ctl("lstProfiles").clickRow(2);
    ASSERT_EQ(s.ctl("lblProfData").text(), "Carol");
    ASSERT_EQ(s.app().settings.getValue(kSecDefault, "Profile"), "2");

    // Another program adds a file that lists before the selected one.
    s.box.write("tool/Data/UT2004.user.A.ini", userIni("Alice"));
    s.ctl("optTab", 3).click();
    s.ctl("optTab", 0).click();
    EXPECT_EQ(s.entries("lstProfiles"), (Names{"<default>", "A", "B", "C"}));
    EXPECT_EQ(s.ctl("lstProfiles").listIndex(), 2);
    // The entry now at that position is bound, whichever it is.
    const std::map<std::string, std::string> players = {{"A", "Alice"}, {"B", "Bob"}, {"C", "Carol"}};
    EXPECT_EQ(s.ctl("lblProfData").text(), players.at(s.ctl("lstProfiles").text()));
    EXPECT_EQ(s.app().settings.getValue(kSecDefault, "Profile"), "2");
}

TEST(Catalogue, AMissingDataFolderIsMadeAndAnUnmakeableOneLeavesDefaultAlone)
{
    {
        Scenario s("UT2004", {}, "", false);
        EXPECT_TRUE(std::filesystem::is_directory(s.box.tool() + "/Data"));
        EXPECT_EQ(s.entries("lstProfiles"), (Names{"<default>"}));
        EXPECT_EQ(s.entries("lstConfig"), (Names{"<default>"}));
    }
    {
        // A file where the folder should be: it cannot be made.
        Sandbox box;
        box.makeGame("UT2004");
        box.writeSettings("UT2004");
        box.write("tool/Data", "in the way");
        auto run = start(box);
        EXPECT_EQ(run->ctl("lstProfiles").items(), (Names{"<default>"}));
        EXPECT_EQ(run->ctl("lstConfig").items(), (Names{"<default>"}));
        EXPECT_EQ(run->ctl("lblProfData").text(), "Player");
        EXPECT_TRUE(run->dialogs.messages().empty());
    }
}

TEST(Catalogue, NamesThePathFormCannotCarryAreNotListedAndLeadNowhere)
{
    // Stored files whose names hold what the settings' path form cannot
    // carry; each would lead a command to another file (the "victim").
    struct Case {
        const char* what;
        std::string file;   // in the Data folder
        std::string victim; // below the Data folder, "" for none
    };
    const Case cases[] = {
        {"a backslash into a folder", "UT2004.user.sub\\x.ini", "UT2004.user.sub/x.ini"},
        {"backslashes that climb out", "UT2004.user.a\\..\\..\\..\\victim.ini", ""},
        {"a config with a backslash", "UT2004.ut2004.sub\\x.ini", "UT2004.ut2004.sub/x.ini"},
        {"a drive colon", "UT2004.user.c:x.ini", ""},
        {"a wildcard", "UT2004.user.x?.ini", ""},
        {"a control character", "UT2004.user.x\ty.ini", ""},
    };
#if defined(_WIN32)
    GTEST_SKIP() << "files with these names cannot be made on Windows";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s("UT2004", {{c.file, userIni("Odd")},
                              {"UT2004.user.Good.ini", userIni("Good")},
                              {"UT2004.ut2004.Good.ini", mainIni("5")}});
        if (!c.victim.empty())
            s.box.write("tool/Data/" + c.victim, userIni("Victim"));
        s.box.write("tool/victim.ini", userIni("Victim"));
        s.ctl("optTab", 3).click();
        s.ctl("optTab", 0).click();
        EXPECT_EQ(s.entries("lstProfiles"), (Names{"<default>", "Good"}));
        EXPECT_EQ(s.entries("lstConfig"), (Names{"<default>", "Good"}));

        // No entry reads the victim; deleting every stored entry leaves the
        // odd file and the victims.
        for (const char* list : {"lstProfiles", "lstConfig"}) {
            const std::string buttons = std::string(list) == "lstProfiles" ? "btnProfile" : "btnConfig";
            for (int row = 1; row < s.ctl(list).listCount(); ++row) {
                s.ctl(list).clickRow(row);
                EXPECT_NE(s.ctl("lblProfData").text(), "Victim");
            }
            for (int left = 5; left > 0 && s.ctl(list).listCount() > 1; --left) {
                s.ctl(list).clickRow(1);
                s.dialogs().answer(forms::mb::Ok);
                s.ctl(buttons, 1).click();
            }
            EXPECT_EQ(s.entries(list), (Names{"<default>"}));
        }
        EXPECT_TRUE(s.box.exists("tool/Data/" + c.file));
        if (!c.victim.empty()) {
            EXPECT_EQ(s.data(c.victim), userIni("Victim"));
        }
        EXPECT_EQ(s.box.read("tool/victim.ini"), userIni("Victim"));
    }
}
