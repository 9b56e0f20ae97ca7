// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction loses nothing: a file at the target is never replaced without
// the user's word, a package moved by a run is never replaced by the same
// run, a move deletes its cache file only after Cache.ini no longer names
// it, and a failed write of the index keeps every cache file.
#include "cache/Cache.h"
#include "cache/tests/CacheScenario.h"
#include "platform/Platform.h"

#include <filesystem>
#include <functional>

#include <sys/stat.h>

using namespace sorv;
using namespace sorv::testing;
namespace fs = std::filesystem;
namespace mb = forms::mb;

namespace {

// The tests compare the whole box text with this string, so a changed word, quote or \r\n in the
// program's message must be changed here as well.
std::string replaceQuestion(const std::string& target, const std::string& name)
{
    return "The file '" + target + "' already exists and differs from the cached package '" + name +
           "'.\r\n\r\nReplace it with the cached package?\r\n\r\n"
           "Yes replaces the file. No keeps it, and the cache entry and its cache file stay.";
}

// Every entry that Cache.ini names on disk has its cache file.
void expectEveryEntryHasItsFile(const CacheScenario& s)
{
    // The index is read from disk at each call, so this checks what a later start of the program
    // would find, not what the list shows. It looks one way: a cache file that no entry names
    // passes.
    for (const Entry& e : entriesOf(s.index()))
        EXPECT_TRUE(s.cacheFile(e.key)) << "Cache.ini names " << e.key << " (" << e.file << ") but its file is gone";
}

std::time_t mtimeOf(const std::string& native)
{
    struct stat st {};
    ::stat(native.c_str(), &st);
    // Whole seconds: a rewrite shows only if the old time lies at least a second back, which is
    // why setOldTime() is called before the first reading.
    return st.st_mtime;
}

void setOldTime(const std::string& native)
{
    // 400 days back, so a write during the test, which stamps the present time, can't yield the
    // same second as before.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(native, old);
}

} // namespace

// Each case puts a file at Core.u's target and then runs over two entries. Other.u has a free
// target and shows that the run goes on whatever was answered about Core.u.
TEST(CacheExtractionKeeps, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo)
{
    struct Case {
        std::string name;
        std::string installed; // the bytes at the target before; "=" for the cache file's own bytes
        bool del;
        int answer;    // to the replace question; 0 when none is expected
        bool replaced; // the target holds the cached package afterwards
        // True when K0's entry and its cache file both go. That takes a move and a target which
        // ends up holding the package, whether it was replaced or had the same bytes from the
        // start.
        bool entryLeaves;
    };
    // Equal bytes raise no question. In "same bytes, move" the target isn't written, yet the entry
    // counts as done and leaves, since nothing would be lost with the cache file.
    const Case cases[] = {
        {"same bytes, move", "=", true, 0, false, true},
        {"same bytes, copy", "=", false, 0, false, false},
        {"different, keep, move", "the installed Core", true, mb::No, false, false},
        {"different, replace, move", "the installed Core", true, mb::Yes, true, true},
        {"different, keep, copy", "the installed Core", false, mb::No, false, false},
        {"different, replace, copy", "the installed Core", false, mb::Yes, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Entry> entries = {{"K0", "Core.u"}, {"K1", "Other.u"}};
        CacheScenario s;
        s.writeIndex(cacheIni(entries));
        s.addCacheFile("K0");
        s.addCacheFile("K1");
        const std::string installed = c.installed == "=" ? standIn("K0") : c.installed;
        s.box.write("game/System/Core.u", installed);
        const std::string target = s.box.below("game/System/Core.u");
        // This has to come after the write above, which would set the present time again.
        setOldTime(target);
        const std::time_t before = mtimeOf(target);
        s.start();

        // The box comes up inside extract(), so its answer must be queued beforehand. Where none
        // is expected nothing is queued, and the message list must stay empty.
        if (c.answer)
            s.dialogs.answer(c.answer);
        s.extract({0, 1}, c.del);

        const auto shown = s.messages();
        if (c.answer) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, replaceQuestion(target, "Core.u"));
            EXPECT_EQ(shown[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2)
                << "No is the default: Enter keeps the file";
            EXPECT_EQ(shown[0].title, "Sorvane2004");
        } else {
            EXPECT_TRUE(shown.empty());
        }
        // With equal bytes this holds whether or not the target was written, so the time check
        // below is needed to tell the two apart.
        EXPECT_EQ(s.game("System/Core.u"), c.replaced ? standIn("K0") : installed);
        if (!c.replaced) {
            EXPECT_EQ(mtimeOf(target), before) << "the target was written";
        }
        EXPECT_EQ(s.cacheFile("K0"), !c.entryLeaves);
        EXPECT_EQ(s.game("System/Other.u"), standIn("K1")); // the run goes on
        EXPECT_EQ(s.cacheFile("K1"), !c.del);

        std::vector<Entry> kept;
        // Builds the index expected after a move. For "different, keep, move" K0 stays and K1
        // goes, so it holds K0 alone; for "same bytes, move" both go and the index has no entries
        // left.
        if (!c.entryLeaves)
            kept.push_back(entries[0]);
        if (!c.del)
            kept.push_back(entries[1]);
        // A copy must leave the index as it was, whatever the answer about the target.
        EXPECT_EQ(s.index(), c.del ? cacheIni(kept) : cacheIni(entries));
        expectEveryEntryHasItsFile(s);
    }
}

// K0 arrives first and takes the target. K1 then meets a file this run put there and is refused
// without a replace question; K2 finds its own bytes there and counts as done; K3 lands elsewhere
// and shows that the run goes on after the refusal.
TEST(CacheExtractionKeeps, TwoEntriesOfOneNameInOneMoveKeepBothPackages)
{
    // K0 and K1 are different packages of one name; K2 holds K0's bytes.
    const std::vector<Entry> entries = {{"K0", "Pack.u"}, {"K1", "Pack.u"}, {"K2", "Pack.u"}, {"K3", "Map.ut2"}};
    struct Case {
        std::string how;
        std::string chosen; // "" for Extract, else the path given to "Extract to"
        std::string lands;  // below the sandbox root
    };
    // In "/out/x" the last part is the file name picked in the dialog. Its folder is what counts,
    // so the package lands in out/Pack.u and not in a file called x.
    const Case cases[] = {{"Extract", "", "game/System/Pack.u"}, {"Extract to", "/out/x", "out/Pack.u"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CacheScenario s;
        s.writeIndex(cacheIni(entries));
        // K2 is left out here because its file is written by hand below, with K0's bytes instead
        // of its own.
        for (const char* key : {"K0", "K1", "K3"})
            s.addCacheFile(key);
        s.box.write("game/Cache/K2.uxx", standIn("K0"));
        if (!c.chosen.empty())
            fs::create_directories(s.box.below("out"));
        s.start();

        // Whenever a box comes up, the disk already shows what is done.
        bool consistent = true;
        // Called in the middle of the run, as the box opens. By then K0 must be gone from the
        // index and from the cache and be at the target, so that a program ended at this point
        // would leave nothing half done. The flag stays false once a check fails.
        s.dialogs.onBox = [&](const std::string&) {
            for (const Entry& e : entriesOf(s.index()))
                consistent = consistent && s.cacheFile(e.key);
            consistent = consistent && !s.cacheFile("K0") && s.box.read(c.lands) == standIn("K0");
        };
        s.select({0, 1, 2, 3});
        s.setDelete(true);
        if (c.chosen.empty()) {
            s.ctl("btnCache", 0).click();
        } else {
            s.dialogs.answer(s.box.root() + c.chosen);
            s.ctl("btnCache", 1).click();
        }

        const auto shown = s.messages();
        // One box, for K1. It also proves that the hook above had a chance to run, without which
        // the flag would be true for no reason.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "The cache entry 'Pack.u' is not extracted: '" + s.box.below(c.lands) +
                                     "' holds another package of the same name, moved there by this extraction.\r\n"
                                     "The entry and its cache file stay in the cache.");
        // An OK box, not a question: the user is given no way to overwrite a package that this run
        // has just moved, because its cache file is already gone.
        EXPECT_EQ(shown[0].style, mb::OkOnly | mb::Exclamation);
        EXPECT_TRUE(consistent);

        EXPECT_EQ(s.box.read(c.lands), standIn("K0"));
        EXPECT_TRUE(s.cacheFile("K1"));
        EXPECT_EQ(s.box.read("game/Cache/K1.uxx"), standIn("K1"));
        EXPECT_FALSE(s.cacheFile("K0"));
        EXPECT_FALSE(s.cacheFile("K2")); // its bytes are at the target already
        EXPECT_FALSE(s.cacheFile("K3"));
        // K1 alone is left: K0 and K3 were moved, and K2 was dropped as already present at the
        // target.
        EXPECT_EQ(s.index(), cacheIni({entries[1]}));
        EXPECT_EQ(s.rows(), std::vector<std::string>{"Pack.u"});
    }
}

TEST(CacheExtractionKeeps, TheCacheFolderIsNeverATarget)
{
    // "Extract to" the cache folder would put packages over cache files and the index.
    const std::vector<Entry> entries = {{"K0", "K1.uxx"}, {"K1", "Cache.ini"}};
    CacheScenario s;
    s.writeIndex(cacheIni(entries));
    s.addCacheFile("K0");
    s.addCacheFile("K1");
    const std::string index = s.index();
    s.start();

    // The folder on disk is game/Cache, spelled here with a small c. The refusal must not depend
    // on the letter case of the chosen path.
    s.dialogs.answer(s.box.below("game/cache/pick.bin"));
    s.select({0, 1});
    s.setDelete(true);
    s.ctl("btnCache", 1).click();

    const auto shown = s.messages();
    // One message for each entry, so the first refusal doesn't end the run.
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& m : shown) {
        EXPECT_NE(m.text.find("the target lies in the cache folder"), std::string::npos) << m.text;
        EXPECT_EQ(m.style, mb::OkOnly | mb::Exclamation);
    }
    // Compared byte for byte with the text read before the start, since a run that moved nothing
    // has no reason to change it.
    EXPECT_EQ(s.index(), index);
    EXPECT_EQ(s.box.read("game/Cache/K0.uxx"), standIn("K0"));
    EXPECT_EQ(s.box.read("game/Cache/K1.uxx"), standIn("K1"));
}

TEST(CacheExtractionKeeps, AFailedIndexWriteStopsTheRunAndKeepsEveryCacheFile)
{
    // K1 gets no cache file below. Its missing-file question is what makes the run write K0's
    // removal early, in the middle of the run.
    const std::vector<Entry> entries = {{"K0", "Pack.u"}, {"K1", "Gone.u"}, {"K2", "Other.u"}};
    struct Case {
        std::string name;
        std::function<void(const std::string& native)> spoil; // Cache.ini's native path, after the listing
        std::string reason;
        // The list is read again after the run. A read-only index can still be read and gives all
        // three rows; a folder in its place gives none.
        std::vector<std::string> rowsAfter;
    };
    const Case cases[] = {
        {"read-only index",
         [](const std::string& p) { fs::permissions(p, fs::perms(0444)); },
         "File is read-only",
         {"Pack.u", "Gone.u", "Other.u"}},
        {"a folder in the index's place",
         [](const std::string& p) {
             // The file has to go first, as a folder can't be created under a name that a file
             // still holds.
             fs::remove(p);
             fs::create_directory(p);
         },
         kReasonIsAFolder,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheScenario s;
        s.writeIndex(cacheIni(entries));
        s.addCacheFile("K0");
        s.addCacheFile("K2");
        s.start();
        const std::string file = s.box.below("game/Cache/Cache.ini");
        c.spoil(file);

        // Row 0 is moved; before the question about row 1 its removal is written, which fails.
        s.extract({0, 1, 2}, true);

        const auto shown = s.messages();
        // The failure takes the place of the question about Gone.u: no answer is queued for that
        // question, and it must not appear.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Unable to write the cache index '" + file + "':\r\n" + c.reason +
                                     "\r\n\r\nThe extraction stops here. The index still names the packages moved "
                                     "since its last write; nothing of them is lost.");
        EXPECT_EQ(shown[0].style, mb::OkOnly | mb::Exclamation);
        // Row 0's cache file was renamed into place; the index still names
        // it, and the next run's missing-file question drops the entry.
        EXPECT_EQ(s.game("System/Pack.u"), standIn("K0"));
        EXPECT_FALSE(s.cacheFile("K0"));
        EXPECT_TRUE(s.cacheFile("K2"));
        // Other.u has its cache file and a free target, so nothing but the stop of the run can
        // keep it from arriving.
        EXPECT_FALSE(s.inGame("System/Other.u")); // nothing after the failure
        EXPECT_EQ(s.rows(), c.rowsAfter);
        // In the second case a folder stands here, and there is no text to compare.
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(s.index(), cacheIni(entries));
        }
    }
}

// Two entries with an empty name: K1 lacks its cache file, K2 has one. The first can be dropped,
// the second is refused.
TEST(CacheExtractionKeeps, AnEntryWithoutAFileNameCanBeDroppedWhenItsFileIsMissing)
{
    const std::vector<Entry> entries = {{"K0", "Pack.u"}, {"K1", ""}, {"K2", ""}};
    CacheScenario s;
    s.writeIndex(cacheIni(entries));
    s.addCacheFile("K0");
    s.addCacheFile("K2"); // present: an empty name cannot be a target
    s.start();
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    ASSERT_EQ(s.rows(), (std::vector<std::string>{"Pack.u", "", ""}));

    s.dialogs.answer(mb::Yes);
    // The missing file is asked about before the name is judged. In the other order K1 would be
    // refused for its empty name at each run and could never leave the index.
    s.extract({1, 2}, true);

    const auto shown = s.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "The file '' specified in the cache doesn't exists\r\n\r\n"
                             "Remove the unreferenced entry from the cache.ini list?");
    EXPECT_EQ(shown[0].style, mb::YesNo | mb::Information);
    EXPECT_EQ(shown[1].text, "The cache entry '' is not extracted: its file name is unsafe (it is empty).");
    // K0 wasn't selected, K1 was dropped by the Yes, and K2 stays because a refusal removes
    // nothing.
    EXPECT_EQ(s.index(), cacheIni({entries[0], entries[2]}));
    EXPECT_EQ(s.rows(), (std::vector<std::string>{"Pack.u", ""}));
    EXPECT_TRUE(s.cacheFile("K2"));
}

// The folder is judged once for the whole run, before an entry is touched, so there is one message
// and no question about single packages.
TEST(CacheExtractionKeeps, AChosenFolderWhoseNameCannotBeCarriedIsRefused)
{
    struct Case {
        std::string folder; // the chosen folder's own name, below the sandbox root
        std::string reason;
    };
    // In "tab\there" the escape is a tab followed by "here", so the name holds a control character
    // and no backslash.
    const Case cases[] = {
        {"out:put", "it holds a drive colon"},
        {"what?", "it holds a character Windows forbids in file names"},
        {"a|b", "it holds a character Windows forbids in file names"},
        {"tab\there", "it holds a control character"},
        {"quote\"d", "it holds a character Windows forbids in file names"},
    };
#if defined(_WIN32)
    // GTEST_SKIP returns from the test, so the loop below isn't reached on Windows.
    GTEST_SKIP() << "folders with these names cannot be made on Windows";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CacheScenario s;
        s.writeIndex(cacheIni({{"K0", "Pack.u"}}));
        s.addCacheFile("K0");
        fs::create_directories(s.box.below("") + c.folder);
        const std::string index = s.index();
        s.start();

        // The dialog returns a file path, but pick.bin is never created; the run uses the folder
        // part of it.
        const std::string chosen = s.box.below("") + c.folder + "/pick.bin";
        s.dialogs.answer(chosen);
        s.select({0});
        s.setDelete(true);
        s.ctl("btnCache", 1).click();

        const auto shown = s.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Nothing is extracted to '" + s.box.below("") + c.folder + "/': the folder name '" +
                                     c.folder + "' cannot be used, because " + c.reason + ".");
        EXPECT_EQ(shown[0].style, mb::OkOnly | mb::Exclamation);
        // Not even an empty or partly written file may be left in a refused folder.
        EXPECT_TRUE(fs::is_empty(s.box.below("") + c.folder));
        EXPECT_EQ(s.index(), index);
        EXPECT_TRUE(s.cacheFile("K0"));
    }
}

TEST(CacheExtractionKeeps, FolderNamesInTheSettingsFormAreCheckedPartByPart)
{
    // A drive and a path in the settings' form pass.
    const std::pair<std::string, UnfitName> names[] = {
        {"C:\\Games\\Out\\", {}},
        {"D:\\My Maps (old)\\", {}},
        {"\\\\server\\share\\x\\", {}},
        {"C:\\a\\b:c\\", {"b:c", "it holds a drive colon"}},
        {"/tmp/x/../y/", {"..", "it names a folder, not a file"}},
    };
    for (const auto& [folder, expected] : names) {
        // The path is cut at both kinds of slash and each part is judged. In "C:\a\b:c\" the
        // leading "C:" passes as a drive, while "b:c" is reported. An empty name and reason mean
        // that every part is fit.
        const UnfitName got = unfitFolderName(folder);
        EXPECT_EQ(got.name, expected.name) << folder;
        EXPECT_EQ(got.reason, expected.reason) << folder;
    }
}

TEST(CacheExtractionKeeps, ExtractToOpensWhereTheLastFileDialogWasLeft)
{
    CacheScenario s;
    s.writeIndex(cacheIni({{"K0", "Pack.u"}}));
    s.addCacheFile("K0");
    fs::create_directories(s.box.below("first"));
    s.start();
    s.select({0});
    s.dialogs.answer(s.box.below("first/pick.bin"));
    s.ctl("btnCache", 1).click();
    // An empty answer cancels the dialog. The second click serves to record the start folder the
    // program asks for once a folder has been used.
    s.dialogs.answer(std::string());
    s.ctl("btnCache", 1).click();

    // The dialog service keeps the last folder; a start folder given here
    // would override it with the start-up folder every time.
    std::vector<std::string> starts;
    // The service also records other kinds of boxes, so the file dialogs are picked out first.
    for (const auto& d : s.dialogs.shown())
        if (d.what == forms::ScriptedDialogs::What::SaveFile)
            starts.push_back(d.file.initialFolder);
    EXPECT_EQ(starts, (std::vector<std::string>{"", ""}));
    // Shows that the first dialog was really accepted, so the second one did open after a folder
    // had been chosen.
    EXPECT_EQ(s.box.read("first/Pack.u"), standIn("K0"));
}
