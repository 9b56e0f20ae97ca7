// SPDX-License-Identifier: GPL-3.0-or-later
// Play, UnrealEd and Close: the parameter text and the start of a stand-in
// game through the real shell layer.
#include "app/Launcher.h"
#include "profiles/Profiles.h"
#include "profiles/tests/Scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace sorv;
using namespace sorv::testing;
namespace mb = forms::mb;

namespace {

using Names = std::vector<std::string>;

// Selects by a click on the row, counted from 0, so the list reacts as it does to a user. A
// missing entry fails the test but returns only from this helper; the calling test goes on.
void select(Scenario& s, const std::string& list, const std::string& entry)
{
    const auto& items = s.ctl(list).items();
    auto it = std::find(items.begin(), items.end(), entry);
    ASSERT_NE(it, items.end()) << entry;
    s.ctl(list).clickRow(int(it - items.begin()));
}

} // namespace

TEST(Launcher, ParameterTextOfTheSelectedPair)
{
    // The stored text goes into the settings file under the key for the game or the editor, while
    // extra is handed to the call directly and ends up last.
    struct Case {
        bool editor;
        std::string stored; // UParms or UEdParms
        std::string config, profile, extra;
        std::string iniFile, userFile; // below the sandbox root
    };
    const Case cases[] = {
        {false, "", "<default>", "<default>", "", "game/System/UT2004.ini", "game/System/User.ini"},
        // The stored files' own letter case is what a native program gets.
        {true, "", "Fast", "Me", "", "tool/Data/UT2004.ut2004.Fast.ini", "tool/Data/UT2004.user.Me.ini"},
        {false, "-windowed -log", "Fast", "<default>", "-exec=\"x y\"", "tool/Data/UT2004.ut2004.Fast.ini",
         "game/System/User.ini"},
        {true, "editor \"quoted\"", "<default>", "Me", "", "game/System/UT2004.ini", "tool/Data/UT2004.user.Me.ini"},
    };
    // The sandbox's game is a Windows program: with wine on the PATH the
    // paths go out in the Windows form, without it as native paths.
#if defined(_WIN32)
    const bool wines[] = {false}; // programs start directly
#else
    const bool wines[] = {false, true};
#endif
    for (const bool wine : wines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.config + "/" + c.profile + (c.editor ? " editor" : " game") + (wine ? " wine" : ""));
            // The scenario is built anew for each row because the parameters come from its
            // settings file. Only the key of the program under test is written.
            Scenario s("UT2004", {{"UT2004.ut2004.Fast.ini", mainIni("1")}, {"UT2004.user.Me.ini", userIni("Me")}},
                       std::string("[Sorv.Paths]\r\n") + (c.editor ? "UEdParms=" : "UParms=") + c.stored + "\r\n");
            if (wine)
                s.box.writeRecorder("tools/wine", s.box.root() + "/wine.args");
            // The folder holds a wine program only in the wine pass. The object has to stay in
            // scope until the parameters are formed, since finding wine on the PATH decides the
            // form of the paths.
            PathFront path(s.box.root() + "/tools", true);
            select(s, "lstConfig", c.config);
            select(s, "lstProfiles", c.profile);
            // The last argument tells the two kinds apart: false gives the main ini, true the user
            // ini. The entry <default> leads to the game's own file in its System folder.
            const std::string ini = selectedIniPath(s.app(), s.ctl("lstConfig"), false);
            const std::string userini = selectedIniPath(s.app(), s.ctl("lstProfiles"), true);
            auto form = [&](const std::string& rel) {
                std::string p = s.box.below(rel);
#if defined(_WIN32)
                // The file system matches letter case: the path goes out as
                // formed, with the game's name in its own case.
                if (const auto at = p.find(".ut2004."); at != std::string::npos)
                    p.replace(at, 8, ".UT2004.");
#endif
                if (wine) {
                    // Wine matches letter case itself: the path goes out as
                    // formed, with the game's name in its own case.
                    if (const auto at = p.find(".ut2004."); at != std::string::npos)
                        p.replace(at, 8, ".UT2004.");
                    // Wine shows the root of the file system as drive Z, so /a/b.ini is expected
                    // as Z:\a\b.ini.
                    std::replace(p.begin(), p.end(), '/', '\\');
                    p = "Z:" + p;
                }
                return p;
            };
            // The blanks are fixed parts of the text. With nothing stored and no extra it still
            // begins with a blank before -ini and ends with one after the last quotation mark.
            // Quotation marks inside the stored text or the extra pass through as they are.
            EXPECT_EQ(launchParameters(s.app(), ini, userini, c.editor, c.extra),
                      c.stored + " -ini=\"" + form(c.iniFile) + "\" -userini=\"" + form(c.userFile) + "\" " + c.extra);
        }
    }
}

TEST(Launcher, PlayAndUnrealEdStartTheConfiguredProgramWithTheSelectedFiles)
{
    struct Case {
        std::string how; // "Play", "Enter" or "UnrealEd"
        std::string record;
    };
    // Enter on the main form must do the same as the Play button, so both expect the game's
    // record.
    const Case cases[] = {{"Play", "game.args"}, {"Enter", "game.args"}, {"UnrealEd", "editor.args"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Stored names that a shell would split or act on.
        Scenario s(
            "UT2004", {{"UT2004.ut2004.a;b&c.ini", mainIni("1")}, {"UT2004.user.My Clan $(x).ini", userIni("Me")}},
            std::string("[Sorv.Paths]\r\nUExec=System\\fakegame") + kProgramEnding +
                "\r\nUParms=-windowed -log\r\nUEdExec=System\\fakeeditor" + kProgramEnding + "\r\nUEdParms=\r\n");
        s.box.writeRecorder(std::string("game/System/fakegame") + kProgramEnding, s.box.root() + "/game.args");
        s.box.writeRecorder(std::string("game/System/fakeeditor") + kProgramEnding, s.box.root() + "/editor.args");
        select(s, "lstConfig", "a;b&c");
        select(s, "lstProfiles", "My Clan $(x)");
        s.dialogs().forget();
        if (c.how == "Play")
            s.ctl("btnGo", 0).click();
        else if (c.how == "Enter")
            s.run->main().pressEnter();
        else
            s.ctl("btnGo", 1).click();

        const std::string data = s.box.below("tool/Data/");
#if defined(_WIN32)
        const std::string formed = "UT2004.UT2004."; // the file system matches letter case
#else
        const std::string formed = "UT2004.ut2004.";
#endif
        // The quotation marks around the paths are gone here because they only group the text into
        // arguments. The blank in My Clan must not split the path, and the semicolon, the
        // ampersand and $(x) must arrive as plain characters.
        Names expected = {"-ini=" + data + formed + "a;b&c.ini", "-userini=" + data + "UT2004.user.My Clan $(x).ini"};
        // The stored -windowed -log arrives as two arguments ahead of the paths. The editor's
        // empty setting must not add an empty argument.
        if (c.how != "UnrealEd")
            expected.insert(expected.begin(), {"-windowed", "-log"});
        // The program runs on its own after the click, so its record has to be waited for. If none
        // arrives, the empty list makes the comparison fail.
        EXPECT_EQ(waitForLines(s.box.root() + "/" + c.record).value_or(Names{}), expected);
        EXPECT_TRUE(s.dialogs().shown().empty());
        // Starting a program leaves the launcher running; only Close ends it.
        EXPECT_FALSE(s.app().ended);
    }
}

TEST(Launcher, AWindowsProgramGoesThroughWineWithWindowsPaths)
{
    struct Case {
        std::string upath; // "" : the sandbox game folder
        std::string iniArg, userArg;
    };
    const Case cases[] = {
        {"", "", ""},
        // A drive path stays as stored.
        {"C:\\Games\\UT2004\\", "-ini=C:\\Games\\UT2004\\System\\UT2004.ini",
         "-userini=C:\\Games\\UT2004\\System\\User.ini"},
    };
#if defined(_WIN32)
    GTEST_SKIP() << "Windows programs start through Wine on POSIX only";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upath);
        std::string settings = "[Sorv.Paths]\r\nUExec=System\\UT2004.exe\r\n";
        if (!c.upath.empty())
            settings += "UPath=" + c.upath + "\r\n";
        Scenario s("UT2004", {}, settings);
        const std::string gameNative = c.upath.empty() ? s.box.game()
                                                       : s.box.root() + "/wine/dosdevices/c:/Games/UT2004";
        // The folders come first because a file stream creates none. The stream is a temporary, so
        // the program file is closed and complete before the click.
        std::filesystem::create_directories(gameNative + "/System");
        std::ofstream(gameNative + "/System/UT2004.exe") << "MZ";
        s.box.writeRecorder("bin/wine", s.box.root() + "/wine.args");
        PathFront path(s.box.root() + "/bin");

        s.ctl("btnGo", 0).click();
        std::string windows = s.box.game();
        std::replace(windows.begin(), windows.end(), '/', '\\');
        // The row without a path can't hold its expected arguments in the table, as the sandbox
        // folder is known only at run time.
        const std::string iniArg = c.upath.empty() ? "-ini=Z:" + windows + "\\System\\UT2004.ini" : c.iniArg;
        const std::string userArg = c.upath.empty() ? "-userini=Z:" + windows + "\\System\\User.ini" : c.userArg;
        // Wine gets the program (in whichever form the shell layer gives it)
        // and the two ini paths in Windows form.
        const Names args = waitForLines(s.box.root() + "/wine.args").value_or(Names{});
        // The program and the two ini paths make three. No UParms are stored, so a fourth argument
        // would be a stray one, and the indexing below relies on the count.
        ASSERT_EQ(args.size(), 3u);
        EXPECT_NE(args[0].find("UT2004.exe"), std::string::npos) << args[0];
        EXPECT_EQ(args[1], iniArg);
        EXPECT_EQ(args[2], userArg);
        EXPECT_TRUE(s.dialogs().messages().empty());
    }
}

TEST(Launcher, AProgramThatCannotStartIsReported)
{
    struct Case {
        std::string exec, file, bytes, reason;
    };
    // A missing file and a missing folder give different reasons. The Windows program does exist
    // on disk, so there it is the lack of wine that stops the start.
    const Case cases[] = {
        {"System\\missing.sh", "", "", kReasonNoFile},
        {"NoFolder\\game.sh", "", "", kReasonNoFolder},
#if !defined(_WIN32)
        // A Windows program without Wine on the PATH.
        {"System\\UT2004.exe", "game/System/UT2004.exe", "MZ", "wine is not on the PATH"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        Scenario s("UT2004", {}, "[Sorv.Paths]\r\nUExec=" + c.exec + "\r\n");
        if (!c.file.empty())
            s.box.write(c.file, c.bytes);
        // Nothing is put into this folder, so it offers no wine.
        PathFront path(s.box.root() + "/empty", true);
        // Called directly and not through the button, so that the result can be checked along with
        // the message.
        const int result = launchGame(s.app(), selectedIniPath(s.app(), s.ctl("lstConfig"), false),
                                      selectedIniPath(s.app(), s.ctl("lstProfiles"), true), false, "");
        // This is the convention of the Windows shell call, where a result above 32 means that the
        // program started.
        EXPECT_LE(result, 32);
        const auto messages = s.dialogs().messages();
        ASSERT_EQ(messages.size(), 1u);
        // The message names the full path in native form, built from the game folder in the
        // settings and the stored program, and not the stored text alone.
        const std::string program = plat::toNative(s.box.gameSetting() + c.exec);
        const std::string head = "Unable to start the program '" + program + "':\r\n";
        EXPECT_EQ(messages[0].text.substr(0, head.size()), head);
        EXPECT_EQ(messages[0].text.substr(head.size()), c.reason);
        EXPECT_EQ(messages[0].style, mb::OkOnly | mb::Exclamation);
        EXPECT_EQ(messages[0].title, "Sorvane2004");
    }
}

TEST(Launcher, CloseShutsDownAndStartsNothing)
{
    Scenario s("UT2004", {{"UT2004.user.A.ini", userIni("Alice")}},
               std::string("[Sorv.Paths]\r\nUExec=System\\fakegame") + kProgramEnding + "\r\n");
    // The game could really be started here, so an unwanted start would leave a record to find.
    s.box.writeRecorder(std::string("game/System/fakegame") + kProgramEnding, s.box.root() + "/game.args");
    // Row 1 is the position that must come back as Profile=1 in the settings file.
    s.ctl("lstProfiles").clickRow(1);
    s.ctl("btnGo", 2).click();
    EXPECT_TRUE(s.app().ended);
    EXPECT_FALSE(s.run->main().shown());
    // The remembered position reached the settings file.
    EXPECT_NE(s.box.read("tool/Sorv2004.ini").find("Profile=1\r\n"), std::string::npos);
    // There is no event to wait for when nothing should happen. The pause of 300 milliseconds
    // gives a wrongly started program time to write its record before the check.
    usleep(300 * 1000);
    EXPECT_FALSE(s.box.exists("game.args"));
}
