// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, Delete, Edit and Rename beside the two lists, with the answers a
// user gives queued before each click.
#include "profiles/Profiles.h"
#include "profiles/tests/Scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;
namespace mb = forms::mb;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;
using What = ScriptedDialogs::What;

// Clicks the buttons beside the two lists in a running app and checks the dialogs shown, the files
// on disk and the list contents afterwards. Most tests walk a table of cases, each with a fresh
// Scenario, so no case sees another's files. The usual order is to select an entry, drop marker
// files, forget earlier dialogs, queue an answer and click. Answers must be queued before the
// click, because the dialogs open and close within it. The markers tell whether the click refilled
// a list.
const Files kStored = {
    {"UT2004.user.A.ini", userIni("Alice")},
    {"UT2004.user.B.ini", userIni("Bob")},
    {"UT2004.ut2004.Fast.ini", mainIni("1")},
    {"UT2004.ut2004.Slow.ini", mainIni("2")},
};

// Selects the entry of a list by its text.
void select(Scenario& s, const std::string& list, const std::string& entry)
{
    const auto& items = s.ctl(list).items();
    auto it = std::find(items.begin(), items.end(), entry);
    // A failed ASSERT in a helper leaves only the helper. The calling test goes on with whatever
    // row was selected before.
    ASSERT_NE(it, items.end()) << entry;
    // The click runs the selection handler, which saves the row, so a later refill comes back to
    // it.
    s.ctl(list).clickRow(int(it - items.begin()));
}

// A file another program drops into the Data folder: it shows in a list
// only when the list is refilled.
void dropMarker(Scenario& s)
{
    // One marker for each kind, so a test can tell which of the two lists was refilled.
    s.box.write("tool/Data/UT2004.user.Zz.ini", userIni("Zed"));
    s.box.write("tool/Data/UT2004.ut2004.Zz.ini", mainIni("9"));
}

bool shows(Scenario& s, const std::string& list, const std::string& entry)
{
    // Looks at the control's rows and not at the folder, which may already hold a file the list
    // does not show.
    const auto& items = s.ctl(list).items();
    return std::find(items.begin(), items.end(), entry) != items.end();
}

std::string native(const std::string& path)
{
    // The messages show paths through plat::toNative, so the expected texts must take the same
    // form.
    return plat::toNative(path);
}

// The second line of the refusal message. It must match the text in refuseName character for
// character.
const std::string kRefusal = "A name may not hold a dot, a colon, a slash or backslash, a control character "
                             "or any of these characters: * ? \" < > |";

} // namespace

// Each Scenario here starts without stored files, so only "<default>" is listed and the copy takes
// the game's own ini as its source.
TEST(Commands, CopyOfDefaultMakesTheFirstStoredFile)
{
    struct Case {
        std::string game, button, list, file, source, prompt, title;
    };
    // The UT row is the one where gameKey and base name differ: the stored file has the base name
    // in lower case, while the prompt and the source file keep "UnrealTournament".
    const Case cases[] = {
        {"UT2004", "btnProfile", "lstProfiles", "UT2004.user.Clan.ini", "User.ini",
         "Insert the new 'User.ini' profile name", "Sorvane Profile Copy"},
        {"UT2004", "btnConfig", "lstConfig", "UT2004.ut2004.Clan.ini", "UT2004.ini",
         "Insert the new 'UT2004.ini' profile name", "Sorvane Config Copy"},
        {"UT", "btnConfig", "lstConfig", "UT.unrealtournament.Clan.ini", "UnrealTournament.ini",
         "Insert the new 'UnrealTournament.ini' profile name", "Sorvane Config Copy"},
        {"UT2003", "btnProfile", "lstProfiles", "UT2003.user.Clan.ini", "User.ini",
         "Insert the new 'User.ini' profile name", "Sorvane Profile Copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game + " " + c.button);
        Scenario s(c.game);
        s.dialogs().answer("Clan");
        s.ctl(c.button, 0).click();

        ASSERT_EQ(s.dialogs().shown().size(), 2u); // the main window, then the input box
        const auto& box = s.dialogs().shown().back();
        EXPECT_EQ(box.what, What::InputBox);
        EXPECT_EQ(box.text, c.prompt);
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.defaultText, "");
        // The box is expected at an offset from the main window's corner, so the check holds
        // wherever the window stands.
        EXPECT_EQ(box.x, s.run->main().screenLeft + 30);
        EXPECT_EQ(box.y, s.run->main().screenTop + 330);

        // The whole folder is compared, so a stray second file would fail the test as well.
        EXPECT_EQ(s.dataFiles(), (Names{c.file}));
        EXPECT_EQ(s.data(c.file), s.box.read("game/System/" + c.source));
        EXPECT_EQ(s.ctl(c.list).items(), (Names{"<default>", "Clan"}));
        EXPECT_EQ(s.ctl(c.list).text(), "<default>"); // the remembered position, not the name
    }
}

// Copies entry A under each answer and expects either a file with A's content or no new file at
// all.
TEST(Commands, CopyAnswers)
{
    struct Case {
        std::string answer;
        std::string made; // file that appears ("" none)
        bool refused;
    };
    // The second field is the name as found on disk. For the answer "b" that is the existing
    // "UT2004.user.B.ini", since copying onto a file keeps its spelling.
    const Case cases[] = {
        {"", "", false},                   // Cancel and an empty text are the same answer
        {"B", "UT2004.user.B.ini", false}, // replaces the entry of that name
        {"b", "UT2004.user.B.ini", false}, // so does a name in another letter case
        {"A", "UT2004.user.A.ini", false}, // onto itself: the file stays whole
        {"New Name", "UT2004.user.New Name.ini", false},
        {"My.Clan", "", true},
        {"..", "", true},
        {"..\\..\\evil", "", true},
        {"sub/evil", "", true},
        {"C:evil", "", true},
        {"a*b", "", true},
        {"what?", "", true},
        {"say \"hi\"", "", true},
        {"<x>", "", true},
        {"p|q", "", true},
        {"tab\tname", "", true},
        {"line\r\nbreak", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Scenario s("UT2004", kStored);
        select(s, "lstProfiles", "A");
        // Taken before the markers are dropped, which is why their names are added by hand to the
        // expected list.
        const Names before = s.dataFiles();
        dropMarker(s);
        // Drops the dialogs from the start of the app, so the checks below see only what the click
        // causes.
        s.dialogs().forget();
        s.dialogs().answer(c.answer);
        s.ctl("btnProfile", 0).click();

        Names expected = before;
        expected.push_back("UT2004.user.Zz.ini");
        expected.push_back("UT2004.ut2004.Zz.ini");
        // A replaced file is in the list already and must not be added twice: "B" leaves the six
        // names, "New Name" makes seven.
        if (!c.made.empty() && std::find(expected.begin(), expected.end(), c.made) == expected.end())
            expected.push_back(c.made);
        // The names were appended out of order, and dataFiles is compared element by element.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.dataFiles(), expected);
        if (!c.made.empty()) {
            // For the answer "B" this proves the replacement, because that file held Bob before.
            EXPECT_EQ(s.data(c.made), userIni("Alice"));
        }
        // Matters most for the answer "A", where a copy that first emptied its target would lose
        // the source.
        EXPECT_EQ(s.data("UT2004.user.A.ini"), userIni("Alice"));

        const auto messages = s.dialogs().messages();
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1u);
            // The refused text is shown as typed, tab and line break included.
            EXPECT_EQ(messages[0].text, "The name '" + c.answer + "' cannot be used.\r\n" + kRefusal);
            EXPECT_EQ(messages[0].style, mb::OkOnly | mb::Exclamation);
            EXPECT_EQ(messages[0].title, "Sorvane2004");
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // Refilled in every case; the config list was left alone.
        EXPECT_TRUE(shows(s, "lstProfiles", "Zz"));
        // The marker of the other kind is in the folder too, so this would fail if the copy
        // refilled both lists.
        EXPECT_FALSE(shows(s, "lstConfig", "Zz"));
        // The refill cleared the list. A is selected again because the click in select had saved
        // its row.
        EXPECT_EQ(s.ctl("lstProfiles").text(), "A");
    }
}

TEST(Commands, DeleteGuardsQuestionAndRefill)
{
    struct Case {
        std::string button, list, entry;
        int answer;          // to the question; 0: no question expected
        std::string message; // the refusal or the question
        unsigned style;
        std::string gone; // file deleted ("" none)
    };
    // Covers the guard, Cancel and Ok for each kind. The question puts a profile name between
    // single quotes and shows a config name bare, as quoteDeleted sets it.
    const Case cases[] = {
        {"btnProfile", "lstProfiles", "<default>", 0, "You can't delete the original User.ini file.",
         mb::OkOnly | mb::Exclamation, ""},
        {"btnConfig", "lstConfig", "<default>", 0, "You can't delete the original UT2004.ini file.",
         mb::OkOnly | mb::Exclamation, ""},
        {"btnProfile", "lstProfiles", "A", mb::Cancel, "Are you sure to delete:\r\n'A'\r\n", mb::OkCancel, ""},
        {"btnConfig", "lstConfig", "Fast", mb::Cancel, "Are you sure to delete:\r\nFast\r\n", mb::OkCancel, ""},
        {"btnProfile", "lstProfiles", "A", mb::Ok, "Are you sure to delete:\r\n'A'\r\n", mb::OkCancel,
         "UT2004.user.A.ini"},
        {"btnConfig", "lstConfig", "Fast", mb::Ok, "Are you sure to delete:\r\nFast\r\n", mb::OkCancel,
         "UT2004.ut2004.Fast.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + " " + c.entry + " " + std::to_string(c.answer));
        Scenario s("UT2004", kStored);
        select(s, c.list, c.entry);
        const Names before = s.dataFiles();
        dropMarker(s);
        s.dialogs().forget();
        // The "<default>" rows queue nothing, as the refusal comes before any question.
        if (c.answer)
            s.dialogs().answer(c.answer);
        s.ctl(c.button, 1).click();

        const auto shown = s.dialogs().shown();
        // Exactly one dialog: a refusal is not followed by the question, and a successful deletion
        // adds no message.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].what, What::MsgBox);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].style, c.style);
        EXPECT_EQ(shown[0].title, "Sorvane2004");

        Names expected = {"UT2004.user.Zz.ini", "UT2004.ut2004.Zz.ini"};
        // An empty gone matches no file, so all the stored files are expected to remain.
        for (const auto& f : before)
            if (f != c.gone)
                expected.push_back(f);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.dataFiles(), expected);
        // Only a deletion refills the list.
        EXPECT_EQ(shows(s, c.list, "Zz"), !c.gone.empty());
        // The entry leaves the list only together with its file. After Cancel or a refusal it is
        // still there.
        EXPECT_EQ(shows(s, c.list, c.entry), c.gone.empty());
    }
}

TEST(Commands, RenameGuardsDefaultTextAndTheFileSystemsAnswer)
{
    struct Case {
        std::string button, list, entry;
        const char* answer; // nullptr: no input box expected
        std::string title;
        std::string message; // "" none; else the start of the one message
        Names files;         // the stored files afterwards (without the markers)
        bool refilled;
    };
    // The folder as it was before the click, for the cases that must change nothing.
    const Names all = {"UT2004.user.A.ini", "UT2004.user.B.ini", "UT2004.ut2004.Fast.ini", "UT2004.ut2004.Slow.ini"};
    // Rows that reach the input box expect a refill even when the answer is empty, refused or
    // fails in the file system. Only the two "<default>" rows return before it.
    const Case cases[] = {
        {"btnProfile", "lstProfiles", "<default>", nullptr, "", "You can't rename the original User.ini file.", all,
         false},
        {"btnConfig", "lstConfig", "<default>", nullptr, "", "You can't rename the original UT2004.ini file.", all,
         false},
        {"btnProfile", "lstProfiles", "A", "", "Sorvane Profile Rename", "", all, true},
        {"btnProfile",
         "lstProfiles",
         "A",
         "Z",
         "Sorvane Profile Rename",
         "",
         {"UT2004.user.B.ini", "UT2004.user.Z.ini", "UT2004.ut2004.Fast.ini", "UT2004.ut2004.Slow.ini"},
         true},
        {"btnConfig",
         "lstConfig",
         "Fast",
         "Quick",
         "Sorvane Config Rename",
         "",
         {"UT2004.user.A.ini", "UT2004.user.B.ini", "UT2004.ut2004.Quick.ini", "UT2004.ut2004.Slow.ini"},
         true},
        // Only the letter case changes.
        {"btnConfig",
         "lstConfig",
         "Fast",
         "FAST",
         "Sorvane Config Rename",
         "",
         {"UT2004.user.A.ini", "UT2004.user.B.ini", "UT2004.ut2004.FAST.ini", "UT2004.ut2004.Slow.ini"},
         true},
        {"btnProfile", "lstProfiles", "A", "A", "Sorvane Profile Rename", "", all, true},
        // A name that is taken is refused by the file system.
        {"btnProfile", "lstProfiles", "A", "B", "Sorvane Profile Rename", "Unable to rename the file '", all, true},
        {"btnProfile", "lstProfiles", "A", "x/y", "Sorvane Profile Rename", "The name 'x/y' cannot be used.", all,
         true},
    };
    for (const Case& c : cases) {
        // A null answer cannot be joined to a string, so the trace shows a dash for it.
        SCOPED_TRACE(c.button + " " + c.entry + " " + (c.answer ? c.answer : "-"));
        Scenario s("UT2004", kStored);
        select(s, c.list, c.entry);
        dropMarker(s);
        s.dialogs().forget();
        if (c.answer)
            s.dialogs().answer(c.answer);
        s.ctl(c.button, 3).click();

        const auto shown = s.dialogs().shown();
        const auto messages = s.dialogs().messages();
        if (c.answer) {
            // At least one and not exactly one, because a refused name or a failed rename adds a
            // message after the input box.
            ASSERT_GE(shown.size(), 1u);
            EXPECT_EQ(shown[0].what, What::InputBox);
            EXPECT_EQ(shown[0].title, c.title);
            EXPECT_EQ(shown[0].text, c.button == "btnProfile" ? "Insert the new 'User.ini' profile name"
                                                              : "Insert the new 'UT2004.ini' profile name");
            // The box opens with the current name filled in, where a copy starts with an empty
            // text.
            EXPECT_EQ(shown[0].defaultText, c.entry);
        }
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            // Only the start is compared, since the rest of a failed rename's message holds paths
            // that differ from run to run. The next test checks such a message in full.
            EXPECT_EQ(messages[0].text.substr(0, c.message.size()), c.message);
            EXPECT_EQ(messages[0].style, mb::OkOnly | mb::Exclamation);
            EXPECT_EQ(messages[0].title, "Sorvane2004");
        }

        Names expected = c.files;
        expected.push_back("UT2004.user.Zz.ini");
        expected.push_back("UT2004.ut2004.Zz.ini");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.dataFiles(), expected);
        // Reads the neighbour of the renamed entry. When A is renamed to the taken name "B", this
        // shows that Bob's file was not overwritten.
        EXPECT_EQ(s.data(c.list == "lstProfiles" ? "UT2004.user.B.ini" : "UT2004.ut2004.Slow.ini"),
                  c.list == "lstProfiles" ? userIni("Bob") : mainIni("2"));
        EXPECT_EQ(shows(s, c.list, "Zz"), c.refilled);
    }
}

TEST(Commands, RenameOntoATakenNameNamesBothFilesAndTheReason)
{
    Scenario s("UT2004", kStored);
    select(s, "lstProfiles", "A");
    s.dialogs().forget();
    s.dialogs().answer("B");
    s.ctl("btnProfile", 3).click();
    const auto messages = s.dialogs().messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string data = s.toolSetting() + "Data\\";
    // Both paths and the system's reason must appear, with the reason on a line of its own as
    // reportFailure writes it.
    EXPECT_EQ(messages[0].text, "Unable to rename the file '" + native(data + "UT2004.user.A.ini") + "' to '" +
                                    native(data + "UT2004.user.B.ini") + "':\r\n" + kReasonExists);
    // Both contents are read, so a rename that replaced B or lost A would be noticed.
    EXPECT_EQ(s.data("UT2004.user.A.ini"), userIni("Alice"));
    EXPECT_EQ(s.data("UT2004.user.B.ini"), userIni("Bob"));
}

TEST(Commands, FileSystemRefusalsAreReportedAndTheListFollowsTheFolder)
{
    {
        // The selected file was removed by another program.
        Scenario s("UT2004", kStored);
        select(s, "lstProfiles", "A");
        // The list still shows A, so the command builds its path from an entry whose file is gone.
        std::filesystem::remove(s.box.tool() + "/Data/UT2004.user.A.ini");
        s.dialogs().forget();
        s.dialogs().answer(mb::Ok);
        s.ctl("btnProfile", 1).click();
        const auto messages = s.dialogs().messages();
        // The first message is the question, answered with Ok, and the second reports the failure.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].text, "Unable to delete the file '" +
                                        native(s.toolSetting() + "Data\\UT2004.user.A.ini") + "':\r\n" + kReasonNoFile);
        EXPECT_EQ(messages[1].style, mb::OkOnly | mb::Exclamation);
        // "<default>" and B are left: the refill runs although the deletion failed.
        EXPECT_EQ(s.ctl("lstProfiles").items().size(), 2u);
        EXPECT_FALSE(shows(s, "lstProfiles", "A"));
    }
    {
        // Nothing selected: the path names a file that does not exist.
        Scenario s("UT2004", kStored, "[Sorv.Default]\r\nProfile=7\r\n");
        // The list has three rows, "<default>", A and B, so the stored position 7 is out of range
        // and fillIniList selects nothing.
        ASSERT_EQ(s.ctl("lstProfiles").listIndex(), -1);
        s.dialogs().answer("X");
        s.ctl("btnProfile", 0).click();
        // No dialogs were forgotten here, yet one message is expected, because the input box does
        // not count as a message.
        const auto messages = s.dialogs().messages();
        ASSERT_EQ(messages.size(), 1u);
        const std::string d = s.toolSetting() + "Data\\";
        // The two dots in the source name come from the empty entry between them.
        EXPECT_EQ(messages[0].text, "Unable to copy the file '" + native(d + "UT2004.user..ini") + "' to '" +
                                        native(d + "UT2004.user.X.ini") + "':\r\n" + kReasonNoFile);
        EXPECT_FALSE(s.box.exists("tool/Data/UT2004.user.X.ini"));
    }
    {
        // The Data folder was replaced by a file: nothing can be stored.
        Scenario s("UT2004");
        // std::filesystem::remove takes away a folder only when it is empty, which holds here
        // because the Scenario stores no files.
        std::filesystem::remove(s.box.tool() + "/Data");
        s.box.write("tool/Data", "in the way");
        s.dialogs().answer("Clan");
        s.ctl("btnConfig", 0).click();
        const auto messages = s.dialogs().messages();
        ASSERT_EQ(messages.size(), 1u);
        // The compared text is 25 characters long, up to and including the opening quote before
        // the path.
        EXPECT_EQ(messages[0].text.substr(0, 25), "Unable to copy the file '");
        EXPECT_NE(messages[0].text.find(kReasonNotAFolder), std::string::npos) << messages[0].text;
        // The refill finds no files and cannot make the folder, but it still adds the default
        // entry.
        EXPECT_EQ(s.ctl("lstConfig").items(), (Names{"<default>"}));
        // The attempt to make the folder must leave the file in its place untouched.
        EXPECT_EQ(s.box.read("tool/Data"), "in the way");
    }
}

TEST(Commands, EditOpensTheFileInTheDesktopsEditorAndChangesNothing)
{
    struct Case {
        std::string button, list, entry, file;
    };
    const Case cases[] = {
        {"btnProfile", "lstProfiles", "<default>", "game/System/User.ini"},
        {"btnConfig", "lstConfig", "<default>", "game/System/UT2004.ini"},
        // The config path names the file in another letter case.
        {"btnConfig", "lstConfig", "Fast", "tool/Data/UT2004.ut2004.Fast.ini"},
        {"btnProfile", "lstProfiles", "B", "tool/Data/UT2004.user.B.ini"},
    };
#if defined(_WIN32)
    GTEST_SKIP() << "the desktop's editor on Windows is the file type's registered program, outside the sandbox";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + " " + c.entry);
        Scenario s("UT2004", kStored);
        const std::string record = s.box.root() + "/opened.txt";
        // The recorder takes the place of xdg-open, so the test can read which file was to be
        // opened and no editor starts.
        s.box.writeRecorder("bin/xdg-open", record);
        // Must stay in scope until after the click, because the program is looked up through the
        // search path at that moment.
        PathFront path(s.box.root() + "/bin");
        select(s, c.list, c.entry);
        dropMarker(s);
        const Names files = s.dataFiles();
        s.dialogs().forget();
        s.ctl(c.button, 2).click();

        // The opened program runs on its own, so the test waits for its record. If none comes, the
        // empty list fails the comparison without ending the test.
        EXPECT_EQ(waitForLines(record).value_or(std::vector<std::string>{}),
                  std::vector<std::string>{s.box.root() + "/" + c.file}); // one argument
        EXPECT_TRUE(s.dialogs().shown().empty());
        EXPECT_EQ(s.dataFiles(), files);
        EXPECT_FALSE(shows(s, c.list, "Zz")); // not refilled
        // The selection must survive too, as editing neither clears nor refills the list.
        EXPECT_EQ(s.ctl(c.list).text(), c.entry);
    }
}

TEST(Commands, EditWithoutAnEditorIsNotReported)
{
    Scenario s("UT2004", kStored);
    {
        // The test puts nothing into this folder, so no editor is found there. The block ends the
        // object's life right after the click.
        PathFront path(s.box.root() + "/empty", true);
        s.dialogs().forget();
        s.ctl("btnProfile", 2).click();
    }
    // commandClick drops the result of plat::shellOpen, so a failed start shows no dialog of any
    // kind.
    EXPECT_TRUE(s.dialogs().shown().empty());
}
