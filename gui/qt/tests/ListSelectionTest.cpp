// SPDX-License-Identifier: GPL-3.0-or-later
// The selection table of forms/tests driven through real Qt mouse and key
// events on the rendered lists: the model's selection must come out as the
// table says, and the highlight must equal the model's selection after
// every step.
#include "forms/tests/ListSelectionCases.h"
#include "gui/qt/FormWindow.h"
#include "gui/qt/Widgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using forms::Control;
using forms::Form;
using forms::Kind;
using forms::testing::SelectionStep;

namespace {

// Plays scripted selection steps on a rendered list and compares what Qt shows with what the
// form's model holds. RenderedList builds a small form, opens it in a FormWindow and turns parsed
// steps into Qt events in run(); highlight() and currentRow() then read the widget back, while
// list() gives the model to compare with. The tests wait until the window is exposed before
// sending events, because clicks are aimed by row position. Each test or table case builds a fresh
// RenderedList, so no selection carries over.
class RenderedList {
public:
    explicit RenderedList(bool extended)
    {
        form.setSize(6000, 5000);
        Control& list = form.add(Kind::List, "lst").at(240, 240, 2955, 3000);
        list.multi(extended ? forms::MultiSelect::Extended : forms::MultiSelect::None);
        form.add(Kind::Button, "btnOk").at(3600, 240, 1215, 375).caption("&Ok");
        list.addItems(forms::testing::selectionRows());
        win = std::make_unique<sorvqt::FormWindow>(form);
        win->open();
        // The cast is unchecked: it relies on the window rendering a List control as a ListWidget.
        widget = static_cast<sorvqt::ListWidget*>(win->widgetFor(list));
        // A page of exactly the table's rows.
        const int rowH = widget->sizeHintForRow(0);
        const int frame = widget->height() - widget->viewport()->height();
        // resize() sets the outer height, so the frame is added to what the rows need. The half
        // row is slack that shows no further whole row: for a page of 4 rows of 16 pixels the
        // viewport gets 64 + 8 = 72 pixels.
        widget->resize(widget->width(), frame + rowH * forms::testing::kSelectionPageRows + rowH / 2);
    }
    ~RenderedList() { win->detach(); }

    Control& list() { return form.ctl("lst"); }
    QPoint centre(int row) { return widget->rowRect(row).center(); }

    // Mouse steps go to the viewport, where Qt's scroll areas take them, and key steps to the list
    // widget itself.
    void run(const SelectionStep& s)
    {
        Qt::KeyboardModifiers m;
        if (s.ctrl)
            m |= Qt::ControlModifier;
        if (s.shift)
            m |= Qt::ShiftModifier;
        QWidget* vp = widget->viewport();
        switch (s.op) {
        case SelectionStep::Click: QTest::mouseClick(vp, Qt::LeftButton, m, centre(s.row)); break;
        case SelectionStep::Press: QTest::mousePress(vp, Qt::LeftButton, m, centre(s.row)); break;
        case SelectionStep::Move: {
            const QPoint p = centre(s.row);
            // A move is caused by no button, hence NoButton, but the left one is given as held
            // down. That state makes it a drag and not a mere hover.
            QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, m);
            QApplication::sendEvent(vp, &move);
            break;
        }
        case SelectionStep::Release:
            // Released over the current row, so that the release points at no other row. With no
            // current row the index is negative and has no rectangle, so row 0 is used.
            QTest::mouseRelease(vp, Qt::LeftButton, m, centre(list().listIndex() < 0 ? 0 : list().listIndex()));
            break;
        case SelectionStep::Key: {
            // Indexed by the step's key value, so the order must match that enum; a key added
            // there without an entry here would read past the end.
            static const Qt::Key keys[] = {Qt::Key_Up,     Qt::Key_Down,     Qt::Key_Home,  Qt::Key_End,
                                           Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_A};
            QTest::keyClick(widget, keys[int(s.key)], m);
            break;
        }
        // Typed characters are sent without the modifiers gathered above.
        case SelectionStep::Char: QTest::keyClick(widget, s.ch); break;
        }
    }

    // The highlight as one character per row: 'x' drawn and told to screen
    // readers, '.' neither; 'd' drawn only, 's' told only. And the row with
    // the focus frame.
    std::string highlight() const
    {
        std::string out;
        for (int r = 0; r < widget->count(); ++r) {
            const bool drawn = widget->highlighted(r);
            const bool told = widget->selectionModel()->isSelected(widget->model()->index(r, 0));
            // A 'd' or 's' can never match a model string of 'x' and '.', so the comparison fails
            // and its text shows which side is out of step.
            out += drawn ? (told ? 'x' : 'd') : (told ? 's' : '.');
        }
        return out;
    }
    int currentRow() const { return widget->currentRow(); }

    // Declared before win because members are destroyed in reverse order: the window goes first
    // and never outlives the form it was built on.
    Form form{"FList"};
    std::unique_ptr<sorvqt::FormWindow> win;
    // Not owned here; it is obtained from win and must not be used after win is gone.
    sorvqt::ListWidget* widget = nullptr;
};

TEST(ListSelectionQt, EveryKeyAndMouseSequenceLeavesTheModelsSelectionHighlighted)
{
    for (const auto& c : forms::testing::selectionCases()) {
        SCOPED_TRACE(c.name);
        RenderedList r(c.extended);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(r.win.get()));
        // Page Up and Page Down move by the rows shown, so the table's expected rows hold only at
        // this page size.
        ASSERT_EQ(r.widget->visibleRows(), forms::testing::kSelectionPageRows);
        r.list().setFocus();
        for (const std::string& step : c.steps) {
            r.run(forms::testing::parseSelectionStep(step));
            // Checked after each step, so a highlight that lags and later catches up still fails.
            // ASSERT leaves the whole test at the first mismatch, and later cases do not run.
            ASSERT_EQ(r.highlight(), forms::testing::selectionOf(r.list())) << "after " << step;
            ASSERT_EQ(r.currentRow(), r.list().listIndex()) << "after " << step;
        }
        EXPECT_EQ(forms::testing::selectionOf(r.list()), c.selected);
        EXPECT_EQ(r.list().listIndex(), c.current);
        // An anchor of -2 in the table means it is not checked; any other value, -1 included, is
        // compared.
        if (c.anchor != -2) {
            EXPECT_EQ(r.list().anchor(), c.anchor);
        }
    }
}

// The drag beyond the rows shown reaches one row past them, and the list
// scrolls on while the mouse stays outside (the rule of forms/Input.h).
TEST(ListSelectionQt, ADragBeyondTheRowsShownReachesOneRowPastThem)
{
    RenderedList r(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r.win.get()));
    ASSERT_EQ(r.widget->visibleRows(), forms::testing::kSelectionPageRows);
    r.list().setFocus();
    QWidget* vp = r.widget->viewport();
    auto moveTo = [&](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    };
    QTest::mousePress(vp, Qt::LeftButton, {}, r.centre(1));
    const int below = vp->height() + 20;
    // The drag began on row 1 and the page shows rows 0 to 3, so one row past it is row 4 and rows
    // 1 to 4 are selected.
    moveTo(QPoint(10, below));
    EXPECT_EQ(forms::testing::selectionOf(r.list()), ".xxxx...");
    EXPECT_EQ(r.list().listIndex(), 4);
    moveTo(QPoint(12, below)); // still below: one more
    EXPECT_EQ(forms::testing::selectionOf(r.list()), ".xxxxx..");
    EXPECT_EQ(r.list().listIndex(), 5);
    EXPECT_EQ(r.highlight(), ".xxxxx..");
    // Back above the view: one row before the first shown.
    const int top = r.widget->indexAt(QPoint(10, 0)).row();
    // The top row is read before this move, which may itself scroll the list. If row 2 is on top,
    // row 1 is expected; if row 0 is, the index stays 0.
    moveTo(QPoint(10, -20));
    EXPECT_EQ(r.list().listIndex(), std::max(0, top - 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, 5));
}

TEST(ListSelectionQt, KeysTheListDoesNotUseReachTheWindowAndChangeNoSelection)
{
    RenderedList r(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r.win.get()));
    int oks = 0;
    // Counts presses of the default button. The final count of 1 proves both that Return reached
    // it and that none of the earlier keys did.
    r.form.ctl("btnOk").onClick = [&] { ++oks; };
    r.form.setDefaultButton(&r.form.ctl("btnOk"));
    r.list().setFocus();
    r.list().clickRow(2);
    r.list().clickRow(4, false, true);
    const std::string before = forms::testing::selectionOf(r.list());
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    // Some of these have a meaning in Qt's own item views, such as F2 to edit and Ctrl+C to copy.
    const Case cases[] = {
        {Qt::Key_Insert, {}},   {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_F2, {}},       {Qt::Key_Backspace, {}},
        {Qt::Key_Delete, {}},   {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Asterisk, {}},
    };
    for (const Case& c : cases)
        QTest::keyClick(r.widget, c.key, c.mods);
    EXPECT_EQ(forms::testing::selectionOf(r.list()), before);
    EXPECT_EQ(r.highlight(), before);
    QTest::keyClick(r.widget, Qt::Key_Return);
    EXPECT_EQ(oks, 1);

    // A selection changed behind the control's back is put back.
    r.widget->selectAll();
    // selectAll() acts on the Qt widget alone, so the model still holds the old selection and the
    // highlight must return to it.
    EXPECT_EQ(r.highlight(), before);
    r.widget->setCurrentIndex(r.widget->model()->index(0, 0));
    EXPECT_EQ(r.currentRow(), r.list().listIndex());
}

} // namespace
