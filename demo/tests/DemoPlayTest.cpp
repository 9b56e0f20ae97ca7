// SPDX-License-Identifier: GPL-3.0-or-later
// Playback: the exec file's bytes, the started game's command line through
// a stand-in game, and the cases where the game is not started.
#include "demo/tests/DemoScene.h"
#include "platform/Platform.h"
#include "settings/Schema.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using sorv::testing::DemoScene;

namespace {

const std::vector<std::string> kDemo = {"PKG=Core FNA=Core.u SIZ=2048", "WELCOME LEVEL=DM-Rankin TICKRATE=30"};

// A stand-in game that writes its arguments, one a line, to args.txt beside it.
void installFakeGame(DemoScene& scene)
{
    scene.box.writeRecorder(std::string("game/System/fakegame") + sorv::testing::kProgramEnding,
                            scene.box.game() + "/System/args.txt");
    scene.app().settings.setValue(sorv::kSecPaths, "UExec",
                                  std::string("System\\fakegame") + sorv::testing::kProgramEnding);
}

// The stand-in's arguments; it runs detached, so wait for them a while.
std::optional<std::vector<std::string>> launchedArgs(DemoScene& scene, std::chrono::milliseconds wait)
{
    return sorv::testing::waitForLines(scene.box.game() + "/System/args.txt", wait);
}

std::string execBytes(const std::string& play)
{
    return "say [Sorv] Starting demo '" + play + "'...\r\ndemoPlay " + play + "\r\n";
}

} // namespace

TEST(DemoPlay, ExecFileHoldsTheTwoCommandsWithTheOptionsInOrder)
{
    struct Case {
        const char* noFrameCap;
        const char* timeDemo;
        const char* thirdPerson;
        const char* loop;
        const char* play;
    };
    const Case cases[] = {
        {"0", "0", "0", "0", "duel"},
        {"1", "0", "0", "1", "duel?noframecap?loop"},
        {"0", "1", "1", "0", "duel?timebased?3rdperson"},
        {"1", "1", "1", "1", "duel?noframecap?timebased?3rdperson?loop"},
        // Values read as numbers: "2" and " 1x" are on; "", "abc" and "0" off.
        {"2", " 1x", "", "abc", "duel?noframecap?timebased"},
        {"", "0", "-1", "0.5", "duel?3rdperson?loop"},
        {"0.0", "00", "+3", " .", "duel?3rdperson"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play);
        DemoScene scene("UT2004");
        scene.writeDemo("duel", kDemo);
        scene.start();
        installFakeGame(scene);
        sorv::CCfgIO& s = scene.app().settings;
        s.setValue(sorv::kSecDemo, "DemoNoFrameCap", c.noFrameCap);
        s.setValue(sorv::kSecDemo, "DemoTimeDemo", c.timeDemo);
        s.setValue(sorv::kSecDemo, "Demo3rdPerson", c.thirdPerson);
        s.setValue(sorv::kSecDemo, "DemoLoop", c.loop);
        scene.showDemoTab();

        scene.ctl("btnGoDemo", 0).click();

        ASSERT_TRUE(scene.box.exists("tool/Sorvane.temp.exec"));
        EXPECT_EQ(scene.box.read("tool/Sorvane.temp.exec"), execBytes(c.play));
        EXPECT_TRUE(launchedArgs(scene, std::chrono::seconds(10)).has_value());
        EXPECT_TRUE(scene.messages().empty());
    }
}

TEST(DemoPlay, EnterOnTheTabStartsTheGameWithTheExecParameter)
{
    DemoScene scene("UT2004");
    scene.writeDemo("duel", kDemo);
    // A program folder whose name holds a blank.
    const std::string tool = scene.box.root() + "/my tool";
    fs::create_directories(tool);
    scene.box.writeSettings("UT2004");
    fs::copy_file(scene.box.tool() + "/Sorv2004.ini", tool + "/Sorv2004.ini");
    sorv::testing::EnvVar home("SORVANE_HOME", tool);
    scene.start();
    installFakeGame(scene);
    scene.showDemoTab();

    scene.main().pressEnter();

    const auto args = launchedArgs(scene, std::chrono::seconds(10));
    ASSERT_TRUE(args) << "the game was not started";
    // No stored parameters: -ini=, -userini= and the exec file, quoted as one.
    ASSERT_EQ(args->size(), 3u);
    EXPECT_EQ((*args)[0].rfind("-ini=", 0), 0u) << (*args)[0];
    EXPECT_EQ((*args)[1].rfind("-userini=", 0), 0u) << (*args)[1];
#if defined(_WIN32)
    // The program folder goes by its short form, which holds no blank, and
    // the exec file by its long name: the game opens "Sorvane.temp.exec".
    const std::string shortFolder = plat::shortPath(scene.box.below("my tool"));
    EXPECT_EQ(shortFolder.find(' '), std::string::npos) << shortFolder;
    EXPECT_NE(shortFolder.find('~'), std::string::npos) << "no short alias: " << shortFolder;
    EXPECT_EQ((*args)[2], "-exec=" + shortFolder + "\\Sorvane.temp.exec");
#else
    EXPECT_EQ((*args)[2], "-exec=" + tool + "/Sorvane.temp.exec");
#endif
    std::ifstream in(tool + "/Sorvane.temp.exec", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), execBytes("duel"));
}

TEST(DemoPlay, NoDemoSelectedPlaysAnEmptyName)
{
    DemoScene scene("UT2004");
    scene.start();
    installFakeGame(scene);
    scene.app().settings.setValue(sorv::kSecDemo, "DemoLoop", "1");
    scene.showDemoTab();
    ASSERT_TRUE(scene.demos().empty());

    scene.ctl("btnGoDemo", 0).click();

    EXPECT_EQ(scene.box.read("tool/Sorvane.temp.exec"), execBytes("?loop"));
    EXPECT_TRUE(launchedArgs(scene, std::chrono::seconds(10)).has_value());
}

TEST(DemoPlay, ExecFileThatCannotBeWrittenIsReportedAndTheGameNotStarted)
{
    DemoScene scene("UT2004");
    scene.writeDemo("duel", kDemo);
    // A folder in the exec file's place cannot be replaced by a file.
    scene.box.write("tool/Sorvane.temp.exec/keep", "x");
    scene.start();
    installFakeGame(scene);
    scene.showDemoTab();

    scene.ctl("btnGoDemo", 0).click();

    const auto shown = scene.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(scene.box.below("tool/Sorvane.temp.exec")), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("not played"), std::string::npos);
    EXPECT_FALSE(launchedArgs(scene, std::chrono::milliseconds(700)).has_value());
}

TEST(DemoPlay, DemoNameWithAControlCharacterIsNotPlayed)
{
    // Such a demo is not listed; a name that reaches playback anyway never
    // goes into the exec file.
    for (const char* name : {"two\nlines", "cr\rhere", "tab\there", "esc\x1b"}) {
        SCOPED_TRACE(name);
        DemoScene scene("UT2004");
#if !defined(_WIN32) // such a file cannot be made on Windows
        scene.writeDemo(name, kDemo);
#endif
        scene.start();
        installFakeGame(scene);
        scene.showDemoTab();
        EXPECT_TRUE(scene.demos().empty());
        scene.dialogs().forget();

        sorv::playDemo(scene.app(), name);

        const auto shown = scene.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find("control character"), std::string::npos) << shown[0].text;
        EXPECT_FALSE(scene.box.exists("tool/Sorvane.temp.exec"));
        EXPECT_FALSE(launchedArgs(scene, std::chrono::milliseconds(300)).has_value());
    }
}
