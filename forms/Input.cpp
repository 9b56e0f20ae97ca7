// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Input.h"

#include <algorithm>

namespace forms {

// Decides what key presses, focus moves and mouse actions do to a form, while the caller supplies
// the events and the on-screen checks. The focus functions ask the form for candidates and pass
// them through canFocus. ListMouse keeps a drag between calls: press starts it, drag moves the
// selection through dragRow, and release or secondPress ends it, so a drag without a started press
// does nothing.
void pressEnter(Form& form, Control* focused)
{
    if (!focused)
        focused = form.focused();
    if (focused && (focused->kind() == Kind::Button || focused->kind() == Kind::PictureButton) && focused->usable())
        focused->activate();
    else
        form.pressEnter();
}

Control* tabTarget(const Form& form, const Control* from, bool forward, const CanFocus& canFocus)
{
    const Control* at = from;
    // The guard bounds the walk at one step more than the number of controls. With a null `from`,
    // the test for coming back to the start can't match, so a form whose tab stops all fail
    // canFocus would otherwise loop forever.
    for (std::size_t guard = 0; guard <= form.controls().size(); ++guard) {
        Control* to = form.nextTabStop(at, forward);
        if (!to || to == from)
            return nullptr;
        if (canFocus(*to))
            return to;
        at = to;
    }
    return nullptr;
}

Control* firstFocus(const Form& form, const CanFocus& canFocus)
{
    if (Control* f = form.focused(); f && f->tabStop() && canFocus(*f))
        return f;
    for (const auto& c : form.controls())
        if (c->tabStop() && canFocus(*c))
            return c.get();
    return nullptr;
}

std::optional<ListKey> listKeyFor(Key key, Mods mods)
{
    if (mods.alt)
        return std::nullopt;
    switch (key) {
    case Key::Up:
    case Key::Left: return ListKey::Up;
    case Key::Down:
    case Key::Right: return ListKey::Down;
    case Key::Home: return ListKey::Home;
    case Key::End: return ListKey::End;
    case Key::PageUp: return ListKey::PageUp;
    case Key::PageDown: return ListKey::PageDown;
    case Key::Space: return ListKey::Space;
    case Key::A:
        if (mods.ctrl && !mods.shift)
            return ListKey::SelectAll;
        return std::nullopt;
    case Key::F10:
    case Key::Other: break;
    }
    return std::nullopt;
}

bool opensMenu(Key key, Mods mods)
{
    return key == Key::F10 && mods.shift && !mods.ctrl && !mods.alt;
}

int dragRow(int rowCount, DragPlace place, int row, int topRow, int shownRows)
{
    if (rowCount <= 0)
        return -1;
    switch (place) {
    case DragPlace::Above: row = topRow - 1; break;
    // With topRow 5 and shownRows 10 this asks for row 15; in a list of 12 rows the clamp below
    // makes it 11.
    case DragPlace::Below: row = topRow + std::max(shownRows, 1); break;
    case DragPlace::OnRow:
        // On the list but below its last row: the last row.
        if (row < 0)
            row = rowCount - 1;
        break;
    }
    return std::clamp(row, 0, rowCount - 1);
}

bool ListMouse::press(Control& list, int row, bool ctrl, bool shift)
{
    dragging_ = row >= 0 && row < list.listCount();
    row_ = dragging_ ? row : -1;
    if (dragging_)
        list.clickRow(row, ctrl, shift);
    return dragging_;
}

void ListMouse::secondPress(Control& list, int row)
{
    dragging_ = false;
    row_ = -1;
    if (list.onDblClick && row >= 0 && row < list.listCount())
        list.doubleClickRow(row);
}

bool ListMouse::drag(Control& list, DragPlace place, int row, int topRow, int shownRows)
{
    if (!dragging_)
        return false;
    const int to = dragRow(list.listCount(), place, row, topRow, shownRows);
    // row_ holds the last row reached, so pointer moves within one row don't call dragToRow again.
    if (to < 0 || to == row_)
        return false;
    row_ = to;
    list.dragToRow(to);
    return true;
}

void ListMouse::release()
{
    dragging_ = false;
    row_ = -1;
}

PixelPoint keyboardMenuPoint(const std::optional<PixelRect>& row, const PixelRect& view)
{
    // Strict comparisons, because right and bottom lie just outside a rectangle: a row whose
    // bottom equals view.top shows no pixel.
    if (row && row->right > view.left && row->left < view.right && row->bottom > view.top && row->top < view.bottom)
        return PixelPoint{row->left, std::min(row->bottom, view.bottom)};
    return PixelPoint{view.left, view.top};
}

} // namespace forms
