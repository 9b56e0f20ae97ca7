// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Prefs.h"
#include "settings/EasyReg.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;
namespace mb = forms::mb;

namespace {

using Script = std::function<void(forms::Form&)>;

// Opens the dialog from the main window's Preferences button; `script` acts
// on it while it is shown.
void openFromMainWindow(Run& run, const Script& script)
{
    // A flag is needed because a click that opens no modal form would leave the script unrun, and
    // the expectations inside it would then be skipped without a sound. The failing ASSERT returns
    // from this helper alone; the calling test goes on to its next statement.
    bool ran = false;
    // The answer must be queued before the click: the form is modal, so the click comes back after
    // the form has closed. The lambda may therefore capture `ran` and `script` by reference, as
    // both outlive the click.
    run.dialogs.answer(ScriptedDialogs::ModalScript([&](forms::Form& f) {
        ran = true;
        script(f);
    }));
    run.ctl("btnGo", 3).click();
    ASSERT_TRUE(ran) << "btnGo(3) did not show a modal form";
}

// The lines "key=value" of a section, in order.
std::vector<std::string> sectionLines(const CCfgIO& store, const std::string& section)
{
    // Indices run from 1 up to and including the section's length, so a length of 0 gives an empty
    // vector. Comparing the whole vector checks the order of the keys and also catches a key that
    // should not be there, which single getValue calls would miss.
    std::vector<std::string> out;
    for (int i = 1; i <= store.sectionLen(section); ++i)
        out.push_back(store.fieldGetIdx(section, i) + "=" + store.getValueIdx(section, i));
    return out;
}

// A settings file with folders lacking their backslash, parameters set,
// `int` differing from `u` and no `unr`.
std::string handEditedSettings(const Sandbox& box)
{
    // The irregularities are what the tests feed on. `u=System`, `ut2=Maps` and `UDemos=Demos`
    // lack the backslash, `int=OldInt\` disagrees with `u`, and DemoLoop stands before
    // DemoNoFrameCap, unlike the dialog's order. Tidying a line here would take away the
    // difference that a save, or the lack of one, is recognised by.
    return "[Sorv.Default]\r\nUGame=UT2004\r\n\r\n"
           "[Sorv.Paths]\r\nUPath=" +
           box.gameSetting() +
           "\r\nUExec=System\\UT2004.exe\r\n"
           "UParms=-log\r\nUEdExec=System\\UnrealEd.exe\r\nUEdParms=-silent\r\n"
           "SorvPath=" +
           box.tool() +
           "\\\r\nUDemos=Demos\r\n\r\n"
           "[Sorv.Demo]\r\nDemoLoop=1\r\nDemoNoFrameCap=1\r\n\r\n"
           "[Sorv.Cache.Extensions]\r\nu=System\r\nint=OldInt\\\r\nut2=Maps\r\nutx=Textures\\\r\n"
           "ogg=Music\\\r\nuax=Sounds\\\r\nusx=StaticMeshes\\\r\nukx=Animations\\\r\nka=KarmaData\\\r\n";
}

} // namespace

// Checks the form as makeFPref() returns it, never shown and without an App, so the values
// asserted are the declared ones and not something loaded from settings.
TEST(Preferences, TheDialogDeclaresItsControlsInTheirGroups)
{
    using forms::Kind;
    struct Decl {
        Kind kind;
        const char* name;
        int index;
        const char* caption;
        const char* frame; // "frmPref(3)", "frmMain(1)", "" for the form itself
    };
    // A frame's caption and its index are independent: the frames under frmMain(0) are declared in
    // the order 1, 3, 2, and label 12 follows label 13. Lookups go by name and index, so the order
    // of the rows has no effect on the result.
    const Decl decls[] = {
        {Kind::Shape, "shpBack", 0, "", ""},
        {Kind::Label, "lblTxt", 0, "preferences", ""},
        {Kind::OptionButton, "optTab", 0, "General", ""},
        {Kind::OptionButton, "optTab", 1, "Unreal", ""},
        {Kind::Frame, "frmMain", 0, "", ""},
        {Kind::Frame, "frmMain", 1, "", ""},
        {Kind::Frame, "frmPref", 1, "Command Line Parameters", "frmMain(0)"},
        {Kind::Frame, "frmPref", 3, "Cache", "frmMain(0)"},
        {Kind::Frame, "frmPref", 2, "Demo", "frmMain(0)"},
        {Kind::Frame, "frmPref", 5, "Unreal Tournament", "frmMain(1)"},
        {Kind::Label, "lblPref", 0, "Game executable", "frmPref(1)"},
        {Kind::TextBox, "txtPref", 0, "", "frmPref(1)"},
        {Kind::Label, "lblPref", 1, "UnrealED", "frmPref(1)"},
        {Kind::TextBox, "txtPref", 1, "", "frmPref(1)"},
        {Kind::Label, "lblPref", 2, ".u, .int", "frmPref(3)"},
        {Kind::Label, "lblPref", 3, ".ut2", "frmPref(3)"},
        {Kind::Label, "lblPref", 4, ".utx", "frmPref(3)"},
        {Kind::Label, "lblPref", 5, ".ogg", "frmPref(3)"},
        {Kind::Label, "lblPref", 6, ".uax", "frmPref(3)"},
        {Kind::Label, "lblPref", 7, ".usx", "frmPref(3)"},
        {Kind::Label, "lblPref", 8, ".ukx", "frmPref(3)"},
        {Kind::Label, "lblPref", 9, ".ka", "frmPref(3)"},
        {Kind::Label, "lblPref", 10, "All the folders must be within the UT2004 directory in order to work.",
         "frmPref(3)"},
        {Kind::Label, "lblPref", 11, "Demo folder", "frmPref(2)"},
        {Kind::TextBox, "txtPref", 200, "", "frmPref(2)"},
        {Kind::CheckBox, "chkDemo", 0, "NoFrameCap", "frmPref(2)"},
        {Kind::CheckBox, "chkDemo", 1, "TimeBased", "frmPref(2)"},
        {Kind::CheckBox, "chkDemo", 2, "3rdPerson", "frmPref(2)"},
        {Kind::CheckBox, "chkDemo", 3, "Loop", "frmPref(2)"},
        {Kind::CheckBox, "chkDemo", 4, "Package list for UT2004 demos", "frmPref(2)"},
        {Kind::Label, "lblPref", 13, "Sorvane run mode", "frmPref(5)"},
        {Kind::TextBox, "txtPref", 1000, "", "frmPref(5)"},
        {Kind::Label, "lblPref", 12, "Path", "frmPref(5)"},
        {Kind::TextBox, "txtPref", 1001, "", "frmPref(5)"},
        {Kind::Label, "lblPref", 17, "Restore broken registry", "frmPref(5)"},
        {Kind::Button, "btnRegRestore", 0, "&Restore", "frmPref(5)"},
        {Kind::Frame, "frmPref", 6, "Redirect servers", "frmMain(1)"},
        {Kind::TextBox, "txtPref", 300, "", "frmPref(6)"},
        {Kind::Button, "btnGo", 2, "Cancel", ""},
        {Kind::Button, "btnGo", 0, "Ok", ""},
    };
    auto form = makeFPref();
    forms::Form& f = *form;
    for (const Decl& d : decls) {
        SCOPED_TRACE(std::string(d.name) + "(" + std::to_string(d.index) + ")");
        // find() can give a null pointer, so the ASSERT has to come before the first use of `c`.
        // It ends the test at the first control that is missing, and the trace above names that
        // control.
        const forms::Control* c = f.find(d.name, d.index);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind(), d.kind);
        EXPECT_EQ(c->text(), d.caption);
        // A control directly on the form has no container and is compared as an empty string,
        // matching the "" in the table. Otherwise the container's id has the form name(index),
        // such as "frmPref(3)".
        EXPECT_EQ(c->container() ? c->container()->id() : std::string(), d.frame);
    }
    // The eight folder boxes are checked for their frame alone. They run parallel to labels 2 to
    // 9: box 100 + k belongs to label 2 + k, so 103 goes with label 5, ".ogg".
    for (int index : {100, 101, 102, 103, 104, 105, 106, 107})
        EXPECT_EQ(f.ctl("txtPref", index).container(), &f.ctl("frmPref", 3)) << index;

    // Everything inside a frame lies within it; top-level controls within the form.
    for (const auto& c : f.controls()) {
        if (c->name() == "shpBack")
            continue; // the header band runs past the edges
        // Positions count from the upper left corner of the container, so the limit is the
        // container's own size and not the form's. The limit is inclusive: a control at left 100
        // and 50 wide still fits a frame 150 wide.
        const int width = c->container() ? c->container()->width() : f.width();
        const int height = c->container() ? c->container()->height() : f.height();
        EXPECT_GE(c->left(), 0) << c->id();
        EXPECT_GE(c->top(), 0) << c->id();
        EXPECT_LE(c->left() + c->width(), width) << c->id();
        EXPECT_LE(c->top() + c->height(), height) << c->id();
    }

    EXPECT_EQ(f.caption(), "Sorvane Preferences");
    EXPECT_EQ(f.border, forms::BorderStyle::FixedToolWindow);
    // One expectation covers three flags and fails as soon as one of them is set.
    EXPECT_FALSE(f.minButton || f.maxButton || f.showInTaskbar);
    EXPECT_EQ(f.startPosition, forms::StartPosition::CenterOwner);
    EXPECT_EQ(f.defaultButton(), &f.ctl("btnGo", 0));
    EXPECT_EQ(f.cancelButton(), &f.ctl("btnGo", 2));
    EXPECT_EQ(f.ctl("optTab", 0).value(), 1);
    // The header band and its label are compared with system colours, not fixed RGB values.
    // ActiveTitle and TitleText belong together as background and text, so changing one without
    // the other can make the header hard to read.
    EXPECT_EQ(f.ctl("shpBack", 0).fillColour(), forms::Colour::sys(forms::Colour::System::ActiveTitle));
    EXPECT_EQ(f.ctl("lblTxt", 0).foreColour(), forms::Colour::sys(forms::Colour::System::TitleText));
    EXPECT_EQ(f.ctl("lblTxt", 0).fontSpec().name, "Tahoma");
    EXPECT_GT(f.ctl("lblTxt", 0).fontSpec().points, 20);
    EXPECT_LT(f.ctl("lblPref", 10).fontSpec().points, 8);
    EXPECT_EQ(f.ctl("lblPref", 10).alignment(), forms::Align::Center);
    // The run mode box is locked and takes the button face colour, which shows the user that it
    // cannot be edited.
    EXPECT_TRUE(f.ctl("txtPref", 1000).isLocked());
    EXPECT_EQ(f.ctl("txtPref", 1000).backColour(), forms::Colour::sys(forms::Colour::System::ButtonFace));
}

// Ok is not a no-op on untouched fields. Saving completes folders with a backslash, copies one
// field to both of its keys and adds the keys that are absent, and the file on disk must show all
// of this once the main window is closed.
TEST(Preferences, OkWithoutChangesRewritesEveryKeyAndTheFileShowsItAfterClose)
{
    Sandbox box;
    box.makeGame();
    // The settings have to be in place before start(), since the running program takes its values
    // from this file.
    box.write("tool/Sorv2004.ini", handEditedSettings(box));
    auto run = start(box);

    openFromMainWindow(*run, [&](forms::Form& f) {
        EXPECT_EQ(f.name(), "FPref");
        EXPECT_EQ(f.caption(), "Sorvane Preferences");
        EXPECT_EQ(forms::frontMost(f.array("frmMain")), &f.ctl("frmMain", 0));
        EXPECT_EQ(f.ctl("optTab", 0).value(), 1);
        // The fields show the stored values as they are.
        const std::pair<int, std::string> shown[] = {
            {0, "-log"},   {1, "-silent"},       {200, "Demos"},   {100, "System"},
            {101, "Maps"}, {107, "KarmaData\\"}, {1000, "UT2004"}, {1001, box.gameSetting()}};
        // Box 101 shows "Maps" without a backslash although it will be stored as "Maps\". The
        // completion thus belongs to saving and not to loading; doing it on load would change what
        // the user sees.
        for (const auto& [index, text] : shown)
            EXPECT_EQ(f.ctl("txtPref", index).text(), text) << "txtPref(" << index << ")";
        EXPECT_TRUE(f.ctl("txtPref", 1000).isLocked());
        EXPECT_EQ(f.defaultButton(), &f.ctl("btnGo", 0));
        // Enter works through the default button, btnGo(0), so this covers the keyboard way to Ok;
        // other tests click the button.
        f.pressEnter();
        EXPECT_FALSE(f.shown());
    });
    EXPECT_TRUE(run->ctl("lstProfiles").hasFocus());

    run->ctl("btnGo", 2).click(); // Close writes the settings file
    // The file is parsed into a fresh store, so the expectations below look at what reached the
    // disk and not at the program's copy in memory.
    CCfgIO file;
    file.parse(box.read("tool/Sorv2004.ini"));
    EXPECT_EQ(file.getValue("Sorv.Default", "UGame"), "UT2004");
    // UPath comes back unchanged because gameSetting() already ends in a backslash, whereas UDemos
    // gains one. The two parameter keys and the two executables get none, as they are not folders.
    EXPECT_EQ(sectionLines(file, "Sorv.Paths"),
              (std::vector<std::string>{"UPath=" + box.gameSetting(), "UExec=System\\UT2004.exe", "UParms=-log",
                                        "UEdExec=System\\UnrealEd.exe", "UEdParms=-silent",
                                        "SorvPath=" + box.tool() + "\\", "UDemos=Demos\\"}));
    // Existing keys keep their places; missing ones follow in the dialog's order.
    EXPECT_EQ(sectionLines(file, "Sorv.Demo"),
              (std::vector<std::string>{"DemoLoop=1", "DemoNoFrameCap=1", "DemoTimeDemo=0", "Demo3rdPerson=0",
                                        "ShowPackages=0"}));
    // Two keys show the shared fields: `int` loses its own "OldInt\" and takes the value of box
    // 100, and the absent `unr` takes "Maps\" from box 101 and goes to the end of the section.
    EXPECT_EQ(sectionLines(file, "Sorv.Cache.Extensions"),
              (std::vector<std::string>{"u=System\\", "int=System\\", "ut2=Maps\\", "utx=Textures\\", "ogg=Music\\",
                                        "uax=Sounds\\", "usx=StaticMeshes\\", "ukx=Animations\\", "ka=KarmaData\\",
                                        "unr=Maps\\"}));
}

TEST(Preferences, TypedValuesAreStoredWithTheBackslashRuleOfFolderFields)
{
    struct Case {
        const char* control;
        int index;
        std::string typed;
        const char* section;
        const char* key;
        std::string stored;
    };
    // A backslash is added when the text does not end in one: "Sys" becomes "Sys\", "..\Maps\"
    // stays as it is, and an empty text becomes "\". Blanks are kept, so " My Music " is stored
    // with the backslash after its last blank. Parameters 0 and 1 are stored exactly as typed.
    // Boxes 100 and 101 have two rows each because each of them feeds two keys.
    const Case cases[] = {
        {"txtPref", 0, "", "Sorv.Paths", "UParms", ""}, // an emptied parameter stays empty
        {"txtPref", 1, " -nosound  ", "Sorv.Paths", "UEdParms", " -nosound  "},
        {"txtPref", 200, "", "Sorv.Paths", "UDemos", "\\"}, // an emptied folder is "\"
        {"txtPref", 100, "Sys", "Sorv.Cache.Extensions", "u", "Sys\\"},
        {"txtPref", 100, "Sys", "Sorv.Cache.Extensions", "int", "Sys\\"},
        {"txtPref", 101, "..\\Maps\\", "Sorv.Cache.Extensions", "ut2", "..\\Maps\\"},
        {"txtPref", 101, "..\\Maps\\", "Sorv.Cache.Extensions", "unr", "..\\Maps\\"},
        {"txtPref", 102, "", "Sorv.Cache.Extensions", "utx", "\\"},
        {"txtPref", 103, " My Music ", "Sorv.Cache.Extensions", "ogg", " My Music \\"},
        {"txtPref", 104, "Snd", "Sorv.Cache.Extensions", "uax", "Snd\\"},
        {"txtPref", 105, "SM", "Sorv.Cache.Extensions", "usx", "SM\\"},
        {"txtPref", 106, "Anim", "Sorv.Cache.Extensions", "ukx", "Anim\\"},
        {"txtPref", 107, "K", "Sorv.Cache.Extensions", "ka", "K\\"},
        {"txtPref", 1001, "D:\\Games\\UT2004", "Sorv.Paths", "UPath", "D:\\Games\\UT2004\\"},
    };
    Sandbox box;
    box.makeGame();
    // DemoLoop starts at 1 so that the clicks below cover both directions, one box being checked
    // and one being cleared.
    box.writeSettings("UT2004", "\r\n[Sorv.Demo]\r\nDemoLoop=1\r\n");
    auto run = start(box);
    openFromMainWindow(*run, [&](forms::Form& f) {
        // Typing replaces the text of the box. Boxes 100 and 101 are typed into twice, once for
        // each row, and still end up with a single "Sys" and a single "..\Maps\".
        for (const Case& c : cases)
            f.ctl(c.control, c.index).type(c.typed);
        f.ctl("txtPref", 1000).type("UT"); // read-only: typing changes nothing
        f.ctl("chkDemo", 2).click();
        f.ctl("chkDemo", 3).click();
        f.ctl("btnGo", 0).click();
    });
    // The main window is still open here, so the values are read from the store in memory, which
    // Ok has already updated.
    CCfgIO& s = run->app->settings;
    for (const Case& c : cases)
        EXPECT_EQ(s.getValue(c.section, c.key), c.stored) << c.key;
    EXPECT_EQ(s.getValue("Sorv.Default", "UGame"), "UT2004");
    // DemoLoop keeps the first place because it was in the file; the other four keys follow in the
    // order of the check boxes. chkDemo(2) went from 0 to 1 and chkDemo(3) from 1 to 0.
    EXPECT_EQ(sectionLines(s, "Sorv.Demo"),
              (std::vector<std::string>{"DemoLoop=0", "DemoNoFrameCap=0", "DemoTimeDemo=0", "Demo3rdPerson=1",
                                        "ShowPackages=0"}));
}

TEST(Preferences, CancelEscapeAndCloseBoxLeaveTheStoreAsItWas)
{
    struct Case {
        const char* how;
        std::function<void(forms::Form&)> close;
    };
    // The three ways out of the dialog share one rule: whatever was typed or clicked is dropped.
    const Case cases[] = {
        {"Cancel", [](forms::Form& f) { f.ctl("btnGo", 2).click(); }},
        {"Esc", [](forms::Form& f) { f.pressEscape(); }},
        {"close box", [](forms::Form& f) { f.closeBox(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Sandbox box;
        box.makeGame();
        box.write("tool/Sorv2004.ini", handEditedSettings(box));
        auto run = start(box);
        // The hand-edited file makes this comparison sharp. Even a save of untouched fields would
        // add backslashes and missing keys, so equal text before and after means that neither
        // opening nor closing the dialog wrote to the store.
        const std::string before = run->app->settings.serialize();
        openFromMainWindow(*run, [&](forms::Form& f) {
            // The edits cover the different kinds of field, namely a parameter, a cache folder,
            // the game path and a check box, so that a value stored while typing would show up as
            // well.
            f.ctl("txtPref", 0).type("-changed");
            f.ctl("txtPref", 101).type("");
            f.ctl("txtPref", 1001).type("X:\\Elsewhere");
            f.ctl("chkDemo", 1).click();
            c.close(f);
            EXPECT_FALSE(f.shown());
        });
        EXPECT_EQ(run->app->settings.serialize(), before);
        EXPECT_TRUE(run->ctl("lstProfiles").hasFocus());
    }
}

TEST(Preferences, StoredCheckBoxTextsOpenAsANumberReadsAndSaveAsZeroOrOne)
{
    Sandbox box;
    box.makeGame();
    box.writeSettings("UT2004", "\r\n[Sorv.Demo]\r\nDemoNoFrameCap=2\r\nDemoTimeDemo=yes\r\nDemoLoop=1\r\n");
    auto run = start(box);
    openFromMainWindow(*run, [&](forms::Form& f) {
        // "2" (any non-zero number) checked, "yes" (no number) and absent clear, "1" checked.
        EXPECT_EQ(f.ctl("chkDemo", 0).value(), 1);
        EXPECT_EQ(f.ctl("chkDemo", 1).value(), 0);
        EXPECT_EQ(f.ctl("chkDemo", 2).value(), 0);
        EXPECT_EQ(f.ctl("chkDemo", 3).value(), 1);
        f.ctl("btnGo", 0).click();
    });
    // Saving normalises the stored text to the state of the box: "2" becomes 1 and "yes" becomes
    // 0. The three keys from the file keep their places and the two absent ones are added as 0.
    EXPECT_EQ(sectionLines(run->app->settings, "Sorv.Demo"),
              (std::vector<std::string>{"DemoNoFrameCap=1", "DemoTimeDemo=0", "DemoLoop=1", "Demo3rdPerson=0",
                                        "ShowPackages=0"}));
}

TEST(Preferences, CheckStateIsTheRoundedLeadingNumber)
{
    // A half rounds to the even neighbour, so "0.5", "0.50" and "5e-1" give 0, while "0.501" and
    // "6e-1" round to 1. The sign does not matter: "-0.7" rounds to -1, which is not 0. Reading
    // stops at the first character that does not fit, hence "17abc" is 17, "0x1" is 0 and "1e" is
    // 1. The huge values must count as non-zero too, so the rounded number cannot simply be forced
    // into an int.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"0", 0},
        {"1", 1},
        {"2", 1},
        {"-1", 1},
        {"17abc", 1},
        {"  1", 1},
        {"+1", 1},
        {"abc", 0},
        {"True", 0},
        {"-", 0},
        {".", 0},
        {"0.4", 0},
        {"0.6", 1},
        {"0.5", 0},
        {"0.50", 0},
        {"0.501", 1},
        {"1.5", 1},
        {"-0.7", 1},
        {".7", 1},
        {"00.09", 0},
        {"5e-1", 0},
        {"6e-1", 1},
        {"1e-9", 0},
        {"1e400", 1},
        {"0e5", 0},
        {"1e", 1},
        {"0x1", 0},
        {"99999999999999999999999999999999999999999", 1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(checkStateOf(text), expected) << '"' << text << '"';
}

TEST(Preferences, TabButtonsBringTheirPageToTheFrontWithItsFocus)
{
    struct Step {
        std::function<void(forms::Form&)> act;
        int front;
        int focus; // txtPref index, -1: unchanged
    };
    // Each page is brought to the front twice, so the test also sees a page return after it has
    // been covered, with the focus set again on its first field: box 1000 or box 0.
    const Step steps[] = {
        {[](forms::Form& f) { f.ctl("optTab", 1).click(); }, 1, 1000},
        {[](forms::Form& f) { f.ctl("optTab", 0).click(); }, 0, 0},
        {[](forms::Form& f) { f.ctl("optTab", 1).click(); }, 1, 1000},
        {[](forms::Form& f) { f.ctl("optTab", 0).click(); }, 0, 0},
    };
    Sandbox box;
    box.makeGame();
    box.writeSettings();
    auto run = start(box);
    run->ctl("optTab", 2).click(); // another tab of the main window in front
    openFromMainWindow(*run, [&](forms::Form& f) {
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(i);
            steps[i].act(f);
            // Both frames stay in the form and the tab merely changes which one lies in front, so
            // the test asks for the stacking order and not for visibility.
            EXPECT_EQ(forms::frontMost(f.array("frmMain")), &f.ctl("frmMain", steps[i].front));
            EXPECT_EQ(f.focused(), &f.ctl("txtPref", steps[i].focus));
        }
        // The last step chose the first tab, and the two option buttons exclude each other.
        EXPECT_EQ(f.ctl("optTab", 0).value(), 1);
        EXPECT_EQ(f.ctl("optTab", 1).value(), 0);
        f.closeBox();
    });
    // Closing the dialog puts the focus on lstProfiles even though another tab of the main window
    // had been chosen before the dialog was opened.
    EXPECT_TRUE(run->ctl("lstProfiles").hasFocus());
}

// ------------------------------------------------------------------ registry

namespace {

// A key or value that does not exist reads as an empty string. The tests rely on this to show that
// nothing was written, so a change that makes such a read fail would break them.
std::string regText(const std::string& key, const char* name)
{
    return regValueText(regReadKeyValue(HKEY_LOCAL_MACHINE, key, name));
}

// The message is compared as a whole, so this text must match the dialog's character for
// character, including the CR LF line breaks.
const std::string kConfirm = "Are you sure to reset all the registry keys?\r\n"
                             "As folder will be used the one specified in the 'Path' field of Sorv.\r\n"
                             "Will be used the lastest official version number known since now.";

// Opens the dialog, puts `path` in the "Path" field and clicks Restore,
// answering the confirmation with `answer`; the dialog is then cancelled.
void restoreFromDialog(Run& run, const std::string& path, int answer)
{
    // Two modal windows are nested here: the script runs while the dialog is shown, and the
    // confirmation opens on top of it during the click on Restore. Its answer is therefore queued
    // inside the script, just before that click.
    openFromMainWindow(run, [&](forms::Form& f) {
        f.ctl("optTab", 1).click();
        f.ctl("txtPref", 1001).type(path);
        run.dialogs.answer(answer);
        f.ctl("btnRegRestore", 0).click();
        // Restore leaves the dialog open whatever the outcome. The dialog is then left through
        // Cancel, so the typed path does not reach the settings and a test can tell the registry
        // write apart from a save.
        EXPECT_TRUE(f.shown());
        f.ctl("btnGo", 2).click();
    });
}

} // namespace

TEST(RegistryRestore, WritesTheGamesKeyIntoTheStandInAndNeverTheWinePrefix)
{
    struct Case {
        std::string game;
        std::string path;
        std::string key;
        std::string folder, version, year;
    };
    // Blanks at both ends go, but the two blanks inside "E:\UT  99" stay. Unlike a saved folder
    // field, the path gains no backslash: it is written with or without one, as typed. An empty
    // field or one with just a blank and a tab falls back to the game's default folder. The game
    // "UT" has the registry key "UnrealTournament".
    const Case cases[] = {
        {"UT2004", "  D:\\Games\\UT2004\\  ", "UT2004", "D:\\Games\\UT2004\\", "3186", "2004"},
        {"UT2003", "", "UT2003", "C:\\Program Files\\UT2003", "2225", "2003"},
        {"UT", " \t ", "UnrealTournament", "C:\\Program Files\\UnrealTournament", "436", "1999"},
        {"UT", "E:\\UT  99", "UnrealTournament", "E:\\UT  99", "436", "1999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game + " '" + c.path + "'");
        Sandbox box;
        box.makeGame(c.game);
        box.writeSettings(c.game);
        // A Wine registry file with an old folder for the same key is laid out beside the program.
        // It is a decoy: its text must be identical after the restore.
        const std::string wineReg = "WINE REGISTRY Version 2\n\n"
                                    "[Software\\\\Unreal Technology\\\\Installed Apps\\\\" +
                                    c.key + "] 1600000000\n\"Folder\"=\"C:\\\\Old\"\n";
        box.write("wine/system.reg", wineReg);
        auto run = start(box);
        const std::string upath = run->app->gameFolder();

        restoreFromDialog(*run, c.path, mb::Ok);

        const auto msgs = run->dialogs.messages();
        // The count has to be asserted first, as the lines below index both messages. The first is
        // the question and the second the report of success.
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[0].text, kConfirm);
        EXPECT_EQ(msgs[0].style, mb::OkCancel | mb::Question);
        EXPECT_EQ(msgs[0].title, "Sorvane Registry Restore");
        EXPECT_EQ(msgs[1].text, "Operation completed.");
        EXPECT_EQ(msgs[1].style, mb::OkOnly | mb::Information);
        EXPECT_EQ(msgs[1].title, "Sorvane Registry Restore");

        // The constant ends in a backslash, so the game's key name can be appended directly.
        const std::string key = std::string(kInstalledAppsKey) + c.key;
        EXPECT_EQ(regText(key, "Folder"), c.folder);
        EXPECT_EQ(regText(key, "Version"), c.version);
        EXPECT_EQ(regText(key, "Year"), c.year);
        // The write must go to "UnrealTournament" and must not create a second entry named after
        // the game key "UT".
        if (c.game == "UT") {
            EXPECT_EQ(regText(std::string(kInstalledAppsKey) + "UT", "Year"), "");
        }

#if !defined(_WIN32) // the registry stand-in's file
        // rfind with position 0 is a test for a prefix: the result is 0 exactly when the path
        // starts with the sandbox's configuration folder. This keeps the test run away from the
        // user's own registry file.
        EXPECT_EQ(plat::registryFile().rfind(box.config() + "/", 0), 0u) << plat::registryFile();
        EXPECT_TRUE(std::filesystem::exists(plat::registryFile()));
#endif
        EXPECT_EQ(box.read("wine/system.reg"), wineReg);
        EXPECT_EQ(run->app->gameFolder(), upath); // Restore saves no field
    }
}

TEST(RegistryRestore, CancelInTheConfirmationWritesNothing)
{
    Sandbox box;
    box.makeGame();
    box.writeSettings();
    auto run = start(box);
    restoreFromDialog(*run, "D:\\Games\\UT2004", mb::Cancel);
    const auto msgs = run->dialogs.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, kConfirm);
    const std::string key = std::string(kInstalledAppsKey) + "UT2004";
    for (const char* name : {"Folder", "Version", "Year"})
        EXPECT_EQ(regText(key, name), "") << name;
    // The registry reads above have already run at this point, so this also requires that reading
    // a value does not create the file.
    EXPECT_FALSE(std::filesystem::exists(plat::registryFile()));
}

TEST(RegistryRestore, RestoringAgainKeepsTheKeysOtherValues)
{
    Sandbox box;
    box.makeGame();
    box.writeSettings();
    const std::string key = std::string(kInstalledAppsKey) + "UT2004";
    // The key is filled before the program starts: "Folder" is to be replaced, while "Language"
    // and "CDKey" are values that the restore does not know and has to leave alone.
    regCreateKey(key, HKEY_LOCAL_MACHINE);
    regWriteKeyValue(HKEY_LOCAL_MACHINE, key, "Folder", std::string("C:\\Broken"), REG_SZ);
    regWriteKeyValue(HKEY_LOCAL_MACHINE, key, "Language", std::string("int"), REG_SZ);
    regWriteKeyValue(HKEY_LOCAL_MACHINE, key, "CDKey", std::int32_t(42), REG_DWORD);
    auto run = start(box);

    // The first round replaces "C:\Broken" and adds Version and Year; the second meets values that
    // are already right and must succeed in the same way.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        restoreFromDialog(*run, "G:\\UT2004", mb::Ok);
        // back() takes the newest message, so the check does not depend on how many messages the
        // earlier round left in the list.
        EXPECT_EQ(run->dialogs.messages().back().text, "Operation completed.");
        EXPECT_EQ(regText(key, "Folder"), "G:\\UT2004");
        EXPECT_EQ(regText(key, "Version"), "3186");
        EXPECT_EQ(regText(key, "Year"), "2004");
        EXPECT_EQ(regText(key, "Language"), "int");
        // std::get throws when the value holds another type, so this checks that the number is
        // still a DWORD and not just that it reads as 42.
        EXPECT_EQ(std::get<std::int32_t>(regReadKeyValue(HKEY_LOCAL_MACHINE, key, "CDKey")), 42);
    }
}

TEST(RegistryRestore, AFailedWriteNamesTheFileAndTheReason)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the registry is a file that a write can fail on only on POSIX";
#endif
    struct Case {
        std::string name;
        std::function<void(const Sandbox& box, const std::string& file)> spoil;
        std::string reason; // "" for any
    };
    const Case cases[] = {
        // No write can replace a folder, whatever the rights of the user running the test.
        {"a folder in the file's place",
         [](const Sandbox& box, const std::string& file) {
             // A folder is created under the registry file's own name, with a file inside so that
             // it is not empty. box.write() takes a path relative to the sandbox's root, hence the
             // conversion.
             std::filesystem::create_directories(file);
             box.write(std::filesystem::relative(file, box.root()).string() + "/keep", "x");
         },
         ""},
        // Read-only binds every user, the superuser too.
        {"read-only file",
         [](const Sandbox&, const std::string& file) {
             // Creating a key brings the file into being. It has to happen before the next line,
             // because permissions() throws for a path that does not exist.
             regCreateKey(std::string(kInstalledAppsKey) + "UT2004", HKEY_LOCAL_MACHINE);
             std::filesystem::permissions(file, std::filesystem::perms(0444));
         },
         "File is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.makeGame();
        box.writeSettings();
        // The path is asked for after the sandbox has been set up, as it lies in that sandbox's
        // configuration folder and so differs from case to case.
        const std::string file = plat::registryFile();
        c.spoil(box, file);
        // For the folder case there is no file content to compare, so `before` stays empty and the
        // comparison at the end of the loop is skipped.
        const std::string before = std::filesystem::is_regular_file(file)
                                       ? box.read(std::filesystem::relative(file, box.root()).string())
                                       : std::string();
        auto run = start(box);

        restoreFromDialog(*run, "D:\\UT2004", mb::Ok);
        const auto msgs = run->dialogs.messages();
        // Exactly two messages means that the restore stops at the first value it cannot write,
        // 'Folder', and does not report Version and Year as well.
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[0].text, kConfirm);
        EXPECT_NE(msgs[1].text, "Operation completed.");
        EXPECT_EQ(msgs[1].text.rfind("Unable to write the value 'Folder' of the registry key "
                                     "'HKEY_LOCAL_MACHINE\\SOFTWARE\\Unreal Technology\\Installed Apps\\UT2004' "
                                     "to the file '" +
                                         file + "':\r\n",
                                     0),
                  0u)
            << msgs[1].text;
        // The reason follows the first colon and line break; the 3 skips the colon, CR and LF.
        // With "...':\r\nFile is read-only" this leaves "File is read-only".
        const std::string reason = msgs[1].text.substr(msgs[1].text.find(":\r\n") + 3);
        if (c.reason.empty())
            EXPECT_FALSE(reason.empty()) << "no reason given";
        else
            EXPECT_EQ(reason, c.reason);
        // The mask leaves just the icon bits, so the buttons of the message are not part of this
        // check.
        EXPECT_EQ(msgs[1].style & mb::IconMask, mb::Exclamation);
        EXPECT_EQ(msgs[1].title, "Sorvane Registry Restore");
        // A failed write must leave the old content byte for byte as it was, not truncated or half
        // replaced.
        if (!before.empty()) {
            EXPECT_EQ(box.read(std::filesystem::relative(file, box.root()).string()), before);
        }
    }
}

// For a game key without a registry entry the refusal comes in place of the confirmation: there is
// a single message, it differs from the question, and no registry file appears although the "Path"
// field was filled in.
TEST(RegistryRestore, AnUnknownGameHasNoKeyToWrite)
{
    Sandbox box;
    box.makeGame();
    box.writeSettings("Quake");
    auto run = start(box);
    restoreFromDialog(*run, "D:\\Quake", mb::Ok);
    const auto msgs = run->dialogs.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].text.find("Nothing has been written."), std::string::npos);
    EXPECT_NE(msgs[0].text, kConfirm);
    EXPECT_FALSE(std::filesystem::exists(plat::registryFile()));
}
