// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/FormWindow.h"

#include "forms/Input.h"
#include "gui/qt/Icons.h"
#include "gui/qt/Text.h"
#include "gui/qt/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <string_view>

namespace sorvqt {

using forms::Control;
using forms::Kind;
using forms::Prop;

namespace {

// Keeps the widgets of one window in step with a form, in both directions. Changes in the form
// arrive through the observers set in the constructor, and apply or formChanged carries them to
// the widgets while syncing_ is above zero; keys, focus moves and the close box go to the form
// inside guarded. Widgets are made on demand, container first, and found again through widgets_
// and controls_, which are filled together. The registry leads from a form to its window until
// detach or the destructor removes the entry.
std::unordered_map<const forms::Form*, FormWindow*>& registry()
{
    static std::unordered_map<const forms::Form*, FormWindow*> windows;
    return windows;
}

Qt::WindowFlags flagsFor(const forms::Form& f, bool owned)
{
    Qt::WindowFlags w = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    // A form kept out of the taskbar becomes a tool window whatever its border. It returns here,
    // so minButton and maxButton have no effect on it.
    if (f.border == forms::BorderStyle::FixedToolWindow || !f.showInTaskbar)
        return w | Qt::Tool;
    w |= (owned ? Qt::Dialog : Qt::Window) | Qt::WindowSystemMenuHint;
    if (f.minButton)
        w |= Qt::WindowMinimizeButtonHint;
    if (f.maxButton && f.border == forms::BorderStyle::Sizable)
        w |= Qt::WindowMaximizeButtonHint;
    return w;
}

// Graphical controls lie beneath the windowed ones of their container,
// shapes and lines beneath labels.
int layerOf(Kind k)
{
    switch (k) {
    case Kind::Shape:
    case Kind::Line: return 0;
    case Kind::Label: return 1;
    default: return 2;
    }
}

} // namespace

FormWindow* windowOf(const forms::Form& form)
{
    const auto it = registry().find(&form);
    return it == registry().end() ? nullptr : it->second;
}

FormWindow::FormWindow(forms::Form& form, QWidget* owner)
    : QWidget(owner, flagsFor(form, owner != nullptr)), form_(form)
{
    installAccessibility(); // before any widget is described to a screen reader
    // A second window for the same form would take over this entry, which is why detach and the
    // destructor check that it is still theirs before they erase it.
    registry()[&form] = this;
    setWindowTitle(fromBytes(form.caption()));
    if (!form.iconName.empty())
        setWindowIcon(iconFor(form.iconName));
    const QSize client(px(form.width()), px(form.height()));
    if (form.border == forms::BorderStyle::Sizable)
        resize(client);
    else
        setFixedSize(client);

    ++syncing_;
    buildShown();
    --syncing_;

    // Alt and a letter or digit go to the form, which knows what is on screen.
    for (const char k : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789")) {
        // Relies on letters and digits being consecutive both in char and in Qt's key codes: 'c'
        // gives Key_A + 2, which is Key_C, and '7' gives Key_0 + 7.
        const int key = k >= 'a' ? Qt::Key_A + (k - 'a') : Qt::Key_0 + (k - '0');
        auto* sc = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key))), this);
        sc->setContext(Qt::WindowShortcut);
        sc->setAutoRepeat(false);
        const char letter = k;
        connect(sc, &QShortcut::activated, this, [this, letter] {
            if (!gone_)
                guarded([&] { form_.accessKey(letter); });
        });
    }

    // The form keeps these callbacks; they do nothing once the window is gone.
    QPointer<FormWindow> self(this);
    form.observer = [self](Control& c, Prop p) {
        if (self)
            self->apply(c, p);
    };
    form.formObserver = [self](Prop p) {
        if (self)
            self->formChanged(p);
    };
    attached_ = true;
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { qtFocusChanged(now); });
}

FormWindow::~FormWindow()
{
    // The form may already be gone: nothing of it is touched here.
    auto it = registry().find(&form_);
    if (it != registry().end() && it->second == this)
        registry().erase(it);
}

void FormWindow::detach()
{
    if (!attached_)
        return;
    attached_ = false;
    form_.observer = nullptr;
    form_.formObserver = nullptr;
    auto it = registry().find(&form_);
    if (it != registry().end() && it->second == this)
        registry().erase(it);
}

QWidget* FormWindow::widgetFor(Control& c)
{
    // A window that has let go of its form makes nothing more.
    if (QWidget* w = builtWidgetFor(c); w || !attached_)
        return w;
    // syncing_ is a count and not a flag, so an update inside another leaves it above zero until
    // the outer one ends.
    ++syncing_;
    QWidget* w = ensureWidget(c);
    restack(c.container());
    updateFrameVisibility();
    updateNames();
    syncDefault();
    --syncing_;
    return w;
}

QWidget* FormWindow::builtWidgetFor(const Control& c) const
{
    ControlWidget* cw = shownFor(c);
    return cw ? cw->widget() : nullptr;
}

ControlWidget* FormWindow::shownFor(const Control& c) const
{
    const auto it = widgets_.find(&c);
    return it == widgets_.end() ? nullptr : it->second;
}

Control* FormWindow::controlFor(const QWidget* w) const
{
    // The focus can sit in an inner part of a control's widget, so the walk goes up through the
    // parents to the nearest widget that belongs to a control. It ends with nullptr at the window
    // itself, at the top of another window, or for a null w.
    for (; w && w != this; w = w->parentWidget()) {
        const auto it = controls_.find(w);
        if (it != controls_.end())
            return it->second;
    }
    return nullptr;
}

// ---------------------------------------------------------------- building

QWidget* FormWindow::ensureWidget(Control& c)
{
    if (QWidget* w = builtWidgetFor(c))
        return w;
    QWidget* parent = this;
    // The container is made first, even if it is not on screen itself: for a button in a frame
    // within a frame, the outer frame comes first, then the inner one, then the button.
    if (Control* frame = c.container())
        parent = ensureWidget(*frame);
    ControlWidget* cw = makeWidget(c, parent);
    QWidget* w = cw->widget();
    w->setObjectName(QString::fromStdString(c.id()));
    widgets_[&c] = cw;
    controls_[w] = &c;
    // Comes after both maps are filled: applyAll finds the widget through widgets_ and would
    // otherwise return without doing anything.
    applyAll(c);
    return w;
}

void FormWindow::buildShown()
{
    if (widgets_.size() == form_.controls().size())
        return;
    bool made = false;
    for (const auto& c : form_.controls())
        if (!shownFor(*c) && c->onScreen()) {
            ensureWidget(*c);
            made = true;
        }
    if (!made)
        return;
    restack(nullptr);
    for (const auto& c : form_.controls())
        if (c->kind() == Kind::Frame && shownFor(*c))
            restack(c.get());
    updateFrameVisibility();
    updateNames();
    syncDefault();
}

void FormWindow::applyAll(Control& c)
{
    ControlWidget* cw = shownFor(c);
    if (!cw)
        return;
    cw->syncAll();
    QWidget* w = cw->widget();
    w->setEnabled(c.enabled());
    // A visible frame stays hidden while a sibling covers it. updateFrameVisibility applies the
    // same rule later, and the two must agree.
    w->setVisible(c.visible() && !(c.kind() == Kind::Frame && c.coveredBySibling()));
}

void FormWindow::restack(const Control* container)
{
    std::vector<Control*> kids = form_.childrenOf(container);
    // raise puts a widget above its siblings, so going from the lowest to the highest leaves the
    // last on top. The layer counts before zOrder: a line with zOrder 9 still goes under a label
    // with zOrder 0. Equal pairs keep the order childrenOf gave.
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
        const int la = layerOf(a->kind()), lb = layerOf(b->kind());
        if (la != lb)
            return la < lb;
        return a->zOrder() < b->zOrder();
    });
    for (Control* k : kids)
        if (QWidget* w = builtWidgetFor(*k))
            w->raise();
}

void FormWindow::updateNames()
{
    // Names follow the captions of the labels that stand for the controls,
    // so every change of a caption renews them all.
    for (const auto& c : form_.controls()) {
        QWidget* w = builtWidgetFor(*c);
        if (!w)
            continue;
        const QString name = fromBytes(c->accessibleName());
        if (w->accessibleName() != name)
            w->setAccessibleName(name);
        const QString tip = fromBytes(c->toolTip());
        // A tip equal to the name is left out, so a screen reader does not read the same words
        // twice.
        const QString description = tip == name ? QString() : tip;
        if (w->accessibleDescription() != description)
            w->setAccessibleDescription(description);
    }
}

void FormWindow::updateFrameVisibility()
{
    // A frame lying behind a sibling that covers it is hidden, so its
    // controls are out of reach of the keyboard, the mouse and screen readers.
    for (const auto& c : form_.controls()) {
        if (c->kind() != Kind::Frame)
            continue;
        QWidget* w = builtWidgetFor(*c);
        const bool show = c->visible() && !c->coveredBySibling();
        // isVisibleTo asks whether the frame would show if its parent did. isVisible would be
        // false for each frame until the window opens, and so could not be compared with show.
        if (w && w->isVisibleTo(w->parentWidget()) != show)
            w->setVisible(show);
    }
}

void FormWindow::syncDefault()
{
    const Control* def = form_.defaultButton();
    for (const auto& c : form_.controls())
        if (ControlWidget* cw = shownFor(*c))
            cw->syncDefault(c.get() == def);
}

// ------------------------------------------------------------- observers

void FormWindow::apply(Control& c, Prop p)
{
    ControlWidget* cw = shownFor(c);
    ++syncing_;
    if (!cw) {
        // A control off screen, or added after the window was built: its
        // widget takes all its properties when it is made.
        if (c.onScreen())
            buildShown();
        --syncing_;
        return;
    }
    QWidget* w = cw->widget();
    switch (p) {
    case Prop::Text:
        cw->syncText();
        if (c.kind() != Kind::TextBox)
            updateNames(); // a text box's own text is not its name
        break;
    case Prop::Geometry:
        cw->syncGeometry();
        updateFrameVisibility();
        break;
    case Prop::Visible:
        if (c.kind() == Kind::Frame)
            updateFrameVisibility();
        else
            w->setVisible(c.visible());
        break;
    case Prop::Enabled: w->setEnabled(c.enabled()); break;
    case Prop::Colours: cw->syncColours(); break;
    case Prop::Font: cw->syncFont(); break;
    case Prop::Items: cw->syncItems(); break;
    case Prop::Selection: cw->syncSelection(); break;
    case Prop::Value: cw->syncValue(); break;
    case Prop::ZOrder:
        restack(c.container());
        updateFrameVisibility();
        break;
    case Prop::Focus:
        // When the user moved the focus, qtFocusChanged told the form and this may be the echo:
        // the widget has the focus already, and setting it again is skipped.
        if (form_.focused() == &c && !w->hasFocus())
            w->setFocus(Qt::OtherFocusReason);
        break;
    case Prop::Default: syncDefault(); break;
    case Prop::Other:
        applyAll(c);
        updateFrameVisibility();
        updateNames();
        break;
    }
    // A page brought forward or a control shown brings its controls on screen.
    if (p == Prop::Visible || p == Prop::Geometry || p == Prop::ZOrder || p == Prop::Other)
        buildShown();
    --syncing_;
}

void FormWindow::formChanged(Prop p)
{
    ++syncing_;
    if (p == Prop::Text)
        setWindowTitle(fromBytes(form_.caption()));
    if (p == Prop::Default)
        syncDefault();
    if (p == Prop::Focus) {
        if (Control* f = form_.focused())
            if (QWidget* w = builtWidgetFor(*f))
                w->setFocus(Qt::OtherFocusReason);
    }
    --syncing_;
    if (form_.shown() && form_.loaded()) {
        shownSeen_ = true;
    } else if (shownSeen_ && !gone_) {
        // gone_ is set before hide and onGone, so a change reported during either cannot bring a
        // second onGone call. shownSeen_ keeps a form that is not open yet from counting as gone:
        // a new caption before open sets the title and nothing else.
        gone_ = true;
        hide();
        if (onGone)
            onGone();
    }
}

void FormWindow::qtFocusChanged(QWidget* now)
{
    // While syncing_ is above zero the window is following the form, so the move is not reported
    // back. A null now means that no widget of the program has the focus; the form is not told.
    if (syncing_ || gone_ || !now || now->window() != this)
        return;
    Control* c = controlFor(now);
    if (c && form_.focused() != c)
        guarded([c] { c->setFocus(); });
}

// ------------------------------------------------------------ the window

void FormWindow::place()
{
    const QSize size = this->size();
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint topLeft;
    switch (form_.startPosition) {
    case forms::StartPosition::CenterOwner:
        if (QWidget* owner = parentWidget()) {
            const QRect o = owner->window()->frameGeometry();
            topLeft = o.center() - QPoint(size.width() / 2, size.height() / 2);
            break;
        }
        [[fallthrough]];
    case forms::StartPosition::CenterScreen:
        topLeft = avail.center() - QPoint(size.width() / 2, size.height() / 2);
        break;
    case forms::StartPosition::Manual: topLeft = QPoint(px(form_.screenLeft), px(form_.screenTop)); break;
    }
    // std::clamp needs its bounds in order, hence the max. On a 1920 pixel wide screen starting at
    // 0, right() is 1919, so a 400 wide window meant for 1800 goes to 1519. One 2400 wide has
    // bounds 0 and 0, which keeps its left edge on screen.
    topLeft.setX(std::clamp(topLeft.x(), avail.left(), std::max(avail.left(), avail.right() - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), avail.top(), std::max(avail.top(), avail.bottom() - size.height())));
    move(topLeft);
    trackPosition();
}

void FormWindow::open()
{
    place();
    form_.markShown(true);
    if (form_.shown())
        shownSeen_ = true;
    show();
    raise();
    activateWindow();
}

void FormWindow::trackPosition()
{
    // For a top-level window pos and move both include the frame, so a stored position leads back
    // to the same spot.
    form_.screenLeft = twips(pos().x());
    form_.screenTop = twips(pos().y());
}

void FormWindow::closeEvent(QCloseEvent* e)
{
    // The close box asks the form; the window goes when the form says so.
    e->ignore();
    if (!gone_)
        guarded([this] { form_.closeBox(); });
}

void FormWindow::keyPressEvent(QKeyEvent* e)
{
    // Keypad Enter carries KeypadModifier, which is masked out so that both Enter keys count as
    // plain. With Shift or Ctrl held, the key goes to the base class.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        e->accept();
        Control* f = controlFor(focusWidget());
        guarded([&] { forms::pressEnter(form_, f); });
        return;
    }
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        e->accept();
        guarded([this] { form_.pressEscape(); });
        return;
    }
    QWidget::keyPressEvent(e);
}

void FormWindow::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    trackPosition();
}

void FormWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    trackPosition();
    const forms::CanFocus canFocus = [this](const Control& c) {
        QWidget* w = builtWidgetFor(c);
        return w && tabStop(w);
    };
    if (Control* c = forms::firstFocus(form_, canFocus))
        builtWidgetFor(*c)->setFocus(Qt::ActiveWindowFocusReason);
}

bool FormWindow::tabStop(QWidget* w) const
{
    const Control* c = controlFor(w);
    // Comparing with the control's own widget rules out inner parts of it. isVisibleTo also turns
    // down a control in a hidden frame, and works before the window is on screen.
    return c && builtWidgetFor(*c) == w && c->tabStop() && w->isVisibleTo(this) && w->isEnabled();
}

// Child widgets pass Tab up to their window by default, so this override sets the order for the
// whole form.
bool FormWindow::focusNextPrevChild(bool next)
{
    // Tab walks the form's tab stops: the controls on screen and enabled.
    const Control* from = controlFor(focusWidget());
    const forms::CanFocus canFocus = [this](const Control& c) {
        QWidget* w = builtWidgetFor(c);
        return w && tabStop(w);
    };
    if (Control* to = forms::tabTarget(form_, from, next, canFocus)) {
        builtWidgetFor(*to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // With no target the focus stays with the present control, and the result is true so that Qt
    // takes Tab as handled. It is false when no control has the focus.
    if (from) {
        QWidget* w = builtWidgetFor(*from);
        if (w && tabStop(w) && !w->hasFocus())
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return w != nullptr;
    }
    return false;
}

} // namespace sorvqt
