// SPDX-License-Identifier: GPL-3.0-or-later
// One window class per kind of control, each in its own file: the list
// (ListWindow.cpp), the buttons (ButtonWindow.cpp), the label
// (LabelWindow.cpp), the text box (TextBoxWindow.cpp), the scroll bar
// (ScrollBarWindow.cpp), the frame (FrameWindow.cpp) and the shapes and
// lines (ShapeWindow.cpp).
#pragma once

#include "forms/Input.h"
#include "gui/win32/ControlWindow.h"

#include <string>
#include <vector>

namespace sorvw32 {

// A list box whose selection belongs to its control: every press, drag
// and key goes to the control's list operations, and the rows are
// highlighted from the control's selection; the list box never selects on
// its own.
class ListWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;
    void syncFont() override;
    void syncText() override { syncSelection(); }
    void syncItems() override;
    void syncSelection() override;
    bool textIsCaption() const override { return false; }
    void command(int code) override;
    COLORREF colours(HDC dc) const override;
    // The rows the list shows at once.
    int visibleRows() const;

protected:
    WindowStyle style() const override;
    void made(HWND parent) override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    int rowAt(int y) const;
    int topRow() const;
    void openMenu(POINT screen);
    POINT keyboardMenuPoint() const;

    std::vector<std::string> rows_; // the texts the list box holds
    forms::ListMouse mouse_;
};

// Command buttons (plain and with a picture), check boxes and option
// buttons drawn as push buttons.
class ButtonWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;
    void syncText() override;
    void syncValue() override;
    void command(int code) override;
    void draw(const DRAWITEMSTRUCT& d) override;
    // Shows whether the button is the form's default button.
    void syncDefault(bool isDefault);

protected:
    WindowStyle style() const override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    bool ownerDrawn() const;
    int focusing_ = 0; // option buttons: taking the focus
};

// A label, drawn by the window so that a transparent one shows the shapes
// beneath it.
class LabelWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;
    void syncGeometry() override;
    void syncFont() override;
    void syncText() override;
    void draw(const DRAWITEMSTRUCT& d) override;
    // A label without text that paints nothing of its own and answers no
    // mouse is left out, so that a screen reader meets no empty label
    // (announced under a neighbour's name).
    bool shown() const override;

protected:
    WindowStyle style() const override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void paintBeneath(HDC dc, const RECT& rc) const;
    bool pressed_ = false; // the left button went down on it
};

class TextBoxWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;
    void syncText() override;
    bool textIsCaption() const override { return false; }
    void command(int code) override;
    COLORREF colours(HDC dc) const override;

protected:
    WindowStyle style() const override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;
};

class ScrollBarWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;
    void syncText() override {}
    void syncValue() override;
    void scroll(int code) override;

protected:
    WindowStyle style() const override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;
};

// A frame: a page window that holds its controls, with a group box
// beneath them unless it is borderless.
class FrameWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;
    HWND groupBox() const override { return group_; }
    void syncGeometry() override;
    void syncFont() override;
    void syncText() override;

protected:
    WindowStyle style() const override;
    void made(HWND parent) override;

private:
    HWND group_ = nullptr;
};

// A filled rectangle or a straight line; neither takes the mouse.
class ShapeWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;
    void syncText() override {}
    void syncColours() override;
    RECT pixelRect() const override;
    void draw(const DRAWITEMSTRUCT& d) override;
    // Draws a shape or line at `rc`, its own place in the device context.
    static void paint(const forms::Control& c, int dpi, HDC dc, const RECT& rc);

protected:
    WindowStyle style() const override;
};

} // namespace sorvw32
