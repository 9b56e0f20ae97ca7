// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"
#include "gui/win32/Pictures.h"

#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>

namespace sorvw32 {

using forms::Kind;

// Makes one system BUTTON window stand for a command button, picture button, check box or option
// button. The sync methods copy text, value and default state from the control to the window,
// while command and message turn clicks and mouse releases into the control's activate and
// mouseUp. style, syncDefault and draw all ask ownerDrawn whether the system or draw paints the
// face. message counts focusing_ up around the system's focus handling, and command reads it to
// drop clicks raised in that time.
bool ButtonWindow::ownerDrawn() const
{
    return c_.kind() == Kind::PictureButton || (c_.kind() == Kind::Button && !c_.pictureName().empty());
}

// The check box and option button styles are the non-automatic ones, so the system reports a click
// but leaves the mark alone; it changes when syncValue sends the control's value.
WindowStyle ButtonWindow::style() const
{
    switch (c_.kind()) {
    case Kind::CheckBox: return WindowStyle{L"BUTTON", WS_TABSTOP | BS_CHECKBOX | BS_MULTILINE | BS_VCENTER, 0};
    case Kind::OptionButton: return WindowStyle{L"BUTTON", WS_TABSTOP | BS_RADIOBUTTON | BS_PUSHLIKE, 0};
    default: return WindowStyle{L"BUTTON", DWORD(WS_TABSTOP | (ownerDrawn() ? BS_OWNERDRAW : BS_PUSHBUTTON)), 0};
    }
}

void ButtonWindow::syncText()
{
    if (c_.kind() == Kind::PictureButton) {
        // A picture button without caption is named by its tool tip.
        setWindowText(c_.text().empty() ? plainAmpersands(c_.toolTip()) : c_.text());
        // draw paints the caption from the control, not from the window text, so the whole face is
        // repainted here.
        InvalidateRect(hwnd_, nullptr, TRUE);
        return;
    }
    setWindowText(c_.text());
}

// For a check box 0 is unchecked, 2 is the third state and other values are checked. An option
// button has no third state, so 2 shows as checked there.
void ButtonWindow::syncValue()
{
    if (c_.kind() == Kind::CheckBox)
        SendMessageW(hwnd_, BM_SETCHECK,
                     c_.value() == 2 ? BST_INDETERMINATE
                     : c_.value()    ? BST_CHECKED
                                     : BST_UNCHECKED,
                     0);
    else if (c_.kind() == Kind::OptionButton)
        SendMessageW(hwnd_, BM_SETCHECK, c_.value() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ButtonWindow::syncDefault(bool isDefault)
{
    if (c_.kind() != Kind::Button && c_.kind() != Kind::PictureButton)
        return;
    // BM_SETSTYLE would overwrite the owner-draw type and the system would paint the face itself.
    // Such a button is only repainted, and draw asks the form whether it is the default.
    if (ownerDrawn())
        InvalidateRect(hwnd_, nullptr, FALSE);
    else
        SendMessageW(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void ButtonWindow::command(int code)
{
    // An unchecked radio button clicks itself when it takes the focus: a
    // tab button is pressed only by the user.
    if (code == BN_CLICKED && !focusing_)
        guarded([this] { c_.activate(); });
}

LRESULT ButtonWindow::message(UINT msg, WPARAM wp, LPARAM lp)
{
    HWND h = hwnd_;
    switch (msg) {
    case WM_SETFOCUS: {
        // The system sends BN_CLICKED from inside systemProc, so command runs while the count is
        // above zero. A count, unlike a flag, stays raised if focus messages nest.
        ++focusing_;
        const LRESULT r = systemProc(msg, wp, lp);
        --focusing_;
        return r;
    }
    case WM_LBUTTONUP: {
        // MouseUp comes before the click. Its handler may move the focus
        // away, which lifts the pressed button without a click; the click is
        // then raised here.
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        RECT cr{};
        GetClientRect(h, &cr);
        // Taken before mouseUp, whose handler can change capture and pushed state: a click is due
        // only if this button holds the mouse, is pushed and has the pointer inside.
        const bool due = GetCapture() == h && (SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED) && PtInRect(&cr, pt);
        guarded([&] { c_.mouseUp(1, formsShift()); });
        // If the button is still pushed, systemProc below raises the click through command.
        // Returning here keeps one release from activating the control twice.
        if (due && !(SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED)) {
            if (GetCapture() == h)
                ReleaseCapture();
            guarded([&] { c_.activate(); });
            return 0;
        }
        return systemProc(msg, wp, lp);
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const LRESULT r = systemProc(msg, wp, lp);
        guarded([&] { c_.mouseUp(buttonOf(msg), formsShift()); });
        return r;
    }
    case WM_LBUTTONDBLCLK:
        // A quick second click is a click of its own.
        return systemProc(WM_LBUTTONDOWN, wp, lp);
    default: break;
    }
    return systemProc(msg, wp, lp);
}

void ButtonWindow::draw(const DRAWITEMSTRUCT& d)
{
    if (!ownerDrawn())
        return;
    HDC dc = d.hDC;
    RECT rc = d.rcItem;
    const bool pressed = d.itemState & ODS_SELECTED;
    const bool disabled = d.itemState & ODS_DISABLED;
    const bool isDefault = win_.isDefault(d.hwndItem);
    FillRect(dc, &rc, brushFor(win_.backOf(c_.container())));
    bool themed = false;
    if (HTHEME theme = OpenThemeData(d.hwndItem, L"BUTTON")) {
        // Disabled wins over pressed, and pressed over default.
        const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : isDefault ? PBS_DEFAULTED : PBS_NORMAL;
        themed = SUCCEEDED(DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &rc, nullptr));
        CloseThemeData(theme);
    }
    // Reached when no theme is open or its drawing failed; the classic face then gives up one
    // pixel on each side to the default button's frame.
    if (!themed) {
        RECT edge = rc;
        if (isDefault) {
            FrameRect(dc, &edge, brushFor(GetSysColor(COLOR_WINDOWFRAME)));
            InflateRect(&edge, -1, -1);
        }
        DrawFrameControl(dc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    RECT inner = rc;
    InflateRect(&inner, -3, -3);
    if (pressed)
        OffsetRect(&inner, 1, 1);
    const std::wstring caption = fromBytes(c_.text());
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : fontFor(c_.fontSpec(), win_.dpi()));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int textH = caption.empty() ? 0 : int(tm.tmHeight);
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    // The picture is a square limited by the height left over the caption, the width and 32
    // pixels; sizes from 16 to 19 become 16. An inner area 60 wide and 32 high with 13-pixel text
    // leaves 32 - 14 = 18, so side is 16, total is 30 and top lies one pixel down.
    int side = std::min({h - (textH ? textH + 1 : 0), w - 2, 32});
    if (side >= 16 && side < 20)
        side = 16;
    // Also lifts a zero or negative side on a tiny button, so pic never turns inside out.
    side = std::max(side, 8);
    const int total = side + (textH ? textH + 1 : 0);
    const int top = inner.top + std::max(0, (h - total) / 2);
    const RECT pic{inner.left + (w - side) / 2, top, inner.left + (w - side) / 2 + side, top + side};
    drawPicture(dc, pic, c_.pictureName(), !disabled);
    if (textH) {
        RECT tr{inner.left, pic.bottom + 1, inner.right, pic.bottom + 1 + textH};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        DrawTextW(dc, caption.c_str(), int(caption.size()), &tr, DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
    // The device context belongs to the caller and must get its own font back.
    SelectObject(dc, old);
    if (d.itemState & ODS_FOCUS) {
        RECT fr = rc;
        InflateRect(&fr, -3, -3);
        DrawFocusRect(dc, &fr);
    }
}

} // namespace sorvw32
