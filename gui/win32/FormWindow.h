// SPDX-License-Identifier: GPL-3.0-or-later
// A top-level Win32 window that renders one form: one system control per
// control of the form at its twips geometry, kept in step with the
// controls through the form's observers, forwarding the user's actions
// back to the controls. The forms model owns selection, focus, values and
// access keys: the window never lets a control change them on its own.
#pragma once

#include "gui/win32/Ui.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvw32 {

// The window classes of the renderer's own windows.
inline constexpr const wchar_t* kFormClass = L"SorvaneForm";
inline constexpr const wchar_t* kPageClass = L"SorvanePage";

class FormWindow {
public:
    // `owner` is the window of the owning form (nullptr for none). The
    // form's size is the size of the window's client area.
    FormWindow(forms::Form& form, HWND owner = nullptr);
    ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    forms::Form& form() const { return form_; }
    HWND hwnd() const { return hwnd_; }
    // The system control of a control (a frame's page window), or nullptr.
    HWND handleFor(const forms::Control& c) const;
    // The control a window belongs to (the window itself or a parent).
    forms::Control* controlFor(HWND h) const;
    // A frame's group box (nullptr for a borderless frame).
    HWND groupBoxFor(const forms::Control& frame) const;
    HWND toolTips() const { return tips_; }
    int dpi() const { return dpi_; }

    // Places the window by the form's start position.
    void place();
    // Marks the form shown and shows the window.
    void open();
    // Called once when the form has been hidden or unloaded after it was shown.
    std::function<void()> onGone;
    bool gone() const { return gone_; }
    // Releases the form: the window no longer observes it.
    void detach();

    // The keyboard of the form, before a message is dispatched: Tab and
    // Shift+Tab walk the form's tab stops, Enter presses the focused command
    // button or the default button, Esc the cancel button, Alt and a letter
    // go to the form's access keys. True when the message was used.
    bool preTranslate(const MSG& msg);

    // The rows a list shows at once.
    int visibleRows(const forms::Control& list) const;

    // The window procedure of the form and page windows, and of the
    // subclassed controls.
    LRESULT windowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT controlProc(forms::Control& c, HWND h, UINT msg, WPARAM wp, LPARAM lp);

private:
    struct Item {
        forms::Control* c = nullptr;
        HWND hwnd = nullptr;
        HWND group = nullptr;     // frames: the group box
        HWND nameLabel = nullptr; // lists, text boxes, scroll bars: the hidden static that names it
        std::string name;         // the accessible name given to it
        HFONT font = nullptr;
        std::wstring tip;
        std::vector<std::string> rows; // lists: the texts the list box holds
        bool pressed = false;          // labels: the left button went down on it
        bool dragging = false;         // lists: a press is being dragged
        int dragRow = -1;
        int focusing = 0; // option buttons: taking the focus
    };

    Item* item(const forms::Control& c);
    const Item* item(const forms::Control& c) const;
    HWND parentFor(const forms::Control& c);
    void create(forms::Control& c);
    void applyAll(forms::Control& c);
    void apply(forms::Control& c, forms::Prop p);
    void applyGeometry(Item& it);
    void applyFont(Item& it);
    void applyText(Item& it);
    void applyValue(Item& it);
    void applyTip(Item& it);
    void syncItems(Item& it);
    void syncSelection(Item& it);
    void syncScroll(Item& it);
    void restack(const forms::Control* container);
    void updateNames();
    void updateFrameVisibility();
    void syncDefault();
    void formChanged(forms::Prop p);
    void restoreFocus();
    void relayout(int newDpi);
    void trackPosition();

    RECT pixelRect(const forms::Control& c) const; // in the container's client area
    COLORREF backOf(const forms::Control* container) const;
    void paintBeneath(const forms::Control& label, HDC dc, const RECT& rc) const;
    void drawLabel(const forms::Control& c, const DRAWITEMSTRUCT& d) const;
    void drawShape(const forms::Control& c, HDC dc, const RECT& rc) const;
    void drawLine(const forms::Control& c, HDC dc, const RECT& bounds) const;
    void drawPictureButton(const forms::Control& c, const DRAWITEMSTRUCT& d) const;
    LRESULT colourMessage(UINT msg, HDC dc, HWND child);
    void command(HWND child, int code);
    void hscroll(HWND bar, int code);
    int rowAt(const Item& it, int y) const;
    void openMenu(forms::Control& list, POINT screen);
    POINT keyboardMenuPoint(const forms::Control& list) const;

    forms::Form& form_;
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    HWND tips_ = nullptr;
    int dpi_ = 96;
    int defaultId_ = 0;
    bool attached_ = false;
    bool shownSeen_ = false;
    bool gone_ = false;
    int syncing_ = 0;         // > 0 while the controls follow the model
    std::vector<Item> items_; // in declaration order
    std::unordered_map<const forms::Control*, std::size_t> index_;
    std::unordered_map<HWND, forms::Control*> byHandle_;
};

// The window that renders `form`, and the renderer's window of a top-level
// handle, if any.
FormWindow* windowOf(const forms::Form& form);
FormWindow* windowFromHandle(HWND top);

// Runs the message loop until `done` is true: the keyboard of each form
// goes through its window's preTranslate. Returns false when the loop
// received WM_QUIT (which it posts again).
bool pumpMessages(const std::function<bool()>& done);
// Handles the messages waiting now, without blocking.
void pumpPending();

} // namespace sorvw32
