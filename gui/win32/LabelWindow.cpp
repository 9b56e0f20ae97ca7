// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"

#include <windowsx.h>

namespace sorvw32 {

using forms::Control;
using forms::Kind;

namespace {

// Paints form labels itself and turns mouse releases on them into clicks. The sync methods copy
// size, font and caption from the model to the window; draw() then renders from the model and
// font_. A transparent label first repaints its container's background and the shapes that overlap
// it. A label that shown() finds to have no use gets its window hidden.
std::wstring lowerFace(const std::string& s)
{
    std::wstring out;
    for (char ch : s)
        out.push_back(wchar_t(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch));
    return out;
}

UINT alignFlag(forms::Align a)
{
    switch (a) {
    case forms::Align::Right: return DT_RIGHT;
    case forms::Align::Center: return DT_CENTER;
    case forms::Align::Left: break;
    }
    // Left and any value not listed end up here.
    return DT_LEFT;
}

} // namespace

WindowStyle LabelWindow::style() const
{
    // Drawn by the window so that a transparent label shows the shapes beneath it.
    return WindowStyle{L"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0};
}

void LabelWindow::syncGeometry()
{
    ControlWindow::syncGeometry();
    // The fit in syncFont() depends on the label's height, so a resize must choose the font again.
    syncFont(); // a "Small Fonts" caption fits its new height
}

void LabelWindow::syncFont()
{
    const int dpi = win_.dpi();
    HFONT font = fontFor(c_.fontSpec(), dpi, c_.isLink());
    if (lowerFace(c_.fontSpec().name) == L"small fonts") {
        // A "Small Fonts" caption one line high takes the largest size whose
        // line fits the label.
        const RECT r = pixelRect();
        const int room = r.bottom - r.top + 2;
        HDC dc = GetDC(hwnd_);
        forms::Font f = c_.fontSpec();
        // Measures a font, then goes down 0.75 points while it is too tall. From 8 points the
        // sizes tried are 8, 7.25, 6.5, 5.75 and 5, where it stops even if the line still does not
        // fit. The guard ends the search after eight measurements for large starting sizes.
        for (int guard = 0; guard < 8; ++guard) {
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            SelectObject(dc, old);
            if (tm.tmHeight <= room || f.points <= 5.0 || room >= 2 * tm.tmHeight)
                break;
            f.points -= 0.75;
            font = fontFor(f, dpi, c_.isLink());
        }
        ReleaseDC(hwnd_, dc);
    }
    font_ = font;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void LabelWindow::syncText()
{
    // A data label shows an "&" as it is.
    setWindowText(c_.usesMnemonic() ? c_.text() : plainAmpersands(c_.text()));
    InvalidateRect(hwnd_, nullptr, FALSE);
    // Reads the window's own WS_VISIBLE bit; IsWindowVisible would also report false while a
    // parent is hidden.
    if (bool(GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != shown())
        ShowWindow(hwnd_, shown() ? SW_SHOWNA : SW_HIDE);
}

bool LabelWindow::shown() const
{
    if (!c_.visible())
        return false;
    const bool paints = !c_.isTransparent() && c_.backColour();
    // A label without paint or announcement still needs its window if a handler waits for the
    // mouse.
    const bool answers = c_.onClick || c_.onMouseUp;
    return c_.announced() || paints || answers;
}

void LabelWindow::paintBeneath(HDC dc, const RECT& rc) const
{
    FillRect(dc, &rc, brushFor(win_.backOf(c_.container())));
    const RECT own = pixelRect();
    for (Control* k : c_.form().childrenOf(c_.container())) {
        if (k->kind() != Kind::Shape && k->kind() != Kind::Line)
            continue;
        RECT kr = pixelRectOf(*k, win_.dpi());
        // Moves the shape from container to label coordinates: with the label at 40, the shape at
        // 50 and rc.left 0, it is drawn at 10. The whole rectangle goes to paint(), not the
        // overlap, so borders and slopes keep their true place.
        OffsetRect(&kr, rc.left - own.left, rc.top - own.top);
        RECT overlap{};
        if (IntersectRect(&overlap, &kr, &rc))
            ShapeWindow::paint(*k, win_.dpi(), dc, kr);
    }
}

void LabelWindow::draw(const DRAWITEMSTRUCT& d)
{
    HDC dc = d.hDC;
    RECT rc = d.rcItem;
    if (c_.isTransparent())
        paintBeneath(dc, rc);
    else
        FillRect(dc, &rc, brushFor(c_.backColour() ? colourFor(*c_.backColour()) : win_.backOf(c_.container())));
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : fontFor(c_.fontSpec(), win_.dpi(), c_.isLink()));
    SetBkMode(dc, TRANSPARENT);
    COLORREF fore = c_.foreColour() ? colourFor(*c_.foreColour()) : GetSysColor(COLOR_BTNTEXT);
    // The disabled grey overrides the label's own colour.
    if (!c_.enabled())
        fore = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(dc, fore);
    std::wstring text = fromBytes(c_.text());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // With a line height of 13, a label 26 pixels high wraps and one of 25 stays on a single line,
    // unless its text holds a line break.
    const bool wrap = rc.bottom - rc.top >= 2 * tm.tmHeight || text.find(L'\n') != std::wstring::npos;
    UINT flags = alignFlag(c_.alignment()) | DT_TOP | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
    if (!c_.usesMnemonic())
        flags |= DT_NOPREFIX;
    DrawTextW(dc, text.c_str(), int(text.size()), &rc, flags);
    SelectObject(dc, old);
}

LRESULT LabelWindow::message(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        pressed_ = true;
        // With the capture held, a release outside the label still arrives here and can cancel the
        // click.
        SetCapture(hwnd_);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        RECT cr{};
        GetClientRect(hwnd_, &cr);
        // Worked out before pressed_ is cleared. Letting go of any button clears it, so a right
        // release during a left press also cancels the click.
        const bool click = pressed_ && msg == WM_LBUTTONUP && PtInRect(&cr, pt);
        pressed_ = false;
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        guarded([&] { c_.mouseUp(buttonOf(msg), formsShift()); });
        if (click)
            guarded([&] { c_.activate(); });
        return 0;
    }
    case WM_SETCURSOR:
        if (c_.isLink()) {
            SetCursor(LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    default: break;
    }
    return systemProc(msg, wp, lp);
}

} // namespace sorvw32
