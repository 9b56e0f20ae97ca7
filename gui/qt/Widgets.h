// SPDX-License-Identifier: GPL-3.0-or-later
// One Qt widget class per control kind. Each shows its own kind's
// properties of its control (sync) and forwards what the user does to the
// control (click, clickRow, type, scroll..., mouseUp), leaving the
// resulting state to the forms layer: the widget is brought in line with
// the control afterwards, so it never decides selection, check state or
// scroll position on its own.
#pragma once

#include "forms/Forms.h"
#include "forms/Input.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace sorvqt {

// The Qt font for a declared font. `fitHeightPx` > 0 shrinks a "Small Fonts"
// font until a line fits that height.
QFont fontFor(const forms::Font& f, int fitHeightPx = 0);
// The family list tried for a declared font name, best first.
QStringList familiesFor(const std::string& name);
// A colour of the desktop's scheme or an RGB colour (0x00BBGGRR).
QColor colourFor(const forms::Colour& c);
QColor colourFor(const forms::Colour& c, const QPalette& palette);

// Runs a user action on the controls. A failure escaping a handler is
// shown in a message box rather than unwinding through Qt's event
// delivery, which would end the program.
void reportFailure(const char* what);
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

// Registers the screen-reader interfaces of the widgets below that Qt's
// own do not describe right (the tab buttons: radio buttons with their
// checked state). Safe to call more than once.
void installAccessibility();

// The mouse button and shift state in the forms' numbering
// (buttons 1 left, 2 right, 4 middle; shift 1, ctrl 2, alt 4).
int formsButton(Qt::MouseButton b);
int formsShift(Qt::KeyboardModifiers m);

// What every control's widget does: it shows the properties of its
// control. The window decides layout, stacking, visibility, focus and the
// screen-reader names; the widget the rest.
class ControlWidget {
public:
    explicit ControlWidget(forms::Control& c) : c_(c) {}
    virtual ~ControlWidget() = default;
    ControlWidget(const ControlWidget&) = delete;
    ControlWidget& operator=(const ControlWidget&) = delete;

    forms::Control& control() const { return c_; }
    virtual QWidget* widget() = 0;

    // Every property at once, for a new widget or a control changed wholesale.
    void syncAll();
    virtual void syncGeometry();
    virtual void syncFont();
    // The palette: the desktop's, with the control's colours.
    void syncColours();
    // Tool tip, cursor and the kind's own look (alignment, frame, picture...).
    void syncLook();
    virtual void syncText() {}
    virtual void syncValue() {}
    virtual void syncItems() {}
    virtual void syncSelection() {}
    // Command buttons show whether they are the form's default button.
    virtual void syncDefault(bool) {}

protected:
    // The kind's colours on top of the desktop's palette `base`.
    virtual void colours(QPalette&, const QPalette& /*base*/) {}
    virtual void look() {}
    static void setFore(QPalette& pal, QPalette::ColorRole role, const QColor& col);

    forms::Control& c_;
};

// The one factory: the widget of the control's kind.
ControlWidget* makeWidget(forms::Control& c, QWidget* parent);

// A widget class of one kind: Qt base class Q with the control's sync.
template <class Q> class Shown : public Q, public ControlWidget {
public:
    template <class... A> Shown(forms::Control& c, A&&... args) : Q(std::forward<A>(args)...), ControlWidget(c) {}
    QWidget* widget() override { return this; }
};

class LabelWidget : public Shown<QLabel> {
public:
    LabelWidget(forms::Control& c, QWidget* parent);
    void syncGeometry() override;
    void syncFont() override;
    void syncText() override;

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void look() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

class ButtonWidget : public Shown<QPushButton> {
public:
    ButtonWidget(forms::Control& c, QWidget* parent);
    void syncText() override;
    void syncDefault(bool on) override { setDefault(on); }

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void look() override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A graphical button: its picture centred above the caption.
class PictureButtonWidget : public ButtonWidget {
public:
    PictureButtonWidget(forms::Control& c, QWidget* parent);
    QSize iconSideFor() const;

protected:
    void look() override;
    void paintEvent(QPaintEvent* e) override;
};

// An option button drawn as a push button; pressing it asks the control.
class OptionWidget : public Shown<QPushButton> {
public:
    OptionWidget(forms::Control& c, QWidget* parent);
    void syncText() override;
    void syncValue() override;

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void nextCheckState() override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A check box whose caption wraps within its width.
class CheckWidget : public Shown<QCheckBox> {
public:
    CheckWidget(forms::Control& c, QWidget* parent);
    void syncText() override;
    void syncValue() override;

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The rows of a list control, read from the control's items where they
// are: the model holds no copy of the texts, only the number of rows the
// view has been told of.
class ListRows : public QAbstractListModel {
public:
    explicit ListRows(const forms::Control& c, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Tells the view what changed since the last call.
    void sync();

private:
    const forms::Control& c_;
    int rows_ = 0;
};

// A list whose selection belongs to its control: every press, drag and key
// goes to the control's list operations, and the rows are highlighted from
// the control's selection. Qt's own view never selects: its selection
// command is "no update", and its selection model, which screen readers
// read, is set from the control; a change made there behind the control's
// back (an assistive tool, say) is put back at once.
class ListWidget : public Shown<QListView> {
public:
    ListWidget(forms::Control& c, QWidget* parent);
    void syncItems() override;
    void syncSelection() override;
    void keyboardSearch(const QString& search) override;
    // The rows one page holds.
    int visibleRows() const;

    // What the view shows: rows, their texts, the highlighted rows, the row
    // with the focus frame and where a row lies in the viewport.
    int count() const;
    QString rowText(int row) const;
    bool highlighted(int row) const;
    int currentRow() const;
    QRect rowRect(int row) const;

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void look() override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    // The right mouse button and the context-menu key open the control's
    // popup menu; Shift+F10 does in keyPressEvent.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void restoreFromControl();
    // Shows the popup menu at `global` and hands the chosen caption to the control.
    void openMenu(const QPoint& global);
    // Where a menu opened from the keyboard appears: below the current row.
    QPoint keyboardMenuPoint() const;
    ListRows rows_;
    forms::ListMouse mouse_;
    int syncing_ = 0;
};

class TextWidget : public Shown<QLineEdit> {
public:
    TextWidget(forms::Control& c, QWidget* parent);
    void syncText() override;

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void look() override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A text box of several lines. Its text crosses to the control with "\r\n"
// between the lines; Enter starts a line, Tab moves the focus on.
class MultiTextWidget : public Shown<QPlainTextEdit> {
public:
    MultiTextWidget(forms::Control& c, QWidget* parent);
    void syncText() override;

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void look() override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int syncing_ = 0;
};

class FrameWidget : public Shown<QGroupBox> {
public:
    FrameWidget(forms::Control& c, QWidget* parent);
    static constexpr int kCaptionInset = 12; // pixels from the frame's left edge
    // The caption with its marked letter; the group box's own title carries
    // no marker, so Qt registers no access key of its own.
    void syncText() override;

protected:
    void colours(QPalette& pal, const QPalette& base) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString caption_;
};

// A filled rectangle, with or without a border line.
class ShapeWidget : public Shown<QWidget> {
public:
    ShapeWidget(forms::Control& c, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A straight line; the widget spans the line's bounding box.
class LineWidget : public Shown<QWidget> {
public:
    LineWidget(forms::Control& c, QWidget* parent);
    static QRect boundsFor(const forms::Control& c);
    void syncGeometry() override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class ScrollWidget : public Shown<QScrollBar> {
public:
    ScrollWidget(forms::Control& c, QWidget* parent);
    void syncValue() override;

protected:
    void look() override { syncValue(); }
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void action(int a);
    void step(int a);
};

} // namespace sorvqt
