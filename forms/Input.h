// SPDX-License-Identifier: GPL-3.0-or-later
// What the keyboard and the mouse do to a form, in terms every renderer
// shares: a renderer turns its toolkit's events into these calls and shows
// the result; the rules themselves live here once.
#pragma once

#include "forms/Forms.h"
#include "forms/Measure.h"

#include <functional>
#include <optional>

namespace forms {

// The keys the rules below tell apart; a renderer maps its own key codes
// to these (anything else is Other).
enum class Key { Up, Down, Left, Right, Home, End, PageUp, PageDown, Space, A, F10, Other };

struct Mods {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// ------------------------------------------------------------- focus

// Whether the renderer's widget of a control can take the focus now (it
// exists, is shown and enabled on screen).
using CanFocus = std::function<bool(const Control&)>;

// Enter: a focused command button that is usable presses itself; anywhere
// else Enter goes to the form (the focused list's DblClick or the default
// button, see Form::pressEnter).
void pressEnter(Form& form, Control* focused);

// Tab (forward) or Shift+Tab from `from`: the next tab stop of the form,
// wrapping round, whose widget can take the focus; nullptr when there is
// none other than `from`.
Control* tabTarget(const Form& form, const Control* from, bool forward, const CanFocus& canFocus);

// The control that gets the focus when a form shows: the one the form's
// focus is on when its widget can take it, else the first tab stop in
// declaration order that can; nullptr for none.
Control* firstFocus(const Form& form, const CanFocus& canFocus);

// ------------------------------------------------------------- lists

// The list key of a key press: the arrows (Left and Right as Up and Down),
// Home, End, the page keys and Space with any Ctrl or Shift, Ctrl+A
// without Shift; nothing with Alt or for other keys.
std::optional<ListKey> listKeyFor(Key key, Mods mods);

// Shift+F10 without Ctrl or Alt opens a list's popup menu.
bool opensMenu(Key key, Mods mods);

// Where the pointer is during a drag, seen from the list's rows.
enum class DragPlace { OnRow, Above, Below };

// The mouse on one list: presses, double clicks and drags, with the state
// that lies between them.
class ListMouse {
public:
    // The left button went down on `row` (-1: below the rows, which selects
    // nothing and starts no drag). True when a drag starts.
    bool press(Control& list, int row, bool ctrl, bool shift);
    // The second press of a double click on `row`: it selects nothing new,
    // unless the list answers double clicks and `row` is a row: then it is
    // the row's press and DblClick. Starts no drag.
    void secondPress(Control& list, int row);
    // The pointer moved with the button down. On a row: that row (-1, the
    // empty part of the view below the last row: the last row). Above or
    // below the rows: one row beyond the ones shown (`topRow` the first
    // shown, `shownRows` how many), within the list, so that the list
    // scrolls on as the pointer stays outside. True when the selection moved.
    bool drag(Control& list, DragPlace place, int row, int topRow, int shownRows);
    // The button was let go or the mouse taken away: the drag ends.
    void release();
    bool dragging() const { return dragging_; }

private:
    bool dragging_ = false;
    int row_ = -1;
};

// The row a drag reaches (see ListMouse::drag); -1 for an empty list.
int dragRow(int rowCount, DragPlace place, int row, int topRow, int shownRows);

// Where a popup menu opened from the keyboard appears, in the list's own
// pixels: at the bottom-left corner of the current row when any of it is
// in view (`row`, clipped to the view's bottom), else at the view's
// top-left corner.
struct PixelPoint {
    int x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};
PixelPoint keyboardMenuPoint(const std::optional<PixelRect>& row, const PixelRect& view);

} // namespace forms
