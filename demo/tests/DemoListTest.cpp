// SPDX-License-Identifier: GPL-3.0-or-later
// The demo list: names, reselection after a refill, the file date, UT99
// selections and a file that vanished after the listing.
#include "demo/tests/DemoScene.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include <utime.h>

namespace fs = std::filesystem;
using sorv::testing::DemoScene;

namespace {

// The level and tick rate given here are the ones the tests look for in the detail fields; change
// them together.
const std::vector<std::string> kSmallDemo = {
    "PKG=Engine FNA=Engine.u SIZ=1572864",
    vandrel::testing::welcomeMessage("DM-Rankin", 30),
};

std::time_t localTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    // The tm fields count years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date. A fixed
    // value could move the result by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void setModificationTime(const std::string& path, std::time_t t)
{
    // The first value is the access time and the second the modification time; both are set alike.
    utimbuf times{t, t};
    // ASSERT needs a function returning void. On failure it leaves only this helper, and the
    // calling test goes on, already marked as failed.
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Takes its argument by value, so the caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(DemoList, ListsTheNamesOfTheGamesDemoFilesOnly)
{
    DemoScene scene("UT2004");
    // The inner dot must survive: only the final ending is cut off, which gives "duel.final".
    scene.writeDemo("duel.final", kSmallDemo);
    scene.writeDemo("Alpha", kSmallDemo);
    // These entries fail in different ways: two have another ending, one is hidden, and the folder
    // has the right ending but is not a file.
    scene.box.write("game/Demos/other.dem", "x");
    scene.box.write("game/Demos/notes.txt", "x");
    scene.box.write("game/Demos/.hidden.demo4", "x");
    fs::create_directories(scene.demoDir() + "/folder.demo4");

    scene.showDemoTab();

    // Sorted first, so the test does not depend on the list's order. Both demos hold the same
    // level, so the details checked below fit whichever entry comes first.
    EXPECT_EQ(sorted(scene.demos()), (std::vector<std::string>{"Alpha", "duel.final"}));
    forms::Control& list = scene.ctl("lstDemos");
    EXPECT_EQ(list.listIndex(), 0);
    // Selecting the first entry showed its details.
    EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "DM-Rankin");
    EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), "30");
    EXPECT_TRUE(scene.messages().empty());
}

TEST(DemoList, MissingDemoFolderGivesAnEmptyList)
{
    DemoScene scene("UT2004");
    scene.start();
    // Set before the tab is shown, so that the first filling of the list already meets the missing
    // folder.
    scene.app().settings.setValue(sorv::kSecPaths, "UDemos", "Nowhere\\");
    scene.showDemoTab();
    EXPECT_TRUE(scene.demos().empty());
    EXPECT_EQ(scene.ctl("lstDemos").listIndex(), -1);
    // The field shows this text when no demo has been selected; a missing folder counts as having
    // no demos and is not reported.
    EXPECT_EQ(scene.ctl("txtDemoDate").text(), "date time");
    EXPECT_TRUE(scene.messages().empty());
}

TEST(DemoList, RefillReselectsTheSamePosition)
{
    struct Case {
        const char* what;
        int before;   // demo files when the tab is first shown
        int select;   // row the user picks then (-1: none)
        int after;    // demo files when the tab is shown again
        int expected; // selected row afterwards (-1: none)
    };
    // The old row is kept but limited to the last one: row 5 with three files left becomes 2. With
    // no selection before, the first row is taken, and an empty list gives -1.
    const Case cases[] = {
        {"row 5 of 6, three left", 6, 5, 3, 2}, {"row 0, three left", 6, 0, 3, 0}, {"row 2 of 4, all left", 4, 2, 4, 2},
        {"no selection before", 0, -1, 3, 0},   {"row 1, none left", 3, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoScene scene("UT2004");
        // One case starts with no demos, so no file is written before the tab is first shown; the
        // folder is made here for it.
        fs::create_directories(scene.demoDir());
        for (int i = 0; i < c.before; ++i)
            scene.writeDemo("demo" + std::to_string(i), kSmallDemo);
        scene.showDemoTab();
        if (c.select >= 0)
            scene.ctl("lstDemos").clickRow(c.select);
        // The files now in the folder: the first `after` of demo0..demo5.
        for (int i = 0; i < 6; ++i) {
            const std::string path = scene.demoPath("demo" + std::to_string(i));
            if (i < c.after && !fs::exists(path))
                scene.writeDemo("demo" + std::to_string(i), kSmallDemo);
            // Removing a file that does not exist is no error for fs::remove, so the loop can run
            // over all six names whatever the case began with.
            if (i >= c.after)
                fs::remove(path);
        }
        // A marker that no demo contains. If it is still there at the end, the details were not
        // filled again.
        scene.ctl("txtDemoLevel").setText("kept");

        // Going to another tab and back is what triggers the refill.
        scene.ctl("optTab", 0).click();
        scene.ctl("optTab", 2).click();

        forms::Control& list = scene.ctl("lstDemos");
        EXPECT_EQ(list.listCount(), c.after);
        EXPECT_EQ(list.listIndex(), c.expected);
        // A selection shows the details again; an empty list leaves them.
        EXPECT_EQ(scene.ctl("txtDemoLevel").text(), c.expected >= 0 ? "DM-Rankin" : "kept");
    }
}

TEST(DemoList, DateIsTheShortDateAndLongTimeOrTheDateAloneAtMidnight)
{
    // The tests run in the C locale: %x is mm/dd/yy, %X is hh:mm:ss.
    struct Case {
        int hour, minute, second;
        const char* expected;
    };
    // Only exact midnight drops the time. One second later it is shown in full, zeros included.
    const Case cases[] = {
        {14, 7, 9, "03/05/24 14:07:09"},
        {0, 0, 0, "03/05/24"},
        {0, 0, 1, "03/05/24 00:00:01"},
        {23, 59, 59, "03/05/24 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DemoScene scene("UT2004");
        scene.writeDemo("duel", kSmallDemo);
        // Must come before the tab is shown, because the first entry's date is displayed as soon
        // as it is selected.
        setModificationTime(scene.demoPath("duel"), localTimeOf(2024, 3, 5, c.hour, c.minute, c.second));
        scene.showDemoTab();
        EXPECT_EQ(scene.ctl("txtDemoDate").text(), c.expected);
    }
}

TEST(DemoList, Ut99ShowsTheDateButNeverReadsTheDemo)
{
    DemoScene scene("UT");
    scene.writeDemo("first", kSmallDemo);
    scene.writeDemo("second", kSmallDemo);
    setModificationTime(scene.demoPath("first"), localTimeOf(2001, 1, 2, 10, 0, 0));
    setModificationTime(scene.demoPath("second"), localTimeOf(2002, 2, 3, 11, 0, 0));

    scene.showDemoTab();
    // The checks below go by row, so the order is settled first; the differing dates then prove
    // that the click changed the field.
    ASSERT_EQ(scene.demos(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(scene.ctl("txtDemoDate").text(), "01/02/01 10:00:00");
    scene.ctl("lstDemos").clickRow(1);
    EXPECT_EQ(scene.ctl("txtDemoDate").text(), "02/03/02 11:00:00");

    // The files do hold a level and a tick rate, so these unchanged texts show that their contents
    // were not used for this game.
    EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "level");
    EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), "#");
    EXPECT_TRUE(scene.packs().empty());
    EXPECT_FALSE(scene.ctl("lstPacks").usable());
    EXPECT_FALSE(scene.ctl("chkPacksAll").enabled());
    EXPECT_TRUE(scene.messages().empty());
}

TEST(DemoList, VanishedDemoIsNamedAndTheListRefilled)
{
    DemoScene scene("UT2003");
    for (const char* name : {"a", "b", "c"})
        scene.writeDemo(name, kSmallDemo);
    scene.showDemoTab();
    ASSERT_EQ(scene.demos().size(), 3u);
    // Taken from the list instead of assumed, so the right file is removed whatever the order.
    const std::string gone = scene.ctl("lstDemos").item(1);
    fs::remove(scene.demoPath(gone));
    scene.dialogs().forget();

    // Selecting the row is what discovers the loss, since the list itself was filled while the
    // file still existed.
    scene.ctl("lstDemos").clickRow(1);

    const auto shown = scene.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(scene.demoPath(gone)), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("no longer exists"), std::string::npos);
    EXPECT_EQ(shown[0].title, "Sorvane2004");
    const std::vector<std::string> left = scene.demos();
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
    // The entry now at that position was selected and shown.
    EXPECT_EQ(scene.ctl("lstDemos").listIndex(), 1);
    EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "DM-Rankin");
}
