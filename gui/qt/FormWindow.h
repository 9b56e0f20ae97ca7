// SPDX-License-Identifier: GPL-3.0-or-later
// A top-level window that renders one form: one widget per control, made
// by the widget factory, which shows its control's properties. A control's
// widget is made when the control first comes on screen (a page behind the
// one in front waits until it is brought forward) or is asked for. The window
// keeps the layout (stacking, covered frames), the window's keys and
// events, the focus and the screen-reader names, and tells each widget
// what changed through the form's observers.
#pragma once

#include "forms/Forms.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <unordered_map>

namespace sorvqt {

class ControlWidget;

class FormWindow : public QWidget {
public:
    // `owner` is the window of the owning form (nullptr for none). The
    // form's size is taken as the size of the window's client area.
    FormWindow(forms::Form& form, QWidget* owner = nullptr);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    forms::Form& form() const { return form_; }
    // The widget of `c`, made now if it was not yet (and the window still
    // renders the form).
    QWidget* widgetFor(forms::Control& c);
    // The widget of `c` if it has been made, else nullptr.
    QWidget* builtWidgetFor(const forms::Control& c) const;
    forms::Control* controlFor(const QWidget* w) const;

    // Places the window by the form's start position (screen, owner or the
    // form's own screenLeft/screenTop).
    void place();
    // Marks the form shown and shows the window.
    void open();
    // Called once when the form has been hidden or unloaded after it was shown.
    std::function<void()> onGone;
    bool gone() const { return gone_; }

    // Releases the form: the window no longer observes it.
    void detach();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* ensureWidget(forms::Control& c);
    // Makes the widgets of the controls that have come on screen.
    void buildShown();
    ControlWidget* shownFor(const forms::Control& c) const;
    void applyAll(forms::Control& c);
    void apply(forms::Control& c, forms::Prop p);
    void restack(const forms::Control* container);
    void updateNames();
    void updateFrameVisibility();
    void syncDefault();
    void formChanged(forms::Prop p);
    void qtFocusChanged(QWidget* now);
    bool tabStop(QWidget* w) const;
    void trackPosition();

    forms::Form& form_;
    bool attached_ = false;
    bool shownSeen_ = false;
    bool gone_ = false;
    int syncing_ = 0; // > 0 while widgets follow the controls
    std::unordered_map<const forms::Control*, ControlWidget*> widgets_;
    std::unordered_map<const QWidget*, forms::Control*> controls_;
    QMetaObject::Connection focusConnection_;
};

// The window that renders `form`, if any.
FormWindow* windowOf(const forms::Form& form);

} // namespace sorvqt
