// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>

namespace sorvw32 {

namespace {

// The row of a list box under a point of its client area, or -1.
int rowUnder(HWND list, LPARAM point)
{
    // The low word names the nearest row even when the point lies outside, so the high word has to
    // be tested before the row is believed.
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, point);
    return HIWORD(hit) ? -1 : int(LOWORD(hit));
}

// The rules' name of a key of the list, or Other.
forms::Key keyOf(WPARAM vk)
{
    // Letter keys have their capital's code with or without Shift, so one case covers both.
    switch (vk) {
    case VK_UP: return forms::Key::Up;
    case VK_LEFT: return forms::Key::Left;
    case VK_DOWN: return forms::Key::Down;
    case VK_RIGHT: return forms::Key::Right;
    case VK_HOME: return forms::Key::Home;
    case VK_END: return forms::Key::End;
    case VK_PRIOR: return forms::Key::PageUp;
    case VK_NEXT: return forms::Key::PageDown;
    case VK_SPACE: return forms::Key::Space;
    case 'A': return forms::Key::A;
    case VK_F10: return forms::Key::F10;
    default: return forms::Key::Other;
    }
}

forms::Mods modsNow()
{
    // A negative state means the key is down. The state belongs to the message being handled, not
    // to the keyboard at this instant. VK_MENU is Alt.
    return forms::Mods{GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0};
}

} // namespace

// LBS_NOTIFY makes the box send the codes that command() answers. LBS_NOINTEGRALHEIGHT keeps the
// height it is given instead of trimming it to whole rows. Every mode but Extended gives a
// single-selection box.
WindowStyle ListWindow::style() const
{
    DWORD s = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;
    if (c_.multiSelect() == forms::MultiSelect::Extended)
        s |= LBS_EXTENDEDSEL;
    return WindowStyle{L"LISTBOX", s, WS_EX_CLIENTEDGE};
}

void ListWindow::made(HWND)
{
    SendMessageW(hwnd_, LB_SETSEL, FALSE, -1);
}

void ListWindow::syncFont()
{
    ControlWindow::syncFont();
    // A new font can change the row height and so the number of visible rows; the current row may
    // need scrolling back into view.
    syncSelection();
}

// rows_ mirrors what the box holds. If it is still the start of the model's list, just the new
// tail is added; otherwise the box is emptied and refilled. Going from {a, b} to {a, b, c} adds c,
// while going to {a, c} resets and adds both.
void ListWindow::syncItems()
{
    const auto& rows = c_.items();
    // The size test comes first, as std::equal would otherwise read past the end of a shorter new
    // list.
    const bool appended = rows_.size() <= rows.size() && std::equal(rows_.begin(), rows_.end(), rows.begin());
    {
        FormWindow::Syncing quiet(win_);
        SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
        if (!appended) {
            SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
            rows_.clear();
        }
        for (std::size_t i = rows_.size(); i < rows.size(); ++i) {
            const std::wstring text = fromBytes(rows[i]);
            SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            rows_.push_back(rows[i]);
        }
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    }
    // A reset drops the box's selection and scroll position, so both are set again from the model.
    syncSelection();
}

// Copies the selection one way, from the model to the box. Rows already in the right state get no
// message, so repeated calls are cheap and do not repaint them.
void ListWindow::syncSelection()
{
    FormWindow::Syncing quiet(win_);
    const int n = int(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0));
    const int current = c_.listIndex();
    if (c_.multiSelect() == forms::MultiSelect::Extended) {
        for (int i = 0; i < n; ++i) {
            const bool want = c_.selected(i);
            if ((SendMessageW(hwnd_, LB_GETSEL, WPARAM(i), 0) > 0) != want)
                SendMessageW(hwnd_, LB_SETSEL, want, LPARAM(i));
        }
        if (c_.anchor() >= 0 && c_.anchor() < n)
            SendMessageW(hwnd_, LB_SETANCHORINDEX, WPARAM(c_.anchor()), 0);
        if (current >= 0 && current < n)
            SendMessageW(hwnd_, LB_SETCARETINDEX, WPARAM(current), FALSE);
    } else if (int(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)) != (current < n ? current : -1)) {
        // -1 clears the selection. It is also what LB_GETCURSEL answers when nothing is selected,
        // so the comparison above covers that case too.
        SendMessageW(hwnd_, LB_SETCURSEL, WPARAM(current < n ? current : -1), 0);
    }
    if (current >= 0 && current < n) {
        // The current row is scrolled into view.
        const int top = topRow();
        // With top 10 and 5 visible rows, rows 10 to 14 show. Row 8 becomes the new top, and row
        // 17 moves the top to 13 so that it shows last.
        const int rows = visibleRows();
        if (current < top)
            SendMessageW(hwnd_, LB_SETTOPINDEX, WPARAM(current), 0);
        else if (current >= top + rows)
            SendMessageW(hwnd_, LB_SETTOPINDEX, WPARAM(current - rows + 1), 0);
    }
}

// Counts whole rows only: 100 pixels with rows of 16 give 6. Both lower bounds of 1 matter, the
// first against dividing by zero and the second so that a very low box still has a page.
int ListWindow::visibleRows() const
{
    RECT r{};
    GetClientRect(hwnd_, &r);
    const int rowH = std::max(1, int(SendMessageW(hwnd_, LB_GETITEMHEIGHT, 0, 0)));
    return std::max(1, int(r.bottom - r.top) / rowH);
}

int ListWindow::topRow() const
{
    return int(SendMessageW(hwnd_, LB_GETTOPINDEX, 0, 0));
}

int ListWindow::rowAt(int y) const
{
    const int n = int(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0));
    if (n <= 0)
        return -1;
    const int rowH = std::max(1, int(SendMessageW(hwnd_, LB_GETITEMHEIGHT, 0, 0)));
    // With top row 10 and rows 16 pixels high, y = 35 gives row 12. The caller passes a y inside
    // the client area, so the quotient is never negative.
    const int row = topRow() + y / rowH;
    return row < n ? row : -1;
}

void ListWindow::command(int code)
{
    // A selection changed behind the model's back (an assistive tool, say)
    // is put back at once.
    if (code == LBN_SELCHANGE)
        syncSelection();
    // A double click announced from elsewhere is one on the current row.
    if (code == LBN_DBLCLK && c_.onDblClick && c_.listIndex() >= 0) {
        guarded([this] { c_.doubleClickRow(c_.listIndex()); });
        // The handler may have ended the form, so the box is touched again only while the window
        // is live.
        if (win_.live())
            syncSelection();
    }
}

COLORREF ListWindow::colours(HDC dc) const
{
    COLORREF back = c_.backColour() ? colourFor(*c_.backColour()) : GetSysColor(COLOR_WINDOW);
    // A background set on the control stays when it is disabled; only the default one turns to the
    // button face. The text turns grey in both cases.
    if (!c_.enabled() && !c_.backColour())
        back = GetSysColor(COLOR_BTNFACE);
    SetTextColor(dc, c_.foreColour() ? colourFor(*c_.foreColour()) : GetSysColor(COLOR_WINDOWTEXT));
    if (!c_.enabled())
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    return back;
}

POINT ListWindow::keyboardMenuPoint() const
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    std::optional<forms::PixelRect> row;
    const int current = c_.listIndex();
    RECT r{};
    // Without a valid current row, or if its rectangle cannot be read, row stays empty and the
    // point is chosen from the client area alone.
    if (current >= 0 && current < int(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)) &&
        SendMessageW(hwnd_, LB_GETITEMRECT, WPARAM(current), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        row = forms::PixelRect{r.left, r.top, r.right, r.bottom};
    const forms::PixelPoint p = forms::keyboardMenuPoint(
        row, forms::PixelRect{client.left, client.top, client.right, client.bottom});
    POINT pt{p.x, p.y};
    // The point so far is relative to the list, while openMenu() takes screen coordinates.
    ClientToScreen(hwnd_, &pt);
    return pt;
}

void ListWindow::openMenu(POINT screen)
{
    const std::vector<std::string> captions = c_.popupCaptions();
    if (captions.empty() || !c_.usable())
        return;
    HMENU menu = CreatePopupMenu();
    // Command ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed. Choosing
    // the first caption returns 1 and calls chooseMenu(0).
    for (std::size_t i = 0; i < captions.size(); ++i)
        AppendMenuW(menu, MF_STRING, UINT_PTR(i + 1), fromBytes(captions[i]).c_str());
    const int chosen = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                          screen.x, screen.y, 0, win_.hwnd(), nullptr));
    DestroyMenu(menu);
    // Messages are still dispatched while the menu is open, so the window may have gone by the
    // time it returns.
    if (chosen > 0 && win_.live())
        guarded([&] { c_.chooseMenu(chosen - 1); });
}

// Presses, moves, releases and keys go to the model through mouse_ or c_, and syncSelection() then
// shows the result. Returning 0 keeps the box from acting on them as well, which would give two
// competing selections. As handlers run inside guarded(), win_.live() is tested before the box is
// updated.
LRESULT ListWindow::message(UINT msg, WPARAM wp, LPARAM lp)
{
    HWND h = hwnd_;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The box would take the focus on a press itself, but it never gets one.
        if (GetFocus() != h)
            SetFocus(h);
        const int row = rowUnder(h, lp);
        // The list box never sees the presses, so it selects nothing of its own.
        if (msg == WM_LBUTTONDBLCLK) {
            guarded([&] { mouse_.secondPress(c_, row); });
        } else {
            bool dragging = false;
            guarded([&] { dragging = mouse_.press(c_, row, wp & MK_CONTROL, wp & MK_SHIFT); });
            // The capture brings in moves from beyond the box's edges, which the drag needs for
            // Above and Below.
            if (dragging)
                SetCapture(h);
        }
        if (win_.live())
            syncSelection();
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!mouse_.dragging() || !(wp & MK_LBUTTON))
            return 0;
        RECT cr{};
        GetClientRect(h, &cr);
        // The signed macro matters: above the box y is negative.
        const int y = GET_Y_LPARAM(lp);
        const forms::DragPlace place = y < 0            ? forms::DragPlace::Above
                                       : y >= cr.bottom ? forms::DragPlace::Below
                                                        : forms::DragPlace::OnRow;
        const int row = place == forms::DragPlace::OnRow ? rowAt(y) : -1;
        bool moved = false;
        guarded([&] { moved = mouse_.drag(c_, place, row, topRow(), visibleRows()); });
        if (moved && win_.live())
            syncSelection();
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // Read before release() ends the drag. ReleaseCapture() then sends WM_CAPTURECHANGED,
        // which calls release() once more.
        const bool wasDragging = mouse_.dragging();
        mouse_.release();
        if (wasDragging && GetCapture() == h)
            ReleaseCapture();
        guarded([&] { c_.mouseUp(buttonOf(msg), formsShift()); });
        // The popup menu opens when the right button is let go.
        if (msg == WM_RBUTTONUP && !c_.popupCaptions().empty() && win_.live()) {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(h, &pt);
            SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(pt.x, pt.y));
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // A list with a popup menu takes the right press on a row first.
        if (!c_.popupCaptions().empty()) {
            if (GetFocus() != h)
                SetFocus(h);
            const int row = rowUnder(h, lp);
            // A press off the rows is passed on too, as row -1.
            guarded([&] { c_.rightClickRow(row); });
            if (win_.live())
                syncSelection();
        }
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return 0;
    case WM_CONTEXTMENU: {
        // From the mouse at its point; from the keyboard (-1) at the current row.
        if (c_.popupCaptions().empty())
            return 0;
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (pt.x == -1 && pt.y == -1)
            pt = keyboardMenuPoint();
        openMenu(pt);
        return 0;
    }
    // Another window can take the capture in mid-drag; the drag must end then, as the button's
    // release may not come here.
    case WM_CAPTURECHANGED: mouse_.release(); return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // Shift+F10 opens the popup menu on the key's press; the key is the
        // list's alone, so the window opens neither a second menu nor its
        // system menu.
        if (forms::opensMenu(keyOf(wp), modsNow())) {
            if (msg == WM_SYSKEYDOWN && !c_.popupCaptions().empty())
                SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), LPARAM(-1));
            return 0;
        }
        break;
    case WM_KEYDOWN: {
        const forms::Mods mods = modsNow();
        const forms::Key key = keyOf(wp);
        if (forms::opensMenu(key, mods)) {
            if (!c_.popupCaptions().empty())
                SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), LPARAM(-1));
            return 0;
        }
        // visibleRows() gives the model its page length. A key without a list action yields no
        // value and is dropped below.
        if (const std::optional<forms::ListKey> k = forms::listKeyFor(key, mods)) {
            guarded([&] { c_.listKey(*k, mods.ctrl, mods.shift, visibleRows()); });
            if (win_.live())
                syncSelection();
        }
        // No key reaches the list box: it never selects on its own.
        return 0;
    }
    case WM_CHAR: {
        const wchar_t ch = wchar_t(wp);
        // Takes the printable ASCII characters except space, which WM_KEYDOWN already handles as a
        // key. The range also makes the cast to char lossless.
        if (ch > 0x20 && ch < 0x7F && GetKeyState(VK_CONTROL) >= 0) {
            guarded([&] { c_.listChar(char(ch)); });
            if (win_.live())
                syncSelection();
        }
        return 0;
    }
    // Asks dialog navigation to leave arrows and characters to the list. Tab is not asked for, so
    // it still moves the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: break;
    }
    return systemProc(msg, wp, lp);
}

} // namespace sorvw32
