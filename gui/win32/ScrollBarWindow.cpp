// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"

#include <algorithm>

namespace sorvw32 {

// Keeps a native horizontal scroll bar and the model's value in step. scroll() turns the bar's
// codes into steps, pages or jumps on the model, and syncValue() then sets range and thumb from
// whatever value the model holds.
WindowStyle ScrollBarWindow::style() const
{
    return WindowStyle{L"SCROLLBAR", WS_TABSTOP | SBS_HORZ, 0};
}

void ScrollBarWindow::syncValue()
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE | SIF_DISABLENOSCROLL;
    // The model's limits may be given in reverse, so 10 to 0 becomes the range 0 to 10.
    si.nMin = std::min(c_.min(), c_.max());
    si.nMax = std::max(c_.min(), c_.max());
    // No page size: the thumb can reach nMax itself.
    si.nPage = 0;
    si.nPos = c_.value();
    SetScrollInfo(hwnd_, SB_CTL, &si, TRUE);
}

void ScrollBarWindow::scroll(int code)
{
    guarded([&] {
        switch (code) {
        case SB_LINELEFT: c_.scrollSmall(-1); break;
        case SB_LINERIGHT: c_.scrollSmall(+1); break;
        case SB_PAGELEFT: c_.scrollLarge(-1); break;
        case SB_PAGERIGHT: c_.scrollLarge(+1); break;
        case SB_LEFT: c_.scrollTo(c_.min()); break;
        case SB_RIGHT: c_.scrollTo(c_.max()); break;
        case SB_THUMBPOSITION: {
            // The position reaches the control when the thumb is let go: one
            // Change per drag.
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            // Reads the full 32-bit thumb position; the notification carries only 16 bits.
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(hwnd_, SB_CTL, &si);
            c_.scrollTo(si.nTrackPos);
            break;
        }
        default: break;
        }
    });
    syncValue();
}

LRESULT ScrollBarWindow::message(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_LBUTTONDOWN) {
        // The scroll bar follows the mouse until the button is let go.
        const LRESULT r = systemProc(msg, wp, lp);
        // The bar's own tracking loop consumes the button's release, so it is reported from here.
        guarded([&] { c_.mouseUp(1, formsShift()); });
        return r;
    }
    return systemProc(msg, wp, lp);
}

} // namespace sorvw32
