// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Pictures.h"

#include <algorithm>
#include <cctype>

namespace sorvw32 {

namespace {

// Draws button pictures with GDI on a grid of sixteenths, so one set of coordinates serves every
// size. drawPicture() picks a drawing by name and builds it from page, lines, polygon and badge,
// which get pixels from at() and disabled colours from grey(). Pen and Brush hold a GDI object
// selected for one scope, then put the old one back before deleting theirs, as a selected object
// must not be deleted. The names in hasPicture() must stay in step with the branches of
// drawPicture().
struct Pen {
    Pen(HDC dc, COLORREF c, int width) : dc_(dc), pen_(CreatePen(PS_SOLID, width, c)), old_(SelectObject(dc, pen_)) {}
    ~Pen()
    {
        SelectObject(dc_, old_);
        DeleteObject(pen_);
    }
    // A copy would restore and delete the same handle a second time.
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    HDC dc_;
    // Must stay declared before old_: members are initialised in this order, and selecting the pen
    // needs it created.
    HPEN pen_;
    HGDIOBJ old_;
};

// The counterpart of Pen for fills. Both can be alive in one scope, since a DC holds its pen and
// its brush separately.
struct Brush {
    Brush(HDC dc, COLORREF c) : dc_(dc), brush_(CreateSolidBrush(c)), old_(SelectObject(dc, brush_)) {}
    ~Brush()
    {
        SelectObject(dc_, old_);
        DeleteObject(brush_);
    }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    HDC dc_;
    HBRUSH brush_;
    HGDIOBJ old_;
};

// Maps a disabled colour to a grey between 128 and 213, so it looks pale but keeps some contrast.
// The weights add up to 100: RGB(200, 30, 30) has brightness 81 and becomes 128 + 27 = 155.
COLORREF grey(COLORREF c, bool enabled)
{
    if (enabled)
        return c;
    const int v = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
    const int g = 128 + v / 3;
    return RGB(g, g, g);
}

// A point at (fx, fy) of the square, in 1/16 of its side.
POINT at(const RECT& r, int fx, int fy)
{
    // The side is taken from the width alone, so r has to be square. Multiplying before dividing
    // keeps small sizes accurate: on a side of 24, 5 sixteenths give 7 pixels.
    const int side = r.right - r.left;
    return POINT{r.left + side * fx / 16, r.top + side * fy / 16};
}

void page(HDC dc, const RECT& r, int x1, int y1, int x2, int y2, bool enabled)
{
    Pen pen(dc, grey(RGB(64, 64, 64), enabled), 1);
    // The paper stays white when disabled; only the outline goes through grey().
    Brush brush(dc, RGB(255, 255, 255));
    const POINT a = at(r, x1, y1), b = at(r, x2, y2);
    Rectangle(dc, a.x, a.y, b.x, b.y);
}

// Takes both x values before both y values, unlike page(). Rows are 3 sixteenths apart: 4 to 12
// gives lines at 4, 7 and 10, and equal y values give a single line.
void lines(HDC dc, const RECT& r, int x1, int x2, int y1, int y2, bool enabled)
{
    Pen pen(dc, grey(RGB(120, 140, 170), enabled), 1);
    for (int y = y1; y <= y2; y += 3) {
        const POINT a = at(r, x1, y), b = at(r, x2, y);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
}

void polygon(HDC dc, const RECT& r, std::initializer_list<POINT> sixteenths, COLORREF fill, COLORREF edge)
{
    // Room for eight points, which is the limit for a caller's list. Polygon closes the outline
    // itself, so the first point is not repeated.
    POINT pts[8];
    int n = 0;
    for (const POINT& p : sixteenths)
        pts[n++] = at(r, p.x, p.y);
    Pen pen(dc, edge, 1);
    Brush brush(dc, fill);
    Polygon(dc, pts, n);
}

void badge(HDC dc, const RECT& r, COLORREF fill, const std::wstring& text, bool enabled)
{
    {
        Pen pen(dc, grey(RGB(40, 40, 40), enabled), 1);
        Brush brush(dc, grey(fill, enabled));
        Ellipse(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
    const int side = r.right - r.left;
    // A negative height asks for character height without the internal leading. On a side of 32 a
    // single letter gets 18 pixels and two characters get 10; the minimum is 6.
    HFONT font = CreateFontW(-std::max(6, side * (text.size() > 1 ? 5 : 9) / 16), 0, 0, 0, FW_BOLD, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(20, 20, 20));
    RECT t = r;
    DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

} // namespace

bool hasPicture(const std::string& name)
{
    static const char* const kNames[] = {"edit-copy",      "edit-delete",          "document-edit",
                                         "edit-rename",    "media-playback-start", "applications-development",
                                         "sorvane-ut2004", "sorvane-ut2003",       "sorvane-ut99",
                                         "go-down"};
    return std::find_if(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; }) !=
           std::end(kNames);
}

void drawPicture(HDC dc, const RECT& r, const std::string& name, bool enabled)
{
    if (name == "edit-copy") {
        page(dc, r, 2, 1, 10, 11, enabled);
        // Drawn second so that it covers the corner of the page behind it.
        page(dc, r, 6, 5, 14, 15, enabled);
        lines(dc, r, 8, 12, 8, 13, enabled);
    } else if (name == "edit-delete") {
        const COLORREF red = grey(RGB(200, 30, 30), enabled);
        // The cross has twelve corners, more than polygon() takes, so two pieces that share points
        // make it up. Fill and edge have the same colour, which hides the seam.
        polygon(dc, r, {{3, 1}, {8, 6}, {13, 1}, {15, 3}, {10, 8}, {15, 13}, {13, 15}, {8, 10}}, red, red);
        polygon(dc, r, {{8, 10}, {3, 15}, {1, 13}, {6, 8}, {1, 3}, {3, 1}, {8, 6}}, red, red);
    } else if (name == "document-edit") {
        page(dc, r, 2, 1, 12, 15, enabled);
        lines(dc, r, 4, 10, 4, 12, enabled);
        polygon(dc, r, {{13, 3}, {15, 5}, {8, 12}, {5, 13}, {6, 10}}, grey(RGB(230, 170, 40), enabled),
                grey(RGB(90, 60, 10), enabled));
    } else if (name == "edit-rename") {
        page(dc, r, 1, 5, 15, 11, enabled);
        // One sixteenth of the side, but at least one pixel: 3 pixels on a side of 48.
        Pen pen(dc, grey(RGB(20, 20, 20), enabled), std::max(1, int(r.right - r.left) / 16));
        const POINT a = at(r, 10, 3), b = at(r, 10, 13);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
        const POINT c = at(r, 8, 3), d = at(r, 12, 3), e = at(r, 8, 13), f = at(r, 12, 13);
        MoveToEx(dc, c.x, c.y, nullptr);
        LineTo(dc, d.x, d.y);
        MoveToEx(dc, e.x, e.y, nullptr);
        LineTo(dc, f.x, f.y);
        // lines() selects its own pen and puts the thick one back before that one is destroyed.
        lines(dc, r, 3, 8, 8, 8, enabled);
    } else if (name == "media-playback-start") {
        polygon(dc, r, {{4, 2}, {14, 8}, {4, 14}}, grey(RGB(40, 170, 60), enabled), grey(RGB(20, 90, 30), enabled));
    } else if (name == "applications-development") {
        // A hammer over a page.
        page(dc, r, 1, 3, 11, 15, enabled);
        polygon(dc, r, {{7, 5}, {13, 11}, {12, 12}, {6, 6}}, grey(RGB(140, 90, 40), enabled),
                grey(RGB(70, 40, 10), enabled));
        polygon(dc, r, {{4, 5}, {8, 1}, {11, 4}, {7, 8}}, grey(RGB(110, 120, 140), enabled),
                grey(RGB(40, 40, 60), enabled));
    } else if (name == "go-down") {
        // An arrow down onto a tray.
        polygon(dc, r, {{6, 1}, {10, 1}, {10, 6}, {13, 6}, {8, 11}, {3, 6}, {6, 6}}, grey(RGB(50, 110, 210), enabled),
                grey(RGB(20, 50, 120), enabled));
        const COLORREF tray = grey(RGB(70, 70, 80), enabled);
        polygon(dc, r, {{1, 10}, {3, 10}, {3, 13}, {13, 13}, {13, 10}, {15, 10}, {15, 15}, {1, 15}}, tray, tray);
    } else if (name == "sorvane-ut2004") {
        badge(dc, r, RGB(0x7B, 0xC2, 0xF7), L"04", enabled);
    } else if (name == "sorvane-ut2003") {
        badge(dc, r, RGB(0xFF, 0xFF, 0x00), L"03", enabled);
    } else if (name == "sorvane-ut99") {
        badge(dc, r, RGB(0x00, 0xC0, 0xC0), L"99", enabled);
    } else if (!name.empty()) {
        // The cast is needed because toupper is undefined for negative char values. An empty name
        // never gets here and draws nothing.
        const wchar_t letter = wchar_t(std::toupper(static_cast<unsigned char>(name[0])));
        badge(dc, r, RGB(200, 200, 210), std::wstring(1, letter), enabled);
    }
}

} // namespace sorvw32
