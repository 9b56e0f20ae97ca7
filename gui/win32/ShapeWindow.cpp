// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"

namespace sorvw32 {

using forms::Control;
using forms::Kind;

// Draws shapes and lines, both in their own windows and under transparent labels. draw() and
// LabelWindow::paintBeneath() share paint(), which therefore works from its arguments alone and
// may be given any target rectangle. When colours change, syncColours() also repaints the
// container's transparent labels, since they show their own copy of the shapes.
WindowStyle ShapeWindow::style() const
{
    return WindowStyle{L"STATIC", SS_OWNERDRAW, 0};
}

RECT ShapeWindow::pixelRect() const
{
    return pixelRectOf(c_, win_.dpi());
}

void ShapeWindow::syncColours()
{
    ControlWindow::syncColours();
    // Transparent labels show the shapes beneath them.
    for (const auto& k : c_.form().childrenOf(c_.container()))
        if (k->kind() == Kind::Label && k->isTransparent())
            if (HWND lh = win_.handleFor(*k))
                InvalidateRect(lh, nullptr, FALSE);
}

void ShapeWindow::paint(const Control& c, int dpi, HDC dc, const RECT& rc)
{
    if (!c.visible())
        return;
    if (c.kind() == Kind::Shape) {
        // The back colour stands in for a missing fill colour; with neither, the inside is left as
        // it was.
        const auto fill = c.fillColour() ? c.fillColour() : c.backColour();
        if (fill)
            FillRect(dc, &rc, brushFor(colourFor(*fill)));
        if (!c.isBorderless()) {
            const COLORREF border = c.foreColour() ? colourFor(*c.foreColour()) : GetSysColor(COLOR_WINDOWTEXT);
            FrameRect(dc, &rc, brushFor(border));
        }
        return;
    }
    const COLORREF colour = c.foreColour() ? colourFor(*c.foreColour()) : GetSysColor(COLOR_WINDOWTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const RECT own = pixelRectOf(c, dpi);
    // Carries the end points from container to target coordinates: pixel 110 in a line starting at
    // 100 becomes rc.left + 10. Using the points, not the corners of rc, keeps the slope's
    // direction.
    const int x1 = px(c.x1(), dpi) - own.left + rc.left, y1 = px(c.y1(), dpi) - own.top + rc.top;
    const int x2 = px(c.x2(), dpi) - own.left + rc.left, y2 = px(c.y2(), dpi) - own.top + rc.top;
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SetPixel(dc, x2, y2, colour); // LineTo leaves out the last point
    SelectObject(dc, old);
    DeleteObject(pen);
}

void ShapeWindow::draw(const DRAWITEMSTRUCT& d)
{
    paint(c_, win_.dpi(), d.hDC, d.rcItem);
}

} // namespace sorvw32
