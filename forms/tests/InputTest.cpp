// SPDX-License-Identifier: GPL-3.0-or-later
// The rules every renderer shares: Enter, the Tab walk, the first focus, the
// list keys and mouse, the keyboard menu's place, the delayed progress
// window, the text decoding, the access-key markers and twips.
#include "forms/Input.h"
#include "forms/Dialogs.h"
#include "forms/Measure.h"
#include "forms/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace forms;

namespace {

// A shown form: a text box, a list, two buttons (the second the default)
// and a label, in that declaration order.
struct SmallForm {
    // The form must stay the first member: members are initialised in declaration order, and each
    // reference below is bound to a control that f.add returns. The order of those adds is also
    // the Tab order the tests expect.
    Form f{"frm"};
    Control& box = f.add(Kind::TextBox, "txt").at(0, 0, 1500, 300);
    Control& list = f.add(Kind::List, "lst").at(0, 400, 1500, 1500);
    Control& one = f.add(Kind::Button, "cmdOne").at(0, 2000, 900, 300);
    Control& two = f.add(Kind::Button, "cmdTwo").at(1000, 2000, 900, 300);
    Control& label = f.add(Kind::Label, "lbl").at(0, 2400, 900, 300);
    std::vector<std::string> pressed;
    // The handlers capture this, so a SmallForm has to stay where it was built; a copy's buttons
    // would still write into the first one's list.
    SmallForm()
    {
        f.setDefaultButton(&two);
        one.onClick = [this] { pressed.push_back("one"); };
        two.onClick = [this] { pressed.push_back("two"); };
        // Eight rows, indexes 0 to 7, and none of them current until a test picks one.
        for (const char* r : {"a", "b", "c", "d", "e", "f", "g", "h"})
            list.addItem(r);
        f.markShown(true);
    }
};

// Stands for a renderer that can focus every control, so whatever is still passed over was ruled
// out by the shared rules themselves.
const CanFocus kAll = [](const Control&) { return true; };

} // namespace

TEST(InputEnter, AFocusedCommandButtonPressesItselfElseTheDefaultButton)
{
    struct Case {
        const char* focus; // control name, "" for none
        bool oneEnabled;
        const char* pressed;
    };
    const Case cases[] = {
        {"cmdOne", true, "one"},  {"cmdTwo", true, "two"}, {"txt", true, "two"},
        {"", true, "two"},        {"lst", true, "two"}, // the list answers no double clicks
        {"cmdOne", false, "two"},                       // a disabled button passes Enter on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("focus '") + c.focus + "'");
        SmallForm s;
        // An empty name gives a null pointer, which is how pressEnter is told that nothing has the
        // focus.
        Control* focused = *c.focus ? &s.f.ctl(c.focus) : nullptr;
        if (focused) {
            ASSERT_TRUE(focused->setFocus());
        }
        // Disabling comes after setFocus on purpose: the last case needs a button that holds the
        // focus and is disabled, and Enter must then reach cmdTwo.
        s.one.setEnabled(c.oneEnabled);
        pressEnter(s.f, focused);
        EXPECT_EQ(s.pressed, std::vector<std::string>{c.pressed});
    }
    // A list that answers double clicks takes Enter, but only on a row.
    SmallForm s;
    int dbl = 0;
    s.list.onDblClick = [&] { ++dbl; };
    s.list.setFocus();
    // No row is current yet. Enter runs no double click, but it does not fall through to the
    // default button either: the list has taken the key.
    pressEnter(s.f, &s.list);
    EXPECT_EQ(dbl, 0);
    EXPECT_TRUE(s.pressed.empty());
    s.list.setListIndex(2);
    pressEnter(s.f, &s.list);
    EXPECT_EQ(dbl, 1);
}

TEST(InputFocus, TabWalksTheStopsTheRendererCanFocusAndWraps)
{
    SmallForm s;
    // Turns a null target into "-", so a failed comparison prints a name instead of reading
    // through a null pointer.
    auto name = [](const Control* c) { return c ? c->name() : std::string("-"); };
    EXPECT_EQ(name(tabTarget(s.f, &s.box, true, kAll)), "lst");
    EXPECT_EQ(name(tabTarget(s.f, &s.two, true, kAll)), "txt"); // the label is no stop; wraps
    // Backwards from the first stop wraps to the last one, which is cmdTwo, since the label
    // declared after it does not count.
    EXPECT_EQ(name(tabTarget(s.f, &s.box, false, kAll)), "cmdTwo");
    EXPECT_EQ(name(tabTarget(s.f, nullptr, true, kAll)), "txt");
    // Stops the renderer cannot focus are passed over; a disabled one is no stop.
    const CanFocus noList = [&](const Control& c) { return &c != &s.list; };
    EXPECT_EQ(name(tabTarget(s.f, &s.box, true, noList)), "cmdOne");
    s.one.setEnabled(false);
    // Two different reasons to skip add up here: the predicate refuses the list, cmdOne is
    // disabled, and so cmdTwo is next.
    EXPECT_EQ(name(tabTarget(s.f, &s.box, true, noList)), "cmdTwo");
    // Alone on the form: no other stop to go to.
    const CanFocus onlyBox = [&](const Control& c) { return &c == &s.box; };
    // The walk answers null rather than the control it started from, so a caller can tell that the
    // focus has nowhere to move.
    EXPECT_EQ(tabTarget(s.f, &s.box, true, onlyBox), nullptr);
    const CanFocus none = [](const Control&) { return false; };
    // With no start and no acceptable stop the walk still has to end.
    EXPECT_EQ(tabTarget(s.f, nullptr, true, none), nullptr);
}

TEST(InputFocus, AShownFormFocusesItsFocusedControlElseTheFirstStop)
{
    SmallForm s;
    EXPECT_EQ(firstFocus(s.f, kAll), &s.box);
    s.box.setVisible(false);
    EXPECT_EQ(firstFocus(s.f, kAll), &s.list);
    const CanFocus noList = [&](const Control& c) { return &c != &s.list; };
    EXPECT_EQ(firstFocus(s.f, noList), &s.one);
    ASSERT_TRUE(s.two.setFocus());
    // A control that already holds the focus wins over earlier stops, here over the list, which
    // would otherwise come first.
    EXPECT_EQ(firstFocus(s.f, kAll), &s.two);
    s.two.setEnabled(false); // the focused control went out of reach
    // The search starts again from the first stop, and the list is the answer because the box is
    // still hidden from the step above.
    EXPECT_EQ(firstFocus(s.f, kAll), &s.list);
}

TEST(InputList, KeyMap)
{
    struct Case {
        Key key;
        Mods mods;
        std::optional<ListKey> want;
    };
    // The three flags are Ctrl, Shift and Alt, in that order; the bare Mods values further down
    // rely on it.
    const Mods none{}, ctrl{true, false, false}, shift{false, true, false}, alt{false, false, true};
    const Mods ctrlShift{true, true, false};
    const Case cases[] = {
        {Key::Up, none, ListKey::Up},         {Key::Left, none, ListKey::Up},
        {Key::Down, shift, ListKey::Down},    {Key::Right, ctrl, ListKey::Down},
        {Key::Home, none, ListKey::Home},     {Key::End, ctrlShift, ListKey::End},
        {Key::PageUp, none, ListKey::PageUp}, {Key::PageDown, shift, ListKey::PageDown},
        {Key::Space, ctrl, ListKey::Space},   {Key::A, ctrl, ListKey::SelectAll},
        {Key::A, none, std::nullopt},                                         // a letter: the type-ahead search
        {Key::A, ctrlShift, std::nullopt},    {Key::Down, alt, std::nullopt}, // Alt keys belong to the window
        {Key::F10, shift, std::nullopt},      {Key::Other, none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        // An empty result means that the key is not one of the list's own and stays free for other
        // handling.
        EXPECT_EQ(listKeyFor(c.key, c.mods), c.want);
    }
    EXPECT_TRUE(opensMenu(Key::F10, shift));
    EXPECT_FALSE(opensMenu(Key::F10, none));
    // Only Shift by itself makes F10 a menu key; Ctrl or Alt held along with it turns the key
    // down.
    EXPECT_FALSE(opensMenu(Key::F10, ctrlShift));
    EXPECT_FALSE(opensMenu(Key::F10, Mods{false, true, true}));
    EXPECT_FALSE(opensMenu(Key::Other, shift));
}

TEST(InputList, APressBelowTheRowsSelectsNothingAndStartsNoDrag)
{
    SmallForm s;
    s.list.setListIndex(2);
    int clicks = 0;
    s.list.onClick = [&] { ++clicks; };
    ListMouse m;
    // Row -1 is a press below the last row. It is refused without a click and without touching the
    // current row.
    EXPECT_FALSE(m.press(s.list, -1, false, false));
    EXPECT_FALSE(m.dragging());
    // Row 5 is a valid row, yet the drag is refused because the press before it never started one.
    EXPECT_FALSE(m.drag(s.list, DragPlace::OnRow, 5, 0, 4));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(s.list.listIndex(), 2);
    EXPECT_TRUE(m.press(s.list, 4, false, false));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(s.list.listIndex(), 4);
}

TEST(InputList, TheSecondPressOfADoubleClickSelectsNothingUnlessTheListAnswersIt)
{
    SmallForm s;
    ListMouse m;
    m.press(s.list, 1, false, false);
    m.release();
    // The list has no double click handler at this point, so row 3 is ignored and row 1, chosen by
    // the first press, stays current.
    m.secondPress(s.list, 3); // the second press landed on another row
    EXPECT_EQ(s.list.listIndex(), 1);
    EXPECT_FALSE(m.dragging());
    std::vector<int> dbl;
    // Records the current row at the moment of the call, so the expected 3 also proves that the
    // row is selected before the handler runs.
    s.list.onDblClick = [&] { dbl.push_back(s.list.listIndex()); };
    m.secondPress(s.list, -1); // below the rows
    EXPECT_TRUE(dbl.empty());
    m.secondPress(s.list, 3);
    EXPECT_EQ(dbl, std::vector<int>{3});
    EXPECT_TRUE(s.list.selected(3));
    EXPECT_FALSE(s.list.selected(1));
}

TEST(InputList, ADragBeyondTheRowsReachesOneRowPastTheOnesShown)
{
    struct Case {
        const char* name;
        DragPlace place;
        // row is -1 when the pointer is over no row; top is the first row in view, shown the
        // number of rows that fit, and rows the length of the list.
        int row, top, shown, rows;
        int want;
    };
    // Below aims at top + shown, held to the last row: 3 + 4 gives 7, while 4 + 4 gives 8 and is
    // held to 7. Above aims at top - 1, held to 0. An empty list has no row to reach and gives -1.
    const Case cases[] = {
        {"on a row", DragPlace::OnRow, 3, 0, 4, 8, 3},
        {"below the last row in the view", DragPlace::OnRow, -1, 0, 4, 3, 2},
        {"below the view", DragPlace::Below, -1, 0, 4, 8, 4},
        {"below the view, scrolled", DragPlace::Below, -1, 3, 4, 8, 7},
        {"below the view at the end", DragPlace::Below, -1, 4, 4, 8, 7},
        {"above the view", DragPlace::Above, -1, 3, 4, 8, 2},
        {"above the view at the top", DragPlace::Above, -1, 0, 4, 8, 0},
        {"an empty list", DragPlace::Below, -1, 0, 4, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dragRow(c.rows, c.place, c.row, c.top, c.shown), c.want);
    }
    // Through the mouse: press row 1 of an extended list, drag below a view
    // of rows 0..3: rows 1..4 are selected; again at the new end: 1..5.
    Form f("frm");
    Control& list = f.add(Kind::List, "lst").multi(MultiSelect::Extended);
    for (const char* r : {"a", "b", "c", "d", "e", "f", "g", "h"})
        list.addItem(r);
    ListMouse m;
    ASSERT_TRUE(m.press(list, 1, false, false));
    // The result tells whether the drag reached a new row. With top 0 the target is 0 + 4 = 4;
    // after scrolling by one it is 1 + 4 = 5, and the range still starts at the pressed row 1.
    EXPECT_TRUE(m.drag(list, DragPlace::Below, -1, 0, 4));
    EXPECT_TRUE(m.drag(list, DragPlace::Below, -1, 1, 4));
    EXPECT_FALSE(m.drag(list, DragPlace::OnRow, 5, 2, 4)); // the same row again
    std::string sel;
    for (int i = 0; i < list.listCount(); ++i)
        sel += list.selected(i) ? 'x' : '.';
    EXPECT_EQ(sel, ".xxxxx..");
    EXPECT_EQ(list.listIndex(), 5);
    m.release();
    // Once released, even a valid new row is refused until the next press.
    EXPECT_FALSE(m.drag(list, DragPlace::OnRow, 7, 2, 4));
}

TEST(InputList, AKeyboardMenuOpensBelowTheCurrentRowWhenItIsInView)
{
    const PixelRect view{0, 0, 200, 100};
    struct Case {
        const char* name;
        std::optional<PixelRect> row;
        PixelPoint want;
    };
    // The menu goes to the row's bottom left corner, with the bottom held to the view: 112 becomes
    // 100. A row wholly outside the view counts as no row, and the view's top left corner is used.
    const Case cases[] = {
        {"a row in view", PixelRect{0, 32, 200, 48}, {0, 48}},
        {"a row cut by the bottom", PixelRect{0, 96, 200, 112}, {0, 100}},
        {"a row scrolled away", PixelRect{0, 128, 200, 144}, {0, 0}},
        {"a row above the view", PixelRect{0, -16, 200, 0}, {0, 0}},
        {"no current row", std::nullopt, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyboardMenuPoint(c.row, view), c.want);
    }
    // A view that does not start at 0,0 shows that the fallback is the view's own corner, not the
    // origin.
    EXPECT_EQ(keyboardMenuPoint(std::nullopt, PixelRect{5, 7, 50, 50}), (PixelPoint{5, 7}));
}

TEST(InputProgress, TheWindowOpensAfterTheDelayAndCancelRefusesLaterSteps)
{
    // The timer is handed each time as a number, so the test needs no real waiting. A delay of 500
    // begun at 1000 is due at 1500 exactly, not at 1499.
    ProgressTimer t(500);
    t.begin(1000);
    EXPECT_FALSE(t.opensAt(1000));
    EXPECT_FALSE(t.opensAt(1499));
    // Steps go on while the window is still hidden; only a cancel stops them.
    EXPECT_TRUE(t.carriesOn());
    EXPECT_TRUE(t.opensAt(1500));
    // The caller reports that it has opened the window; from then on opensAt answers false.
    t.opened();
    EXPECT_TRUE(t.isOpen());
    EXPECT_FALSE(t.opensAt(2000)); // once
    t.cancel();
    EXPECT_TRUE(t.cancelled());
    EXPECT_FALSE(t.carriesOn());
    t.end();
    EXPECT_FALSE(t.isOpen());
    // A run cancelled before its window showed never shows it.
    t.begin(0);
    t.cancel();
    EXPECT_FALSE(t.opensAt(10000));
    // A new run starts afresh.
    t.begin(20000);
    EXPECT_FALSE(t.cancelled());
    EXPECT_TRUE(t.opensAt(20500));
}

TEST(InputText, BytesAreShownAsUtf8WhenValidElseAsWindows1252)
{
    struct Case {
        std::string bytes;
        std::u16string want;
    };
    // Bytes that fail as UTF-8 are read one by one: ED A0 80 becomes three characters, the last a
    // euro sign. The five bytes without a Windows-1252 character keep their own number as a
    // control code.
    const Case cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"caf\xE9", u"caf\u00E9"},                   // Latin-1 byte: not UTF-8
        {"\x80 \x99 \x9F", u"\u20AC \u2122 \u0178"}, // the Windows-1252 range
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xAE", u"\U0001F3AE"},     // outside the BMP: a surrogate pair
        {"\xC0\xAF", u"\u00C0\u00AF"},           // overlong: not UTF-8
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"}, // a surrogate: not UTF-8
        {"a\r\nb", u"a\r\nb"},                   // line ends are the renderer's
        {"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(displayText(c.bytes), c.want);
    }
}

TEST(InputText, AccessKeyMarkersAreStripped)
{
    struct Case {
        const char* caption;
        const char* want;
    };
    // Pairs are read from the left: in A&&&B the first two give one ampersand and the third marks
    // the B. A marker with nothing after it is dropped.
    const Case cases[] = {
        {"&Play Demo", "Play Demo"},
        {"Save && Quit", "Save & Quit"},
        {"A&&&B", "A&B"},
        {"tail&", "tail"},
        {"&&&&", "&&"},
        {"", ""},
        {"no marker", "no marker"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripMnemonic(c.caption), c.want) << c.caption;
}

TEST(InputText, TheCaretStaysWhereTheTypingGoesWhenTheTextIsReplaced)
{
    struct Case {
        const char* name;
        int oldLength, caret, newLength, want;
    };
    // What is kept is the distance from the caret to the end of the text. With length 3 and caret
    // 1 the tail is 2, so a new length of 3 gives 1. A tail of 4 in a text of 2 stops at 0, and a
    // caret past the end counts as at the end.
    const Case cases[] = {
        {"emptied box refilled with 0", 0, 0, 1, 1},        {"leading zero dropped (02 -> 2)", 2, 2, 1, 1},
        {"caret in the middle keeps its tail", 3, 1, 3, 1}, {"a longer echo", 2, 2, 4, 4},
        {"a shorter text than the tail", 5, 1, 2, 0},       {"caret out of range", 2, 9, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caretAfterReplace(c.oldLength, c.caret, c.newLength), c.want);
    }
}

TEST(InputMeasure, TwipsAndPixelsAtAGivenDpi)
{
    struct Case {
        int twips, dpi, pixels;
    };
    // An inch is 1440 twips, and results go to the nearest pixel: 7 twips at 96 dpi are 0.47 and
    // give 0, 8 are 0.53 and give 1.
    const Case cases[] = {
        {1440, 96, 96}, {15, 96, 1}, {7, 96, 0}, {8, 96, 1}, {1440, 144, 144}, {100, 120, 8}, {0, 96, 0}, {-15, 96, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.twips) + " twips at " + std::to_string(c.dpi));
        EXPECT_EQ(pixels(c.twips, c.dpi), c.pixels);
    }
    EXPECT_EQ(twipsFor(96, 96), 1440);
    EXPECT_EQ(twipsFor(3, 144), 30);
    // A dpi of zero gives 0 instead of a division by zero.
    EXPECT_EQ(twipsFor(5, 0), 0);
    // Neighbours in twips stay neighbours in pixels at any DPI.
    for (int dpi : {96, 120, 144, 168, 192}) {
        // The arguments are left, top, width and height, so this right edge is 100 + 1007 = 1107,
        // the left of b. Edges must be rounded, not sizes: at 192 dpi 13 + 134 would give 147,
        // while 1107 rounds to 148 and leaves no gap.
        const PixelRect a = pixelRect(100, 100, 1007, 301, dpi);
        const PixelRect b = pixelRect(1107, 401, 500, 500, dpi);
        EXPECT_EQ(a.right, b.left) << dpi;
        EXPECT_EQ(a.bottom, b.top) << dpi;
    }
}
