// SPDX-License-Identifier: GPL-3.0-or-later
// A list's double click, its popup menu and Enter on a list that answers
// double clicks.
#include "forms/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace forms;

namespace {

// Checks what a list selects and raises on double clicks, right clicks, menu choices and Enter.
// Each test builds a scene: a shown form with a four-row list and a default button, whose handlers
// append texts such as "click 3" to one event log. A test clears the log after its set-up and
// compares it whole, so the order of events and the lack of them are both checked. The handlers
// hold the scene's address and the controls are references into its form, so a scene must stay
// where it was built.
struct Scene {
    // Must come before the two references: members are initialised in order of declaration, and
    // both controls come from f.add.
    Form f{"F"};
    Control& list;
    Control& ok;
    std::vector<std::string> events;

    explicit Scene(MultiSelect m = MultiSelect::Extended)
        : list(f.add(Kind::List, "lst").multi(m)), ok(f.add(Kind::Button, "btnOk").caption("OK"))
    {
        list.addItems({"a", "b", "c", "d"});
        list.popupMenu({"Extract from cache", "Other"});
        // Reads the current row when the event arrives, so the log also shows that the row had
        // moved before the handler ran.
        list.onClick = [this] { events.push_back("click " + std::to_string(list.listIndex())); };
        list.onDblClick = [this] { events.push_back("dbl " + std::to_string(list.listIndex())); };
        list.onMenu = [this](int i) { events.push_back("menu " + std::to_string(i)); };
        ok.onClick = [this] { events.push_back("ok"); };
        // Gives Enter a second place to go: an "ok" in the log means that the list did not take
        // the key.
        f.setDefaultButton(&ok);
        f.markShown(true);
    }
    std::vector<bool> selection() const
    {
        std::vector<bool> s;
        for (int r = 0; r < list.listCount(); ++r)
            s.push_back(list.selected(r));
        return s;
    }
};

} // namespace

TEST(ListDoubleClick, SelectsTheRowAloneThenRaisesDblClick)
{
    Scene s;
    // Rows 0 and 2 are selected first, so the double click has both to drop.
    s.list.clickRow(0);
    s.list.clickRow(2, true);
    s.events.clear();
    s.list.doubleClickRow(3);
    EXPECT_EQ(s.events, (std::vector<std::string>{"click 3", "dbl 3"}));
    EXPECT_EQ(s.selection(), (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(s.list.hasFocus());

    s.events.clear();
    s.list.doubleClickRow(4); // below the rows
    // Row 1 exists, so only the disabled state can keep this double click quiet.
    s.list.setEnabled(false);
    s.list.doubleClickRow(1);
    EXPECT_TRUE(s.events.empty());
}

TEST(ListPopupMenu, RightClickKeepsASelectedRowAndSelectsAnUnselectedOneAlone)
{
    Scene s;
    s.list.clickRow(1);
    s.list.clickRow(2, false, true); // rows 1 and 2
    s.events.clear();

    // Row 2 is part of the selection, so rows 1 and 2 both stay selected and no click is raised.
    s.list.rightClickRow(2);
    EXPECT_TRUE(s.events.empty());
    EXPECT_EQ(s.selection(), (std::vector<bool>{false, true, true, false}));

    // A right click off the rows leaves the selection alone.
    s.list.rightClickRow(-1);
    EXPECT_EQ(s.selection(), (std::vector<bool>{false, true, true, false}));

    s.list.rightClickRow(0);
    EXPECT_EQ(s.events, (std::vector<std::string>{"click 0"}));
    EXPECT_EQ(s.selection(), (std::vector<bool>{true, false, false, false}));

    s.events.clear();
    s.list.chooseMenu(0);
    s.list.chooseMenu(1);
    // The two captions make 0 and 1 the valid choices; 2 and -1 lie just outside and raise
    // nothing.
    s.list.chooseMenu(2); // no such caption
    s.list.chooseMenu(-1);
    EXPECT_EQ(s.events, (std::vector<std::string>{"menu 0", "menu 1"}));
    EXPECT_EQ(s.list.popupCaptions(), (std::vector<std::string>{"Extract from cache", "Other"}));
}

TEST(ListPopupMenu, SingleSelectionListAndUnusableList)
{
    Scene s(MultiSelect::None);
    s.list.setListIndex(1);
    s.events.clear();
    s.list.rightClickRow(1);
    EXPECT_TRUE(s.events.empty());
    s.list.rightClickRow(3);
    EXPECT_EQ(s.events, (std::vector<std::string>{"click 3"}));

    s.events.clear();
    // A hidden list ignores both the right click and the menu choice, though row 0 and caption 0
    // exist.
    s.list.setVisible(false);
    s.list.rightClickRow(0);
    s.list.chooseMenu(0);
    EXPECT_TRUE(s.events.empty());
}

TEST(ListEnter, AListThatAnswersDoubleClicksTakesEnter)
{
    Scene s;
    s.list.clickRow(1);
    s.events.clear();
    // The outcome of Enter depends on which control has the focus, so the test stops here if the
    // click did not give it to the list.
    ASSERT_TRUE(s.list.hasFocus());
    s.f.pressEnter();
    EXPECT_EQ(s.events, (std::vector<std::string>{"dbl 1"}));

    // Without a current row Enter does nothing there.
    s.events.clear();
    // Clearing removes the current row but not the handler. The log stays without "ok" too, so the
    // list keeps Enter from the default button.
    s.list.clear();
    s.f.pressEnter();
    EXPECT_TRUE(s.events.empty());

    // A list without a double-click handler leaves Enter to the default button.
    Control& other = s.f.add(Kind::List, "lstOther");
    other.addItem("x");
    // The click brings the focus to this list, which has a current row but no double-click
    // handler.
    other.clickRow(0);
    s.events.clear();
    s.f.pressEnter();
    EXPECT_EQ(s.events, (std::vector<std::string>{"ok"}));
}
