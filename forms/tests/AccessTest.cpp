// SPDX-License-Identifier: GPL-3.0-or-later
// What the keyboard and a screen reader reach: access keys and Tab act only
// on controls on screen; every control has a name.
#include "forms/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace forms;

namespace {

// Two pages stacked in one place, a bottom row outside them, events logged.
struct Pages {
    Form f{"F"};
    std::vector<std::string> log;

    Pages()
    {
        f.setSize(6000, 6000);
        f.add(Kind::OptionButton, "optTab", 0).at(120, 100, 1300, 255).caption("Profiles");
        f.add(Kind::OptionButton, "optTab", 1).at(1440, 100, 1300, 255).caption("Cache");
        // Both frames have the same rectangle, so the one in front covers the other completely.
        // The on-screen checks below depend on that.
        Control& p0 = f.add(Kind::Frame, "frm", 0).at(0, 400, 6000, 4000).caption("Profiles");
        Control& p1 = f.add(Kind::Frame, "frm", 1).at(0, 400, 6000, 4000).caption("Cache");
        f.add(Kind::Label, "lblUser").in(p0).at(660, 240, 735, 195).caption("User");
        f.add(Kind::List, "lstUser").in(p0).at(660, 480, 2415, 1620);
        // Shares the letter E with btnEd on this page and btnExtract on the other; being hidden,
        // it must not compete with btnEd for the key.
        f.add(Kind::Button, "btnEditUser").in(p0).at(4560, 480, 1215, 375).caption("&Edit User...").hidden();
        f.add(Kind::Button, "btnEd").in(p0).at(3240, 3480, 1215, 615).caption("Unreal&Ed");
        f.add(Kind::Button, "btnPlay").in(p0).at(4560, 3480, 1215, 615).caption("&Play");
        // Shares P with btnPlay, which makes the letter ambiguous on this page: it should move the
        // focus between the two and click neither.
        f.add(Kind::Button, "btnPause").in(p0).at(4560, 2800, 1215, 375).caption("&Pause");
        f.add(Kind::Button, "btnOff").in(p0).at(4560, 2200, 1215, 375).caption("&Off").disabled();
        f.add(Kind::List, "lstCache").in(p1).at(240, 240, 2955, 3570).multi(MultiSelect::Extended);
        f.add(Kind::Button, "btnExtract").in(p1).at(4020, 360, 1215, 375).caption("&Extract");
        f.add(Kind::Button, "btnTo").in(p1).at(4020, 780, 1215, 375).caption("Extract &to...");
        f.add(Kind::CheckBox, "chkDel").in(p1).at(3840, 1380, 1575, 375).caption("&Delete after");
        // The control declared straight after this label is the one its access key should reach,
        // so hscCount has to stay next.
        f.add(Kind::Label, "lblCount").in(p1).at(240, 3810, 1455, 135).caption("&Purge Cache Days");
        f.add(Kind::HScrollBar, "hscCount").in(p1).at(240, 3960, 2355, 255);
        f.add(Kind::TextBox, "txtCount").in(p1).at(2700, 3960, 495, 255);
        f.add(Kind::Button, "btnClose").at(120, 5000, 1215, 375).caption("&Close");
        f.add(Kind::Button, "btnPrefs").at(1440, 5000, 1215, 375).caption("Preferences");
        // Runs after the last add so that every control gets a handler. The id is copied into the
        // lambda, while the log is reached through `this`, so the fixture must stay at the address
        // where it was built.
        for (const auto& c : f.controls()) {
            const std::string id = c->id();
            c->onClick = [this, id] { log.push_back(id); };
        }
        f.markShown(true);
    }
    // The log is cleared last, so that any click recorded while switching pages doesn't count
    // towards a test's result.
    void show(int page)
    {
        f.ctl("frm", page).bringToFront();
        f.ctl("optTab", page).setValue(1);
        log.clear();
    }
    // "-" means that nothing has the focus, which lets a case expect that outcome; a null focus in
    // the case table skips the check instead.
    std::string focused() const { return f.focused() ? f.focused()->id() : "-"; }
};

} // namespace

// Each case gets its own Pages, so neither focus nor logged clicks carry over. The keys are sent
// one by one: "ppp" goes to btnPlay, btnPause and btnPlay again, with an empty log because a
// shared letter only moves the focus.
TEST(AccessKeys, OnlyControlsOnScreenTakeThem)
{
    struct Case {
        const char* name;
        int page;
        std::string keys;
        std::vector<std::string> clicked;
        const char* focus; // nullptr: not checked
    };
    const Case cases[] = {
        {"a letter unique on the page in front presses its button", 0, "e", {"btnEd"}, nullptr},
        {"a hidden page's letter does nothing", 0, "t", {}, "-"},
        {"a hidden button's letter does nothing", 1, "e", {"btnExtract"}, nullptr},
        {"the bottom row is always reached", 1, "c", {"btnClose"}, nullptr},
        {"two controls sharing a letter cycle the focus round", 0, "ppp", {}, "btnPlay"},
        {"a disabled button's letter does nothing", 0, "o", {}, "-"},
        {"a check box takes the focus and toggles", 1, "d", {"chkDel"}, "chkDel"},
        {"a label hands the focus to the control after it", 1, "p", {}, "hscCount"},
        {"letters match in either case", 1, "T", {"btnTo"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pages p;
        p.show(c.page);
        for (char k : c.keys)
            p.f.accessKey(k);
        EXPECT_EQ(p.log, c.clicked);
        if (c.focus) {
            EXPECT_EQ(p.focused(), c.focus);
        }
    }
    // The return value tells whether the key found a control: T belongs only to the page behind, E
    // to btnEd in front.
    Pages p;
    p.show(0);
    EXPECT_FALSE(p.f.accessKey('t'));
    EXPECT_TRUE(p.f.accessKey('e'));
    // Cycling: the first press focuses the first of the two, the next the other.
    p.f.accessKey('p');
    EXPECT_EQ(p.focused(), "btnPlay");
    p.f.accessKey('p');
    EXPECT_EQ(p.focused(), "btnPause");
}

TEST(AccessKeys, TabVisitsOnlyTheControlsOnScreenInDeclarationOrder)
{
    Pages p;
    p.show(1);
    std::vector<std::string> order;
    // A null start asks for the first tab stop of the form.
    const Control* at = nullptr;
    // Ten steps make exactly one round: two option buttons, six controls on the page and two
    // buttons in the bottom row. The label is no stop.
    for (int i = 0; i < 10; ++i) {
        at = p.f.nextTabStop(at);
        order.push_back(at->id());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"optTab(0)", "optTab(1)", "lstCache", "btnExtract", "btnTo", "chkDel",
                                               "hscCount", "txtCount", "btnClose", "btnPrefs"}));
    EXPECT_EQ(p.f.nextTabStop(at)->id(), "optTab(0)"); // round again
    EXPECT_EQ(p.f.nextTabStop(&p.f.ctl("optTab", 0), false)->id(), "btnPrefs");

    p.show(0);
    order.clear();
    // Starting from the second option button leaves six stops before the round closes. The hidden
    // btnEditUser and the disabled btnOff are passed over, as is the whole page behind.
    at = &p.f.ctl("optTab", 1);
    for (int i = 0; i < 6; ++i) {
        at = p.f.nextTabStop(at);
        order.push_back(at->id());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lstUser", "btnEd", "btnPlay", "btnPause", "btnClose", "btnPrefs"}));
    EXPECT_FALSE(p.f.ctl("btnExtract").onScreen());
    EXPECT_TRUE(p.f.ctl("btnExtract").usable()); // behind, not hidden
    EXPECT_FALSE(p.f.ctl("btnEditUser").onScreen());

    // A page that does not cover the other wholly leaves it on screen.
    p.f.ctl("frm", 0).at(0, 400, 3000, 4000);
    // The front page now ends at x 3000, while btnExtract starts at 4020 on the page behind.
    EXPECT_TRUE(p.f.ctl("btnExtract").onScreen());
}

// The positions are part of the test: labels sit above or to the left of the controls they name,
// so moving one can change the expected name.
TEST(AccessibleNames, ComeFromCaptionsTipsAndTheLabelsThatStandForTheControls)
{
    Form f("F");
    Control& page = f.add(Kind::Frame, "frm").at(0, 0, 6000, 5000).caption("Demo");
    f.add(Kind::Label, "lblUser").in(page).at(660, 240, 735, 195).caption("User");
    Control& user = f.add(Kind::List, "lstUser").in(page).at(660, 480, 2415, 1620);
    // Has neither a caption nor a label, so the tip is the expected name.
    Control& pic = f.add(Kind::PictureButton, "btnCopy").in(page).at(240, 480, 375, 375).tip("Copy");
    Control& play = f.add(Kind::PictureButton, "btnPlay").in(page).at(4560, 3480, 1215, 615).caption("&Play Demo");
    f.add(Kind::Label, "lblDays").in(page).at(240, 3810, 1455, 135).caption("Purge Cache Days");
    Control& bar = f.add(Kind::HScrollBar, "hscDays").in(page).at(240, 3960, 2355, 255);
    // One label serves both the scroll bar beneath it and this box to the bar's right. The label
    // is expected to win over the box's own tip.
    Control& days = f.add(Kind::TextBox, "txtDays").in(page).at(2700, 3960, 495, 255).tip("Defines the days");
    // Two label and box pairs side by side, each box starting 120 twips to the right of its
    // label's left edge; each must find its own label rather than its neighbour's.
    f.add(Kind::Label, "lblTick").in(page).at(180, 1905, 735, 135).caption("Tickrate");
    Control& tick = f.add(Kind::TextBox, "txtTick").in(page).at(300, 2065, 495, 195);
    f.add(Kind::Label, "lblLevel").in(page).at(1020, 1905, 1455, 135).caption("Level");
    Control& level = f.add(Kind::TextBox, "txtLevel").in(page).at(1140, 2065, 2535, 195);
    // The label ends at x 1455, just before the box starts at 1500, and its height lies within the
    // box's: a label to the left.
    f.add(Kind::Label, "lblExe").in(page).at(120, 4500, 1335, 195).caption("Game executable");
    Control& exe = f.add(Kind::TextBox, "txtExe").in(page).at(1500, 4460, 3960, 285);
    Control& demos = f.add(Kind::List, "lstDemos").in(page).at(4000, 240, 1000, 1000);
    // Sits just below lstDemos, which must not take it as its name; lstPacks is tied to it
    // explicitly by labelledBy.
    Control& heading = f.add(Kind::Label, "lblOther").in(page).at(4000, 1300, 1000, 195).caption("Packages");
    Control& packs = f.add(Kind::List, "lstPacks").in(page).at(4000, 1600, 1000, 800).labelledBy(heading);

    struct Case {
        const Control* c;
        const char* name;
    };
    const Case cases[] = {
        {&user, "User"},
        {&pic, "Copy"},
        {&play, "Play Demo"},
        {&bar, "Purge Cache Days"},
        {&days, "Purge Cache Days"},
        {&tick, "Tickrate"},
        {&level, "Level"},
        {&exe, "Game executable"},
        {&demos, "Demo"}, // no label: the page's caption
        {&packs, "Packages"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.c->accessibleName(), c.name) << c.c->id();
    // The name follows the label's caption.
    f.ctl("lblUser").setText("UT2004");
    EXPECT_EQ(user.accessibleName(), "UT2004");
}

// A locked box stands for shown data, so its text may name it, but only when no label does:
// txtLabelled stays "What" although it holds "data".
TEST(AccessibleNames, LinksNameNoNeighbourAndDataBoxesAreNamedByTheirText)
{
    Form f("F");
    Control& page = f.add(Kind::Frame, "frm").at(0, 0, 6000, 5000).caption("About");
    f.add(Kind::Label, "lblHeading").in(page).at(360, 3240, 2055, 255).caption("Contacts"); // a column's heading
    // Ends to the left of txtAbout on the same row, where an ordinary label could name the box; as
    // a link it must not.
    f.add(Kind::Label, "lblLink", 0).in(page).at(480, 3480, 2415, 255).caption("sorvane.example.org").link();
    Control& demos = f.add(Kind::TextBox, "txtAbout", 1).in(page).at(3240, 3480, 1935, 285).locked();
    demos.setText("demos.example.org");
    Control& typed = f.add(Kind::TextBox, "txtTyped").in(page).at(3240, 4400, 1935, 285);
    typed.setText("what the user typed");
    f.add(Kind::Label, "lblWhat").in(page).at(240, 4500, 1200, 195).caption("What");
    Control& labelled = f.add(Kind::TextBox, "txtLabelled").in(page).at(1500, 4460, 1960, 285).locked();
    labelled.setText("data");
    EXPECT_EQ(demos.accessibleName(), "demos.example.org");
    EXPECT_EQ(typed.accessibleName(), "About"); // an editable box is not named by what is typed in it
    EXPECT_EQ(labelled.accessibleName(), "What");
    // With its text gone, the locked box falls back to the page's caption, as the editable one
    // does.
    demos.setText("");
    EXPECT_EQ(demos.accessibleName(), "About");
}

// Whether a label is announced depends on what it has to say at the moment: the same label is
// silent while empty and announced once it gets text. The list is announced although no label
// names it.
TEST(AccessibleNames, EmptyLabelsAndDecorationAreNotAnnounced)
{
    Form f("F");
    Control& page = f.add(Kind::Frame, "frm").at(0, 0, 6000, 5000).caption("Profiles");
    Control& data = f.add(Kind::Label, "lblData").in(page).at(240, 240, 2000, 195).mnemonic(false);
    Control& marker = f.add(Kind::Label, "lblMarker").in(page).at(240, 600, 2000, 195).caption("&");
    Control& shape = f.add(Kind::Shape, "shp").in(page).at(0, 0, 100, 100);
    Control& list = f.add(Kind::List, "lst").in(page).at(240, 1000, 2000, 1000);
    EXPECT_FALSE(data.announced());
    EXPECT_EQ(data.accessibleName(), "");
    EXPECT_FALSE(marker.announced()); // only a marker: nothing to say
    EXPECT_FALSE(shape.announced());
    EXPECT_TRUE(list.announced());
    EXPECT_TRUE(page.announced());
    data.setText("SamplePlayer");
    EXPECT_TRUE(data.announced());
}
