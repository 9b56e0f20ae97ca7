// One Qt widget class per control kind. Each forwards what the user does
// to its control (click, clickRow, type, scroll..., mouseUp) and leaves the
// resulting state to the forms layer: the window updates the widget from
// the control afterwards, so the widgets never decide selection, check
// state or scroll position on their own.
#pragma once

#include "forms/Forms.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <exception>
#include <string>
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
template <class F>
void guarded(F&& action)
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

class LabelWidget : public QLabel {
public:
    LabelWidget(forms::Control& c, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    forms::Control& c_;
    bool pressed_ = false;
};

class ButtonWidget : public QPushButton {
public:
    ButtonWidget(forms::Control& c, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    forms::Control& c_;
};

// A graphical button: its picture centred above the caption.
class PictureButtonWidget : public ButtonWidget {
public:
    PictureButtonWidget(forms::Control& c, QWidget* parent);
    QSize iconSideFor() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// An option button drawn as a push button; pressing it asks the control.
class OptionWidget : public QPushButton {
public:
    OptionWidget(forms::Control& c, QWidget* parent);

protected:
    void nextCheckState() override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    forms::Control& c_;
};

// A check box whose caption wraps within its width.
class CheckWidget : public QCheckBox {
public:
    CheckWidget(forms::Control& c, QWidget* parent);

protected:
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    forms::Control& c_;
};

// A list whose selection belongs to its control: every press, drag and key
// goes to the control's list operations and the highlight is then copied
// from the control. Qt's own item view never selects: its selection
// command is "no update", and a change made behind the control's back
// (an assistive tool, say) is put back at once.
class ListWidget : public QListWidget {
public:
    ListWidget(forms::Control& c, QWidget* parent);
    // Takes items, selection and current row from the control.
    void syncItems();
    void syncSelection();
    void keyboardSearch(const QString& search) override;
    // The rows one page holds.
    int visibleRows() const;

protected:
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
    forms::Control& c_;
    std::vector<std::string> shown_; // the item texts the widget holds
    bool dragging_ = false;
    int dragRow_ = -1;
    int syncing_ = 0;
};

class TextWidget : public QLineEdit {
public:
    TextWidget(forms::Control& c, QWidget* parent);
    void syncText();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    forms::Control& c_;
};

class FrameWidget : public QGroupBox {
public:
    FrameWidget(forms::Control& c, QWidget* parent);
    static constexpr int kCaptionInset = 12; // pixels from the frame's left edge
    // The caption with its marked letter; the group box's own title carries
    // no marker, so Qt registers no access key of its own.
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    forms::Control& c_;
    QString caption_;
};

// A filled rectangle, with or without a border line.
class ShapeWidget : public QWidget {
public:
    ShapeWidget(forms::Control& c, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    forms::Control& c_;
};

// A straight line; the widget spans the line's bounding box.
class LineWidget : public QWidget {
public:
    LineWidget(forms::Control& c, QWidget* parent);
    static QRect boundsFor(const forms::Control& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    forms::Control& c_;
};

class ScrollWidget : public QScrollBar {
public:
    ScrollWidget(forms::Control& c, QWidget* parent);
    void syncRange();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void action(int a);
    void step(int a);
    forms::Control& c_;
};

} // namespace sorvqt
