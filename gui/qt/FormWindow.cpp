#include "gui/qt/FormWindow.h"

#include "gui/qt/Icons.h"
#include "gui/qt/Text.h"
#include "gui/qt/Widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace sorvqt {

using forms::Control;
using forms::Kind;
using forms::Prop;

namespace {

std::unordered_map<const forms::Form*, FormWindow*>& registry()
{
    static std::unordered_map<const forms::Form*, FormWindow*> windows;
    return windows;
}

Qt::WindowFlags flagsFor(const forms::Form& f, bool owned)
{
    Qt::WindowFlags w = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (f.border == forms::BorderStyle::FixedToolWindow || !f.showInTaskbar)
        return w | Qt::Tool;
    w |= (owned ? Qt::Dialog : Qt::Window) | Qt::WindowSystemMenuHint;
    if (f.minButton) w |= Qt::WindowMinimizeButtonHint;
    if (f.maxButton && f.border == forms::BorderStyle::Sizable) w |= Qt::WindowMaximizeButtonHint;
    return w;
}

bool takesFocus(Kind k)
{
    switch (k) {
    case Kind::Button:
    case Kind::PictureButton:
    case Kind::List:
    case Kind::TextBox:
    case Kind::CheckBox:
    case Kind::OptionButton:
    case Kind::HScrollBar:
        return true;
    default:
        return false;
    }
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

Qt::Alignment horizontal(forms::Align a)
{
    switch (a) {
    case forms::Align::Right: return Qt::AlignRight;
    case forms::Align::Center: return Qt::AlignHCenter;
    case forms::Align::Left: break;
    }
    return Qt::AlignLeft;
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
    registry()[&form] = this;
    setWindowTitle(fromBytes(form.caption()));
    if (!form.iconName.empty()) setWindowIcon(iconFor(form.iconName));
    const QSize client(px(form.width()), px(form.height()));
    if (form.border == forms::BorderStyle::Sizable) resize(client);
    else setFixedSize(client);

    ++syncing_;
    for (const auto& c : form.controls()) ensureWidget(*c);
    restack(nullptr);
    for (const auto& c : form.controls())
        if (c->kind() == Kind::Frame) restack(c.get());
    updateFrameVisibility();
    updateNames();
    syncDefault();
    --syncing_;

    // Alt and a letter or digit go to the form, which knows what is on screen.
    const QString keys = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (const QChar k : keys) {
        auto* sc = new QShortcut(QKeySequence(QStringLiteral("Alt+") + k), this);
        sc->setContext(Qt::WindowShortcut);
        sc->setAutoRepeat(false);
        const char letter = char(k.toLower().unicode());
        connect(sc, &QShortcut::activated, this, [this, letter] {
            if (!gone_) guarded([&] { form_.accessKey(letter); });
        });
    }

    // The form keeps these callbacks; they do nothing once the window is gone.
    QPointer<FormWindow> self(this);
    form.observer = [self](Control& c, Prop p) {
        if (self) self->apply(c, p);
    };
    form.formObserver = [self](Prop p) {
        if (self) self->formChanged(p);
    };
    attached_ = true;
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { qtFocusChanged(now); });
}

FormWindow::~FormWindow()
{
    // The form may already be gone: nothing of it is touched here.
    auto it = registry().find(&form_);
    if (it != registry().end() && it->second == this) registry().erase(it);
}

void FormWindow::detach()
{
    if (!attached_) return;
    attached_ = false;
    form_.observer = nullptr;
    form_.formObserver = nullptr;
    auto it = registry().find(&form_);
    if (it != registry().end() && it->second == this) registry().erase(it);
}

QWidget* FormWindow::widgetFor(const Control& c) const
{
    const auto it = widgets_.find(&c);
    return it == widgets_.end() ? nullptr : it->second;
}

Control* FormWindow::controlFor(const QWidget* w) const
{
    for (; w && w != this; w = w->parentWidget()) {
        const auto it = controls_.find(w);
        if (it != controls_.end()) return it->second;
    }
    return nullptr;
}

// ---------------------------------------------------------------- building

QWidget* FormWindow::ensureWidget(Control& c)
{
    if (QWidget* w = widgetFor(c)) return w;
    QWidget* parent = this;
    if (Control* frame = c.container()) parent = ensureWidget(*frame);
    QWidget* w = createWidget(c, parent);
    w->setObjectName(QString::fromStdString(c.id()));
    widgets_[&c] = w;
    controls_[w] = &c;
    applyAll(c);
    return w;
}

QWidget* FormWindow::createWidget(Control& c, QWidget* parent)
{
    switch (c.kind()) {
    case Kind::Label: return new LabelWidget(c, parent);
    case Kind::Button: return new ButtonWidget(c, parent);
    case Kind::PictureButton: return new PictureButtonWidget(c, parent);
    case Kind::List: return new ListWidget(c, parent);
    case Kind::TextBox: return new TextWidget(c, parent);
    case Kind::CheckBox: return new CheckWidget(c, parent);
    case Kind::OptionButton: return new OptionWidget(c, parent);
    case Kind::Frame: return new FrameWidget(c, parent);
    case Kind::Shape: return new ShapeWidget(c, parent);
    case Kind::Line: return new LineWidget(c, parent);
    case Kind::HScrollBar: return new ScrollWidget(c, parent);
    }
    return new QWidget(parent);
}

void FormWindow::applyAll(Control& c)
{
    QWidget* w = widgetFor(c);
    if (!w) return;
    applyGeometry(c, w);
    applyFont(c, w);
    applyColours(c, w);
    applyLook(c, w);
    applyText(c, w);
    applyValue(c, w);
    if (c.kind() == Kind::List) {
        auto* list = static_cast<ListWidget*>(w);
        list->syncItems();
        list->syncSelection();
    }
    w->setEnabled(c.enabled());
    w->setVisible(c.visible() && !(c.kind() == Kind::Frame && c.coveredBySibling()));
}

void FormWindow::applyGeometry(Control& c, QWidget* w)
{
    if (c.kind() == Kind::Line) {
        w->setGeometry(LineWidget::boundsFor(c));
        return;
    }
    w->setGeometry(rectFromTwips(c.left(), c.top(), c.width(), c.height()));
    if (c.kind() == Kind::Label) {
        // Wrap only where the label has room for more than one line, so a
        // caption a little wider than its label is cut rather than lost.
        auto* label = static_cast<QLabel*>(w);
        label->setWordWrap(w->height() >= 2 * label->fontMetrics().height() || c.text().find('\n') != std::string::npos);
    }
}

void FormWindow::applyFont(Control& c, QWidget* w)
{
    const int fit = c.kind() == Kind::Label ? px(c.top() + c.height()) - px(c.top()) : 0;
    QFont font = fontFor(c.fontSpec(), fit);
    if (c.isLink()) font.setUnderline(true);
    w->setFont(font);
    if (c.kind() == Kind::Label) applyGeometry(c, w);
}

void FormWindow::applyColours(Control& c, QWidget* w)
{
    QPalette pal = QApplication::palette();
    const QPalette base = pal;
    auto setFore = [&](QPalette::ColorRole role, const QColor& col) {
        pal.setColor(QPalette::Active, role, col);
        pal.setColor(QPalette::Inactive, role, col);
    };
    const auto fore = c.foreColour();
    const auto back = c.backColour();
    switch (c.kind()) {
    case Kind::Label:
        if (fore) setFore(QPalette::WindowText, colourFor(*fore, base));
        else if (c.isLink()) setFore(QPalette::WindowText, QColor(0, 0, 255));
        w->setAutoFillBackground(!c.isTransparent());
        if (!c.isTransparent()) pal.setColor(QPalette::Window, back ? colourFor(*back, base) : base.color(QPalette::Window));
        break;
    case Kind::TextBox:
    case Kind::List:
        if (fore) setFore(QPalette::Text, colourFor(*fore, base));
        if (back) pal.setColor(QPalette::Base, colourFor(*back, base));
        if (c.kind() == Kind::List) {
            // The selection stays marked while the list has no focus.
            pal.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Active, QPalette::Highlight));
            pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         base.color(QPalette::Active, QPalette::HighlightedText));
        }
        break;
    case Kind::Button:
    case Kind::PictureButton:
    case Kind::OptionButton:
        if (fore) setFore(QPalette::ButtonText, colourFor(*fore, base));
        if (back) pal.setColor(QPalette::Button, colourFor(*back, base));
        break;
    case Kind::CheckBox:
    case Kind::Frame:
        if (fore) setFore(QPalette::WindowText, colourFor(*fore, base));
        if (back) pal.setColor(QPalette::Window, colourFor(*back, base));
        if (c.kind() == Kind::CheckBox) w->setAutoFillBackground(back.has_value() && !c.isTransparent());
        break;
    case Kind::Shape:
    case Kind::Line:
    case Kind::HScrollBar:
        break;
    }
    w->setPalette(pal);
    w->update();
}

void FormWindow::applyLook(Control& c, QWidget* w)
{
    w->setToolTip(fromBytes(c.toolTip()));
    if (c.isLink()) w->setCursor(Qt::PointingHandCursor);
    else w->unsetCursor();
    switch (c.kind()) {
    case Kind::Label:
        static_cast<QLabel*>(w)->setAlignment(horizontal(c.alignment()) | Qt::AlignTop);
        break;
    case Kind::TextBox: {
        auto* edit = static_cast<QLineEdit*>(w);
        edit->setAlignment(horizontal(c.alignment()) | Qt::AlignVCenter);
        edit->setReadOnly(c.isLocked());
        edit->setFrame(!c.isBorderless());
        break;
    }
    case Kind::PictureButton: {
        auto* b = static_cast<PictureButtonWidget*>(w);
        b->setIcon(iconFor(c.pictureName()));
        b->setIconSize(b->iconSideFor());
        break;
    }
    case Kind::Button:
        if (!c.pictureName().empty()) static_cast<QPushButton*>(w)->setIcon(iconFor(c.pictureName()));
        break;
    case Kind::List:
        static_cast<QListWidget*>(w)->setSelectionMode(c.multiSelect() == forms::MultiSelect::Extended
                                                           ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
        break;
    case Kind::HScrollBar:
        static_cast<ScrollWidget*>(w)->syncRange();
        break;
    default:
        break;
    }
}

namespace {

// A caption for a rich-text label: the marked letter underlined, the rest
// escaped, line breaks kept.
QString mnemonicHtml(const QString& caption)
{
    QString out;
    bool marked = false;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        QChar ch = caption.at(i);
        bool underline = false;
        if (ch == u'&' && i + 1 < caption.size()) {
            ch = caption.at(++i);
            underline = ch != u'&' && !marked;
            marked = marked || underline;
        }
        const QString part = ch == u'\n' ? QStringLiteral("<br>") : QString(ch).toHtmlEscaped();
        out += underline ? QStringLiteral("<u>") + part + QStringLiteral("</u>") : part;
    }
    return out;
}

} // namespace

void FormWindow::applyText(Control& c, QWidget* w)
{
    const QString text = fromBytes(c.text());
    switch (c.kind()) {
    case Kind::Label: {
        auto* label = static_cast<QLabel*>(w);
        // A marked letter is underlined; the form's access keys act on it.
        // A data label shows its text as it is.
        if (c.usesMnemonic() && hasMnemonic(text)) {
            label->setTextFormat(Qt::RichText);
            label->setText(mnemonicHtml(text));
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(c.usesMnemonic() ? stripMnemonic(text) : text);
        }
        break;
    }
    case Kind::Button:
    case Kind::PictureButton:
    case Kind::OptionButton:
    case Kind::CheckBox: {
        auto* b = static_cast<QAbstractButton*>(w);
        b->setText(text);
        b->setShortcut(QKeySequence()); // access keys go through the form
        break;
    }
    case Kind::Frame:
        static_cast<FrameWidget*>(w)->setCaption(text);
        break;
    case Kind::TextBox:
        static_cast<TextWidget*>(w)->syncText();
        break;
    default:
        break;
    }
}

void FormWindow::applyValue(Control& c, QWidget* w)
{
    switch (c.kind()) {
    case Kind::CheckBox: {
        auto* box = static_cast<QCheckBox*>(w);
        QSignalBlocker block(box);
        box->setTristate(c.value() == 2);
        box->setCheckState(c.value() == 2 ? Qt::PartiallyChecked : c.value() ? Qt::Checked : Qt::Unchecked);
        break;
    }
    case Kind::OptionButton: {
        auto* b = static_cast<QAbstractButton*>(w);
        const bool was = b->isChecked();
        {
            QSignalBlocker block(b);
            b->setChecked(c.value() != 0);
        }
        if (was != b->isChecked() && QAccessible::isActive()) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent ev(b, changed);
            QAccessible::updateAccessibility(&ev);
        }
        break;
    }
    case Kind::HScrollBar:
        static_cast<ScrollWidget*>(w)->syncRange();
        break;
    default:
        break;
    }
}

void FormWindow::restack(const Control* container)
{
    std::vector<Control*> kids = form_.childrenOf(container);
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
        const int la = layerOf(a->kind()), lb = layerOf(b->kind());
        if (la != lb) return la < lb;
        return a->zOrder() < b->zOrder();
    });
    for (Control* k : kids)
        if (QWidget* w = widgetFor(*k)) w->raise();
}

void FormWindow::updateNames()
{
    // Names follow the captions of the labels that stand for the controls,
    // so every change of a caption renews them all.
    for (const auto& c : form_.controls()) {
        QWidget* w = widgetFor(*c);
        if (!w) continue;
        const QString name = fromBytes(c->accessibleName());
        if (w->accessibleName() != name) w->setAccessibleName(name);
        const QString tip = fromBytes(c->toolTip());
        const QString description = tip == name ? QString() : tip;
        if (w->accessibleDescription() != description) w->setAccessibleDescription(description);
    }
}

void FormWindow::updateFrameVisibility()
{
    // A frame lying behind a sibling that covers it is hidden, so its
    // controls are out of reach of the keyboard, the mouse and screen readers.
    for (const auto& c : form_.controls()) {
        if (c->kind() != Kind::Frame) continue;
        QWidget* w = widgetFor(*c);
        const bool show = c->visible() && !c->coveredBySibling();
        if (w && w->isVisibleTo(w->parentWidget()) != show) w->setVisible(show);
    }
}

void FormWindow::syncDefault()
{
    const Control* def = form_.defaultButton();
    for (const auto& c : form_.controls()) {
        if (c->kind() != Kind::Button && c->kind() != Kind::PictureButton) continue;
        if (auto* b = static_cast<QPushButton*>(widgetFor(*c))) b->setDefault(c.get() == def);
    }
}

// ------------------------------------------------------------- observers

void FormWindow::apply(Control& c, Prop p)
{
    QWidget* w = widgetFor(c);
    ++syncing_;
    if (!w) {
        // A control added after the window was built.
        ensureWidget(c);
        restack(c.container());
        updateFrameVisibility();
        updateNames();
        --syncing_;
        return;
    }
    switch (p) {
    case Prop::Text:
        applyText(c, w);
        if (c.kind() == Kind::Label) applyGeometry(c, w);
        if (c.kind() != Kind::TextBox) updateNames(); // a text box's own text is not its name
        break;
    case Prop::Geometry:
        applyGeometry(c, w);
        updateFrameVisibility();
        break;
    case Prop::Visible:
        if (c.kind() == Kind::Frame) updateFrameVisibility();
        else w->setVisible(c.visible());
        break;
    case Prop::Enabled: w->setEnabled(c.enabled()); break;
    case Prop::Colours: applyColours(c, w); break;
    case Prop::Font: applyFont(c, w); break;
    case Prop::Items:
        if (c.kind() == Kind::List) static_cast<ListWidget*>(w)->syncItems();
        break;
    case Prop::Selection:
        if (c.kind() == Kind::List) static_cast<ListWidget*>(w)->syncSelection();
        break;
    case Prop::Value: applyValue(c, w); break;
    case Prop::ZOrder:
        restack(c.container());
        updateFrameVisibility();
        break;
    case Prop::Focus:
        if (form_.focused() == &c && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
        break;
    case Prop::Default: syncDefault(); break;
    case Prop::Other:
        applyAll(c);
        updateFrameVisibility();
        updateNames();
        break;
    }
    --syncing_;
}

void FormWindow::formChanged(Prop p)
{
    ++syncing_;
    if (p == Prop::Text) setWindowTitle(fromBytes(form_.caption()));
    if (p == Prop::Default) syncDefault();
    if (p == Prop::Focus) {
        if (Control* f = form_.focused())
            if (QWidget* w = widgetFor(*f)) w->setFocus(Qt::OtherFocusReason);
    }
    --syncing_;
    if (form_.shown() && form_.loaded()) {
        shownSeen_ = true;
    } else if (shownSeen_ && !gone_) {
        gone_ = true;
        hide();
        if (onGone) onGone();
    }
}

void FormWindow::qtFocusChanged(QWidget* now)
{
    if (syncing_ || gone_ || !now || now->window() != this) return;
    Control* c = controlFor(now);
    if (c && form_.focused() != c) guarded([c] { c->setFocus(); });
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
    case forms::StartPosition::Manual:
        topLeft = QPoint(px(form_.screenLeft), px(form_.screenTop));
        break;
    }
    topLeft.setX(std::clamp(topLeft.x(), avail.left(), std::max(avail.left(), avail.right() - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), avail.top(), std::max(avail.top(), avail.bottom() - size.height())));
    move(topLeft);
    trackPosition();
}

void FormWindow::open()
{
    place();
    form_.markShown(true);
    if (form_.shown()) shownSeen_ = true;
    show();
    raise();
    activateWindow();
}

void FormWindow::trackPosition()
{
    form_.screenLeft = twips(pos().x());
    form_.screenTop = twips(pos().y());
}

void FormWindow::closeEvent(QCloseEvent* e)
{
    // The close box asks the form; the window goes when the form says so.
    e->ignore();
    if (!gone_) guarded([this] { form_.closeBox(); });
}

void FormWindow::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        e->accept();
        // A focused command button takes Enter itself; elsewhere it presses
        // the default button.
        Control* f = controlFor(focusWidget());
        guarded([&] {
            if (f && (f->kind() == Kind::Button || f->kind() == Kind::PictureButton) && f->usable()) f->activate();
            else form_.pressEnter();
        });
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
    QWidget* target = nullptr;
    if (Control* f = form_.focused()) target = widgetFor(*f);
    if (!target || !tabStop(target)) {
        target = nullptr;
        for (const auto& c : form_.controls()) {
            QWidget* w = widgetFor(*c);
            if (w && takesFocus(c->kind()) && tabStop(w)) { target = w; break; }
        }
    }
    if (target) target->setFocus(Qt::ActiveWindowFocusReason);
}

bool FormWindow::tabStop(QWidget* w) const
{
    const Control* c = controlFor(w);
    return c && widgetFor(*c) == w && c->tabStop() && w->isVisibleTo(this) && w->isEnabled();
}

bool FormWindow::focusNextPrevChild(bool next)
{
    // Tab walks the form's tab stops: the controls on screen and enabled.
    const Control* from = controlFor(focusWidget());
    const Control* start = from;
    for (std::size_t guard = 0; guard <= form_.controls().size(); ++guard) {
        Control* to = form_.nextTabStop(from, next);
        if (!to || to == start) break;
        QWidget* w = widgetFor(*to);
        if (w && tabStop(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        from = to;
    }
    if (start) {
        QWidget* w = widgetFor(*start);
        if (w && tabStop(w) && !w->hasFocus()) w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return w != nullptr;
    }
    return false;
}

} // namespace sorvqt
