// SPDX-License-Identifier: GPL-3.0-or-later
// The import of an ini file from anywhere: recognition, the name box, the
// copy, both refills and the focus.
#include "profiles/Profiles.h"
#include "profiles/tests/Scenario.h"

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;
namespace mb = forms::mb;

namespace {

using Names = std::vector<std::string>;
using What = ScriptedDialogs::What;

// The message box text is compared with this whole string, so its wording, spelling and line break
// must match what the program shows exactly.
const char* const kNotRecognised =
    "The ini fine isn't recognized by Sorvane.\r\nMay not be a Unreal.ini or User.ini file.";

// Drops a file into the Data folder that shows only after a refill of each list.
void dropMarkers(Scenario& s, const std::string& game, const std::string& base)
{
    // Both files are written straight to disk once the scenario exists, so the lists don't know
    // them yet. An entry Zz in a list therefore proves that this list was refilled after the call.
    // With game UT2003 and base ut2003 the names are UT2003.user.Zz.ini and UT2003.ut2003.Zz.ini.
    s.box.write("tool/Data/" + game + ".user.Zz.ini", userIni("Zed"));
    s.box.write("tool/Data/" + game + "." + base + ".Zz.ini", mainIni("9"));
}

// Looks at the items the list holds now and triggers no refill itself. The match is exact, letter
// case included.
bool shows(Scenario& s, const std::string& list, const std::string& entry)
{
    const auto& items = s.ctl(list).items();
    return std::find(items.begin(), items.end(), entry) != items.end();
}

} // namespace

TEST(Import, RealGameFilesBecomeAProfileOrAConfig)
{
    // The base is the middle part of a stored main ini's name, the answer is what gets typed into
    // the name box, and focus names the list that must gain both the new entry and the focus.
    struct Case {
        std::string game, base, real, answer, stored, prompt, focus;
    };
    const Case cases[] = {
        {"UT2004", "ut2004", "ut2004/System/User.ini", "Clan", "UT2004.user.Clan.ini",
         "Insert the new 'User.ini' profile name", "lstProfiles"},
        {"UT2004", "ut2004", "ut2004/System/UT2004.ini", "LAN", "UT2004.ut2004.LAN.ini",
         "Insert the new 'UT2004.ini' profile name", "lstConfig"},
        {"UT", "unrealtournament", "ut99/System/UnrealTournament.ini", "LAN", "UT.unrealtournament.LAN.ini",
         "Insert the new 'UnrealTournament.ini' profile name", "lstConfig"},
        {"UT", "unrealtournament", "ut99/System/User.ini", "Clan", "UT.user.Clan.ini",
         "Insert the new 'User.ini' profile name", "lstProfiles"},
        // A main ini of another game of the family is stored for this one.
        {"UT2003", "ut2003", "ut99/System/UnrealTournament.ini", "Old", "UT2003.ut2003.Old.ini",
         "Insert the new 'UT2003.ini' profile name", "lstConfig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game + " " + c.real);
        Scenario s(c.game);
        // The chosen file lies outside the Data folder and keeps its real file name. The stored
        // name owes nothing to it: UnrealTournament.ini imported for UT2003 as Old becomes
        // UT2003.ut2003.Old.ini.
        const std::string chosen = s.box.root() + "/elsewhere/" + std::filesystem::path(c.real).filename().string();
        std::filesystem::create_directories(s.box.root() + "/elsewhere");
        std::filesystem::copy_file(realDataPath(c.real), chosen);
        // Read before the click, so that a change to either the source or the stored copy shows up
        // in the comparisons below.
        const std::string original = s.box.read("elsewhere/" + std::filesystem::path(c.real).filename().string());
        dropMarkers(s, c.game, c.base);
        s.dialogs().forget();
        // Answers are used in the order the dialogs appear: the path goes to the file dialog, the
        // next one to the name box.
        s.dialogs().answer(chosen);
        s.dialogs().answer(c.answer);
        s.ctl("btnProfileEx", 0).click();

        const auto shown = s.dialogs().shown();
        // This has to be fatal, because the checks below index both entries.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].what, What::OpenFile);
        EXPECT_EQ(shown[0].file.title, "Open File");
        EXPECT_EQ(shown[0].file.filter, "All Files|*.*|Ini Files|*.ini|Text Files|*.txt");
        EXPECT_EQ(shown[0].file.filterIndex, 2);
        EXPECT_EQ(shown[0].file.initialFolder, "");
        EXPECT_TRUE(shown[0].file.mustExist);
        EXPECT_TRUE(shown[0].file.hideReadOnly);
        EXPECT_EQ(shown[1].what, What::InputBox);
        EXPECT_EQ(shown[1].text, c.prompt);
        EXPECT_EQ(shown[1].title, "Sorvane Profile Import");
        EXPECT_EQ(shown[1].defaultText, "");
        // The box is placed relative to the main form, so the expected position is computed from
        // where the form stands and not from fixed numbers.
        EXPECT_EQ(shown[1].x, s.run->main().screenLeft + 30);
        EXPECT_EQ(shown[1].y, s.run->main().screenTop + 330);

        EXPECT_EQ(s.data(c.stored), original); // byte for byte
        // The source must survive unchanged: an import copies and doesn't move.
        EXPECT_EQ(s.box.read("elsewhere/" + std::filesystem::path(c.real).filename().string()), original);
        EXPECT_TRUE(shows(s, c.focus, c.answer));
        EXPECT_TRUE(shows(s, "lstProfiles", "Zz")); // both lists refilled
        EXPECT_TRUE(shows(s, "lstConfig", "Zz"));
        EXPECT_TRUE(s.ctl(c.focus).hasFocus());
    }
}

TEST(Import, RecognitionByTheTwoKeys)
{
    struct Case {
        std::string name, contents;
        std::string stored; // "" : not recognised
    };
    // A filled Class under DefaultPlayer wins over RenderDevice, so both.ini is a user file. With
    // Class empty, RenderDevice under Engine.Engine decides and the file is a main ini. Blanks
    // count as empty, the section name matches in lower case too, and the same keys under other
    // sections count for nothing. The binary row passes its length of 19 because the string would
    // otherwise end at its leading null byte.
    const Case cases[] = {
        {"both.ini", "[Engine.Engine]\r\nRenderDevice=X\r\n[DefaultPlayer]\r\nClass=Y\r\n", "UT2004.user.N.ini"},
        {"lower.ini", "[defaultplayer]\nclass=xGame.xPawn\n", "UT2004.user.N.ini"},
        {"emptyclass.ini", "[DefaultPlayer]\r\nClass=\r\n[Engine.Engine]\r\nRenderDevice=X\r\n", "UT2004.ut2004.N.ini"},
        {"blankclass.txt", "[DefaultPlayer]\r\nClass=   \r\nName=Me\r\n", ""},
        {"elsewhere.ini", "[URL]\r\nClass=Engine.Pawn\r\n[Render]\r\nRenderDevice=X\r\n", ""},
        {"notes.txt", "just some words\r\n", ""},
        {"binary.dat", std::string("\0\x01\x02[DefaultPlayer]\x00", 19), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s("UT2004");
        s.box.write("elsewhere/" + c.name, c.contents);
        dropMarkers(s, "UT2004", "ut2004");
        s.dialogs().forget();
        s.dialogs().answer(s.box.root() + "/elsewhere/" + c.name);
        // Queued for the refused files as well, where it must stay unused.
        s.dialogs().answer("N");
        s.ctl("btnProfileEx", 0).click();

        if (c.stored.empty()) {
            const auto shown = s.dialogs().shown();
            ASSERT_EQ(shown.size(), 2u); // the file dialog and the message, no name box
            EXPECT_EQ(shown[1].what, What::MsgBox);
            EXPECT_EQ(shown[1].text, kNotRecognised);
            EXPECT_EQ(shown[1].title, "Sorvane");
            EXPECT_EQ(shown[1].style, mb::OkOnly | mb::Information);
            // The two markers are the whole content of the folder, so a refused file left nothing
            // behind.
            EXPECT_EQ(s.dataFiles(), (Names{"UT2004.user.Zz.ini", "UT2004.ut2004.Zz.ini"}));
            EXPECT_FALSE(shows(s, "lstProfiles", "Zz"));
            EXPECT_FALSE(shows(s, "lstConfig", "Zz"));
            EXPECT_TRUE(s.ctl("btnProfileEx", 0).hasFocus()); // where the click left it
        } else {
            // The file dialog and the name box don't count as messages, so a plain import leaves
            // this empty.
            EXPECT_TRUE(s.dialogs().messages().empty());
            EXPECT_EQ(s.data(c.stored), c.contents);
            // The stored name tells which list gets the focus: UT2004.user.N.ini leads to
            // lstProfiles, UT2004.ut2004.N.ini to lstConfig.
            EXPECT_TRUE(s.ctl(c.stored.find(".user.") != std::string::npos ? "lstProfiles" : "lstConfig").hasFocus());
        }
    }
}

TEST(Import, CancelsRefusalsAndOverwrites)
{
    struct Case {
        const char* file; // the file dialog's answer; "" cancels
        const char* name; // the name box's answer (nullptr: not shown)
        bool refilled;
        std::string message;   // the one message ("" none)
        std::string aliceFile; // contents of UT2004.user.A.ini afterwards
    };
    const std::string refused = "The name 'a.b' cannot be used.\r\n"
                                "A name may not hold a dot, a colon, a slash or backslash, a control character "
                                "or any of these characters: * ? \" < > |";
    // The "x" only means that a file is chosen; the real path is filled in below. Cancelling the
    // file dialog ends the import before any refill. Once the name box has been shown, both lists
    // are refilled even if the name was empty or refused.
    const Case cases[] = {
        {"", nullptr, false, "", userIni("Alice")},
        {"x", "", true, "", userIni("Alice")},
        {"x", "a.b", true, refused, userIni("Alice")},
        {"x", "A", true, "", userIni("Imported")}, // replaces the stored file of that entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + "/" + (c.name ? c.name : "-"));
        Scenario s("UT2004", {{"UT2004.user.A.ini", userIni("Alice")}});
        s.box.write("elsewhere/User.ini", userIni("Imported"));
        dropMarkers(s, "UT2004", "ut2004");
        s.dialogs().forget();
        s.dialogs().answer(std::string(c.file).empty() ? std::string() : s.box.root() + "/elsewhere/User.ini");
        if (c.name)
            s.dialogs().answer(c.name);
        s.ctl("btnProfileEx", 0).click();

        const auto shown = s.dialogs().shown();
        // One file dialog, plus the name box, plus the message. The refused name gives 1 + 1 + 1 =
        // 3. Overwriting gives 1 + 1 + 0 = 2, so no question is asked before the stored file is
        // replaced.
        EXPECT_EQ(shown.size(), 1u + (c.name ? 1u : 0u) + (c.message.empty() ? 0u : 1u));
        if (!c.message.empty()) {
            ASSERT_EQ(s.dialogs().messages().size(), 1u);
            EXPECT_EQ(s.dialogs().messages()[0].text, c.message);
        }
        EXPECT_EQ(s.data("UT2004.user.A.ini"), c.aliceFile);
        // The same three names hold for every row: a refused name creates no file, and an
        // overwrite adds none.
        EXPECT_EQ(s.dataFiles(), (Names{"UT2004.user.A.ini", "UT2004.user.Zz.ini", "UT2004.ut2004.Zz.ini"}));
        EXPECT_EQ(shows(s, "lstProfiles", "Zz"), c.refilled);
        EXPECT_EQ(shows(s, "lstConfig", "Zz"), c.refilled);
        EXPECT_TRUE(c.refilled ? s.ctl("lstProfiles").hasFocus() : s.ctl("btnProfileEx", 0).hasFocus());
    }
}

TEST(Import, AChosenFileOrFolderThePathFormCannotCarryIsRefused)
{
    struct Case {
        std::string rel;     // the chosen file below the sandbox root
        std::string message; // the refusal
    };
    const std::string nothing = ".\r\nNothing was done.";
    // The first two rows fail on the file name, the last two on a folder, and the message quotes
    // only the offending part of the path. A control character is shown as a question mark, as
    // with the tab in the second row.
    const Case cases[] = {
        {"elsewhere/a|b.ini",
         "The file 'a|b.ini' cannot be used: it holds a character Windows forbids in file names" + nothing},
        {"elsewhere/tab\there.ini", "The file 'tab?here.ini' cannot be used: it holds a control character" + nothing},
        {"od:d/User.ini", "The folder 'od:d' cannot be used: it holds a drive colon" + nothing},
        {"wh*re/User.ini",
         "The folder 'wh*re' cannot be used: it holds a character Windows forbids in file names" + nothing},
    };
#if defined(_WIN32)
    // The skip returns from the whole test, so the checks after the loop don't run on Windows
    // either.
    GTEST_SKIP() << "files with these names cannot be made on Windows";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        Scenario s("UT2004");
        // The contents are a valid user file, so the path alone causes the refusal.
        s.box.write(c.rel, userIni("Imported"));
        dropMarkers(s, "UT2004", "ut2004");
        s.dialogs().forget();
        s.dialogs().answer(s.box.root() + "/" + c.rel);
        s.dialogs().answer("N");
        s.ctl("btnProfileEx", 0).click();

        const auto shown = s.dialogs().shown();
        ASSERT_EQ(shown.size(), 2u); // the file dialog and the refusal, no name box
        EXPECT_EQ(shown[1].what, What::MsgBox);
        EXPECT_EQ(shown[1].text, c.message);
        // Title and icon differ from those of the message for an unrecognised file, so the two
        // refusals can't be mistaken for each other.
        EXPECT_EQ(shown[1].title, "Sorvane2004");
        EXPECT_EQ(shown[1].style, mb::OkOnly | mb::Exclamation);
        EXPECT_EQ(s.dataFiles(), (Names{"UT2004.user.Zz.ini", "UT2004.ut2004.Zz.ini"}));
        EXPECT_FALSE(shows(s, "lstProfiles", "Zz"));
        EXPECT_TRUE(s.ctl("btnProfileEx", 0).hasFocus());
    }

    // A path's own steps and a drive are not names.
    Scenario s("UT2004");
    s.box.write("elsewhere/User.ini", userIni("Imported"));
    s.dialogs().forget();
    // The dot steps lead back to elsewhere/User.ini, and the import must go through as if that
    // path had been given.
    s.dialogs().answer(s.box.root() + "/elsewhere/../elsewhere/./User.ini");
    s.dialogs().answer("N");
    s.ctl("btnProfileEx", 0).click();
    EXPECT_TRUE(s.dialogs().messages().empty());
    EXPECT_EQ(s.data("UT2004.user.N.ini"), userIni("Imported"));
    // An empty result means no objection. The colon of a leading drive and the double backslash of
    // a share are accepted, while a colon inside a folder name such as od:d is refused above.
    EXPECT_TRUE(unfitChoiceMessage("C:\\Games\\UT2004\\System\\User.ini").empty());
    EXPECT_TRUE(unfitChoiceMessage("\\\\server\\share\\User.ini").empty());
}
