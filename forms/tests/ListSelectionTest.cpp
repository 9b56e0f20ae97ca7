// SPDX-License-Identifier: GPL-3.0-or-later
// The selection rules of lists, on the model alone.
#include "forms/Forms.h"
#include "forms/tests/ListSelectionCases.h"

#include <gtest/gtest.h>

using namespace forms;
using forms::testing::SelectionStep;

namespace {

// Plays the shared sequences on a bare list control and checks the selection, current row and
// anchor they leave. Each step string is parsed and then handed to run, which turns it into one
// call on the control; Click and Press make the same call, and a later Move drags on from there.
// Further tests count the click events a sequence raises and cover an anchor set by the program,
// an empty list and a disabled one. Each case builds its own form, so no state passes from one
// case to the next.
void run(Control& list, const SelectionStep& s)
{
    switch (s.op) {
    case SelectionStep::Click:
    case SelectionStep::Press: list.clickRow(s.row, s.ctrl, s.shift); break;
    case SelectionStep::Move: list.dragToRow(s.row); break;
    case SelectionStep::Release: list.mouseUp(); break;
    // The list is told the page size with each key, so the paging cases hold only with the value
    // their rows were worked out for.
    case SelectionStep::Key: list.listKey(s.key, s.ctrl, s.shift, forms::testing::kSelectionPageRows); break;
    case SelectionStep::Char: list.listChar(s.ch); break;
    }
}

} // namespace

TEST(ListSelection, EverySequenceLeavesItsSelection)
{
    for (const auto& c : forms::testing::selectionCases()) {
        // Puts the case's name into a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.name);
        Form f("F");
        Control& list = f.add(Kind::List, "lst").multi(c.extended ? MultiSelect::Extended : MultiSelect::None);
        list.addItems(forms::testing::selectionRows());
        f.markShown(true);
        for (const std::string& step : c.steps)
            run(list, forms::testing::parseSelectionStep(step));
        EXPECT_EQ(forms::testing::selectionOf(list), c.selected);
        EXPECT_EQ(list.listIndex(), c.current);
        if (c.anchor != -2) {
            EXPECT_EQ(list.anchor(), c.anchor);
        }
    }
}

TEST(ListSelection, ClickIsRaisedWhenTheSelectionOrCurrentRowChanges)
{
    struct Case {
        const char* name;
        bool extended;
        std::vector<std::string> steps; // after "click 0"
        int clicks;
    };
    // The counts go by change, apart from mouse clicks. A second ctrl+a finds the rows selected
    // already and adds nothing, ctrl+down counts because the current row moves, and clicking the
    // selected row again still counts 1.
    const Case cases[] = {
        {"up on the first row of a single list", false, {"up", "home"}, 0},
        {"ctrl+a twice", true, {"ctrl+a", "ctrl+a"}, 1},
        {"ctrl+a in a single list", false, {"ctrl+a"}, 0},
        {"a move with ctrl", true, {"ctrl+down"}, 1},
        {"space on the only selected row", true, {"space"}, 0},
        {"a drag that stays on its row", true, {"move 0"}, 0},
        {"a click on the selected row again", false, {"click 0"}, 1},
        {"a letter no row starts with", true, {"char z"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f("F");
        Control& list = f.add(Kind::List, "lst").multi(c.extended ? MultiSelect::Extended : MultiSelect::None);
        list.addItems(forms::testing::selectionRows());
        list.clickRow(0);
        int clicks = 0;
        // Set after the click on row 0, so that click is not counted.
        list.onClick = [&] { ++clicks; };
        for (const std::string& step : c.steps)
            run(list, forms::testing::parseSelectionStep(step));
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(ListSelection, TheProgramMovesTheAnchorWithTheCurrentRowAndEmptyListsIgnoreKeys)
{
    Form f("F");
    Control& list = f.add(Kind::List, "lst").multi(MultiSelect::Extended);
    // An empty list still reports the key as taken, though its current row stays -1. The disabled
    // list further down returns false instead.
    EXPECT_TRUE(list.listKey(ListKey::Down, false, true));
    EXPECT_EQ(list.listIndex(), -1);
    list.addItems(forms::testing::selectionRows());
    list.setListIndex(3); // as a refill restores the current row
    EXPECT_EQ(list.anchor(), 3);
    // The range starts at the anchor that setListIndex moved, so shift+down from row 3 selects
    // rows 3 and 4.
    list.listKey(ListKey::Down, false, true);
    EXPECT_EQ(forms::testing::selectionOf(list), "...xx...");
    list.clear();
    EXPECT_EQ(list.anchor(), -1);
    EXPECT_EQ(list.listIndex(), -1);

    // A disabled list takes no action.
    list.addItems({"a", "b"});
    // The rows are added first, so ".." shows that neither the click nor the select-all key
    // reached them.
    list.setEnabled(false);
    list.clickRow(1);
    EXPECT_FALSE(list.listKey(ListKey::SelectAll, true));
    EXPECT_EQ(forms::testing::selectionOf(list), "..");
}
