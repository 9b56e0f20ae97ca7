// SPDX-License-Identifier: GPL-3.0-or-later
// The cache list: what the tab shows of Cache.ini, where the cursor goes on
// a refresh, and the folder text.
#include "cache/Cache.h"
#include "cache/tests/CacheScenario.h"

#include <filesystem>

using namespace sorv;
using namespace sorv::testing;

namespace {

// These tests check what the cache tab shows for a given index on disk: the rows, the current row
// and the text naming the target folders. The index is written into a sandbox, the tab is shown,
// and the controls are compared with the expectation. Starting a scenario normally shows the tab
// at once; after that, switching to another tab and back makes the program read the index and the
// extension map again. A change on disk or in the settings is therefore expected in the controls
// only after such a switch.
const char* const kDefaultFolders =
    "Convert to: \r\nu: System\\\r\nint: System\\\r\nut2: Maps\\\r\nutx: Textures\\\r\nogg: Music\\\r\n"
    "uax: Sounds\\\r\nusx: StaticMeshes\\\r\nukx: Animations\\\r\nka: KarmaData\\\r\n";

// Builds n entries whose names carry their row number, K0 with Pack0.u and so on; zero gives an
// empty list.
std::vector<Entry> numbered(int n)
{
    std::vector<Entry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"K" + std::to_string(i), "Pack" + std::to_string(i) + ".u"});
    return out;
}

} // namespace

TEST(CacheListing, RealIndexesListTheirFileNamesInFileOrder)
{
    if (!realDataAvailable())
        GTEST_SKIP() << "real game files absent";
    struct Case {
        std::string game, fixture, spelledAs;
    };
    const Case cases[] = {
        {"UT2004", "ut2004/Cache/Cache.ini", "Cache.ini"},
        {"UT", "ut99/Cache/cache.ini", "cache.ini"}, // found although the program asks for Cache.ini
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CacheScenario s(c.game);
        s.indexName = c.spelledAs;
        std::filesystem::create_directories(s.box.below("game/Cache"));
        std::filesystem::copy_file(realDataPath(c.fixture), s.box.below("game/Cache/") + c.spelledAs);
        const std::vector<Entry> expected = entriesOf(s.index());
        // Guards against a fixture that parses to nothing, which would make the comparisons below
        // pass without testing much.
        ASSERT_GT(expected.size(), 40u);
        for (const Entry& e : expected)
            s.addCacheFile(e.key);
        // Starts without showing the tab, so the placeholder text and the empty list prove that
        // the index is read on showing and not at startup.
        s.start(false);
        EXPECT_EQ(s.ctl("lblCacheFld").text(), "...");
        EXPECT_EQ(s.list().listCount(), 0);
        s.ctl("optTab", 1).click();

        std::vector<std::string> names;
        for (const Entry& e : expected)
            names.push_back(e.file);
        EXPECT_EQ(s.rows(), names);
        EXPECT_EQ(s.list().listIndex(), 0);
        EXPECT_EQ(s.ctl("lblCacheFld").text(), kDefaultFolders);
        ASSERT_TRUE(s.app->cacheIndex);
        // Fields count from 1 while rows count from 0, so field 1 is the key behind row 0.
        EXPECT_EQ(s.app->cacheIndex->fieldGetIdx("Cache", 1), expected[0].key);
        EXPECT_TRUE(s.messages().empty());
        // Showing the tab changes nothing on disk.
        EXPECT_EQ(s.index(), s.box.read("game/Cache/" + c.spelledAs));
        EXPECT_EQ(entriesOf(s.index()).size(), expected.size());
    }
}

// The new row is the old number, raised to 0 if there was none and lowered to the last row if the
// list got shorter. With row 7 of 10, five remaining rows give 4, while eight or twelve give 7.
TEST(CacheListing, ARefreshKeepsTheCursorOnItsRowNumberOrTheLastRow)
{
    struct Case {
        int before, current, after, expected;
    };
    const Case cases[] = {
        {10, 7, 5, 4}, {10, 7, 8, 7}, {10, 7, 12, 7}, {10, 0, 10, 0}, {10, -1, 6, 0}, // no current row counts as row 0
        {3, 2, 0, -1}, // an empty list has no current row
        {0, -1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " rows, row " + std::to_string(c.current) + ", then " +
                     std::to_string(c.after) + " rows");
        CacheScenario s;
        s.writeIndex(cacheIni(numbered(c.before)));
        s.start();
        ASSERT_EQ(s.list().listCount(), c.before);
        s.list().setListIndex(c.current);
        // Changed behind the program's back; the two tab clicks that follow trigger the refresh.
        s.writeIndex(cacheIni(numbered(c.after)));
        s.ctl("optTab", 0).click();
        s.ctl("optTab", 1).click();
        EXPECT_EQ(s.list().listCount(), c.after);
        EXPECT_EQ(s.list().listIndex(), c.expected);
        // Being the current row doesn't make a row selected: after a refresh nothing is selected,
        // so a following extraction has no leftover rows.
        for (int r = 0; r < s.list().listCount(); ++r)
            EXPECT_FALSE(s.list().selected(r)) << r;
    }
}

TEST(CacheListing, TheIndexIsReadWithTheSettingsFileLineRules)
{
    struct Case {
        std::string name;
        std::string bytes; // "" with `write` false: no Cache.ini at all
        bool write;
        std::vector<std::string> rows;
    };
    // In the long case the section name matches in any case, and a second [Cache] section
    // continues the first. The key aaa repeats AAA, so its value replaces first.u but stays at row
    // 0. EMPTY gives a row without text. Lines before any section, without an equals sign or
    // without a key give no row, which leaves four.
    const Case cases[] = {
        {"missing file", "", false, {}},
        {"no Cache section", "[Other]\r\nA=x.u\r\n", true, {}},
        {"empty Cache section", "[Cache]\r\n\r\n", true, {}},
        {"stray lines, duplicates, other sections",
         "Orphan=before.u\r\n"
         "[cACHE]\r\n"
         "AAA=first.u\r\n"
         "\r\n"
         "no equals sign here\r\n"
         "=nokey.u\r\n"
         "BBB=second.utx\r\n"
         "aaa=first-again.u\r\n"
         "EMPTY=\r\n"
         "[Other]\r\n"
         "CCC=elsewhere.u\r\n"
         "[Cache]\r\n"
         "DDD=third.ut2\r\n",
         true,
         {"first-again.u", "second.utx", "", "third.ut2"}},
        {"lone CR line ends", "[Cache]\rA=a.u\rB=b.u\r", true, {"a.u", "b.u"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheScenario s;
        if (c.write)
            s.writeIndex(c.bytes);
        s.start();
        EXPECT_EQ(s.rows(), c.rows);
        EXPECT_EQ(s.list().listIndex(), c.rows.empty() ? -1 : 0);
        EXPECT_TRUE(s.messages().empty());
    }
}

TEST(CacheListing, TheFolderTextFollowsTheExtensionMapWhenTheTabIsShown)
{
    CacheScenario s;
    s.start();
    EXPECT_EQ(s.ctl("lblCacheFld").text(), kDefaultFolders);

    // The preferences add unr; the label changes at the next showing only.
    s.app->settings.setValue(kSecExtensions, "unr", "Maps\\");
    EXPECT_EQ(s.ctl("lblCacheFld").text(), kDefaultFolders);
    s.ctl("optTab", 2).click();
    s.ctl("optTab", 1).click();
    EXPECT_EQ(s.ctl("lblCacheFld").text(), std::string(kDefaultFolders) + "unr: Maps\\\r\n");

    // The count is taken once and the keys are deleted from the last to the first, so the
    // positions still to be visited don't shift.
    const int n = s.app->settings.sectionLen(kSecExtensions);
    for (int i = n; i >= 1; --i)
        s.app->settings.valueDel(kSecExtensions, s.app->settings.fieldGetIdx(kSecExtensions, i));
    // Calls the text function directly, so no tab switch is needed; with no extensions left, only
    // the heading line remains.
    EXPECT_EQ(cacheFoldersText(*s.app), "Convert to: \r\n");
}
