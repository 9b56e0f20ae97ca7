// SPDX-License-Identifier: GPL-3.0-or-later
// Names in Cache.ini and chosen folders that Windows cannot hold: a closing
// blank or dot and the device names are refused like every other unfit name.
#include "cache/Cache.h"
#include "cache/tests/CacheScenario.h"
#include "platform/Text.h"

#include <filesystem>

using namespace sorv;
using namespace sorv::testing;
namespace fs = std::filesystem;
namespace mb = forms::mb;

namespace {

// Keeps the order of the entries, so the result can be compared with the list row by row.
std::vector<std::string> namesOf(const std::vector<Entry>& entries)
{
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.file);
    return out;
}

TEST(CacheNames, EntriesWindowsCannotNameAreRefusedAndTheRunGoesOn)
{
    const std::string blank = "it ends in a blank or a dot, which Windows drops";
    const std::string device = "it is a device name on Windows";
    struct Case {
        Entry entry;
        std::string reason; // "" extracted
    };
    // The order matters: an entry's place here is its row in the list. Case and extension do not
    // hide a device name, so nul.utx and Com1.uax are refused, while COM10.u passes because the
    // device numbers have one digit.
    const Case cases[] = {
        {{"K0", "Good0.u"}, ""},      {{"K1", "evil.u "}, blank},
        {{"K2", "evil2.u."}, blank},  {{"K3", "CON.u"}, device},
        {{"K4", "nul.utx"}, device},  {{"K5", "Com1.uax"}, device},
        {{"K6", "lpt9.ukx"}, device}, {{"K7", "COM10.u"}, ""},
        {{"AUX", "Fine8.u"}, device}, // the key names the cache file
    };
    std::vector<Entry> entries;
    for (const Case& c : cases)
        entries.push_back(c.entry);
    CacheScenario s;
    s.writeIndex(cacheIni(entries));
    // Windows cannot hold a file of a device's name: there the AUX entry has none.
    const auto makesFile = [](const Entry& e) {
#if defined(_WIN32)
        return e.key != "AUX";
#else
        (void)e;
        return true;
#endif
    };
    for (const Entry& e : entries)
        if (makesFile(e))
            s.addCacheFile(e.key);
    s.start();
    // Unfit names are still listed; they are refused only on extraction. A mismatch ends the test
    // here, since the rows are chosen by number below.
    ASSERT_EQ(s.rows(), namesOf(entries));

    std::vector<int> all;
    for (int r = 0; r < int(entries.size()); ++r)
        all.push_back(r);
    s.extract(all, true);

    std::vector<std::string> expected;
    std::vector<Entry> kept;
    // Seven of the nine cases carry a reason, so seven messages are expected, in row order, and
    // the same seven entries must stay in the index.
    for (const Case& c : cases) {
        if (c.reason.empty())
            continue;
        kept.push_back(c.entry);
        // Fine8.u is a fit file name, so the message for that entry has to blame the key instead.
        const char* what = c.entry.key == "AUX" ? "cache key" : "file name";
        expected.push_back("The cache entry '" + c.entry.file + "' is not extracted: its " + what + " is unsafe (" +
                           c.reason + ").");
    }
    std::vector<std::string> shown;
    for (const auto& m : s.messages()) {
        shown.push_back(m.text);
        EXPECT_EQ(m.style, mb::OkOnly | mb::Exclamation);
    }
    // Comparing the whole list also catches an extra message, a missing one or a changed order.
    EXPECT_EQ(shown, expected);

    EXPECT_EQ(s.game("System/Good0.u"), standIn("K0"));
    EXPECT_EQ(s.game("System/COM10.u"), standIn("K7"));
    EXPECT_EQ(s.index(), cacheIni(kept));
    EXPECT_EQ(s.rows(), namesOf(kept));
    for (const Entry& e : kept) {
        if (makesFile(e)) {
            EXPECT_TRUE(s.cacheFile(e.key)) << e.key;
        }
    }
    // Names are checked with and without their closing blank or dot, because a file system that
    // drops it would store "evil.u " as evil.u.
    for (const char* leftOut : {"evil.u", "evil.u ", "evil2.u", "evil2.u.", "CON.u", "Fine8.u"})
        EXPECT_FALSE(s.inGame(std::string("System/") + leftOut)) << leftOut;
}

TEST(CacheNames, ExtractToRefusesAFolderWindowsCannotName)
{
#if defined(_WIN32)
    GTEST_SKIP() << "folders with these names cannot be made on Windows";
#endif
    for (const std::string folder : {"out.", "out ", "con", "LPT1.d"}) {
        SCOPED_TRACE(folder);
        CacheScenario s;
        s.writeIndex(cacheIni({{"K0", "Pack.u"}}));
        s.addCacheFile("K0");
        // The folder exists before the run, so a refusal comes from its name and not from its
        // absence.
        fs::create_directories(s.box.below("") + folder);
        // Read before the start, so that the later comparison covers the whole run.
        const std::string index = s.index();
        s.start();

        // The answer is queued before the click that opens the dialog.
        s.dialogs.answer(s.box.below("") + folder + "/pick.bin");
        s.select({0});
        // With deletion on, the checks below show that a refused run removes neither the index
        // entry nor the cache file.
        s.setDelete(true);
        s.ctl("btnCache", 1).click();

        const auto shown = s.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Nothing is extracted to '" + s.box.below("") + folder + "/': the folder name '" +
                                     folder + "' cannot be used, because " +
                                     std::string(plat::nameUnfitReason(folder)) + ".");
        // The expected text above is built from this same reason, so an empty one would go
        // unnoticed there.
        EXPECT_FALSE(plat::nameUnfitReason(folder).empty());
        EXPECT_TRUE(fs::is_empty(s.box.below("") + folder));
        EXPECT_EQ(s.index(), index);
        EXPECT_TRUE(s.cacheFile("K0"));
    }
}

} // namespace
