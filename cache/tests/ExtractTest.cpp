// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction: the row-to-entry mapping during a run, the folders of the
// extensions, "Extract to", the questions and what happens to names and
// files that do not behave.
#include "cache/Cache.h"
#include "cache/tests/CacheScenario.h"
#include "platform/Platform.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/portable/Portable.h"

using namespace sorv;
using namespace sorv::testing;
namespace fs = std::filesystem;
namespace mb = forms::mb;
using What = forms::ScriptedDialogs::What;

namespace {

// `name` is the entry's file name, not its key. The tests compare the full text, so it must follow
// the program's message letter by letter.
std::string missingQuestion(const std::string& name)
{
    return "The file '" + name +
           "' specified in the cache doesn't exists\r\n\r\nRemove the unreferenced entry from the cache.ini list?";
}

const char* const kNoMapWarning = "No Cache destinations folders defined in Sorv.ini\r\n"
                                  "Please add definitions under [Sorv.Cache.Extensions] or reset the cfg file.\r\n";

// The list shows one row per entry, in index order, with the file name as its text; the result can
// therefore be compared with rows() directly.
std::vector<std::string> namesOf(const std::vector<Entry>& entries)
{
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.file);
    return out;
}

std::vector<Entry> without(std::vector<Entry> entries, std::vector<int> rows)
{
    // `rows` must be ascending and within the list. Erasing from the back keeps the smaller
    // numbers valid: for {0, 4} row 4 goes first, then row 0. Both arguments are copies, so the
    // caller's entries stay whole.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        entries.erase(entries.begin() + *it);
    return entries;
}

// Every file below `root` whose name contains `part`.
std::vector<std::string> filesNamed(const std::string& root, const std::string& part)
{
    std::vector<std::string> out;
    // Looks at the last part of each path alone, so a folder further up whose name contains `part`
    // doesn't make its files match.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().find(part) != std::string::npos)
            out.push_back(e.path().string());
    return out;
}

} // namespace

TEST(CacheExtraction, RemovalsMoveLaterRowsUpAndTheRightEntriesAreMoved)
{
    if (!realDataAvailable())
        GTEST_SKIP() << "real game files absent";
    CacheScenario s;
    fs::create_directories(s.box.below("game/Cache"));
    fs::copy_file(realDataPath("ut2004/Cache/Cache.ini"), s.box.below("game/Cache/Cache.ini"));
    // The fixtures are kept read-only; the game's own index is writable.
    fs::permissions(s.box.below("game/Cache/Cache.ini"), fs::perms::owner_write, fs::perm_options::add);
    const std::vector<Entry> before = entriesOf(s.index());
    // The real index comes without its packages, so each entry gets a made-up cache file whose
    // content follows from its key.
    for (const Entry& e : before)
        s.addCacheFile(e.key);
    // These rows must be what the checks below take them for, one for System and one for Sounds.
    // Other data would make the test fail here and not in a puzzling way later.
    ASSERT_EQ(before[1].file, "Zound55.u");
    ASSERT_EQ(before[3].file, "Zoundsjs5.uax");
    // The folder is absent before the run, so the move has to create it.
    ASSERT_FALSE(s.inGame("Sounds"));
    s.start();

    // Each removal shifts the rows after it. A run that kept using the old numbers would take row
    // 1, then old row 3 as the new row 2, then old row 5 as the new row 3. The run must hold on to
    // the entries themselves.
    s.extract({1, 2, 3}, true);

    EXPECT_TRUE(s.messages().empty());
    const std::pair<int, std::string> moved[] = {{1, "System/"}, {2, "System/"}, {3, "Sounds/"}};
    for (const auto& [row, folder] : moved) {
        SCOPED_TRACE(before[row].file);
        ASSERT_TRUE(s.inGame(folder + before[row].file));
        EXPECT_EQ(s.game(folder + before[row].file), standIn(before[row].key));
        EXPECT_FALSE(s.cacheFile(before[row].key));
    }
    // The neighbours on both sides of the moved block, which an error of one row would hit first.
    EXPECT_TRUE(s.cacheFile(before[0].key));
    EXPECT_TRUE(s.cacheFile(before[4].key));
    const std::vector<Entry> after = without(before, {1, 2, 3});
    const std::string index = s.index();
    EXPECT_EQ(index, cacheIni(after, "\n")); // the LF line ends the game wrote are kept
    EXPECT_EQ(s.rows(), namesOf(after));
    // The current row keeps its number after the list is read again. Place 3 now belongs to old
    // row 6, as rows 0, 4, 5 and 6 have moved together.
    EXPECT_EQ(s.list().listIndex(), 3);
}

TEST(CacheExtraction, MissingFilesAreAskedAboutAndEachRemovalIsWrittenAtOnce)
{
    const std::vector<Entry> entries = {{"K0", "Pack0.u"}, {"K1", "Pack1.u"},   {"K2", "Gone2.u"},
                                        {"K3", "Pack3.u"}, {"K4", "Gone4.utx"}, {"K5", "Pack5.u"}};
    CacheScenario s;
    s.writeIndex(cacheIni(entries));
    // K2 and K4 get no cache file, and each of them raises a question.
    for (const char* key : {"K0", "K1", "K3", "K5"})
        s.addCacheFile(key);
    s.start();

    std::vector<std::string> indexAtQuestion;
    // Takes a copy of the index on disk at the moment each box opens, so the test can see what was
    // already written by then.
    s.dialogs.onBox = [&](const std::string&) { indexAtQuestion.push_back(s.index()); };
    // Answers are used in the order they are queued: No for Gone2.u, Yes for Gone4.utx.
    s.dialogs.answer(mb::No);
    s.dialogs.answer(mb::Yes);
    s.extract({0, 2, 4}, true);

    const auto shown = s.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, missingQuestion("Gone2.u"));
    EXPECT_EQ(shown[1].text, missingQuestion("Gone4.utx"));
    for (const auto& m : shown) {
        EXPECT_EQ(m.style, mb::YesNo | mb::Information);
        EXPECT_EQ(m.title, "Sorvane2004");
        EXPECT_TRUE(m.answered);
    }
    // Row 0's removal was on disk before the first question.
    ASSERT_EQ(indexAtQuestion.size(), 2u);
    EXPECT_EQ(indexAtQuestion[0], cacheIni(without(entries, {0})));
    // The same as at the first question: the No in between changed nothing.
    EXPECT_EQ(indexAtQuestion[1], cacheIni(without(entries, {0})));

    // Row 0 was moved and row 4 dropped. Row 2 stays although its file is gone, because the answer
    // was No.
    const std::vector<Entry> after = without(entries, {0, 4});
    EXPECT_EQ(s.index(), cacheIni(after));
    EXPECT_EQ(s.rows(), namesOf(after));
    EXPECT_EQ(s.game("System/Pack0.u"), standIn("K0"));
    EXPECT_FALSE(s.cacheFile("K0"));
    for (const char* other : {"Pack1.u", "Pack3.u", "Pack5.u"})
        EXPECT_FALSE(s.inGame(std::string("System/") + other)) << other;
    for (const char* key : {"K1", "K3", "K5"})
        EXPECT_TRUE(s.cacheFile(key)) << key;
}

TEST(CacheExtraction, EachFileGoesToTheFolderOfItsExtensionCaseSensitively)
{
    struct Case {
        // A path without a folder means the game folder itself, where a file lands when its
        // extension has no entry in the settings.
        std::string file, lands; // below the game folder
    };
    const std::vector<Case> cases = {
        {"Pack.u", "System/Pack.u"},
        {"x.u", "System/x.u"},
        {"Foo.int", "System/Foo.int"},
        {"MyMap.ut2", "Maps/MyMap.ut2"},
        {"Map.UT2", "Map.UT2"}, // capitals match no key
        {"Skins.ka", "KarmaData/Skins.ka"},
        {"Foo.ukx", "Animations/Foo.ukx"},
        {"Song.ogg", "Music/Song.ogg"},
        {"NoDotHere", "NoDotHere"}, // the whole name is the extension
        {"a.b.u", "a.b.u"},         // extension b.u
        {"Foo.unr", "Foo.unr"},     // no unr key yet
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < cases.size(); ++i)
        entries.push_back({"KEY" + std::to_string(i), cases[i].file});
    CacheScenario s("UT");
    s.writeIndex(cacheIni(entries));
    for (const Entry& e : entries)
        s.addCacheFile(e.key);
    const std::string indexBefore = s.index();
    s.start();

    std::vector<int> all;
    for (int r = 0; r < int(cases.size()); ++r)
        all.push_back(r);
    // A copy, so the index and the row numbers stay as they are for the second run below.
    s.extract(all, false);

    EXPECT_TRUE(s.messages().empty());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        ASSERT_TRUE(s.inGame(cases[i].lands));
        EXPECT_EQ(s.game(cases[i].lands), standIn(entries[i].key));
        EXPECT_TRUE(s.cacheFile(entries[i].key));
    }
    EXPECT_EQ(s.index(), indexBefore);
    EXPECT_EQ(s.rows(), namesOf(entries));

    // Saving the preferences adds unr; from then on maps of UT go to Maps.
    s.app->settings.setValue(kSecExtensions, "unr", "Maps\\");
    // The last row, Foo.unr, is extracted again after the setting was added, without a restart, so
    // each run must look up the folders anew. The earlier copy in the game folder isn't in the
    // way, as the target is now Maps/Foo.unr.
    s.extract({int(cases.size()) - 1}, true);
    EXPECT_EQ(s.game("Maps/Foo.unr"), standIn(entries.back().key));
    EXPECT_FALSE(s.cacheFile(entries.back().key));
    EXPECT_EQ(s.rows().size(), cases.size() - 1);
}

TEST(CacheExtraction, TheExtensionIsTakenFromTheLastFiveCharacters)
{
    // The extension follows the first dot within the last five characters. "MyMap.ut2" ends in
    // "p.ut2" and gives "ut2"; "a.b.u" is five long and gives "b.u"; "Pack.uasx2" ends in "uasx2",
    // which has no dot, so the whole name is returned.
    const std::pair<const char*, const char*> cases[] = {
        {"MyMap.ut2", "ut2"},
        {"Pack.u", "u"},
        {"Skins.ka", "ka"},
        {"a.b.u", "b.u"},
        {"x.u", "u"},
        {"Map.UT2", "UT2"},
        {"NoDotHere", "NoDotHere"},
        {"Long.Name.utx", "utx"},
        {"Pack.usx2", "usx2"},
        {"Pack.uasx2", "Pack.uasx2"},
        {".u", "u"},
        {"", ""},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(cacheExtension(name), ext) << name;
}

TEST(CacheExtraction, AnEmptyExtensionMapWarnsForEveryEntryAlsoForExtractTo)
{
    CacheScenario s;
    s.writeIndex(cacheIni({{"K0", "Pack.u"}, {"K1", "Map.ut2"}, {"K2", "Tex.utx"}}));
    for (const char* key : {"K0", "K1", "K2"})
        s.addCacheFile(key);
    const std::string indexBefore = s.index();
    s.start();
    CCfgIO& settings = s.app->settings;
    // Fields are numbered from 1, and deleting one shifts those after it, so the loop goes from
    // the last to the first.
    for (int i = settings.sectionLen(kSecExtensions); i >= 1; --i)
        settings.valueDel(kSecExtensions, settings.fieldGetIdx(kSecExtensions, i));

    s.extract({0, 2}, true);
    s.dialogs.answer(s.box.below("out/pick.bin"));
    s.select({0, 1});
    s.ctl("btnCache", 1).click();

    const auto shown = s.messages();
    // Two entries by "Extract" and two by "Extract to". The map must exist even for the second,
    // though its folder is chosen by the user and not looked up.
    ASSERT_EQ(shown.size(), 4u);
    for (const auto& m : shown) {
        EXPECT_EQ(m.text, kNoMapWarning);
        EXPECT_EQ(m.style, mb::OkOnly | mb::Exclamation);
        EXPECT_EQ(m.title, "Sorvane2004");
    }
    EXPECT_EQ(s.index(), indexBefore);
    EXPECT_FALSE(s.inGame("System/Pack.u"));
    EXPECT_FALSE(s.inGame("Maps"));
    EXPECT_FALSE(s.inGame("Textures"));
    // The chosen folder isn't created either, so the warning comes before anything is prepared on
    // disk.
    EXPECT_FALSE(s.box.exists("out"));
    for (const char* key : {"K0", "K1", "K2"})
        EXPECT_TRUE(s.cacheFile(key));
}

TEST(CacheExtraction, ExtractToPutsEverySelectedEntryIntoTheChosenFolder)
{
    const std::vector<Entry> entries = {{"K0", "Pack.u"}, {"K1", "Other.u"}, {"K2", "Map.ut2"}};
    struct Case {
        std::string chosen; // below the sandbox root
    };
    // The file name may be set off by a slash or a backslash; both must lead to the folder out.
    const Case cases[] = {{"/out/pick.bin"}, {"/out\\pick.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        CacheScenario s;
        s.writeIndex(cacheIni(entries));
        for (const Entry& e : entries)
            s.addCacheFile(e.key);
        fs::create_directories(s.box.below("out"));
        s.start();

        s.dialogs.answer(s.box.root() + c.chosen);
        s.select({0, 2});
        s.setDelete(true);
        s.ctl("btnCache", 1).click();

        ASSERT_FALSE(s.dialogs.shown().empty());
        // The dialog must be the last thing shown: a message after it would take its place here
        // and fail the check of its kind.
        const auto& dialog = s.dialogs.shown().back();
        ASSERT_EQ(dialog.what, What::SaveFile);
        EXPECT_EQ(dialog.file.title, "Extract to");
        EXPECT_EQ(dialog.file.filter, "All Files|*.*");
        EXPECT_EQ(dialog.file.filterIndex, 1);
        EXPECT_EQ(dialog.file.fileName, "Map.ut2"); // the current row's text
        EXPECT_EQ(dialog.file.initialFolder, "");   // where the last file dialog was left
        EXPECT_TRUE(dialog.file.overwritePrompt);
        EXPECT_TRUE(dialog.file.hideReadOnly);
        // The picked name needn't exist, because the dialog is used to choose a folder.
        EXPECT_FALSE(dialog.file.mustExist);

        EXPECT_TRUE(s.messages().empty());
        EXPECT_EQ(s.box.read("out/Pack.u"), standIn("K0"));
        EXPECT_EQ(s.box.read("out/Map.ut2"), standIn("K2"));
        EXPECT_FALSE(s.box.exists("out/pick.bin"));
        // The ut2 entry in the settings would send Map.ut2 to Maps; a chosen folder overrides
        // that.
        EXPECT_FALSE(s.inGame("Maps"));
        EXPECT_EQ(s.index(), cacheIni({entries[1]}));
        EXPECT_EQ(s.rows(), std::vector<std::string>{"Other.u"});
    }
}

TEST(CacheExtraction, ACancelledDialogDoesNothingAndAnEmptySelectionOnlyRefreshes)
{
    CacheScenario s;
    s.writeIndex(cacheIni({{"K0", "Pack.u"}, {"K1", "Map.ut2"}}));
    s.addCacheFile("K0");
    s.addCacheFile("K1");
    s.start();
    s.select({0});
    // Changing the index behind the list's back makes a reload visible: two rows mean the list is
    // old, one row means it was read again.
    s.writeIndex(cacheIni({{"K1", "Map.ut2"}})); // the game changes its index meanwhile

    s.dialogs.answer(std::string()); // cancelled
    s.ctl("btnCache", 1).click();
    // A cancelled dialog returns before the run begins, so neither the rows nor the selection are
    // touched.
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"Pack.u", "Map.ut2"}));
    EXPECT_TRUE(s.list().selected(0));
    EXPECT_FALSE(s.inGame("System/Pack.u"));

    s.select({});
    // With nothing selected the run still goes through to its end, where the list is read again.
    s.ctl("btnCache", 0).click();
    EXPECT_EQ(s.rows(), std::vector<std::string>{"Map.ut2"});
    EXPECT_TRUE(s.messages().empty());
    EXPECT_FALSE(s.inGame("System/Pack.u"));
    EXPECT_FALSE(s.inGame("Maps"));
}

TEST(CacheExtraction, NamesThatWouldLeaveTheirFolderAreRefusedAndTheRunGoesOn)
{
    // Rows 1 to 5 have a bad file name with a good key, rows 6 to 8 a good file name with a bad
    // key. The first and last rows are harmless and frame them, to show that the run reaches its
    // end.
    const std::vector<Entry> entries = {
        {"K0", "Good0.u"},
        {"K1", "..\\..\\evil1.u"},
        {"K2", "../evil2.u"},
        {"K3", "C:evil3.u"},
        {"K4", ".."},
        {"K5", "evil5\x01.u"},
        {"..\\..\\System\\Core", "Fine6.u"}, // the key leaves the cache folder
        {"C:K7", "Fine7.u"},
        {"K\t8", "Fine8.u"},
        {"K9", "Good9.utx"},
    };
    CacheScenario s;
    s.writeIndex(cacheIni(entries));
    // A cache file is made for keys that are fit as file names. Building one from the others would
    // write outside the cache folder from within the test itself.
    for (const Entry& e : entries)
        if (unsafeNameReason(e.key).empty())
            s.addCacheFile(e.key);
    // From game/Cache the key goes up two folders to the sandbox root and then to System/Core.uxx.
    // If the key were followed, this file would be moved away as a package.
    s.box.write("System/Core.uxx", "outside the game"); // what the hostile key points at
    s.start();
    ASSERT_EQ(s.rows(), namesOf(entries));

    std::vector<int> all;
    for (int r = 0; r < int(entries.size()); ++r)
        all.push_back(r);
    s.extract(all, true);

    const auto shown = s.messages();
    // Ten entries less the two good ones give eight messages, one each.
    ASSERT_EQ(shown.size(), entries.size() - 2);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(entries[i + 1].file);
        // Message i belongs to row i + 1, since row 0 is extracted without one. A bad key is also
        // reported under the entry's file name, the one thing the user sees in the list.
        EXPECT_NE(shown[i].text.find("'" + entries[i + 1].file + "'"), std::string::npos) << shown[i].text;
        EXPECT_NE(shown[i].text.find("not extracted"), std::string::npos);
        EXPECT_EQ(shown[i].style, mb::OkOnly | mb::Exclamation);
    }
    EXPECT_NE(shown[0].text.find("path separator"), std::string::npos);
    EXPECT_NE(shown[2].text.find("drive colon"), std::string::npos);
    EXPECT_NE(shown[4].text.find("control character"), std::string::npos);
    EXPECT_NE(shown[5].text.find("cache key"), std::string::npos);

    EXPECT_EQ(s.game("System/Good0.u"), standIn("K0"));
    EXPECT_EQ(s.game("Textures/Good9.utx"), standIn("K9"));
    // The refused entries stay in the index, bad keys included; the first and last have been moved
    // out.
    const std::vector<Entry> kept(entries.begin() + 1, entries.end() - 1);
    EXPECT_EQ(s.index(), cacheIni(kept));
    EXPECT_EQ(s.rows(), namesOf(kept));
    // The whole sandbox is searched, not just the expected folders, because a name that escapes
    // could land anywhere. The cache files are named by key and don't match.
    EXPECT_TRUE(filesNamed(s.box.root(), "evil").empty());
    EXPECT_TRUE(filesNamed(s.box.root(), "Fine").empty());
    EXPECT_EQ(s.box.read("System/Core.uxx"), "outside the game");
    // Keys 6 to 8 never had a cache file here, so the check ends at K5.
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(s.cacheFile("K" + std::to_string(k)));
}

TEST(CacheExtraction, AFailedCopyChangesNothingForItsEntry)
{
    const std::vector<Entry> entries = {{"K0", "Map.ut2"}, {"K1", "Pack.u"}};
    struct Case {
        std::string name;
        std::string chosen;  // "" for Extract, else the path given to "Extract to"
        std::string blocker; // a regular file where a folder is needed
        std::size_t failures;
        std::vector<std::string> kept;
    };
    // In the first case Maps is a file, so Map.ut2 fails while Pack.u still goes to System and
    // leaves the index. In the second the chosen folder can't be created, so both entries fail and
    // stay.
    const Case cases[] = {
        {"map folder is a file", "", "game/Maps", 1, {"Map.ut2"}},
        {"chosen folder lies below a file", "/blocker/sub/pick.bin", "blocker", 2, {"Map.ut2", "Pack.u"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheScenario s;
        s.writeIndex(cacheIni(entries));
        s.addCacheFile("K0");
        s.addCacheFile("K1");
        s.box.write(c.blocker, "in the way");
        s.start();

        s.select({0, 1});
        s.setDelete(true);
        if (c.chosen.empty()) {
            s.ctl("btnCache", 0).click();
        } else {
            s.dialogs.answer(s.box.root() + c.chosen);
            s.ctl("btnCache", 1).click();
        }

        const auto shown = s.messages();
        ASSERT_EQ(shown.size(), c.failures);
        const std::string source = s.box.below("game/Cache/K0.uxx");
        // The first message is about K0 in both cases, as the rows are taken in order and K0 fails
        // in each.
        const std::string text = shown[0].text;
        EXPECT_NE(text.find("'" + source + "'"), std::string::npos) << text;
        EXPECT_NE(text.find("Map.ut2'"), std::string::npos) << text;
        const auto reason = text.find(":\r\n");
        ASSERT_NE(reason, std::string::npos) << text;
        // The three characters of ":\r\n" must be followed by some reason. Its wording comes from
        // the system and differs, so just its presence is checked.
        EXPECT_GT(text.size(), reason + 3) << text;
        EXPECT_EQ(shown[0].style, mb::OkOnly | mb::Exclamation);

        EXPECT_TRUE(s.cacheFile("K0"));
        // The file in the way must not be deleted or overwritten to make room for the folder.
        EXPECT_EQ(s.box.read(c.blocker), "in the way");
        std::vector<Entry> kept;
        for (const Entry& e : entries)
            if (std::find(c.kept.begin(), c.kept.end(), e.file) != c.kept.end())
                kept.push_back(e);
        EXPECT_EQ(s.index(), cacheIni(kept));
        EXPECT_EQ(s.rows(), c.kept);
    }
}

TEST(CacheExtraction, AnIndexThatCannotBeWrittenIsReported)
{
    CacheScenario s;
    s.writeIndex(cacheIni({{"K0", "Pack.u"}, {"K1", "Other.u"}}));
    s.addCacheFile("K0");
    s.addCacheFile("K1");
    s.start();
    // Something takes the index's place after the listing.
    fs::remove(s.box.below("game/Cache/Cache.ini"));
    fs::create_directory(s.box.below("game/Cache/Cache.ini"));

    s.extract({0}, true);

    const auto shown = s.messages();
    ASSERT_EQ(shown.size(), 1u);
    // Compared up to the line break; the reason after it isn't part of this test.
    EXPECT_EQ(shown[0].text.rfind("Unable to write the cache index '" + s.box.below("game/Cache/Cache.ini':\r\n"), 0),
              0u)
        << shown[0].text;
    EXPECT_EQ(shown[0].style, mb::OkOnly | mb::Exclamation);
    // The package is moved before the index is written, so it's in place even though the write
    // fails.
    EXPECT_EQ(s.game("System/Pack.u"), standIn("K0"));
    EXPECT_FALSE(s.cacheFile("K0")); // renamed into place; the index on disk still names it
    EXPECT_TRUE(fs::is_directory(s.box.below("game/Cache/Cache.ini")));
    EXPECT_TRUE(s.rows().empty()); // the next listing shows what the disk holds
}

TEST(CacheExtraction, ACacheFolderWithoutWriteAccessIsReported)
{
    // For a user such as root the mode bits don't apply; the folder would stay writable and the
    // failure wouldn't happen.
    if (!portable::permissionBitsBind())
        GTEST_SKIP() << "permission bits do not bind this user";
    CacheScenario s;
    s.writeIndex(cacheIni({{"K0", "Pack.u"}}));
    s.addCacheFile("K0");
    const std::string indexBefore = s.index();
    s.start();
    ::chmod((s.box.below("game/Cache")).c_str(), 0555);

    // Taking K0.uxx out by a rename would change the read-only folder, so the package can reach
    // its target only as a copy. The mode is set back right after the run, so that it can't hinder
    // later work in the folder.
    s.extract({0}, true);
    ::chmod((s.box.below("game/Cache")).c_str(), 0755);

    // The index cannot be written, so the cache file is not deleted.
    const auto shown = s.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("Unable to write the cache index '", 0), 0u) << shown[0].text;
    EXPECT_EQ(s.game("System/Pack.u"), standIn("K0"));
    EXPECT_TRUE(s.cacheFile("K0"));
    // The failed write must leave the old index whole, neither emptied nor cut short, so the entry
    // and its cache file still belong together.
    EXPECT_EQ(s.index(), indexBefore);
    EXPECT_EQ(s.rows(), std::vector<std::string>{"Pack.u"});
}
