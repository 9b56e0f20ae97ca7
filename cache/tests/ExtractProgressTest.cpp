// SPDX-License-Identifier: GPL-3.0-or-later
// Progress of an extraction run: every selected entry is a step named by
// its file name, and Cancel during a step stops the run after that entry,
// with every finished entry done, the rest untouched and Cache.ini naming
// exactly the entries still in the cache.
#include "cache/Cache.h"
#include "cache/tests/CacheScenario.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::testing;
namespace mb = forms::mb;

namespace {

std::vector<Entry> sampleEntries()
{
    std::vector<Entry> out;
    for (int i = 0; i < 8; ++i)
        out.push_back({"K" + std::to_string(i), "Pack" + std::to_string(i) + ".u"});
    return out;
}

} // namespace

TEST(CacheExtractionProgress, CancelStopsAfterTheCurrentEntryAndLeavesTheRestUntouched)
{
    struct Case {
        const char* what;
        bool del;
        bool extractTo;
        std::vector<int> rows;
        int cancelAt;             // step during which Cancel is pressed; -1 never
        std::vector<int> done;    // rows extracted
        std::vector<int> missing; // rows whose cache file is absent (the user drops them)
    };
    const Case cases[] = {
        {"move, cancel during the third", true, false, {0, 1, 2, 3, 4, 5, 6, 7}, 2, {0, 1, 2}, {}},
        {"copy, cancel during the first", false, false, {0, 1, 2, 3, 4, 5, 6, 7}, 0, {0}, {}},
        {"move of scattered rows, a dropped one among them", true, false, {1, 3, 4, 6, 7}, 2, {1, 3, 4}, {3}},
        {"move to a chosen folder", true, true, {2, 3, 5, 6}, 1, {2, 3}, {}},
        {"cancel during the last", true, false, {0, 2, 7}, 2, {0, 2, 7}, {}},
        {"no cancel", true, false, {0, 5, 6}, -1, {0, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Entry> entries = sampleEntries();
        CacheScenario s;
        s.writeIndex(cacheIni(entries));
        auto isMissing = [&](int row) { return std::find(c.missing.begin(), c.missing.end(), row) != c.missing.end(); };
        for (int row = 0; row < static_cast<int>(entries.size()); ++row)
            if (!isMissing(row))
                s.addCacheFile(entries[row].key);
        s.box.write("out/other", "");
        const std::string indexBefore = s.index();
        s.start();
        s.dialogs.cancelProgressAt(c.cancelAt);
        for (int row : c.rows)
            if (isMissing(row))
                s.dialogs.answer(mb::Yes);
        if (c.extractTo) {
            s.dialogs.answer(s.box.below("out/pick.bin"));
            s.select(c.rows);
            s.setDelete(c.del);
            s.ctl("btnCache", 1).click();
        } else {
            s.extract(c.rows, c.del);
        }
        EXPECT_EQ(s.dialogs.pending(), 0u);

        // One run, one step per selected row up to the refused one.
        ASSERT_EQ(s.dialogs.progressRuns().size(), 1u);
        const auto& run = s.dialogs.progressRuns()[0];
        EXPECT_EQ(run.title, "Extracting cache packages");
        EXPECT_EQ(run.total, static_cast<int>(c.rows.size()));
        EXPECT_TRUE(run.ended);
        const bool cut = c.done.size() < c.rows.size();
        ASSERT_EQ(run.steps.size(), c.done.size() + (cut ? 1 : 0));
        for (std::size_t i = 0; i < run.steps.size(); ++i) {
            EXPECT_EQ(run.steps[i].text, entries[c.rows[i]].file);
            EXPECT_EQ(run.steps[i].done, static_cast<int>(i));
            EXPECT_EQ(run.steps[i].carriedOn, i < c.done.size());
        }

        std::vector<Entry> left;
        const std::string out = c.extractTo ? "out/" : "game/System/"; // below the sandbox root
        for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
            SCOPED_TRACE(entries[row].file);
            const Entry& e = entries[row];
            const bool done = std::find(c.done.begin(), c.done.end(), row) != c.done.end();
            const bool copied = done && !isMissing(row);
            EXPECT_EQ(s.box.exists(out + e.file), copied);
            if (copied) {
                EXPECT_EQ(s.box.read(out + e.file), standIn(e.key));
            }
            const bool leftIndex = done && (c.del || isMissing(row));
            EXPECT_EQ(s.cacheFile(e.key), !isMissing(row) && !leftIndex);
            if (!leftIndex)
                left.push_back(e);
        }
        if (left.size() == entries.size())
            EXPECT_EQ(s.index(), indexBefore); // not rewritten
        else
            EXPECT_EQ(s.index(), cacheIni(left));
        EXPECT_EQ(s.rows().size(), left.size()); // the list is read again
        // Only the questions about missing files were asked.
        EXPECT_EQ(s.messages().size(), std::count_if(c.done.begin(), c.done.end(), isMissing));
    }
}

TEST(CacheExtractionProgress, ARunWithoutSelectedRowsHasNoSteps)
{
    CacheScenario s;
    s.writeIndex(cacheIni(sampleEntries()));
    s.start();
    s.extract({}, true);
    ASSERT_EQ(s.dialogs.progressRuns().size(), 1u);
    EXPECT_EQ(s.dialogs.progressRuns()[0].total, 0);
    EXPECT_TRUE(s.dialogs.progressRuns()[0].steps.empty());
    EXPECT_TRUE(s.dialogs.progressRuns()[0].ended);
}

// The Demo tab's "Extract from cache" (a run over keys) shows the same
// progress window: one step per key found in the index, named by its file
// name, and Cancel stops it after the current entry.
TEST(CacheExtractionProgress, ARunOverKeysShowsTheSameProgress)
{
    const std::vector<Entry> entries = sampleEntries();
    CacheScenario s;
    s.writeIndex(cacheIni(entries));
    for (const Entry& e : entries)
        s.addCacheFile(e.key);
    s.start();
    ASSERT_TRUE(s.app->hooks.extractFromCache);

    // k6 in another letter case; "K9" is in no entry and is passed over.
    s.app->hooks.extractFromCache(*s.app, {"K5", "k6", "K9", "K1"});
    ASSERT_EQ(s.dialogs.progressRuns().size(), 1u);
    const auto& run = s.dialogs.progressRuns()[0];
    EXPECT_EQ(run.title, "Extracting cache packages");
    EXPECT_EQ(run.total, 3);
    std::vector<std::string> steps;
    for (const auto& step : run.steps)
        steps.push_back(step.text);
    EXPECT_EQ(steps, (std::vector<std::string>{"Pack5.u", "Pack6.u", "Pack1.u"}));
    EXPECT_TRUE(run.ended);
    for (int i : {1, 5, 6})
        EXPECT_EQ(s.game("System/Pack" + std::to_string(i) + ".u"), standIn("K" + std::to_string(i)));

    s.dialogs.cancelProgressAt(0);
    s.setDelete(true);
    s.app->hooks.extractFromCache(*s.app, {"K2", "K3"});
    ASSERT_EQ(s.dialogs.progressRuns().size(), 2u);
    EXPECT_EQ(s.dialogs.progressRuns()[1].steps[0].text, "Pack2.u");
    EXPECT_TRUE(s.inGame("System/Pack2.u"));
    EXPECT_FALSE(s.inGame("System/Pack3.u"));
    EXPECT_FALSE(s.cacheFile("K2"));
    EXPECT_TRUE(s.cacheFile("K3"));
    EXPECT_EQ(s.rows().size(), entries.size() - 1);
    EXPECT_TRUE(s.messages().empty());
}
