// SPDX-License-Identifier: GPL-3.0-or-later
// The purge days: the text box and the scroll bar mirror each other, and
// the box's text goes into the selected config's main ini when either
// control loses the focus.
#include "cache/Cache.h"
#include "cache/tests/CacheScenario.h"

#include <filesystem>
#include <functional>

using namespace sorv;
using namespace sorv::testing;

namespace {

// A run on the Cache tab with one cache entry, so that a click on the list
// takes the focus away from the purge controls.
struct PurgeScenario : CacheScenario {
    explicit PurgeScenario(const std::string& mainIni = "")
    {
        if (!mainIni.empty())
            box.write("game/System/UT2004.ini", mainIni);
        writeIndex(cacheIni({{"K0", "Pack.u"}}));
    }
    forms::Control& bar() { return ctl("hscCache"); }
    forms::Control& text() { return ctl("txtCache"); }
    void leave() { list().clickRow(0); }
    std::string mainIni() { return box.read("game/System/UT2004.ini"); }
};

std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

} // namespace

TEST(CachePurgeDays, RoundTripThroughARealMainIni)
{
    if (!realDataAvailable())
        GTEST_SKIP() << "real game files absent";
    const std::string original = readWhole(realDataPath("ut2004/System/UT2004.ini"));
    ASSERT_NE(original.find("\nPurgeCacheDays=30\n"), std::string::npos);
    PurgeScenario s(original);
    s.start();
    EXPECT_EQ(s.text().text(), "30");
    EXPECT_EQ(s.bar().value(), 30);

    auto written = [&](const std::string& value) {
        return replaced(original, "\nPurgeCacheDays=30\n", "\nPurgeCacheDays=" + value + "\n");
    };

    s.text().type("250");
    EXPECT_EQ(s.bar().value(), 250);
    EXPECT_EQ(s.mainIni(), original); // nothing is written before the focus leaves
    s.leave();
    EXPECT_EQ(s.mainIni(), written("250"));

    // Only scrolled: leaving the bar writes the box's text.
    s.bar().scrollSmall(+1);
    EXPECT_EQ(s.text().text(), "260");
    s.bar().scrollLarge(-1);
    EXPECT_EQ(s.text().text(), "160");
    s.leave();
    EXPECT_EQ(s.mainIni(), written("160"));

    s.bar().scrollTo(950);
    s.bar().scrollLarge(+1);
    s.bar().scrollSmall(+1);
    EXPECT_EQ(s.bar().value(), 1000);
    EXPECT_EQ(s.text().text(), "1000");
    s.bar().scrollTo(5);
    s.bar().scrollSmall(-1);
    EXPECT_EQ(s.text().text(), "0");
    s.leave();
    EXPECT_EQ(s.mainIni(), written("0"));

    // Beyond the bar's range: the box keeps the text and that is written.
    s.text().type("1500");
    EXPECT_EQ(s.bar().value(), 1000);
    EXPECT_EQ(s.text().text(), "1500");
    s.ctl("optTab", 0).click(); // leaving for another tab
    EXPECT_EQ(s.mainIni(), written("1500"));

    s.ctl("optTab", 1).click();
    EXPECT_EQ(s.text().text(), "1500");
    EXPECT_EQ(s.bar().value(), 1000);
}

TEST(CachePurgeDays, TypingMovesTheScrollBarWhichRewritesTheDigits)
{
    struct Case {
        int start;
        std::string typed;
        int bar;
        std::string box;
    };
    const Case cases[] = {
        {30, "250", 250, "250"},
        {30, "007", 7, "7"},
        {30, "3.7", 4, "4"},
        {30, "2.5", 2, "2"}, // halves to the even neighbour
        {30, "3.5", 4, "4"},
        {30, " 12 days", 12, "12"},
        {0, "abc", 0, "abc"}, // the bar does not move, the letters stay
        {30, "abc", 0, "0"},
        {30, "", 0, "0"},
        {30, "-0.4", 0, "0"},
        {30, "1500", 1000, "1500"},
        {1000, "1500", 1000, "1500"},
        {30, "-5", 0, "-5"},
        {30, "99999999999999999999", 1000, "99999999999999999999"},
    };
    PurgeScenario s;
    s.start();
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + " typed '" + c.typed + "'");
        s.text().type(std::to_string(c.start));
        ASSERT_EQ(s.text().text(), std::to_string(c.start));
        s.text().type(c.typed);
        EXPECT_EQ(s.bar().value(), c.bar);
        EXPECT_EQ(s.text().text(), c.box);
        s.leave();
        EXPECT_NE(s.mainIni().find("\r\nPurgeCacheDays=" + c.box + "\r\n"), std::string::npos) << s.mainIni();
    }
}

TEST(CachePurgeDays, TheValueBelongsToTheConfigSelectedOnTheProfilesTab)
{
    PurgeScenario s("[Engine.Engine]\r\nRenderDevice=D3DDrv.D3DRenderDevice\r\n");
    s.box.write("tool/Data/UT2004.ut2004.Clan.ini", "[Core.System]\r\nPurgeCacheDays=5000\r\n");
    s.start();
    EXPECT_EQ(s.text().text(), "30"); // <default>: the game's own file, which lacks the key
    EXPECT_EQ(s.bar().value(), 30);

    s.ctl("optTab", 0).click();
    ASSERT_EQ(s.ctl("lstConfig").item(1), "Clan");
    s.ctl("lstConfig").clickRow(1);
    s.ctl("optTab", 1).click();
    EXPECT_EQ(s.text().text(), "5000");
    EXPECT_EQ(s.bar().value(), 1000);
    s.text().type("12");
    s.leave();
    EXPECT_EQ(s.box.read("tool/Data/UT2004.ut2004.Clan.ini"), "[Core.System]\r\nPurgeCacheDays=12\r\n");

    s.ctl("optTab", 0).click();
    s.ctl("lstConfig").clickRow(0);
    s.ctl("optTab", 1).click();
    EXPECT_EQ(s.text().text(), "30");
    s.bar().scrollTo(30); // the bar already holds it: focus only
    s.leave();
    const std::string ini = s.mainIni();
    EXPECT_EQ(ini.rfind("[Engine.Engine]\r\nRenderDevice=D3DDrv.D3DRenderDevice\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("[Core.System]\r\nPurgeCacheDays=30\r\n"), std::string::npos) << ini;
}

TEST(CachePurgeDays, AFailedWriteIsReportedWithTheFileAndTheReason)
{
    struct Case {
        std::string name;
        std::function<void(const std::string& native)> spoil; // the main ini's native path
        std::string reason;
        std::size_t visitFailures; // leaving both controls without a change
    };
    const std::string ini = "[Core.System]\r\nPurgeCacheDays=30\r\n";
    const Case cases[] = {
        {"read-only file", [](const std::string& p) { std::filesystem::permissions(p, std::filesystem::perms(0444)); },
         "File is read-only", 0}, // the file holds the value already
        {"a folder in the file's place",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         kReasonIsAFolder, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurgeScenario s(ini);
        const std::string file = s.box.below("game/System/UT2004.ini");
        c.spoil(file);
        s.start();

        s.text().setFocus();
        s.leave();
        s.bar().setFocus();
        s.leave();
        EXPECT_EQ(s.messages().size(), c.visitFailures);
        s.dialogs.forget();

        s.text().type("45");
        s.leave();

        const auto shown = s.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Unable to write the purge days '45' to the file '" + file + "':\r\n" + c.reason);
        EXPECT_EQ(shown[0].style, forms::mb::OkOnly | forms::mb::Exclamation);
        EXPECT_EQ(shown[0].title, "Sorvane2004");
        EXPECT_EQ(s.text().text(), "45"); // the typed value stays to be written again
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(s.mainIni(), ini);
        }
    }
}
