// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/Widgets.h"

#include "forms/Dialogs.h"
#include "forms/Text.h"
#include "gui/qt/FormWindow.h"
#include "gui/qt/Icons.h"
#include "gui/qt/Text.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace sorvqt {

// ------------------------------------------------------------ fonts, colours

namespace {

// Builds the Qt widgets that stand for a form's controls and keeps the two in step. The control
// holds the state: makeWidget picks the widget class, the sync methods copy font, place, colours,
// text, value and selection to the widget, and user input goes back as calls on the control inside
// guarded. Check boxes, tab buttons and lists therefore do not change their own state but show
// what the control says afterwards. Blocked signals and the syncing_ counters keep such a copy
// from coming back as input. The accessibility classes read the same widgets and controls for
// screen readers.
std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool isSmallFonts(const std::string& name)
{
    return lowered(name) == "small fonts";
}

} // namespace

QStringList familiesFor(const std::string& name)
{
    const std::string n = lowered(name);
    const QString given = QString::fromStdString(name);
    // The declared font, then metric look-alikes, then what most Linux
    // desktops carry; DejaVu Sans Condensed keeps the widths and the line
    // heights of these small captions.
    const QString condensed = QStringLiteral("DejaVu Sans Condensed");
    const QString liberation = QStringLiteral("Liberation Sans");
    const QString arimo = QStringLiteral("Arimo");
    const QString dejavu = QStringLiteral("DejaVu Sans");
    if (n == "tahoma")
        return {given, condensed, liberation, arimo, dejavu};
    // Both names are offered whichever was declared, since a system may carry the font under
    // either.
    if (n == "ms sans serif" || n == "microsoft sans serif")
        return {QStringLiteral("Microsoft Sans Serif"),
                QStringLiteral("MS Sans Serif"),
                liberation,
                arimo,
                condensed,
                dejavu};
    if (n == "arial" || n == "helvetica")
        return {given, liberation, arimo, condensed, dejavu};
    // The declared family is not offered here, so what fontFor shrinks is one of these scalable
    // fonts or the database's fallback.
    if (n == "small fonts")
        return {condensed, dejavu, liberation};
    return {given, liberation, condensed, dejavu};
}

namespace {

// The families of `name` that the font database holds, found once a run for
// each name: a family it lacks costs a fallback search at each size. With
// none of them installed the whole list stays, for the database's own fallback.
const QStringList& installedFamiliesFor(const std::string& name)
{
    // Keyed by the lowered name, so "Tahoma" and "tahoma" share an entry. Entries of a std::map do
    // not move, so the references handed out stay valid as more are added. There is no lock: calls
    // must come from one thread.
    static std::map<std::string, QStringList> found;
    const std::string key = lowered(name);
    auto it = found.find(key);
    if (it != found.end())
        return it->second;
    // Read at the first call, which needs the Qt application to exist already; fonts installed
    // later in the run are not noticed.
    static const QStringList installed = QFontDatabase::families();
    const QStringList wanted = familiesFor(name);
    QStringList have;
    for (const QString& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive))
            have.append(family);
    return found.emplace(key, have.isEmpty() ? wanted : have).first->second;
}

} // namespace

QFont fontFor(const forms::Font& f, int fitHeightPx)
{
    QFont font;
    font.setFamilies(installedFamiliesFor(f.name));
    font.setStyleHint(QFont::SansSerif);
    // Pixel sizes tie the text to the twips geometry: 1 pt = 4/3 px at 96 dpi.
    int pixels = std::max(1, int(std::lround(f.points * 96.0 / 72.0)));
    // 8 points come to 10.67 and so 11 pixels. The lower bound of 1 is there because Qt refuses a
    // pixel size of 0 or less.
    font.setPixelSize(pixels);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    if (isSmallFonts(f.name)) {
        // "Small Fonts" captions are tiny; a scalable font stays legible
        // with full hinting and a slightly smaller size when the control is
        // only one such line high.
        font.setHintingPreference(QFont::PreferFullHinting);
        // A limit of 13 accepts a line of up to 15 pixels. A limit of 0 turns the fitting off, and
        // the size stops at 8 even when the line is still too tall.
        while (fitHeightPx > 0 && pixels > 8 && QFontMetrics(font).height() > fitHeightPx + 2) {
            --pixels;
            font.setPixelSize(pixels);
        }
    }
    return font;
}

QColor colourFor(const forms::Colour& c, const QPalette& pal)
{
    using S = forms::Colour::System;
    switch (c.system) {
    // Red sits in the low byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    case S::None: return QColor(int(c.bgr & 0xFF), int((c.bgr >> 8) & 0xFF), int((c.bgr >> 16) & 0xFF));
    // The active group is read here and below, so the colours stay the same when the window loses
    // the focus.
    case S::ButtonFace: return pal.color(QPalette::Active, QPalette::Window);
    case S::ActiveTitle: return pal.color(QPalette::Active, QPalette::Highlight);
    case S::TitleText: return pal.color(QPalette::Active, QPalette::HighlightedText);
    case S::GrayText: {
        // Between text and background, as the desktop's grey text is.
        const QColor t = pal.color(QPalette::Active, QPalette::WindowText);
        const QColor b = pal.color(QPalette::Active, QPalette::Window);
        // Black text on a white background gives 255 * 45 / 100, so a grey of 114.
        return QColor((t.red() * 55 + b.red() * 45) / 100, (t.green() * 55 + b.green() * 45) / 100,
                      (t.blue() * 55 + b.blue() * 45) / 100);
    }
    case S::Window: return pal.color(QPalette::Active, QPalette::Base);
    case S::WindowText: return pal.color(QPalette::Active, QPalette::Text);
    case S::White: return QColor(Qt::white);
    }
    // A system colour without a case above gives an invalid QColor.
    return QColor();
}

QColor colourFor(const forms::Colour& c)
{
    return colourFor(c, QApplication::palette());
}

int formsButton(Qt::MouseButton b)
{
    // Each known button has a bit of its own; the extra buttons of a mouse report as 0.
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int formsShift(Qt::KeyboardModifiers m)
{
    // The bits add up: Shift with Ctrl gives 3, all three keys give 7.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

namespace {

// A tab button: a radio button of its group, checked while its page is in front.
class OptionAccessible : public QAccessibleWidget {
public:
    explicit OptionAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::RadioButton) {}
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The plain widget interface knows nothing of checking, so both bits are added to what it
        // reports.
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; otherwise the caption is read out without its ampersand.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return stripMnemonic(button()->text());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override
    {
        // click() takes the same way as a mouse click, through nextCheckState to the control, so a
        // screen reader's press raises the form's handler as well.
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// A window or a frame: its children are the controls the user can see, in
// the order the form declares them. Shapes and lines are decoration, a
// label without text says nothing, and hidden controls (and the pages
// behind the one in front) are left out.
class ContainerAccessible : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    // Worked out anew at each call from the form's list of controls, so nothing has to be told
    // when a control is hidden or a page changes. childCount, child and indexOfChild all use it
    // and so number the children alike.
    std::vector<QWidget*> exposed() const
    {
        std::vector<QWidget*> out;
        // A widget that does not sit in a FormWindow has no form to ask and reports no children.
        auto* win = dynamic_cast<FormWindow*>(widget()->window());
        if (!win)
            return out;
        for (const auto& c : win->form().controls()) {
            // Decoration and labels without text say nothing.
            if (!c->announced())
                continue;
            QWidget* w = win->builtWidgetFor(*c);
            // The parent test leaves the controls inside a frame to that frame's own interface.
            // isHidden looks at the widget's own flag, so the controls of a window not yet shown
            // are still listed.
            if (w && w->parentWidget() == widget() && !w->isHidden())
                out.push_back(w);
        }
        return out;
    }
    int childCount() const override { return int(exposed().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto kids = exposed();
        // The caller's index may come from an earlier count, so one out of range gives null.
        if (index < 0 || index >= int(kids.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(kids[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const auto kids = exposed();
        const auto it = std::find(kids.begin(), kids.end(), child->object());
        return it == kids.end() ? -1 : int(it - kids.begin());
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            // The title has lost its mnemonic marker already in FrameWidget::syncText.
            if (auto* box = qobject_cast<QGroupBox*>(widget()))
                return box->title();
            if (widget()->isWindow())
                return widget()->windowTitle();
        }
        return QAccessibleWidget::text(t);
    }
};

// Called by Qt for any object that needs an interface; null leaves the object to Qt's own classes.
QAccessibleInterface* accessibleFor(const QString&, QObject* object)
{
    if (auto* w = dynamic_cast<OptionWidget*>(object))
        return new OptionAccessible(w);
    if (auto* w = dynamic_cast<FrameWidget*>(object))
        return new ContainerAccessible(w, QAccessible::Grouping);
    // A window with a parent is announced as a dialog, one without as a plain window.
    if (auto* w = dynamic_cast<FormWindow*>(object))
        return new ContainerAccessible(w, w->parentWidget() ? QAccessible::Dialog : QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(accessibleFor);
}

void reportFailure(const char* what)
{
    QMessageBox::critical(QApplication::activeWindow(), QString::fromLatin1(forms::kAppTitle),
                          QStringLiteral("An unexpected error occurred:\n") + fromBytes(what));
}

// ----------------------------------------------------------- every control

namespace {

Qt::Alignment horizontal(forms::Align a)
{
    switch (a) {
    case forms::Align::Right: return Qt::AlignRight;
    case forms::Align::Center: return Qt::AlignHCenter;
    case forms::Align::Left: break;
    }
    return Qt::AlignLeft;
}

// A caption for a rich-text label: the marked letter underlined, the rest
// escaped, line breaks kept.
QString mnemonicHtml(const QString& caption)
{
    // "&Save && Exit" gives an underlined S, then "ave ", one plain ampersand and " Exit".
    QString out;
    bool marked = false;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        QChar ch = caption.at(i);
        bool underline = false;
        // The marker is dropped and the character after it taken in its place. Only the first
        // marked letter is underlined, and an ampersand at the very end is shown as it stands.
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

// A button's caption; access keys go through the form, not through Qt.
void setCaption(QAbstractButton* b, const forms::Control& c)
{
    b->setText(fromBytes(c.text()));
    // setText makes a shortcut from a marked letter, so this has to follow it every time.
    // Otherwise Qt would act on the key as well as the form.
    b->setShortcut(QKeySequence());
}

} // namespace

// The new widget belongs to its Qt parent. A text box with several lines needs a class of its own
// because QLineEdit holds a single line. A kind without a case ends as a ShapeWidget, which takes
// neither mouse nor focus.
ControlWidget* makeWidget(forms::Control& c, QWidget* parent)
{
    using forms::Kind;
    switch (c.kind()) {
    case Kind::Label: return new LabelWidget(c, parent);
    case Kind::Button: return new ButtonWidget(c, parent);
    case Kind::PictureButton: return new PictureButtonWidget(c, parent);
    case Kind::List: return new ListWidget(c, parent);
    case Kind::TextBox:
        if (c.isMultiLine())
            return new MultiTextWidget(c, parent);
        return new TextWidget(c, parent);
    case Kind::CheckBox: return new CheckWidget(c, parent);
    case Kind::OptionButton: return new OptionWidget(c, parent);
    case Kind::Frame: return new FrameWidget(c, parent);
    case Kind::Shape: return new ShapeWidget(c, parent);
    case Kind::Line: return new LineWidget(c, parent);
    case Kind::HScrollBar: return new ScrollWidget(c, parent);
    }
    return new ShapeWidget(c, parent);
}

void ControlWidget::syncAll()
{
    // The font first: a label's wrapping is measured in its own font.
    syncFont();
    syncGeometry();
    syncColours();
    syncLook();
    syncText();
    syncValue();
    // Items go before the selection, which can only mark rows the list's model already has.
    syncItems();
    syncSelection();
}

void ControlWidget::syncGeometry()
{
    widget()->setGeometry(rectFromTwips(c_.left(), c_.top(), c_.width(), c_.height()));
}

void ControlWidget::syncFont()
{
    QFont font = fontFor(c_.fontSpec());
    if (c_.isLink())
        font.setUnderline(true);
    widget()->setFont(font);
}

// The disabled group is left out, so a disabled control keeps the desktop's grey text instead of
// its declared colour.
void ControlWidget::setFore(QPalette& pal, QPalette::ColorRole role, const QColor& col)
{
    pal.setColor(QPalette::Active, role, col);
    pal.setColor(QPalette::Inactive, role, col);
}

void ControlWidget::syncColours()
{
    // Starting from the application's palette each time drops any colour the control no longer
    // sets. base stays untouched, so system colours are looked up in the desktop's palette and not
    // in the half-changed one.
    QPalette pal = QApplication::palette();
    const QPalette base = pal;
    colours(pal, base);
    widget()->setPalette(pal);
    widget()->update();
}

void ControlWidget::syncLook()
{
    QWidget* w = widget();
    w->setToolTip(fromBytes(c_.toolTip()));
    if (c_.isLink())
        w->setCursor(Qt::PointingHandCursor);
    else
        w->unsetCursor();
    look();
}

// ------------------------------------------------------------------ label

LabelWidget::LabelWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
}

void LabelWidget::syncGeometry()
{
    ControlWidget::syncGeometry();
    // Wrap only where the label has room for more than one line, so a
    // caption a little wider than its label is cut rather than lost.
    setWordWrap(height() >= 2 * fontMetrics().height() || c_.text().find('\n') != std::string::npos);
}

// The height is the distance between the two rounded edges, as in rectFromTwips. A label 190 twips
// high at top 100 has its edges at 7 and 19, so 12 pixels, where rounding 190 alone would give 13.
void LabelWidget::syncFont()
{
    // "Small Fonts" captions shrink until a line fits the label's height.
    QFont font = fontFor(c_.fontSpec(), px(c_.top() + c_.height()) - px(c_.top()));
    if (c_.isLink())
        font.setUnderline(true);
    setFont(font);
    // Whether the label wraps depends on the line height, so a new font means deciding it again.
    syncGeometry();
}

void LabelWidget::syncText()
{
    const QString text = fromBytes(c_.text());
    // A marked letter is underlined; the form's access keys act on it.
    // A data label shows its text as it is.
    if (c_.usesMnemonic() && hasMnemonic(text)) {
        // The format is set before the text, so that text kept from an earlier plain caption is
        // not left to decide how the new one is read.
        setTextFormat(Qt::RichText);
        setText(mnemonicHtml(text));
    } else {
        setTextFormat(Qt::PlainText);
        setText(c_.usesMnemonic() ? stripMnemonic(text) : text);
    }
    // The new text may have gained or lost a line break, which changes the wrapping.
    syncGeometry();
}

void LabelWidget::colours(QPalette& pal, const QPalette& base)
{
    const auto fore = c_.foreColour();
    const auto back = c_.backColour();
    // A declared colour goes before the blue of a link.
    if (fore)
        setFore(pal, QPalette::WindowText, colourFor(*fore, base));
    else if (c_.isLink())
        setFore(pal, QPalette::WindowText, QColor(0, 0, 255));
    // A transparent label paints no background, so what lies behind it shows through; another
    // fills itself with its own colour or the window's.
    setAutoFillBackground(!c_.isTransparent());
    if (!c_.isTransparent())
        pal.setColor(QPalette::Window, back ? colourFor(*back, base) : base.color(QPalette::Window));
}

void LabelWidget::look()
{
    setAlignment(horizontal(c_.alignment()) | Qt::AlignTop);
}

void LabelWidget::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    // Accepted so that the press does not travel on to the parent widget.
    e->accept();
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs the left button pressed and let go inside the label; dragging off it before
    // the release gives none.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    // The control hears of the release of any button, and hears it before the click. pressed_ is
    // cleared by then, so a handler that opens a dialog leaves no old press behind.
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
    if (click)
        guarded([&] { c_.activate(); });
}

// ----------------------------------------------------------------- buttons

namespace {

void buttonColours(const forms::Control& c, QPalette& pal, const QPalette& base)
{
    if (const auto fore = c.foreColour()) {
        // As in setFore, the disabled group keeps its own text colour.
        pal.setColor(QPalette::Active, QPalette::ButtonText, colourFor(*fore, base));
        pal.setColor(QPalette::Inactive, QPalette::ButtonText, colourFor(*fore, base));
    }
    if (const auto back = c.backColour())
        pal.setColor(QPalette::Button, colourFor(*back, base));
}

} // namespace

ButtonWidget::ButtonWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    // In a Qt dialog an auto-default button takes over the Enter key when it has the focus; that
    // is switched off here.
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    // A click by mouse, by Space or through click() ends up here and so reaches the control by one
    // path.
    connect(this, &QPushButton::clicked, this, [this] { guarded([this] { c_.activate(); }); });
}

void ButtonWidget::syncText()
{
    setCaption(this, c_);
}

void ButtonWidget::colours(QPalette& pal, const QPalette& base)
{
    buttonColours(c_, pal, base);
}

void ButtonWidget::look()
{
    if (!c_.pictureName().empty())
        setIcon(iconFor(c_.pictureName()));
}

void ButtonWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // MouseUp comes before the click. Its handler may move the focus away,
    // which lifts the pressed button without a click; the click is then
    // raised here.
    const bool click = e->button() == Qt::LeftButton && isDown() && hitButton(e->position().toPoint());
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
    // If the button is still down, nothing has lifted it and the base class below raises clicked
    // itself. Only the lifted button is activated here, so one release does not click twice.
    if (click && !isDown()) {
        e->accept();
        guarded([&] { c_.activate(); });
        return;
    }
    QPushButton::mouseReleaseEvent(e);
}

PictureButtonWidget::PictureButtonWidget(forms::Control& c, QWidget* parent) : ButtonWidget(c, parent)
{
}

void PictureButtonWidget::look()
{
    // Unlike the plain button, this sets the icon for an empty name too. The size comes after it
    // because it depends on the caption and the style.
    setIcon(iconFor(c_.pictureName()));
    setIconSize(iconSideFor());
}

QSize PictureButtonWidget::iconSideFor() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    const int textH = text().isEmpty() ? 0 : fontMetrics().height() + 1;
    // The icon takes the height the caption leaves: contents 40 high with a 13 pixel line leave 40
    // - 14 = 26. The width and 32 bound it as well.
    int side = std::min({contents.height() - textH, contents.width() - 2, 32});
    // Sides of 17 to 19 fall back to 16, a usual icon size, so that a small picture is not
    // stretched by a few pixels.
    if (side >= 16 && side < 20)
        side = 16;
    // On a very small button the difference can drop to zero or below, so 8 is the least.
    side = std::max(side, 8);
    return QSize(side, side);
}

void PictureButtonWidget::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // With caption and icon taken out, the style draws the bare button. Both are drawn by hand
    // below, because QPushButton sets the icon beside its text and not above it.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // A pressed or checked button moves its contents by the style's own offset, as the style would
    // for a normal button.
    if (isDown() || isChecked())
        contents.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    const QSize iconSize = iconSideFor();
    const int textH = caption.isEmpty() ? 0 : fontMetrics().height();
    const int total = iconSize.height() + (textH ? textH + 1 : 0);
    // Icon and caption are centred as one block; when the block is taller than the button it
    // starts at the top edge rather than above it.
    const int top = contents.top() + std::max(0, (contents.height() - total) / 2);
    const QRect iconRect(contents.left() + (contents.width() - iconSize.width()) / 2, top, iconSize.width(),
                         iconSize.height());
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    if (!icon().isNull())
        icon().paint(&p, iconRect, Qt::AlignCenter, mode);
    if (textH) {
        // bottom() is the icon's last row, so adding 2 leaves one empty row, the same one that
        // total counts.
        const QRect textRect(contents.left(), iconRect.bottom() + 2, contents.width(), textH);
        p.drawItemText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, palette(), isEnabled(),
                       caption, QPalette::ButtonText);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = rect().adjusted(3, 3, -3, -3);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, fr);
    }
}

OptionWidget::OptionWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    setCheckable(true);
    setAutoDefault(false);
    setAutoExclusive(false); // the forms layer clears the other options
    setFocusPolicy(Qt::StrongFocus);
}

void OptionWidget::syncText()
{
    setCaption(this, c_);
}

void OptionWidget::syncValue()
{
    const bool was = isChecked();
    {
        // Signals are blocked so that showing the control's value does not look like a choice by
        // the user.
        QSignalBlocker block(this);
        setChecked(c_.value() != 0);
    }
    if (was != isChecked() && QAccessible::isActive()) {
        QAccessible::State changed;
        // The event names the state that changed, not its new value; a reader fetches that through
        // OptionAccessible::state. It is sent only on a real change, so repeated syncs stay
        // silent.
        changed.checked = true;
        QAccessibleStateChangeEvent ev(this, changed);
        QAccessible::updateAccessibility(&ev);
    }
}

void OptionWidget::colours(QPalette& pal, const QPalette& base)
{
    buttonColours(c_, pal, base);
}

void OptionWidget::nextCheckState()
{
    // The control sets its value (clearing its siblings) and raises Click;
    // the window then shows the new state.
    guarded([&] { c_.activate(); });
}

void OptionWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // MouseUp is reported first because the base class raises the click while it handles the
    // release.
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
    QPushButton::mouseReleaseEvent(e);
}

CheckWidget::CheckWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CheckWidget::syncText()
{
    setCaption(this, c_);
}

void CheckWidget::syncValue()
{
    QSignalBlocker block(this);
    // Value 2 is the partly checked state. The third state is allowed only while the control has
    // it, and is taken back for other values.
    setTristate(c_.value() == 2);
    // Any value other than 0 and 2 shows as checked.
    setCheckState(c_.value() == 2 ? Qt::PartiallyChecked : c_.value() ? Qt::Checked : Qt::Unchecked);
}

void CheckWidget::colours(QPalette& pal, const QPalette& base)
{
    const auto back = c_.backColour();
    if (const auto fore = c_.foreColour())
        setFore(pal, QPalette::WindowText, colourFor(*fore, base));
    if (back)
        pal.setColor(QPalette::Window, colourFor(*back, base));
    // The background is filled only for a declared colour on a control that is not transparent.
    setAutoFillBackground(back.has_value() && !c_.isTransparent());
}

void CheckWidget::nextCheckState()
{
    // This replaces Qt's own toggling: the control decides on the new value, and syncValue is what
    // puts it on the screen.
    guarded([&] { c_.activate(); });
}

bool CheckWidget::hitButton(const QPoint& pos) const
{
    // The whole rectangle answers to a click, to go with paintEvent, which spreads the caption
    // over all the width beside the box.
    return rect().contains(pos);
}

void CheckWidget::mouseReleaseEvent(QMouseEvent* e)
{
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
    QCheckBox::mouseReleaseEvent(e);
}

void CheckWidget::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    QStyleOptionButton ind = opt;
    // The indicator is centred on the widget's height: 14 pixels in a widget of 30 start at row 8.
    ind.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(), indicator.height());
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, ind);
    const int gap = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
    // The caption gets what is left after the indicator and the style's gap, and wraps there;
    // drawing it by hand is what makes more than one line possible.
    const QRect textArea = rect().adjusted(ind.rect.right() + 1 + gap, 0, 0, 0);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    p.drawItemText(textArea, flags, palette(), isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        // The focus frame goes round the wrapped text itself, cut off at the widget's edge.
        fr.rect = fontMetrics().boundingRect(textArea, flags, text()).adjusted(-1, 0, 1, 0) & rect();
        p.drawPrimitive(QStyle::PE_FrameFocusRect, fr);
    }
}

// ------------------------------------------------------------------- list

ListRows::ListRows(const forms::Control& c, QObject* parent) : QAbstractListModel(parent), c_(c)
{
}

int ListRows::rowCount(const QModelIndex& parent) const
{
    // rows_ is the number of rows the view has been told of, which lags behind the control until
    // sync runs. A row has no rows beneath it.
    return parent.isValid() ? 0 : rows_;
}

QVariant ListRows::data(const QModelIndex& index, int role) const
{
    // Both counts are tested: the control's list may have shrunk already while the view still asks
    // for rows it knows.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= c_.listCount())
        return {};
    // The text is taken from the control at each call, so the model holds no copy that could grow
    // old.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return fromBytes(c_.items()[std::size_t(index.row())]);
    return {};
}

Qt::ItemFlags ListRows::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void ListRows::sync()
{
    const int n = c_.listCount();
    // A shorter list resets the model, which also clears the view's selection and current row;
    // ListWidget::syncItems sets them again right after.
    if (n < rows_) {
        beginResetModel();
        rows_ = n;
        endResetModel();
        return;
    }
    // The texts are read where they are, so rows already shown only need
    // to be drawn again.
    if (rows_ > 0)
        emit dataChanged(index(0), index(rows_ - 1));
    if (n > rows_) {
        // Going from 3 rows to 5 announces rows 3 to 4. rows_ may change only between the begin
        // and end calls, because the view relies on the old count until then.
        beginInsertRows(QModelIndex(), rows_, n - 1);
        rows_ = n;
        endInsertRows();
    }
}

namespace {

// Rows are highlighted from the control's selection.
class ListRowDelegate : public QStyledItemDelegate {
public:
    ListRowDelegate(const forms::Control& c, QObject* parent) : QStyledItemDelegate(parent), c_(c) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The highlight is taken from the control and not from Qt's selection model, so what is
        // drawn follows the control even if the two differ for a moment.
        const bool on = c_.multiSelect() == forms::MultiSelect::Extended ? c_.selected(index.row())
                                                                         : index.row() == c_.listIndex();
        option->state.setFlag(QStyle::State_Selected, on);
    }

private:
    const forms::Control& c_;
};

} // namespace

ListWidget::ListWidget(forms::Control& c, QWidget* parent) : Shown(c, parent), rows_(c, this)
{
    // Setting a model gives the view a new selection model, so the connections below must come
    // after this.
    setModel(&rows_);
    setItemDelegate(new ListRowDelegate(c, this));
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab is left to move the focus out of the list rather than from row to row.
    setTabKeyNavigation(false);
    setDragEnabled(false);
    look();
    // Whatever Qt changes in the selection or the current row by itself is put back at once from
    // the control.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { restoreFromControl(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { restoreFromControl(); });
}

void ListWidget::colours(QPalette& pal, const QPalette& base)
{
    if (const auto fore = c_.foreColour())
        setFore(pal, QPalette::Text, colourFor(*fore, base));
    if (const auto back = c_.backColour())
        pal.setColor(QPalette::Base, colourFor(*back, base));
    // The selection stays marked while the list has no focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 base.color(QPalette::Active, QPalette::HighlightedText));
}

void ListWidget::look()
{
    setSelectionMode(c_.multiSelect() == forms::MultiSelect::Extended ? QAbstractItemView::ExtendedSelection
                                                                      : QAbstractItemView::SingleSelection);
}

// While syncing_ is not zero the change comes from this class. Without the test, syncSelection
// would call itself through the signals it causes.
void ListWidget::restoreFromControl()
{
    if (syncing_)
        return;
    syncSelection();
}

void ListWidget::syncItems()
{
    // The model's signals make the view adjust its selection, which must not trigger a restore
    // halfway through. A counter rather than a flag lets one sync run inside another.
    ++syncing_;
    rows_.sync();
    --syncing_;
    syncSelection();
}

void ListWidget::syncSelection()
{
    ++syncing_;
    const int current = c_.listIndex();
    // The model's row count is used, not the control's, so no index is asked for that the view
    // does not know yet.
    const int n = rows_.rowCount();
    // The selection model follows the control for screen readers: runs of
    // selected rows, built from the control's selection.
    QItemSelection want;
    if (c_.multiSelect() == forms::MultiSelect::Extended) {
        int runStart = -1;
        // Runs one past the last row, where on is false, so that a run reaching the end is closed
        // too. With rows 1, 2 and 4 of five selected, the ranges are 1 to 2 and 4 to 4, the second
        // closed at i = 5.
        for (int i = 0; i <= n; ++i) {
            const bool on = i < n && c_.selected(i);
            if (on && runStart < 0)
                runStart = i;
            if (!on && runStart >= 0) {
                want.select(rows_.index(runStart), rows_.index(i - 1));
                runStart = -1;
            }
        }
    } else if (current >= 0 && current < n) {
        want.select(rows_.index(current), rows_.index(current));
    }
    // An equal selection is left alone, which spares screen readers and the view needless signals.
    if (selectionModel()->selection() != want)
        selectionModel()->select(want, QItemSelectionModel::ClearAndSelect);
    if (current >= 0 && current < n) {
        const QModelIndex idx = rows_.index(current);
        // NoUpdate moves the current row without touching the selection just set.
        if (selectionModel()->currentIndex() != idx)
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        scrollTo(idx);
    } else if (selectionModel()->currentIndex().isValid()) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // The delegate draws from the control, so the rows are repainted even when the selection model
    // had nothing to change.
    viewport()->update();
    --syncing_;
}

int ListWidget::count() const
{
    return rows_.rowCount();
}

QString ListWidget::rowText(int row) const
{
    return rows_.data(rows_.index(row)).toString();
}

bool ListWidget::highlighted(int row) const
{
    QStyleOptionViewItem opt;
    // The cast relies on the delegate that the constructor installs.
    static_cast<const ListRowDelegate*>(itemDelegate())->initStyleOption(&opt, rows_.index(row));
    return opt.state.testFlag(QStyle::State_Selected);
}

int ListWidget::currentRow() const
{
    const QModelIndex idx = currentIndex();
    return idx.isValid() ? idx.row() : -1;
}

QRect ListWidget::rowRect(int row) const
{
    return visualRect(rows_.index(row));
}

// Tells the view that mouse and keys select nothing by themselves; the handlers below pass them to
// the control instead.
QItemSelectionModel::SelectionFlags ListWidget::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

void ListWidget::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    // The right button matters to the control only when it has a menu to show. The menu itself
    // opens in contextMenuEvent.
    if (e->button() == Qt::RightButton && !c_.popupCaptions().empty()) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        // Outside the rows the index is invalid and its row is -1, which is what the control is
        // given.
        const int row = indexAt(e->position().toPoint()).row();
        guarded([&] { c_.rightClickRow(row); });
        syncSelection();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const int row = indexAt(e->position().toPoint()).row();
    const auto m = e->modifiers();
    // The control and mouse_ work out what Ctrl and Shift do to the selection; the view copies the
    // result afterwards.
    guarded([&] { mouse_.press(c_, row, m & Qt::ControlModifier, m & Qt::ShiftModifier); });
    syncSelection();
}

void ListWidget::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    if (!(e->buttons() & Qt::LeftButton) || !mouse_.dragging())
        return;
    QPoint p = e->position().toPoint();
    // indexAt finds nothing beside the viewport, so the pointer is moved back to its edge.
    // Dragging along the side of the list thus still hits rows.
    p.setX(std::clamp(p.x(), 0, std::max(0, viewport()->width() - 1)));
    // Above and below are told apart from a row because no row lies there; the control gets -1 and
    // the top row, from which a drag past the edge can go on.
    const forms::DragPlace place = p.y() < 0                       ? forms::DragPlace::Above
                                   : p.y() >= viewport()->height() ? forms::DragPlace::Below
                                                                   : forms::DragPlace::OnRow;
    const int row = place == forms::DragPlace::OnRow ? indexAt(p).row() : -1;
    // An empty list gives -1 here, which becomes 0.
    const int top = std::max(0, indexAt(QPoint(p.x(), 0)).row());
    bool moved = false;
    guarded([&] { moved = mouse_.drag(c_, place, row, top, visibleRows()); });
    // Most small movements stay on one row, so the selection is copied only when the drag changed
    // something.
    if (moved)
        syncSelection();
}

void ListWidget::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // The drag ends before the handler runs, so a dialog opened there does not leave the list
    // dragging.
    mouse_.release();
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
}

void ListWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    const int row = indexAt(e->position().toPoint()).row();
    // Qt sends a double click in place of the second press, so mousePressEvent does not see that
    // press and it is handed on here.
    guarded([&] { mouse_.secondPress(c_, row); });
    syncSelection();
}

QPoint ListWidget::keyboardMenuPoint() const
{
    const int current = c_.listIndex();
    std::optional<forms::PixelRect> row;
    // Without a current row, or with one that has no rectangle, row stays empty and the place is
    // chosen from the viewport alone.
    if (current >= 0 && current < count())
        if (const QRect r = rowRect(current); r.isValid())
            row = forms::PixelRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    const QRect v = viewport()->rect();
    // These rectangles end one past the last pixel, hence left plus width; QRect::right() would be
    // one less.
    const forms::PixelPoint p = forms::keyboardMenuPoint(
        row, {v.left(), v.top(), v.left() + v.width(), v.top() + v.height()});
    return viewport()->mapToGlobal(QPoint(p.x, p.y));
}

void ListWidget::openMenu(const QPoint& global)
{
    const std::vector<std::string> captions = c_.popupCaptions();
    if (captions.empty() || !c_.usable())
        return;
    QMenu menu(this);
    std::vector<QAction*> actions;
    for (const std::string& caption : captions)
        actions.push_back(menu.addAction(fromBytes(caption)));
    // exec waits until the menu closes and returns null when it is dismissed; that matches no
    // action, so nothing is chosen.
    QAction* chosen = menu.exec(global);
    // The action's place in the vector is the caption's index, which is what the control expects.
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (chosen == actions[i])
            guarded([&] { c_.chooseMenu(int(i)); });
}

void ListWidget::contextMenuEvent(QContextMenuEvent* e)
{
    if (c_.popupCaptions().empty()) {
        // Ignored, the event goes on to the parent widget.
        e->ignore();
        return;
    }
    e->accept();
    // A request from the keyboard has no useful pointer position, so the menu opens by the current
    // row.
    openMenu(e->reason() == QContextMenuEvent::Mouse ? e->globalPos() : keyboardMenuPoint());
}

int ListWidget::visibleRows() const
{
    // An empty list has a size hint of -1; the bound keeps the division below valid. A viewport
    // 100 high with rows of 13 counts 7 full rows, and the result is at least 1 so that paging
    // moves.
    const int rowH = std::max(1, sizeHintForRow(0));
    return std::max(1, viewport()->height() / rowH);
}

void ListWidget::keyPressEvent(QKeyEvent* e)
{
    // The keypad's modifier is removed, so its arrows, Home and End act like the others.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // The Meta key counts as Alt, so neither combination is taken for typing.
    const bool alt = mods & (Qt::AltModifier | Qt::MetaModifier);
    const forms::Mods keys{ctrl, shift, alt};
    forms::Key k = forms::Key::Other;
    switch (e->key()) {
    case Qt::Key_Up: k = forms::Key::Up; break;
    case Qt::Key_Left: k = forms::Key::Left; break;
    case Qt::Key_Down: k = forms::Key::Down; break;
    case Qt::Key_Right: k = forms::Key::Right; break;
    case Qt::Key_Home: k = forms::Key::Home; break;
    case Qt::Key_End: k = forms::Key::End; break;
    case Qt::Key_PageUp: k = forms::Key::PageUp; break;
    case Qt::Key_PageDown: k = forms::Key::PageDown; break;
    case Qt::Key_Space: k = forms::Key::Space; break;
    case Qt::Key_A: k = forms::Key::A; break;
    case Qt::Key_F10: k = forms::Key::F10; break;
    default: break;
    }
    // Tried before the list keys, so that a combination which opens the menu is not used up as a
    // movement.
    if (forms::opensMenu(k, keys) && !c_.popupCaptions().empty()) {
        e->accept();
        openMenu(keyboardMenuPoint());
        return;
    }
    if (const std::optional<forms::ListKey> key = forms::listKeyFor(k, keys)) {
        // Every key that could move the selection stays here, used or not.
        e->accept();
        guarded([&] { c_.listKey(*key, ctrl, shift, visibleRows()); });
        syncSelection();
        return;
    }
    const QString t = e->text();
    // One printable ASCII character without Ctrl or Alt goes to the control; below 0x80 the
    // conversion to char loses nothing.
    if (!ctrl && !alt && t.size() == 1 && t.at(0).isPrint() && t.at(0).unicode() < 0x80) {
        e->accept();
        guarded([&] { c_.listChar(char(t.at(0).unicode())); });
        syncSelection();
        return;
    }
    // Enter, Esc, Tab and the rest belong to the window.
    e->ignore();
}

void ListWidget::focusInEvent(QFocusEvent* e)
{
    QListView::focusInEvent(e);
    syncSelection(); // the view may have made a row current on its own
}

void ListWidget::keyboardSearch(const QString&)
{
    // Letters are handled by keyPressEvent through the control.
}

// --------------------------------------------------------------- text box

TextWidget::TextWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // textEdited is raised by the user's edits and not by setText, so syncText does not come back
    // as typing.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { guarded([&] { c_.type(toBytes(t)); }); });
}

void TextWidget::syncText()
{
    const QString want = fromBytes(c_.text());
    // Setting equal text would still move the caret and clear the undo history. The test matters
    // because typing itself leads to a sync.
    if (text() == want)
        return;
    QSignalBlocker block(this);
    // Length and caret are read before setText, which moves the caret to the end.
    const int had = int(text().size());
    const int pos = cursorPosition();
    setText(want);
    // While the user types here the caret stays where the typing goes.
    setCursorPosition(hasFocus() ? forms::caretAfterReplace(had, pos, int(want.size())) : 0);
}

void TextWidget::colours(QPalette& pal, const QPalette& base)
{
    if (const auto fore = c_.foreColour())
        setFore(pal, QPalette::Text, colourFor(*fore, base));
    if (const auto back = c_.backColour())
        pal.setColor(QPalette::Base, colourFor(*back, base));
}

void TextWidget::look()
{
    setAlignment(horizontal(c_.alignment()) | Qt::AlignVCenter);
    setReadOnly(c_.isLocked());
    setFrame(!c_.isBorderless());
}

void TextWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class goes first, so caret and selection are settled when the handler runs.
    QLineEdit::mouseReleaseEvent(e);
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
}

// ------------------------------------------------------- multi-line text box

namespace {

// The control's form of a widget's text: "\r\n" between lines.
std::string linesToControl(const QString& text)
{
    // The widget ends its lines with a bare line feed, so each one gains a carriage return and
    // none is doubled.
    QString t = text;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return toBytes(t);
}

QString linesFromControl(const std::string& text)
{
    QString t = fromBytes(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone carriage return is a line end too. This must follow the replacement of the pairs, or
    // one line end would become two.
    t.replace(QChar('\r'), QChar('\n'));
    return t;
}

} // namespace

MultiTextWidget::MultiTextWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Tab moves to the next control instead of entering a tab character.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged, unlike textEdited, is raised by setPlainText as well; the counter tells the
        // two apart, so only the user's changes reach the control.
        if (!syncing_)
            guarded([&] { c_.type(linesToControl(toPlainText())); });
    });
}

void MultiTextWidget::syncText()
{
    const QString want = linesFromControl(c_.text());
    // As in the single-line box, equal text is left alone, because setPlainText puts the caret at
    // the start and empties the undo history.
    if (toPlainText() == want)
        return;
    ++syncing_;
    setPlainText(want);
    --syncing_;
}

void MultiTextWidget::colours(QPalette& pal, const QPalette& base)
{
    if (const auto fore = c_.foreColour())
        setFore(pal, QPalette::Text, colourFor(*fore, base));
    if (const auto back = c_.backColour())
        pal.setColor(QPalette::Base, colourFor(*back, base));
}

void MultiTextWidget::look()
{
    setReadOnly(c_.isLocked());
    setFrameShape(c_.isBorderless() ? QFrame::NoFrame : QFrame::StyledPanel);
}

void MultiTextWidget::keyPressEvent(QKeyEvent* e)
{
    // Esc reaches the form (the Cancel button); the rest edits the text.
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void MultiTextWidget::mouseReleaseEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseReleaseEvent(e);
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
}

// ------------------------------------------------------------------ frame

FrameWidget::FrameWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    setAutoFillBackground(true); // a frame in front hides the ones behind it
    setFocusPolicy(Qt::NoFocus);
}

void FrameWidget::syncText()
{
    // The caption is kept with its marker for paintEvent, which underlines the letter; the title
    // without it serves screen readers.
    caption_ = fromBytes(c_.text());
    setTitle(stripMnemonic(caption_));
    update();
}

void FrameWidget::colours(QPalette& pal, const QPalette& base)
{
    if (const auto fore = c_.foreColour())
        setFore(pal, QPalette::WindowText, colourFor(*fore, base));
    if (const auto back = c_.backColour())
        pal.setColor(QPalette::Window, colourFor(*back, base));
}

void FrameWidget::paintEvent(QPaintEvent*)
{
    // An etched line round the page, the caption set into its top edge.
    if (c_.isBorderless())
        return;
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    // The edge runs through the middle of the caption's line: a font 14 high puts it at row 7.
    const int top = fm.height() / 2;
    // drawRect reaches one pixel past the rectangle's size and the light copy one more, hence the
    // 2. In a frame 100 wide the dark sides are at 0 and 98, the light ones at 1 and 99.
    const QRect box(0, top, width() - 2, height() - top - 2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(box);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(box.translated(1, 1));
    const QString caption = caption_;
    if (caption.isEmpty())
        return;
    const int textWidth = fm.horizontalAdvance(stripMnemonic(caption));
    const QRect textRect(kCaptionInset, 0, textWidth + 4, fm.height());
    // Filling with the window's colour breaks the line behind the caption, with two pixels to
    // spare on either side of the text.
    p.fillRect(textRect, palette().color(QPalette::Window));
    style()->drawItemText(&p, textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                          palette(), isEnabled(), caption, QPalette::WindowText);
}

// ------------------------------------------------------------ shape, line

ShapeWidget::ShapeWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    // A shape can lie over other controls, so clicks pass through it to what is beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ShapeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The fill colour goes before the back colour; with neither, the inside stays unpainted.
    const auto fill = c_.fillColour() ? c_.fillColour() : c_.backColour();
    if (fill)
        p.fillRect(rect(), colourFor(*fill, palette()));
    if (!c_.isBorderless()) {
        const QColor border = c_.foreColour() ? colourFor(*c_.foreColour(), palette())
                                              : palette().color(QPalette::WindowText);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        // A pen of 1 draws one pixel beyond the rectangle's size, so without the -1 the right and
        // bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

LineWidget::LineWidget(forms::Control& c, QWidget* parent) : Shown(c, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QRect LineWidget::boundsFor(const forms::Control& c)
{
    const int x1 = px(c.x1()), y1 = px(c.y1()), x2 = px(c.x2()), y2 = px(c.y2());
    // A QRect made from two corner points includes both, so a level line still has a height of 1
    // and can be painted. The minimum and maximum allow the ends in any order.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}

void LineWidget::syncGeometry()
{
    setGeometry(boundsFor(c_));
}

void LineWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor colour = c_.foreColour() ? colourFor(*c_.foreColour(), palette())
                                          : palette().color(QPalette::WindowText);
    p.setPen(QPen(colour, 1));
    // The painter counts from the widget's corner, so the ends are taken relative to the bounds. A
    // line from (10, 20) to (4, 20) in pixels is drawn from (6, 0) to (0, 0).
    const QRect b = boundsFor(c_);
    const QPoint a(px(c_.x1()) - b.left(), px(c_.y1()) - b.top());
    const QPoint z(px(c_.x2()) - b.left(), px(c_.y2()) - b.top());
    p.drawLine(a, z);
}

// ------------------------------------------------------------- scroll bar

ScrollWidget::ScrollWidget(forms::Control& c, QWidget* parent) : Shown(c, Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The position reaches the control when the thumb is let go: one
    // Change per drag.
    setTracking(false);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int a) { action(a); });
}

void ScrollWidget::syncValue()
{
    // Changing the range can push the old value to a new limit, which would be reported as a move
    // by the user.
    QSignalBlocker block(this);
    // The control's minimum may lie above its maximum, while Qt wants them in order: 10 and 0 give
    // the range 0 to 10.
    setRange(std::min(c_.min(), c_.max()), std::max(c_.min(), c_.max()));
    setSingleStep(c_.smallChange());
    setPageStep(c_.largeChange());
    setValue(c_.value());
}

void ScrollWidget::action(int a)
{
    // Qt raises actionTriggered before the slider takes its new value, which is why the position
    // can still be corrected below.
    guarded([&] { step(a); });
    // The slider then settles on the control's value, not on its own guess.
    setSliderPosition(c_.value());
}

void ScrollWidget::step(int a)
{
    // Steps, pages and jumps go to the control as requests, so its own limits and step sizes
    // count. A move carries no amount, so its target is read from the slider.
    switch (a) {
    case SliderSingleStepAdd: c_.scrollSmall(+1); break;
    case SliderSingleStepSub: c_.scrollSmall(-1); break;
    case SliderPageStepAdd: c_.scrollLarge(+1); break;
    case SliderPageStepSub: c_.scrollLarge(-1); break;
    case SliderToMinimum: c_.scrollTo(c_.min()); break;
    case SliderToMaximum: c_.scrollTo(c_.max()); break;
    case SliderMove: c_.scrollTo(sliderPosition()); break;
    default: break;
    }
}

void ScrollWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class goes first: it lets go of the thumb, and the new value reaches the control
    // before MouseUp does.
    QScrollBar::mouseReleaseEvent(e);
    guarded([&] { c_.mouseUp(formsButton(e->button()), formsShift(e->modifiers())); });
}

} // namespace sorvqt
