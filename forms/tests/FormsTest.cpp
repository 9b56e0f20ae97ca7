// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Forms.h"
#include "forms/Dialogs.h"

#include <gtest/gtest.h>

using namespace forms;

namespace {

// Checks how form controls answer the program and the user: which events fire, which rows are
// selected, where the focus goes and when a form unloads. Each test builds its own form, keeps the
// references that add returns, and compares counters and state after each action. Focus needs the
// form marked as shown first. The last test queues answers for scripted dialogs before opening
// them.
struct Counted {
    int clicks = 0, changes = 0;
};

} // namespace

TEST(FormsList, SelectionRaisesClickAlsoWhenSetByTheProgram)
{
    Form f("F");
    Control& list = f.add(Kind::List, "lst");
    int clicks = 0;
    list.onClick = [&] { ++clicks; };
    list.addItem("a");
    list.addItem("b");
    list.setListIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.text(), "b");
    EXPECT_TRUE(list.selected(1));
    list.setListIndex(1); // the same row again still raises it
    EXPECT_EQ(clicks, 2);
    list.clear(); // clearing raises nothing and leaves no current row
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_EQ(list.text(), "");
    // The list is empty after clear, so even row 0 is out of range.
    EXPECT_THROW(list.setListIndex(0), std::out_of_range);
}

TEST(FormsList, ExtendedSelectionKeepsRowsWhenTheCurrentRowMoves)
{
    Form f("F");
    Control& list = f.add(Kind::List, "lst").multi(MultiSelect::Extended);
    for (const char* s : {"a", "b", "c", "d", "e"})
        list.addItem(s);
    // A plain click selects row 1 and sets the anchor from which the Shift click below extends.
    list.clickRow(1);
    list.clickRow(3, false, true); // Shift: range 1..3
    EXPECT_TRUE(list.selected(1) && list.selected(2) && list.selected(3));
    EXPECT_FALSE(list.selected(0) || list.selected(4));
    list.clickRow(2, true); // Ctrl: toggles one row
    EXPECT_FALSE(list.selected(2));
    list.setListIndex(4); // the program moves the cursor only
    EXPECT_EQ(list.listIndex(), 4);
    // In an extended list the current row and the selection are separate, unlike the
    // single-selection list above, where setListIndex also selects.
    EXPECT_FALSE(list.selected(4));
    EXPECT_TRUE(list.selected(1));
}

TEST(FormsValues, ScrollBarRaisesChangeOnlyForANewValueAndStaysInRange)
{
    Form f("F");
    Control& bar = f.add(Kind::HScrollBar, "hsc").range(0, 1000, 10, 100);
    int changes = 0;
    bar.onChange = [&] { ++changes; };
    bar.setValue(120);
    bar.setValue(120);
    EXPECT_EQ(changes, 1);
    // The large step is 100, so 120 becomes 220.
    bar.scrollLarge(+1);
    EXPECT_EQ(bar.value(), 220);
    bar.scrollTo(5000);
    EXPECT_EQ(bar.value(), 1000);
    bar.scrollSmall(+1); // already at the end: no change
    // The three changes are 0 to 120, 120 to 220, and 220 to 1000, where the request for 5000 was
    // cut to the maximum.
    EXPECT_EQ(changes, 3);
    bar.setValue(-4);
    EXPECT_EQ(bar.value(), 0);
}

TEST(FormsValues, TextBoxChangeAndCheckAndOptionClicks)
{
    Form f("F");
    Control& box = f.add(Kind::TextBox, "txt");
    Control& chk = f.add(Kind::CheckBox, "chk");
    Control& frame = f.add(Kind::Frame, "frm");
    Control& o0 = f.add(Kind::OptionButton, "opt", 0).in(frame);
    Control& o1 = f.add(Kind::OptionButton, "opt", 1).in(frame);
    Control& other = f.add(Kind::OptionButton, "optOther"); // another container
    Counted c;
    box.onChange = [&] { ++c.changes; };
    chk.onClick = [&] { ++c.clicks; };
    int optClicks = 0;
    o1.onClick = [&] { ++optClicks; };
    box.setText("x");
    box.setText("x");
    EXPECT_EQ(c.changes, 1);
    chk.click();
    EXPECT_EQ(chk.value(), 1);
    chk.setValue(1); // same value: no Click
    EXPECT_EQ(c.clicks, 1);
    // Pressed before the framed buttons, so that the check below shows that option buttons exclude
    // each other only within one container.
    other.setValue(1);
    o0.setValue(1);
    o1.click();
    EXPECT_EQ(o0.value(), 0);
    EXPECT_EQ(o1.value(), 1);
    EXPECT_EQ(other.value(), 1);
    o1.click(); // the pressed button clicked again runs its handler again
    // One click from becoming pressed and one from the repeat.
    EXPECT_EQ(optClicks, 2);
}

TEST(FormsFocus, FocusNeedsAShownFormAndRaisesLostFocus)
{
    Form f("F");
    Control& a = f.add(Kind::TextBox, "a");
    Control& b = f.add(Kind::List, "b");
    Control& label = f.add(Kind::Label, "lbl");
    Control& frame = f.add(Kind::Frame, "frm");
    Control& inner = f.add(Kind::TextBox, "inner").in(frame);
    int lost = 0;
    a.onLostFocus = [&] { ++lost; };
    EXPECT_FALSE(a.setFocus()); // the form is not shown yet
    f.markShown(true);
    EXPECT_TRUE(a.setFocus());
    EXPECT_TRUE(b.setFocus());
    // Moving the focus to b is what raises the event on a.
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(label.setFocus());
    frame.setVisible(false);
    // The box itself is visible, but its hidden container keeps it from taking the focus. The
    // refused request leaves the focus on b.
    EXPECT_FALSE(inner.setFocus());
    EXPECT_TRUE(b.hasFocus());

    // A click takes the focus before its handler runs; a label's takes none.
    Control& tab = f.add(Kind::OptionButton, "opt");
    bool focusedInHandler = false;
    // Reads the focus inside the handler, since a check after click returns could not show which
    // came first.
    tab.onClick = [&] { focusedInHandler = tab.hasFocus(); };
    tab.click();
    EXPECT_TRUE(focusedInHandler);
    label.click();
    EXPECT_TRUE(tab.hasFocus());
}

TEST(FormsForm, DefaultAndCancelButtonsAndASingleUnload)
{
    Form f("F");
    Control& ok = f.add(Kind::Button, "ok");
    Control& cancel = f.add(Kind::Button, "cancel");
    int oks = 0, unloads = 0;
    ok.onClick = [&] { ++oks; };
    cancel.onClick = [&] { f.unload(); };
    f.onUnload = [&] {
        ++unloads;
        // Without a guard in unload, this call would run the handler again without end.
        f.unload(); // a nested request while unloading is ignored
    };
    f.setDefaultButton(&ok);
    f.setCancelButton(&cancel);
    f.markShown(true);
    f.pressEnter();
    EXPECT_EQ(oks, 1);
    // Escape clicks the cancel button, whose handler unloads the form.
    f.pressEscape();
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(f.shown());
    f.closeBox();
    // The form is already unloaded, so its close box raises no second unload.
    EXPECT_EQ(unloads, 1);
    EXPECT_THROW(f.ctl("missing"), std::out_of_range);
    EXPECT_THROW(f.add(Kind::Button, "ok"), std::logic_error);
}

TEST(FormsForm, BringToFrontOrdersFrames)
{
    Form f("F");
    Control& f0 = f.add(Kind::Frame, "frm", 0);
    Control& f1 = f.add(Kind::Frame, "frm", 1);
    // With nothing raised yet, the frame added last is in front.
    EXPECT_EQ(frontMost(f.array("frm")), &f1);
    f0.bringToFront();
    EXPECT_EQ(frontMost(f.array("frm")), &f0);
}

TEST(ScriptedDialogsTest, AnswersInOrderAndRecordsEveryBox)
{
    ScriptedDialogs d;
    d.answer(mb::Yes);
    d.answer("Clan");
    EXPECT_EQ(d.msgBox("Sure?", mb::YesNo | mb::Question, "T"), mb::Yes);
    EXPECT_EQ(d.inputBox("Name", "T2", "def", 30, 330), "Clan");
    // Nothing queued: the safe answers.
    EXPECT_EQ(d.msgBox("Again?", mb::OkCancel, "T"), mb::Cancel);
    EXPECT_EQ(d.msgBox("Info", mb::OkOnly, "T"), mb::Ok);
    EXPECT_EQ(d.inputBox("Name", "T2", "", 0, 0), "");
    // Three message boxes and two input boxes, recorded whether or not an answer was queued.
    ASSERT_EQ(d.shown().size(), 5u);
    EXPECT_EQ(d.shown()[0].style, mb::YesNo | mb::Question);
    EXPECT_EQ(d.shown()[1].defaultText, "def");
    EXPECT_EQ(d.shown()[1].y, 330);
    // Index 2 is the "Again?" box, the first opened after the queue ran out.
    EXPECT_FALSE(d.shown()[2].answered);
    EXPECT_EQ(d.messages().size(), 3u);

    Form form("FModal");
    // The script runs while the modal form is up, so it can check or operate the form before
    // showModal returns.
    d.answer(ScriptedDialogs::ModalScript([](Form& f) { EXPECT_TRUE(f.shown()); }));
    d.showModal(form, nullptr);
    EXPECT_FALSE(form.shown()); // left open by the script: closed by its close box
}
