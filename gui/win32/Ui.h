// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the Win32 renderer: the system headers, text between
// the forms' bytes and the controls' UTF-16, twips and pixels at a DPI,
// colours of the desktop's scheme, and fonts.
#pragma once

#include "forms/Forms.h"
#include "forms/Text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The common controls need the declarations of windows.h first.
#include <commctrl.h>

#include <exception>
#include <string>

namespace sorvw32 {

// Pixels for twips at `dpi` dots per inch, rounded to the nearest pixel
// (15 twips are one pixel at 96 dpi).
int px(int twips, int dpi);
// Twips for pixels at `dpi`.
int twips(int pixels, int dpi);
// A rectangle given in twips, both edges rounded so that adjacent controls
// stay adjacent.
RECT rectFromTwips(int left, int top, int width, int height, int dpi);

// The system's DPI for a window (per monitor where the system knows it),
// else for the screen.
int dpiFor(HWND hwnd);

// Bytes for display: UTF-8 when valid, else Windows-1252. A lone LF becomes
// CR LF, as the controls break lines there.
std::wstring fromBytes(const std::string& bytes);
// Text typed by the user, as bytes of the system's ANSI code page (the
// paths the platform layer passes to the A functions).
std::string toBytes(const std::wstring& text);
// The text of a window as bytes (toBytes of GetWindowTextW).
std::string windowText(HWND hwnd);

// A colour of the desktop's scheme or an RGB colour (stored 0x00BBGGRR,
// which is a COLORREF).
COLORREF colourFor(const forms::Colour& c);

// The face name used for a declared font name.
std::wstring faceFor(const std::string& name);
// A font for the declared font at `dpi`; the fonts are kept for the
// program's life, one per font and DPI.
HFONT fontFor(const forms::Font& f, int dpi, bool underline = false);
// A solid brush of a colour, kept for the program's life.
HBRUSH brushFor(COLORREF colour);

// Registers a window class of this program with the arrow cursor and
// `background` (none: the window paints its own).
void registerWindowClass(const wchar_t* name, WNDPROC proc, HBRUSH background = nullptr);

// Shows an unexpected failure in a message box.
void reportFailure(const char* what);

// Runs a user action on the controls: a failure escaping a handler is
// shown rather than unwinding through the system's window procedures.
template <class F> void guarded(F&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("unknown error");
    }
}

// The mouse button and shift state in the forms' numbering (buttons
// 1 left, 2 right, 4 middle; shift 1, ctrl 2, alt 4).
int formsShift();

} // namespace sorvw32
