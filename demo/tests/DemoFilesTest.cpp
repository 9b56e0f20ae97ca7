// SPDX-License-Identifier: GPL-3.0-or-later
// Delete and Rename of the selected demo with queued answers, the refused
// names, and the failures of the file operations.
#include "demo/tests/DemoScene.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
namespace dw = vandrel::testing;
using sorv::testing::DemoScene;

namespace {

// Drives the delete button (btnDemos 1) and the rename button (btnDemos 3) of the Demo tab with
// scripted dialog answers, then compares the messages, the demo folder and the list with what is
// expected. The scenes are built afresh for each case, so no files or answers carry over. Demo
// files have to be written before the tab is shown to be in its first list, and an answer has to
// be queued before the click that opens its dialog. The two lines here are the content of an
// ordinary demo whose level is DM-Rankin.
const std::vector<std::string> kDemo = {"PKG=Core FNA=Core.u SIZ=2048", "WELCOME LEVEL=DM-Rankin TICKRATE=30"};

// The names of the demo files in the folder, sorted.
std::vector<std::string> filesIn(const std::string& folder)
{
    // Entries of every kind are taken, so a subfolder appears by its name too, but nothing inside
    // it does.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order; the expected lists are therefore written in
    // byte order, upper case before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DemoFiles, DeleteAsksAndRefillsTheList)
{
    struct Case {
        const char* what;
        int row;
        int answer;
        std::vector<std::string> files; // left in the folder
        int selected;                   // afterwards
    };
    // The selection stays on the same row where it can: deleting row 1 of three leaves row 1, now
    // "c", while deleting row 2 falls back to row 1, the new last row. Cancel keeps all files and
    // row 0.
    const Case cases[] = {
        {"last one, OK", 2, forms::mb::Ok, {"a.demo4", "b.demo4"}, 1},
        {"middle one, OK", 1, forms::mb::Ok, {"a.demo4", "c.demo4"}, 1},
        {"first one, Cancel", 0, forms::mb::Cancel, {"a.demo4", "b.demo4", "c.demo4"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoScene scene("UT2004");
        for (const char* name : {"a", "b", "c"})
            scene.writeDemo(name, kDemo);
        scene.showDemoTab();
        forms::Control& list = scene.ctl("lstDemos");
        list.clickRow(c.row);
        // The name is read before the click, since the refill puts another demo under the
        // selection.
        const std::string name = list.text();
        scene.dialogs().forget();
        scene.dialogs().answer(c.answer);

        scene.ctl("btnDemos", 1).click();

        const auto shown = scene.messages();
        // This has to stop the test on failure, because the next lines index the first message.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Are you sure to delete:\r\n" + name + "\r\n");
        EXPECT_EQ(shown[0].title, "Sorvane2004");
        EXPECT_EQ(shown[0].style, forms::mb::OkCancel);
        EXPECT_EQ(filesIn(scene.demoDir()), c.files);
        EXPECT_EQ(list.listCount(), int(c.files.size()));
        EXPECT_EQ(list.listIndex(), c.selected);
    }
}

TEST(DemoFiles, RenameTakesTheTypedNameAndRefillsTheList)
{
    struct Case {
        const char* what;
        const char* typed;              // the input box's answer
        std::vector<std::string> files; // in the folder afterwards
        const char* reported;           // part of a message, or null for none
    };
    // Every expected list holds "late.demo4", which is written after the tab is shown. Changing
    // only the case of a demo's own name is a rename, not a clash with itself, whereas "GAMMA"
    // clashes with "gamma" even where the file system tells the two apart.
    const Case cases[] = {
        {"new name", "beta", {"beta.demo4", "gamma.demo4", "late.demo4"}, nullptr},
        {"dots kept", "beta.final", {"beta.final.demo4", "gamma.demo4", "late.demo4"}, nullptr},
        {"blanks kept", "my demo", {"gamma.demo4", "late.demo4", "my demo.demo4"}, nullptr},
        {"cancelled or cleared", "", {"alpha.demo4", "gamma.demo4", "late.demo4"}, nullptr},
        {"case only", "Alpha", {"Alpha.demo4", "gamma.demo4", "late.demo4"}, nullptr},
        {"same name", "alpha", {"alpha.demo4", "gamma.demo4", "late.demo4"}, nullptr},
        {"onto an existing demo", "gamma", {"alpha.demo4", "gamma.demo4", "late.demo4"}, "exists"},
        {"onto one of another case", "GAMMA", {"alpha.demo4", "gamma.demo4", "late.demo4"}, "exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoScene scene("UT2004");
        scene.writeDemo("alpha", kDemo);
        scene.writeDemo("gamma", kDemo);
        scene.showDemoTab();
        // The rename acts on the selected demo, so the case only makes sense if the tab starts out
        // with "alpha" selected.
        ASSERT_EQ(scene.ctl("lstDemos").text(), "alpha");
        // A file that appears meanwhile shows up with the refill.
        scene.writeDemo("late", kDemo);
        scene.dialogs().forget();
        scene.dialogs().answer(std::string(c.typed));

        scene.ctl("btnDemos", 3).click();

        const auto& shown = scene.dialogs().shown();
        ASSERT_GE(shown.size(), 1u);
        EXPECT_EQ(shown[0].what, forms::ScriptedDialogs::What::InputBox);
        EXPECT_EQ(shown[0].text, "Insert the new demo name");
        EXPECT_EQ(shown[0].title, "Sorvane Demo Rename");
        EXPECT_EQ(shown[0].defaultText, "alpha");
        EXPECT_EQ(shown[0].x, scene.main().screenLeft + 30);
        EXPECT_EQ(shown[0].y, scene.main().screenTop + 330);
        // The input box is not among these messages, so an empty result means that nothing was
        // reported after it.
        const auto msgs = scene.messages();
        if (c.reported) {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_NE(msgs[0].text.find(c.reported), std::string::npos) << msgs[0].text;
        } else {
            EXPECT_TRUE(msgs.empty());
        }
        EXPECT_EQ(filesIn(scene.demoDir()), c.files);
        // The count includes "late", so the list is refilled even when the rename is cancelled or
        // refused.
        EXPECT_EQ(scene.ctl("lstDemos").listCount(), int(c.files.size()));
    }
}

TEST(DemoFiles, RenameThatTheFileSystemRefusesIsReportedWithItsReason)
{
    DemoScene scene("UT2004");
    scene.writeDemo("alpha", kDemo);
    scene.showDemoTab();
    scene.dialogs().forget();
    // The 300 letters break no rule on characters, so the name gets past the name checks and the
    // refusal comes from the file system, whose names commonly end at 255 bytes.
    scene.dialogs().answer(std::string(300, 'n'));

    scene.ctl("btnDemos", 3).click();

    const auto msgs = scene.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].text.find("Unable to rename the demo 'alpha'"), std::string::npos) << msgs[0].text;
    // The system's reason follows; Wine gives "File not found." for a name
    // beyond its limit.
    const auto reason = msgs[0].text.find(":\r\n");
    ASSERT_NE(reason, std::string::npos) << msgs[0].text;
    // The separator ":\r\n" is three characters long, so a greater size means that at least one
    // character of a reason follows it.
    EXPECT_GT(msgs[0].text.size(), reason + 3) << msgs[0].text;
#if !defined(_WIN32)
    EXPECT_NE(msgs[0].text.find("too long"), std::string::npos) << msgs[0].text;
#endif
    EXPECT_EQ(filesIn(scene.demoDir()), (std::vector<std::string>{"alpha.demo4"}));
    EXPECT_EQ(scene.demos(), (std::vector<std::string>{"alpha"}));
}

TEST(DemoFiles, UnsafeRenameNamesAreRefused)
{
    const char* const names[] = {"sub/evil", "..\\up", "a\\b", "tab\there", "line\nbreak", "a*b",
                                 "a?b",      "a\"b",   "a<b",  "a>b",       "a|b",         ".hidden"};
    for (const char* typed : names) {
        SCOPED_TRACE(typed);
        DemoScene scene("UT2004");
        scene.writeDemo("alpha", kDemo);
        // With the folder in place, a rename to "sub/evil" could not fail merely for want of a
        // target folder.
        fs::create_directories(scene.demoDir() + "/sub");
        scene.showDemoTab();
        scene.dialogs().forget();
        scene.dialogs().answer(std::string(typed));

        scene.ctl("btnDemos", 3).click();

        const auto msgs = scene.messages();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_NE(msgs[0].text.find("cannot be renamed"), std::string::npos) << msgs[0].text;
        EXPECT_EQ(filesIn(scene.demoDir()), (std::vector<std::string>{"alpha.demo4", "sub"}));
        EXPECT_TRUE(filesIn(scene.demoDir() + "/sub").empty());
        EXPECT_FALSE(fs::exists(scene.box.game() + "/up.demo4"));
        EXPECT_EQ(scene.demos(), (std::vector<std::string>{"alpha"}));
    }
}

TEST(DemoFiles, RenameRefusesEveryNameTheListWouldLeaveOut)
{
    struct Case {
        std::string typed;
        std::string reason; // "" renamed
    };
    // A device name is refused with an extension as well ("nul.old"), but "COM10" passes because
    // only a single digit makes a device name. "beta.old" shows that a dot inside a name is
    // allowed.
    const Case cases[] = {
        {"D:q", "it holds a drive colon"},
        {"evil ", "it ends in a blank or a dot, which Windows drops"},
        {"evil.", "it ends in a blank or a dot, which Windows drops"},
        {"CON", "it is a device name on Windows"},
        {"nul.old", "it is a device name on Windows"},
        {"com1", "it is a device name on Windows"},
        {"LPT9", "it is a device name on Windows"},
        {"COM10", ""},
        {"beta.old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DemoScene scene("UT2004");
        scene.writeDemo("alpha", kDemo);
        scene.showDemoTab();
        scene.dialogs().forget();
        scene.dialogs().answer(c.typed);

        scene.ctl("btnDemos", 3).click();

        const auto msgs = scene.messages();
        if (c.reason.empty()) {
            EXPECT_TRUE(msgs.empty());
            EXPECT_EQ(filesIn(scene.demoDir()), (std::vector<std::string>{c.typed + ".demo4"}));
            EXPECT_EQ(scene.demos(), (std::vector<std::string>{c.typed}));
            continue;
        }
        ASSERT_EQ(msgs.size(), 1u);
        // The whole text is compared, so each name must be refused for its own reason and not by
        // another rule that happens to catch it.
        EXPECT_EQ(msgs[0].text, "The demo cannot be renamed to '" + c.typed + "': " + c.reason + ".");
        EXPECT_EQ(msgs[0].style, forms::mb::Exclamation);
        // The demo keeps its file and stays in the list.
        EXPECT_EQ(filesIn(scene.demoDir()), (std::vector<std::string>{"alpha.demo4"}));
        EXPECT_EQ(scene.demos(), (std::vector<std::string>{"alpha"}));
    }
}

TEST(DemoFiles, CommandsOnAVanishedDemoAreReportedAndTheListRefilled)
{
    struct Case {
        int button;
        bool queueOk;      // delete: answer the question with OK
        const char* typed; // rename: the new name
        const char* reported;
    };
    const Case cases[] = {
        {1, true, nullptr, "Unable to delete the demo file"},
        {3, false, "renamed", "Unable to rename the demo 'alpha'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        DemoScene scene("UT2004");
        scene.writeDemo("alpha", kDemo);
        scene.writeDemo("beta", kDemo);
        scene.showDemoTab();
        // The file goes after the list was filled, so the selected entry "alpha" now points at
        // nothing.
        fs::remove(scene.demoPath("alpha"));
        scene.dialogs().forget();
        // Each command opens one kind of dialog, so only the answer for that kind is queued.
        if (c.queueOk)
            scene.dialogs().answer(forms::mb::Ok);
        if (c.typed)
            scene.dialogs().answer(std::string(c.typed));

        scene.ctl("btnDemos", c.button).click();

        const auto msgs = scene.messages();
        ASSERT_FALSE(msgs.empty());
        // Deleting first shows its question as a message, so the failure is the last one, not the
        // first.
        EXPECT_NE(msgs.back().text.find(c.reported), std::string::npos) << msgs.back().text;
        EXPECT_EQ(scene.demos(), (std::vector<std::string>{"beta"}));
        EXPECT_EQ(filesIn(scene.demoDir()), (std::vector<std::string>{"beta.demo4"}));
    }
}

TEST(DemoFiles, NothingSelectedDoesNothing)
{
    DemoScene scene("UT2004");
    scene.showDemoTab();
    ASSERT_EQ(scene.ctl("lstDemos").listIndex(), -1);
    // Clearing the record here makes the final check cover just the two clicks, including the
    // question and the input box, either of which would be an error.
    scene.dialogs().forget();
    scene.ctl("btnDemos", 1).click();
    scene.ctl("btnDemos", 3).click();
    EXPECT_TRUE(scene.dialogs().shown().empty());
}

TEST(DemoFiles, NamesThePathFormCannotCarryAreNotListedAndLeadNowhere)
{
#if defined(_WIN32)
    GTEST_SKIP() << "names with a backslash, a colon, a wildcard or a control character cannot exist on Windows";
#endif
    // Files a zip made on Windows can leave in the demo folder. Each would
    // name another file once its name is put into a path of the settings'
    // form; "victim" files stand where they would lead.
    struct Case {
        const char* what;
        std::string name;   // demo name of the file in the demo folder
        std::string victim; // below the game folder, "" for none
    };
    // In the first case the path goes into "sub", back out and up once more, ending at
    // "victim.demo4" in the game folder. The last three have no victim file; they only have to
    // stay unlisted and untouched.
    const Case cases[] = {
        {"backslashes that climb out", "sub\\..\\..\\victim", "victim.demo4"},
        {"a backslash into a folder", "sub\\inner", "Demos/sub/inner.demo4"},
        {"a drive colon", "c:victim", ""},
        {"a wildcard", "vic*", ""},
        {"a control character", "bad\tname", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoScene scene("UT2004");
        scene.writeDemo("good", kDemo);
        // The paths of the first two cases pass through this folder, so it must exist for them to
        // reach their victims.
        fs::create_directories(scene.demoDir() + "/sub");
        scene.writeDemo(c.name, {"WELCOME LEVEL=DM-Bad TICKRATE=99"});
        if (!c.victim.empty())
            dw::writeDemo(scene.box.game() + "/" + c.victim, {"WELCOME LEVEL=DM-Victim TICKRATE=77"});
        // Taken once all files are written, so it holds the odd file, "good.demo4" and "sub".
        const std::vector<std::string> before = filesIn(scene.demoDir());

        scene.showDemoTab();
        EXPECT_EQ(scene.demos(), (std::vector<std::string>{"good"}));
        EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "DM-Rankin");

        // No entry shows the victim's details; renaming and deleting
        // everything listed leaves the odd file and its victim alone.
        for (int row = 0; row < int(scene.demos().size()); ++row) {
            scene.ctl("lstDemos").clickRow(row);
            EXPECT_NE(scene.ctl("txtDemoLevel").text(), "DM-Victim");
        }
        for (int row = 0; row < int(scene.demos().size()); ++row) {
            scene.ctl("lstDemos").clickRow(row);
            scene.dialogs().answer("renamed" + std::to_string(row));
            scene.ctl("btnDemos", 3).click();
        }
        // The list shrinks with each delete, so row 0 is always the next one. The limit of five
        // rounds ends the loop if a delete leaves its entry in the list.
        for (int left = 5; left > 0 && !scene.demos().empty(); --left) {
            scene.ctl("lstDemos").clickRow(0);
            scene.dialogs().answer(forms::mb::Ok);
            scene.ctl("btnDemos", 1).click();
        }
        EXPECT_TRUE(scene.demos().empty());
        EXPECT_TRUE(fs::exists(scene.demoPath(c.name)));
        if (!c.victim.empty()) {
            EXPECT_TRUE(fs::exists(scene.box.game() + "/" + c.victim));
        }
        std::vector<std::string> after = filesIn(scene.demoDir());
        std::vector<std::string> expected = before;
        // "good.demo4" was renamed to "renamed0" and then deleted, so it is the one entry that may
        // be gone. It is sure to be found, having been written above; erasing at the end position
        // would be undefined.
        expected.erase(std::find(expected.begin(), expected.end(), "good.demo4"));
        EXPECT_EQ(after, expected);
    }
}
