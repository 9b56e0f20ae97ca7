// SPDX-License-Identifier: GPL-3.0-or-later
// What every control's system window does: it is made of a window class
// and style, shows its control's properties (sync) and turns the messages
// of its window into the control's user actions, leaving the resulting
// state to the forms layer. The form's window (FormWindow) decides layout,
// stacking, visibility, DPI, the keyboard of the form and the names of
// the labels.
#pragma once

#include "gui/win32/Ui.h"

#include <memory>
#include <string>

namespace sorvw32 {

class FormWindow;

// The system window a control is made of.
struct WindowStyle {
    const wchar_t* cls = L"STATIC";
    DWORD style = 0;
    DWORD ex = 0;
};

class ControlWindow {
public:
    ControlWindow(FormWindow& win, forms::Control& c) : win_(win), c_(c) {}
    virtual ~ControlWindow() = default;
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;

    forms::Control& control() const { return c_; }
    HWND hwnd() const { return hwnd_; }
    // The hidden static that names a list, text box or scroll bar for the
    // system's label lookup, else nullptr.
    HWND nameLabel() const { return nameLabel_; }
    // A frame's group box, else nullptr.
    virtual HWND groupBox() const { return nullptr; }
    HFONT font() const { return font_; }

    // Makes the system window(s) in `parent` with the control id `id`.
    void create(HWND parent, int id);
    // Takes the window's messages away from this object (before it goes).
    void release();

    // Every property at once, for a new window or a control changed wholesale.
    void syncAll();
    virtual void syncGeometry();
    virtual void syncFont();
    virtual void syncText();
    virtual void syncValue() {}
    virtual void syncItems() {}
    virtual void syncSelection() {}
    // The colours changed: the window paints itself again.
    virtual void syncColours();
    void syncTip();
    // The accessible name given to the window and its naming static.
    void syncName();
    // True when the control's text is also the name of labels' neighbours
    // (false for the texts a user types or a list's current row).
    virtual bool textIsCaption() const { return true; }

    // Whether the control's window shows (frames: see FormWindow).
    virtual bool shown() const { return c_.visible(); }

    // The control's place in its container's client area, in pixels.
    virtual RECT pixelRect() const;

    // Messages the parent window receives for this control.
    virtual void draw(const DRAWITEMSTRUCT&) {}
    virtual void command(int /*code*/) {}
    virtual void scroll(int /*code*/) {}
    // WM_CTLCOLOR*: sets the text colour and returns the background.
    virtual COLORREF colours(HDC dc) const;

    // A message of the control's own window, after the focus the user gave
    // it has reached the model.
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);

protected:
    virtual WindowStyle style() const = 0;
    // After the window is made, before its properties are synced.
    virtual void made(HWND /*parent*/) {}
    // The kind's own messages; the default hands them to the system's class.
    virtual LRESULT message(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT systemProc(UINT msg, WPARAM wp, LPARAM lp);
    // The system window's text, set without raising the control's events.
    void setWindowText(const std::string& bytes);
    // The mouse button numbering of a button-up message.
    static int buttonOf(UINT msg);

    FormWindow& win_;
    forms::Control& c_;
    HWND hwnd_ = nullptr;
    HWND nameLabel_ = nullptr;
    std::string name_; // the accessible name given to it
    HFONT font_ = nullptr;
    std::wstring tip_;
};

// The one factory: the window of the control's kind.
std::unique_ptr<ControlWindow> makeControlWindow(FormWindow& win, forms::Control& c);

// Text shown as it is: every "&" doubled, so that no letter is marked.
std::string plainAmpersands(const std::string& text);
// The place of any control in its container's client area at `dpi`.
RECT pixelRectOf(const forms::Control& c, int dpi);

} // namespace sorvw32
