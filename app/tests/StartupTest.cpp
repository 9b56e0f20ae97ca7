// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"
#include "app/Setup.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "tests/portable/Portable.h"

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;

namespace {

// Answers the first-run dialog by clicking the game button `index` (-1: close box).
void chooseGame(ScriptedDialogs& d, int index)
{
    // Only queues the answer; the script runs later, when the modal dialog opens during start-up.
    // It therefore captures index by value, since chooseGame has returned by then.
    d.answer(ScriptedDialogs::ModalScript([index](forms::Form& f) {
        EXPECT_EQ(f.name(), "FSetup");
        EXPECT_EQ(f.caption(), "Sorvane Setup");
        if (index >= 0)
            f.ctl("btnUnreal", index).click();
        else
            f.closeBox();
    }));
}

// A sandbox with a UT2004 game folder and settings file, started.
struct Started {
    // Declared before run, so it is destroyed after it: the sandbox folder outlives the program
    // that works in it.
    Sandbox box;
    std::unique_ptr<Run> run;
    // Game folder and settings file have to exist before start(); without the settings file the
    // first-run dialog would open and wait for an answer.
    Started()
    {
        box.makeGame();
        box.writeSettings();
        run = start(box);
    }
};

// The settings file expected after a first run. game is the key (UT) and name the base name of the
// program (UnrealTournament), which gives UExec=System\UnrealTournament.exe. folder must already
// end in a backslash, while tool gets its own here. The text stops without a line end, so the
// caller adds the last one.
std::string defaultsFile(const std::string& game, const std::string& name, const std::string& folder,
                         const std::string& tool, const std::string& demos)
{
    return "[Sorv.Default]\r\nUGame=" + game +
           "\r\nProfile=0\r\nConfig=0\r\n\r\n"
           "[Sorv.Paths]\r\nUPath=" +
           folder + "\r\nUExec=System\\" + name +
           ".exe\r\n"
           "UParms=\r\nUEdExec=System\\UnrealEd.exe\r\nUEdParms=\r\nSorvPath=" +
           tool +
           "\\\r\n"
           "UDemos=" +
           demos +
           "\r\n\r\n"
           "[Sorv.Cache.Extensions]\r\nu=System\\\r\nint=System\\\r\nut2=Maps\\\r\nutx=Textures\\\r\n"
           "ogg=Music\\\r\nuax=Sounds\\\r\nusx=StaticMeshes\\\r\nukx=Animations\\\r\nka=KarmaData\\";
}

} // namespace

TEST(FirstRun, TheChosenGameGetsItsDefaultsAndTheFileAppearsAtShutdown)
{
    // The first run's search also looks at the native ports' system folders.
    if (std::filesystem::exists("/usr/local/games/ut2004") || std::filesystem::exists("/opt/ut2004"))
        GTEST_SKIP() << "this machine has a native UT2004 folder";
    // colour is in BGR order, as Colour::fromBgr takes it: 0x00FFFF has blue 00, green FF and red
    // FF, which is yellow.
    struct Case {
        int button;
        std::string game, name, demos, caption;
        std::uint32_t colour;
    };
    // The last row equals the first except for the button: closing the dialog counts as choosing
    // UT2004.
    const Case cases[] = {
        {0, "UT2004", "UT2004", "Demos\\", "UT2004", 0xF7C27B},
        {1, "UT2003", "UT2003", "System\\", "UT2003", 0x00FFFF},
        {2, "UT", "UnrealTournament", "System\\", "UT99", 0xC0C000},
        {-1, "UT2004", "UT2004", "Demos\\", "UT2004", 0xF7C27B}, // closed without a choice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Sandbox box;
        // The answer is queued through the callback, before start-up can show the dialog.
        auto run = start(box, [&](ScriptedDialogs& d) { chooseGame(d, c.button); });
        ASSERT_EQ(run->dialogs.shown().front().what, ScriptedDialogs::What::Modal);
        EXPECT_FALSE(box.exists("tool/Sorv2004.ini")); // nothing on disk before shut-down
        EXPECT_EQ(run->app->id.gameKey, c.game);
        EXPECT_EQ(run->ctl("lblUnText").text(), c.caption);
        EXPECT_EQ(run->ctl("shpUnColor").fillColour(), forms::Colour::fromBgr(c.colour));
        EXPECT_EQ(run->ctl("lblProfiles", 0).text(), c.game);
        // Closes the program the regular way. The settings exist only in memory until then, so the
        // file can be read only after this click.
        run->ctl("btnGo", 2).click();
        EXPECT_TRUE(run->app->ended);
        EXPECT_FALSE(run->main().shown());
        // No registry entry: the game folder falls back to C:\<name>\.
        EXPECT_EQ(box.read("tool/Sorv2004.ini"),
                  defaultsFile(c.game, c.name, "C:\\" + c.name + "\\", box.tool(), c.demos) + "\r\n");

        // The next start asks nothing.
        auto again = start(box);
        // The file written by the first run is what makes this start skip the dialog.
        for (const auto& s : again->dialogs.shown())
            EXPECT_NE(s.what, ScriptedDialogs::What::Modal);
    }
}

TEST(Startup, FoldersGainTheirClosingBackslashAndAreNotRederived)
{
    Sandbox box;
    // Three things are off in this file: the game key is in lower case and both folders lack their
    // last backslash. UPath also names a UT2004 folder for a UT2003 game, which would show if the
    // folder were worked out again from the game.
    box.write("tool/Sorv2004.ini",
              "[Sorv.Default]\r\nUGame=ut2003\r\n\r\n[Sorv.Paths]\r\nSorvPath=D:\\Old\r\nUPath=C:\\UT2004\r\n");
    auto run = start(box);
    EXPECT_EQ(run->app->id.gameKey, "UT2003");
    EXPECT_EQ(run->app->id.demoExtension, "dem");
    EXPECT_EQ(run->app->toolFolder(), "D:\\Old\\");
    EXPECT_EQ(run->app->gameFolder(), "C:\\UT2004\\");
    // Closing the window writes the settings, so the completed folders can be looked for in the
    // file.
    run->main().closeBox();
    const std::string file = box.read("tool/Sorv2004.ini");
    // The line end is part of the searched text, so exactly one backslash has to close the value.
    EXPECT_NE(file.find("SorvPath=D:\\Old\\\r\n"), std::string::npos);
    EXPECT_NE(file.find("UPath=C:\\UT2004\\\r\n"), std::string::npos);
}

TEST(Startup, AnEmptySettingsFileGivesAnEmptyIdentityAndStillShowsTheWindow)
{
    Sandbox box;
    // An empty file is not a first run: the game key stays empty, whereas a dialog closed without
    // a choice would have set UT2004.
    box.write("tool/Sorv2004.ini", "");
    auto run = start(box);
    EXPECT_TRUE(run->dialogs.messages().empty());
    EXPECT_EQ(run->app->id.gameKey, "");
    // An empty SorvPath means the program's folder.
    EXPECT_EQ(run->app->toolFolder(), box.tool() + "\\");
    // The game folder has no fallback like the tool folder's: an empty path just gains its closing
    // backslash.
    EXPECT_EQ(run->app->gameFolder(), "\\");
    EXPECT_EQ(run->ctl("lblVer").text(), "v0.4 build 23");
    EXPECT_EQ(run->ctl("lblUnText").text(), "UTxxxx");
    EXPECT_EQ(run->ctl("shpUnColor").fillColour(), forms::Colour::sys(forms::Colour::System::White));
    EXPECT_EQ(run->ctl("lblProfiles", 0).text(), "");
    EXPECT_TRUE(run->ctl("lstPacks").visible());
    EXPECT_TRUE(run->main().shown());
}

TEST(Startup, AnEmptyToolFolderIsTheProgramsFolderAndNothingIsMadeElsewhere)
{
    struct Case {
        const char* what;
        std::string file; // Sorv2004.ini
    };
    // Three ways of having no tool folder. The lone backslash is what an empty path turns into
    // when the closing backslash is added; it has to count as empty too, and not as the root of a
    // drive.
    const Case cases[] = {
        {"an empty file", ""},
        {"an empty SorvPath", "[Sorv.Default]\r\nUGame=UT2004\r\n[Sorv.Paths]\r\nSorvPath=\r\n"},
        {"the lone backslash an empty file left behind",
         "[Sorv.Default]\r\nUGame=UT2004\r\n[Sorv.Paths]\r\nSorvPath=\\\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.write("tool/Sorv2004.ini", c.file);
        auto run = start(box);
        EXPECT_EQ(run->app->toolFolder(), box.tool() + "\\");
        // The Profiles tab made its Data folder in the program's folder.
        EXPECT_TRUE(std::filesystem::is_directory(box.tool() + "/Data"));
        EXPECT_EQ(run->ctl("lstProfiles").items(), std::vector<std::string>{"<default>"});
        run->main().closeBox();
        // The folder found at start-up is written back, so the next start reads a full path.
        EXPECT_NE(box.read("tool/Sorv2004.ini").find("SorvPath=" + box.tool() + "\\\r\n"), std::string::npos);
    }
}

TEST(Startup, PackageListFollowsTheGame)
{
    struct Case {
        std::string game;
        bool visible, enabled;
    };
    // Visible and enabled are separate: UT2004 hides the list but leaves it enabled, UT2003 shows
    // it, and UT hides and disables it.
    for (const Case& c : {Case{"UT2004", false, true}, Case{"UT2003", true, true}, Case{"UT", false, false}}) {
        SCOPED_TRACE(c.game);
        Sandbox box;
        box.makeGame(c.game);
        box.writeSettings(c.game);
        auto run = start(box);
        for (const char* name : {"lstPacks", "chkPacksAll", "lblDemos"})
            EXPECT_EQ(run->ctl(name).visible(), c.visible) << name;
        EXPECT_EQ(run->ctl("lstPacks").enabled(), c.enabled);
        EXPECT_EQ(run->ctl("chkPacksAll").enabled(), c.enabled);
    }
}

TEST(Shutdown, CloseButtonAndCloseBoxLeaveTheSameFileAndRemoveTheExecFile)
{
    std::string files[2];
    for (int way = 0; way < 2; ++way) {
        Sandbox box;
        box.makeGame();
        // The extra section is there to be found again at the end; comparing the two files alone
        // would not notice if both ways of closing lost it.
        box.writeSettings("UT2004", "\r\n[Sorv.Demo]\r\nDemoLoop=1\r\n");
        // Put there before the start, so that its absence afterwards shows that shut-down removed
        // it.
        box.write("tool/Sorvane.temp.exec", "say x\r\n");
        auto run = start(box);
        if (way == 0)
            run->ctl("btnGo", 2).click();
        else
            run->main().closeBox();
        EXPECT_FALSE(box.exists("tool/Sorvane.temp.exec"));
        // The sandboxes differ only in their root folder.
        std::string file = box.read("tool/Sorv2004.ini");
        // Each round searches from the beginning. The loop ends because the inserted "<root>" does
        // not contain the sandbox path.
        for (auto at = file.find(box.root()); at != std::string::npos; at = file.find(box.root()))
            file.replace(at, box.root().size(), "<root>");
        files[way] = file;
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_NE(files[0].find("[Sorv.Demo]\r\nDemoLoop=1"), std::string::npos);
}

TEST(Shutdown, EscOnAnyTabCloses)
{
    // A fresh program for each tab, because Esc ends the one it is pressed in.
    for (int tab = 0; tab < 4; ++tab) {
        Started s;
        s.run->ctl("optTab", tab).click();
        s.run->main().pressEscape();
        EXPECT_TRUE(s.run->app->ended) << tab;
        EXPECT_TRUE(s.box.exists("tool/Sorv2004.ini"));
    }
}

TEST(Shutdown, AnUnreadableSettingsFileIsNotOverwritten)
{
    Sandbox box;
    const std::string original = "[Sorv.Default]\r\nUGame=UT2004\r\n";
    box.write("tool/Sorv2004.ini", original);
    ScriptedDialogs dialogs;
    App app(dialogs);
    startup(app, {});
    // Set between start-up and shut-down: the file was read normally, and only the flag keeps
    // shutdownApp from writing it.
    app.settingsUnreadable = true; // as when reading failed after the file was found
    shutdownApp(app);
    EXPECT_EQ(box.read("tool/Sorv2004.ini"), original);
    // An assertion that stops the test, since the next line reads the first message.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_NE(dialogs.messages()[0].text.find("Sorv2004.ini"), std::string::npos);

    if (portable::permissionBitsBind()) { // root reads any file; Windows has no such bits
        Sandbox box2;
        box2.write("tool/Sorv2004.ini", original);
        // Taken away before start(), so that this time the program itself meets the failure and
        // sets the flag.
        chmod((box2.tool() + "/Sorv2004.ini").c_str(), 0);
        auto run = start(box2);
        EXPECT_TRUE(run->app->settingsUnreadable);
        run->main().closeBox();
        // The test has to be able to read the file again before it can compare it.
        chmod((box2.tool() + "/Sorv2004.ini").c_str(), 0644);
        EXPECT_EQ(box2.read("tool/Sorv2004.ini"), original);
    }
}

TEST(Shutdown, AFailedWriteIsReportedAndTheWindowStillCloses)
{
    Sandbox box;
    box.makeGame();
    box.writeSettings();
    // Taken before the start, as the state a failed write must leave behind.
    const std::string before = box.read("tool/Sorv2004.ini");
    auto run = start(box);
    // A program folder that has gone makes the write fail.
    run->app->settings.setValue("Sorv.Demo", "DemoLoop", "1");
    // The folder changes only after start-up, so the settings were read normally and just the
    // write at closing meets the missing folder.
    run->app->programFolder = box.root() + "/missing-folder";
    EnvVar home("SORVANE_HOME", run->app->programFolder);
    run->main().closeBox();
    EXPECT_FALSE(run->main().shown());
    // Stops here when nothing was reported, because back() on an empty list is undefined.
    ASSERT_FALSE(run->dialogs.messages().empty());
    EXPECT_NE(run->dialogs.messages().back().text.find("Sorv2004.ini"), std::string::npos);
    EXPECT_EQ(box.read("tool/Sorv2004.ini"), before);
}

TEST(MainWindow, TabSwitchBringsTheFrameSetsDefaultAndFocus)
{
    Started s;
    forms::Form& f = s.run->main();
    // An index of -1 names a control that stands alone, outside a control array.
    struct Case {
        int tab;
        const char* def;
        int defIndex;
        const char* focus;
        int focusIndex;
    };
    // Profiles comes last because it is already in front after start-up; from tab 3 the click is a
    // real switch.
    const Case cases[] = {{1, "btnCache", 0, "lstCache", -1},
                          {2, "btnGoDemo", 0, "lstDemos", -1},
                          {3, "btnGo", 3, "txtAbout", 1},
                          {0, "btnGo", 0, "lstProfiles", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        f.ctl("optTab", c.tab).click();
        EXPECT_EQ(forms::frontMost(f.array("frmMain")), &f.ctl("frmMain", c.tab));
        EXPECT_EQ(f.defaultButton(), &f.ctl(c.def, c.defIndex));
        EXPECT_TRUE(f.ctl(c.focus, c.focusIndex).hasFocus());
        // Exactly one of the four option buttons may be set, the one of the chosen tab.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.ctl("optTab", i).value(), i == c.tab ? 1 : 0);
    }
}

TEST(MainWindow, AtStartupProfilesIsInFrontAndTheFocusStepFailsQuietly)
{
    Started s;
    forms::Form& f = s.run->main();
    EXPECT_EQ(forms::frontMost(f.array("frmMain")), &f.ctl("frmMain", 0));
    EXPECT_EQ(f.ctl("optTab", 0).value(), 1);
    EXPECT_EQ(f.defaultButton(), &f.ctl("btnGo", 0));
    // The same btnGo(2) that the shut-down tests click to close the program.
    EXPECT_EQ(f.cancelButton(), &f.ctl("btnGo", 2));
    EXPECT_EQ(f.focused(), nullptr); // the window was not shown when the tab was
    EXPECT_EQ(f.ctl("lblWIP").text(), "BETA");
    EXPECT_EQ(f.caption(), "Sorvane 2004");
}

TEST(MainWindow, MouseUpOverACommandButtonFocusesItsList)
{
    Started s;
    forms::Form& f = s.run->main();
    struct Case {
        const char* buttons;
        int index;
        const char* list;
    };
    for (const Case& c :
         {Case{"btnProfile", 1, "lstProfiles"}, Case{"btnConfig", 3, "lstConfig"}, Case{"btnDemos", 1, "lstDemos"}}) {
        // The focus is first put somewhere else, so that the list can have it afterwards only
        // through the mouse-up.
        f.ctl("txtCache").setFocus();
        f.ctl(c.buttons, c.index).mouseUp(2, 1); // right button with Shift
        EXPECT_TRUE(f.ctl(c.list).hasFocus()) << c.buttons;
    }
}

TEST(Setup, FormMatchesItsDeclaration)
{
    // Starts with a value that is no game, so the assignment made while the form loads can be
    // seen. That assignment is also why closing the dialog unanswered gives UT2004.
    std::string chosen = "x";
    auto form = makeFSetup(chosen);
    EXPECT_EQ(chosen, "UT2004"); // set when the form loads
    EXPECT_EQ(form->width(), 4455);
    EXPECT_EQ(form->height(), 3495);
    EXPECT_EQ(form->ctl("btnUnreal", 2).text(), "UnrealTournament");
    EXPECT_EQ(form->ctl("lblUnText", 2).text(), "UT");
    EXPECT_EQ(form->ctl("lblUnText", 1).foreColour(), forms::Colour::fromBgr(0x00FFFF));
    EXPECT_EQ(form->ctl("shpUnColor", 0).top(), 1440);
    // The shapes lie beneath the buttons and labels.
    EXPECT_LT(form->ctl("shpUnColor", 2).zOrder(), form->ctl("btnUnreal", 0).zOrder());
    EXPECT_FALSE(form->showInTaskbar);
}

TEST(Setup, EachGameButtonShowsTheColourItsMainWindowTakes)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Declared before the form, which writes to it again when a button is clicked; it has to
        // live as long as the form.
        std::string chosen;
        auto form = makeFSetup(chosen);
        form->ctl("btnUnreal", i).click();
        CCfgIO settings;
        // Takes the choice the way the program does, through UGame in the settings, so that dialog
        // and main window are compared by their separate sources of colour and name.
        settings.setValue(kSecDefault, "UGame", chosen);
        const GameIdentity id = applyGameIdentity(settings);
        // Stops before the colour is dereferenced below; an identity without a known game may have
        // none.
        ASSERT_TRUE(id.gameColour);
        EXPECT_EQ(form->ctl("shpUnColor", i).fillColour(), forms::Colour::fromBgr(*id.gameColour));
        EXPECT_EQ(form->ctl("lblUnText", i).foreColour(), forms::Colour::fromBgr(*id.gameColour));
        // The button shows the base name and the label the key. They differ only for the third
        // game: UnrealTournament and UT.
        EXPECT_EQ(form->ctl("btnUnreal", i).text(), id.gameBaseName);
        EXPECT_EQ(form->ctl("lblUnText", i).text(), id.gameKey);
    }
}

TEST(FirstRun, TheGameFolderComesFromTheWineRegistryAndGainsItsBackslash)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a Wine prefix's system.reg stands in for the registry on POSIX only";
#endif
    Sandbox box;
    // Written before start(), because the folder is looked up while the first run sets its
    // defaults. The file has E:\\Games\\UT2004, which is read as E:\Games\UT2004 and then gains
    // its last backslash.
    box.write("wine/system.reg", "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                                 "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UT2004] 1700000000\n"
                                 "#time=1d9a0b1c2d3e4f5\n\"Folder\"=\"E:\\\\Games\\\\UT2004\"\n\"Version\"=\"3369\"\n");
    auto run = start(box, [](ScriptedDialogs& d) { chooseGame(d, 0); });
    EXPECT_EQ(run->app->gameFolder(), "E:\\Games\\UT2004\\");
    run->main().closeBox();
    EXPECT_NE(box.read("tool/Sorv2004.ini").find("UPath=E:\\Games\\UT2004\\\r\n"), std::string::npos);
    // The registry file is only read: the program leaves no entry of its own in it.
    EXPECT_EQ(box.read("wine/system.reg").find("Sorvane"), std::string::npos);
}

TEST(MainWindow, AboutLinksOpenThePageAndANewMessage)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the links reach the xdg-open stand-in on POSIX; on Windows ShellExecuteA hands them to the "
                    "desktop's browser, which a test cannot catch";
#endif
    Started s;
    Sandbox& box = s.box;
    auto& run = s.run;
    run->ctl("optTab", 3).click();
    const std::string record = box.root() + "/opened.txt";
    box.writeRecorder("bin/xdg-open", record);
    // Puts the sandbox's bin folder first in PATH, so that the recorder is found before a real
    // xdg-open. It has to be in place before the first link is clicked.
    PathFront path(box.root() + "/bin");
    using Lines = std::vector<std::string>;
    run->ctl("lblLink", 0).click();
    // The opener is a process of its own, so the test waits for its record. If none arrives, the
    // empty list makes the comparison fail instead of an access to a missing value.
    EXPECT_EQ(waitForLines(record).value_or(Lines{}), Lines{kProjectPage});
    // Without this the wait after the second click could end at once with the first link's line.
    std::filesystem::remove(record);
    run->ctl("lblLink", 1).click();
    EXPECT_EQ(waitForLines(record).value_or(Lines{}),
              Lines{std::string("mailto:") + kContactAddress + "?subject=Sorvane2004"});
    EXPECT_TRUE(run->dialogs.messages().empty());
}
