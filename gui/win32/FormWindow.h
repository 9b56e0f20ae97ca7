// SPDX-License-Identifier: GPL-3.0-or-later
// A top-level Win32 window that renders one form: one control window
// (ControlWindow, one class per kind in Controls.h) per control of the form
// at its twips geometry, kept in step with the controls through the form's
// observers. The form's window keeps the window itself, the layout, the
// DPI, the stacking and visibility of frames, the screen-reader names and
// the keyboard of the form. The forms model owns selection, focus, values
// and access keys: the window never lets a control change them on its own.
#pragma once

#include "gui/win32/ControlWindow.h"
#include "gui/win32/Ui.h"

#include <functional>
#include <memory>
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

    // The window procedure of the form and page windows.
    LRESULT windowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

    // ------------------------------------------ for the control windows
    // The control window of a control, or nullptr.
    ControlWindow* windowFor(const forms::Control& c) const;
    // True while the window renders its form (not gone, not detached).
    bool live() const { return !gone_ && attached_; }
    // True while the controls follow the model: their notifications are
    // the window's own doing and go nowhere.
    bool syncing() const { return syncing_ > 0; }
    class Syncing {
    public:
        explicit Syncing(FormWindow& w) : w_(w) { ++w_.syncing_; }
        ~Syncing() { --w_.syncing_; }
        Syncing(const Syncing&) = delete;
        Syncing& operator=(const Syncing&) = delete;

    private:
        FormWindow& w_;
    };
    // The background of a container (nullptr: the form).
    COLORREF backOf(const forms::Control* container) const;
    // True when `button` is the form's default button.
    bool isDefault(HWND button) const { return defaultId_ && GetDlgCtrlID(button) == defaultId_; }

private:
    HWND parentFor(const forms::Control& c);
    void create(forms::Control& c);
    void apply(forms::Control& c, forms::Prop p);
    void restack(const forms::Control* container);
    void updateNames();
    void updateFrameVisibility();
    void syncDefault();
    void formChanged(forms::Prop p);
    void restoreFocus();
    void relayout(int newDpi);
    void trackPosition();
    // A handle able to take the focus now.
    bool focusable(const forms::Control& c) const;
    // The control window whose own system window `child` is, or nullptr.
    ControlWindow* ownWindow(HWND child) const;
    LRESULT colourMessage(HDC dc, HWND child);

    forms::Form& form_;
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
    HWND tips_ = nullptr;
    int dpi_ = 96;
    int defaultId_ = 0;
    bool attached_ = false;
    bool shownSeen_ = false;
    bool gone_ = false;
    int syncing_ = 0;                                     // > 0 while the controls follow the model
    std::vector<std::unique_ptr<ControlWindow>> windows_; // in declaration order
    std::unordered_map<const forms::Control*, ControlWindow*> index_;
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
