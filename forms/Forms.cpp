// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Forms.h"

#include "forms/Text.h"

#include <algorithm>
#include <stdexcept>

namespace forms {

// ------------------------------------------------------------------ Control

Control::Control(Form& form, Kind kind, std::string name, int index)
    : form_(form), kind_(kind), name_(std::move(name)), index_(index)
{
    // The upper end of a scroll bar until range() sets another.
    if (kind_ == Kind::HScrollBar)
        max_ = 32767;
}

std::string Control::id() const
{
    // A negative index marks a control outside any array: "optTab" with index 2 reads "optTab(2)",
    // with -1 just "optTab".
    return index_ < 0 ? name_ : name_ + "(" + std::to_string(index_) + ")";
}

// The container decides more than the place: usable() and onScreen() climb through it, option
// buttons in one container form a group, and label() looks only among controls that share it.
Control& Control::in(Control& frame)
{
    container_ = &frame;
    return *this;
}

Control& Control::at(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // The end point is kept in step with the box: left 100 and width 50 give x2 150.
    x2_ = left + width;
    y2_ = top + height;
    changed(Prop::Geometry);
    return *this;
}

Control& Control::line(int x1, int y1, int x2, int y2)
{
    left_ = x1;
    top_ = y1;
    x2_ = x2;
    y2_ = y2;
    // Negative when the line runs leftwards: x1 300 and x2 100 give -200. The direction is kept in
    // the two end points.
    width_ = x2 - x1;
    height_ = y2 - y1;
    changed(Prop::Geometry);
    return *this;
}

// Sets the text without onChange, even on a text box; setText() is the way that raises it.
Control& Control::caption(std::string text)
{
    text_ = std::move(text);
    changed(Prop::Text);
    return *this;
}

Control& Control::font(const Font& f)
{
    setFont(f);
    return *this;
}

Control& Control::fore(Colour c)
{
    setForeColour(c);
    return *this;
}

Control& Control::back(Colour c)
{
    setBackColour(c);
    return *this;
}

Control& Control::fill(Colour c)
{
    setFillColour(c);
    return *this;
}

Control& Control::transparent(bool on)
{
    transparent_ = on;
    changed(Prop::Colours);
    return *this;
}

Control& Control::align(Align a)
{
    align_ = a;
    changed(Prop::Other);
    return *this;
}

Control& Control::tip(std::string text)
{
    tip_ = std::move(text);
    changed(Prop::Other);
    return *this;
}

Control& Control::picture(std::string iconName)
{
    picture_ = std::move(iconName);
    changed(Prop::Other);
    return *this;
}

Control& Control::hidden()
{
    // Goes through the setter, so a control that is already hidden reports nothing.
    setVisible(false);
    return *this;
}

Control& Control::disabled()
{
    setEnabled(false);
    return *this;
}

Control& Control::locked(bool on)
{
    locked_ = on;
    changed(Prop::Other);
    return *this;
}

Control& Control::borderless(bool on)
{
    borderless_ = on;
    changed(Prop::Other);
    return *this;
}

Control& Control::multiLine(bool on)
{
    multiLine_ = on;
    changed(Prop::Other);
    return *this;
}

Control& Control::link(bool on)
{
    link_ = on;
    changed(Prop::Other);
    return *this;
}

Control& Control::mnemonic(bool on)
{
    mnemonic_ = on;
    changed(Prop::Text);
    return *this;
}

Control& Control::enterPressesDefault(bool on)
{
    // Not reported to the observer: pressEnter() reads the flag at the moment of the key press.
    enterDefault_ = on;
    return *this;
}

Control& Control::multi(MultiSelect m)
{
    multi_ = m;
    changed(Prop::Other);
    return *this;
}

Control& Control::labelledBy(Control& label)
{
    // Only the address is kept, so the label must live as long as this control. It takes
    // precedence over the search by position in label().
    labelledBy_ = &label;
    changed(Prop::Other);
    return *this;
}

Control& Control::popupMenu(std::vector<std::string> captions)
{
    popup_ = std::move(captions);
    changed(Prop::Other);
    return *this;
}

Control& Control::range(int min, int max, int smallChange, int largeChange)
{
    min_ = min;
    max_ = max;
    small_ = smallChange;
    large_ = largeChange;
    // min must not exceed max, or std::clamp is undefined. A value of 50 under a new range of 0 to
    // 10 becomes 10 without onChange.
    value_ = std::clamp(value_, min_, max_);
    changed(Prop::Value);
    return *this;
}

std::string Control::text() const
{
    // A list's text is its current row, "" when there is none.
    if (kind_ == Kind::List)
        return item(listIndex_);
    return text_;
}

// On a list this counts as a choice: onClick runs even if the row was current already, and a text
// found in no row leaves the selection as it was.
void Control::setText(const std::string& text)
{
    if (kind_ == Kind::List) {
        // Setting a list's text selects the first row holding it.
        auto it = std::find(items_.begin(), items_.end(), text);
        if (it != items_.end())
            setListIndex(int(it - items_.begin()));
        return;
    }
    // Stops here on equal text, so an onChange handler that writes the same text back does not
    // call itself without end.
    if (text == text_)
        return;
    text_ = text;
    changed(Prop::Text);
    if (kind_ == Kind::TextBox)
        raise(onChange);
}

void Control::setFont(const Font& f)
{
    font_ = f;
    changed(Prop::Font);
}

void Control::setForeColour(Colour c)
{
    fore_ = c;
    changed(Prop::Colours);
}

void Control::setBackColour(Colour c)
{
    back_ = c;
    changed(Prop::Colours);
}

void Control::setFillColour(Colour c)
{
    fill_ = c;
    changed(Prop::Colours);
}

void Control::setVisible(bool on)
{
    if (visible_ == on)
        return;
    visible_ = on;
    // Gives up the focus after visible_ has changed, so the onLostFocus handler already sees the
    // control as hidden.
    if (!on && form_.focus_ == this)
        form_.focusChanged(nullptr);
    changed(Prop::Visible);
}

void Control::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    // As in setVisible(): the flag is set before onLostFocus runs.
    if (!on && form_.focus_ == this)
        form_.focusChanged(nullptr);
    changed(Prop::Enabled);
}

// Climbs from the control to its outermost container, so a button whose own flags are on is still
// unusable inside a disabled or hidden frame.
bool Control::usable() const
{
    for (const Control* c = this; c; c = c->container_)
        if (!c->visible_ || !c->enabled_)
            return false;
    return true;
}

bool Control::coveredBySibling() const
{
    for (const auto& o : form_.controls_) {
        const Control& f = *o;
        // Only visible frames in the same container that lie no deeper than this control can cover
        // it, as with tab pages stacked on one another.
        if (&f == this || f.kind_ != Kind::Frame || f.container_ != container_ || !f.visible_ || f.z_ < z_)
            continue;
        // The frame has to cover the whole rectangle: over a page 1000 wide, one 999 wide hides
        // nothing.
        if (f.left_ <= left_ && f.top_ <= top_ && f.left_ + f.width_ >= left_ + width_ &&
            f.top_ + f.height_ >= top_ + height_)
            return true;
    }
    return false;
}

// Unlike usable() this ignores the enabled flags but takes stacking into account: a control on a
// page behind another page is off screen although all its visible flags are on.
bool Control::onScreen() const
{
    for (const Control* c = this; c; c = c->container_) {
        if (!c->visible_)
            return false;
        if (c->kind_ == Kind::Frame && c->coveredBySibling())
            return false;
    }
    return true;
}

bool takesFocus(Kind k)
{
    switch (k) {
    case Kind::Label:
    case Kind::Frame:
    case Kind::Shape:
    case Kind::Line: return false;
    default: return true;
    }
}

bool Control::tabStop() const
{
    // The three conditions differ: the kind can take the focus, no container is hidden or
    // disabled, and no page lies over it.
    return takesFocus(kind_) && usable() && onScreen();
}

char Control::accessLetter() const
{
    if (!mnemonic_)
        return 0;
    switch (kind_) {
    case Kind::Label:
    case Kind::Button:
    case Kind::PictureButton:
    case Kind::CheckBox:
    case Kind::OptionButton:
    case Kind::Frame: break;
    default: return 0;
    }
    // Stops one short of the end, so a single '&' as the last character names no letter.
    for (std::size_t i = 0; i + 1 < text_.size(); ++i) {
        if (text_[i] != '&')
            continue;
        const char c = text_[i + 1];
        // A doubled '&' stands for the character itself and both are skipped: "Save && &Exit"
        // gives 'e'.
        if (c == '&') {
            ++i;
            continue;
        }
        // Lowered for A to Z only, the same folding as in Form::accessKey(), which compares with
        // this result.
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return 0;
}

Control* Control::label() const
{
    if (labelledBy_)
        return labelledBy_;
    // Only these kinds lack a caption of their own and need a neighbour to name them.
    switch (kind_) {
    case Kind::List:
    case Kind::TextBox:
    case Kind::HScrollBar: break;
    default: return nullptr;
    }
    // A label on the same row to the left, nearest first; else a label
    // just above, the one over the control first, then the nearest. A
    // locked text box shows data: only a label over it stands for it.
    const bool dataBox = kind_ == Kind::TextBox && locked_;
    Control* best = nullptr;
    long bestScore = 0;
    for (const auto& o : form_.controls_) {
        Control& l = *o;
        // A link is a control of its own, never the name of its neighbour.
        if (l.kind_ != Kind::Label || l.container_ != container_ || l.text_.empty() || l.link_)
            continue;
        const int lBottom = l.top_ + l.height_, lRight = l.left_ + l.width_;
        const int bottom = top_ + height_, right = left_ + width_;
        long score = -1;
        const int middle = l.top_ + l.height_ / 2;
        // Same row: the label's middle lies within the control's height, and the label ends at
        // most 600 before the control or reaches at most 60 into it.
        if (middle >= top_ && middle <= bottom && lRight <= left_ + 60 && left_ - lRight <= 600) {
            // A gap of 100 scores 999900. The least score here is 999400, above the most a label
            // over the control can reach, so the row always wins.
            score = 1000000L - (left_ - lRight);
        } else if (l.top_ < top_ && lBottom <= top_ + 60 && top_ - lBottom <= 300 && l.left_ < right &&
                   (!dataBox || (l.left_ < right && lRight > left_))) {
            const bool over = l.left_ < right && lRight > left_;
            // A label over the control that ends 20 above it with the same left edge scores 500000
            // - 2000 = 498000; one that is merely above and to the left starts from 100000.
            score = (over ? 500000L : 100000L) - (top_ - lBottom) * 100L - std::abs(l.left_ - left_);
        }
        // Strictly greater, so of two equal scores the label declared first stays. A score of -1
        // means that the label fits neither place.
        if (score > 0 && (!best || score > bestScore)) {
            best = &l;
            bestScore = score;
        }
    }
    return best;
}

// Kinds without a caption take the first name found: label, own text if locked, tip, then the
// container's caption. Other kinds use their caption and fall back on the tip, as a button with
// only a picture needs.
std::string Control::accessibleName() const
{
    switch (kind_) {
    case Kind::List:
    case Kind::TextBox:
    case Kind::HScrollBar:
        if (const Control* l = label())
            return stripMnemonic(l->text_);
        // A locked text box without a label shows data: its text names it.
        if (kind_ == Kind::TextBox && locked_ && !text_.empty())
            return text_;
        if (!tip_.empty())
            return tip_;
        return container_ ? stripMnemonic(container_->text_) : std::string();
    default: break;
    }
    // With mnemonics off an '&' is ordinary text and must stay in the name.
    const std::string caption = mnemonic_ ? stripMnemonic(text_) : text_;
    if (caption.empty() && !tip_.empty())
        return tip_;
    return caption;
}

bool Control::announced() const
{
    switch (kind_) {
    case Kind::Shape:
    case Kind::Line: return false;
    case Kind::Label: return !accessibleName().empty();
    default: return true;
    }
}

std::string Control::item(int row) const
{
    // Answers "" for any row outside the list, so -1 for "no current row" can be passed straight
    // in.
    if (row < 0 || row >= int(items_.size()))
        return {};
    return items_[std::size_t(row)];
}

void Control::addItem(const std::string& text)
{
    items_.push_back(text);
    // selected_ runs parallel to items_: whatever changes the number of rows must keep the two the
    // same length.
    selected_.push_back(false);
    changed(Prop::Items);
}

void Control::addItems(const std::vector<std::string>& texts)
{
    items_.insert(items_.end(), texts.begin(), texts.end());
    selected_.resize(items_.size(), false);
    changed(Prop::Items);
}

void Control::addItems(std::vector<std::string>&& texts)
{
    if (!items_.empty()) {
        // A named rvalue reference is an lvalue, so this calls the overload that copies and not
        // this one again.
        addItems(texts);
        return;
    }
    // An empty list takes over the vector without copying its strings.
    items_ = std::move(texts);
    selected_.assign(items_.size(), false);
    changed(Prop::Items);
}

void Control::clear()
{
    items_.clear();
    selected_.clear();
    listIndex_ = -1;
    anchor_ = -1;
    // The snapshot of the last mouse press belongs to the old rows; a later dragToRow() must not
    // start from it.
    pressBase_.clear();
    changed(Prop::Items);
}

void Control::setListIndex(int row)
{
    // -1 is valid and means no current row; anything else outside the list throws, whereas item()
    // and selected() just answer empty or false.
    if (row < -1 || row >= int(items_.size()))
        throw std::out_of_range(id() + ": invalid list index " + std::to_string(row));
    listIndex_ = row;
    anchor_ = row;
    // With multiple selection only the current row moves here and the marks stay as they are.
    if (multi_ == MultiSelect::None) {
        std::fill(selected_.begin(), selected_.end(), false);
        if (row >= 0)
            selected_[std::size_t(row)] = true;
    }
    changed(Prop::Selection);
    // Raised even when the row was current before; callers that want a click only on a change
    // compare first, as dragToRow() does.
    if (row >= 0)
        raise(onClick);
}

bool Control::selected(int row) const
{
    if (row < 0 || row >= int(selected_.size()))
        return false;
    return selected_[std::size_t(row)];
}

void Control::setSelected(int row, bool on)
{
    if (row < 0 || row >= int(selected_.size()))
        throw std::out_of_range(id() + ": invalid row " + std::to_string(row));
    // In a list of single selection, marking a row makes it current and raises onClick. Unmarking
    // works only on the current row and raises nothing.
    if (multi_ == MultiSelect::None) {
        if (on)
            setListIndex(row);
        else if (row == listIndex_) {
            selected_[std::size_t(row)] = false;
            listIndex_ = -1;
            changed(Prop::Selection);
        }
        return;
    }
    // With multiple selection the mark changes without onClick and without moving the current row.
    selected_[std::size_t(row)] = on;
    changed(Prop::Selection);
}

void Control::setValue(int v)
{
    switch (kind_) {
    case Kind::HScrollBar:
        // Clamped before the comparison: pushing on at the end of the range changes nothing and
        // raises no onChange.
        v = std::clamp(v, min_, max_);
        if (v == value_)
            return;
        value_ = v;
        changed(Prop::Value);
        raise(onChange);
        return;
    case Kind::OptionButton:
        v = v ? 1 : 0;
        if (v == value_)
            return;
        value_ = v;
        if (v) {
            // The others in the container are released before onClick runs, so the handler finds
            // exactly this button pressed. They raise no onClick of their own.
            for (Control* other : form_.childrenOf(container_))
                if (other != this && other->kind_ == Kind::OptionButton && other->value_) {
                    other->value_ = 0;
                    other->changed(Prop::Value);
                }
        }
        changed(Prop::Value);
        if (v)
            raise(onClick);
        return;
    case Kind::CheckBox:
        // The value is stored as given, not reduced to 0 or 1, and onClick follows both setting
        // and clearing.
        if (v == value_)
            return;
        value_ = v;
        changed(Prop::Value);
        raise(onClick);
        return;
    default:
        value_ = v;
        changed(Prop::Value);
        return;
    }
}

void Control::bringToFront()
{
    // Draws from the same counter as add(); coveredBySibling() and frontMost() compare these
    // numbers.
    z_ = form_.nextZ();
    changed(Prop::ZOrder);
}

bool Control::setFocus()
{
    // Nothing takes the focus before the form is shown; the caller learns this from false.
    if (!form_.shown_ || !usable())
        return false;
    switch (kind_) {
    case Kind::Label:
    case Kind::Frame:
    case Kind::Shape:
    case Kind::Line: return false;
    default: break;
    }
    form_.focusChanged(this);
    return true;
}

bool Control::hasFocus() const
{
    return form_.focus_ == this;
}

void Control::click()
{
    if (!usable())
        return;
    // The button goes down: it takes the focus (a label takes none); it
    // comes up: MouseUp, then the click itself.
    if (form_.shown_ && kind_ != Kind::Label && kind_ != Kind::Frame && kind_ != Kind::Shape && kind_ != Kind::Line)
        form_.focusChanged(this);
    if (onMouseUp)
        onMouseUp(1, 0);
    // Tests usable() again, which matters because the onLostFocus or onMouseUp just run may have
    // disabled this control.
    activate();
}

// The effect of a click without its mouse part: the focus stays and no onMouseUp runs. Enter,
// Escape and access keys come in here.
void Control::activate()
{
    if (!usable())
        return;
    switch (kind_) {
    case Kind::CheckBox: setValue(value_ ? 0 : 1); return;
    case Kind::OptionButton:
        if (value_)
            raise(onClick); // the pressed button chosen again runs its handler again
        else
            setValue(1);
        return;
    default: raise(onClick); return;
    }
}

// Computes a selection without storing it. With five rows, base holding row 0, anchor 3, row 1,
// keep and state on, the result is rows 0 to 3; without keep it is rows 1 to 3.
std::vector<bool> Control::rangeFrom(const std::vector<bool>& base, int anchor, int row, bool keep, bool state) const
{
    std::vector<bool> sel = keep ? base : std::vector<bool>(items_.size(), false);
    // The base may have another length, such as the empty one from listChar().
    sel.resize(items_.size(), false);
    const int a = std::min(anchor, row), b = std::max(anchor, row);
    for (int r = std::max(a, 0); r <= b && r < int(sel.size()); ++r)
        sel[std::size_t(r)] = state;
    return sel;
}

void Control::applySelection(std::vector<bool> sel, int caret, int anchor, bool always)
{
    // Compared before the move below empties sel.
    const bool same = sel == selected_ && caret == listIndex_;
    selected_ = std::move(sel);
    listIndex_ = caret;
    anchor_ = anchor;
    // A mouse press passes `always`, so clicking the row already selected still raises onClick;
    // keys and dragging raise it only for a change.
    if (same && !always)
        return;
    changed(Prop::Selection);
    raise(onClick);
}

void Control::clickRow(int row, bool ctrl, bool shift)
{
    if (kind_ != Kind::List || !usable() || row < 0 || row >= int(items_.size()))
        return;
    if (form_.shown_ && form_.focus_ != this)
        form_.focusChanged(this);
    if (multi_ != MultiSelect::Extended) {
        pressBase_.clear();
        anchor_ = row;
        setListIndex(row);
        return;
    }
    // Shift extends from the anchor of the earlier action; without a usable one the range is the
    // row alone.
    const int anchor = shift && anchor_ >= 0 && anchor_ < int(items_.size()) ? anchor_ : row;
    // Kept for dragToRow(), which works out its range from the state before the press.
    pressBase_ = selected_;
    pressKeep_ = ctrl;
    // Without Ctrl the range is switched on. Ctrl flips the clicked row, so a selected row 2 is
    // released and the rest stays; Ctrl with Shift gives the range the anchor's state. Must be
    // read before applySelection() replaces selected_.
    pressState_ = !ctrl || (shift ? selected(anchor) : !selected(row));
    applySelection(rangeFrom(pressBase_, anchor, row, pressKeep_, pressState_), row, anchor, true);
}

void Control::doubleClickRow(int row)
{
    if (kind_ != Kind::List || !usable() || row < 0 || row >= int(items_.size()))
        return;
    // The first click comes through in full, so onClick has run and the row is current when
    // onDblClick starts.
    clickRow(row);
    raise(onDblClick);
}

void Control::rightClickRow(int row)
{
    if (kind_ != Kind::List || !usable() || row < 0 || row >= int(items_.size()))
        return;
    if (form_.shown_ && form_.focus_ != this)
        form_.focusChanged(this);
    // A row inside the selection leaves it alone, so a menu can act on all selected rows; any
    // other row is selected first.
    const bool isSelected = multi_ == MultiSelect::Extended ? selected(row) : row == listIndex_;
    if (!isSelected)
        clickRow(row);
}

void Control::chooseMenu(int index)
{
    if (kind_ != Kind::List || !usable() || index < 0 || index >= int(popup_.size()))
        return;
    if (onMenu)
        onMenu(index);
}

void Control::dragToRow(int row)
{
    if (kind_ != Kind::List || !usable() || row < 0 || row >= int(items_.size()))
        return;
    if (multi_ != MultiSelect::Extended) {
        // Moving within the same row raises no further onClick.
        if (row != listIndex_) {
            anchor_ = row;
            setListIndex(row);
        }
        return;
    }
    // The snapshot no longer fits when rows were added since the press or none was taken; the
    // present selection serves instead.
    if (pressBase_.size() != items_.size())
        pressBase_ = selected_;
    const int anchor = anchor_ >= 0 && anchor_ < int(items_.size()) ? anchor_ : row;
    // Starts from the snapshot each time, so rows are released again on the way back: pressed at
    // 2, dragged to 5 and back to 3, only 2 and 3 remain.
    applySelection(rangeFrom(pressBase_, anchor, row, pressKeep_, pressState_), row, anchor, false);
}

// Returns whether the list used the key, which includes keys that change nothing, such as Up in
// the first row. False leaves the key to the caller.
bool Control::listKey(ListKey key, bool ctrl, bool shift, int pageRows)
{
    if (kind_ != Kind::List || !usable())
        return false;
    const int n = int(items_.size());
    const bool extended = multi_ == MultiSelect::Extended;
    const int cur = listIndex_;
    // One row of the old page stays in view: 10 visible rows move by 9. At least 1, so the key
    // works in a very low list too.
    const int page = std::max(1, pageRows - 1);
    int row = -2;
    switch (key) {
    case ListKey::Up: row = cur < 0 ? 0 : cur - 1; break;
    case ListKey::Down: row = cur < 0 ? 0 : cur + 1; break;
    case ListKey::Home: row = 0; break;
    case ListKey::End: row = n - 1; break;
    case ListKey::PageUp: row = cur < 0 ? 0 : cur - page; break;
    case ListKey::PageDown: row = cur < 0 ? 0 : cur + page; break;
    case ListKey::SelectAll:
        if (!extended)
            return false;
        // Current row and anchor stay, so a later Shift range still starts where it did.
        if (n > 0)
            applySelection(std::vector<bool>(std::size_t(n), true), cur, anchor_, false);
        return true;
    case ListKey::Space:
        if (!extended || cur < 0)
            return true;
        {
            const int anchor = shift && anchor_ >= 0 && anchor_ < n ? anchor_ : cur;
            // The same rule as in clickRow(), applied to the current row.
            const bool state = !ctrl || (shift ? selected(anchor) : !selected(cur));
            applySelection(rangeFrom(selected_, anchor, cur, ctrl, state), cur, anchor, false);
        }
        return true;
    }
    // Needed before the clamp below, whose upper end would be -1 in an empty list.
    if (n == 0)
        return true;
    row = std::clamp(row, 0, n - 1);
    if (!extended) {
        if (row != cur) {
            anchor_ = row;
            setListIndex(row);
        }
        return true;
    }
    if (ctrl && !shift) {
        applySelection(selected_, row, anchor_, false); // the current row moves alone
        return true;
    }
    const int anchor = shift && anchor_ >= 0 && anchor_ < n ? anchor_ : row;
    // Ctrl gets this far only together with Shift, so the range then takes the anchor's state.
    const bool state = !ctrl || selected(anchor);
    applySelection(rangeFrom(selected_, anchor, row, ctrl, state), row, anchor, false);
    return true;
}

void Control::listChar(char ch)
{
    if (kind_ != Kind::List || !usable() || items_.empty())
        return;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const int n = int(items_.size());
    // Starts behind the current row and wraps, so pressing the letter again steps on. With Arena,
    // Bridge and Atoll and row 0 current, 'a' goes to row 2 and then back to 0.
    const int start = std::max(0, listIndex_ + 1);
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        const std::string& t = items_[std::size_t(row)];
        if (!t.empty() && lower(t[0]) == lower(ch)) {
            if (multi_ != MultiSelect::Extended) {
                if (row != listIndex_) {
                    anchor_ = row;
                    setListIndex(row);
                }
            } else {
                // The empty base and keep off leave the found row as the only one selected.
                applySelection(rangeFrom({}, row, row, false, true), row, row, false);
            }
            return;
        }
    }
}

// Input as from the user: it replaces the whole text, takes the focus and is refused by a locked
// box, which setText() would still change.
void Control::type(const std::string& text)
{
    if (kind_ != Kind::TextBox || !usable() || locked_)
        return;
    if (form_.shown_ && form_.focus_ != this)
        form_.focusChanged(this);
    setText(text);
}

void Control::scrollTo(int value)
{
    if (kind_ != Kind::HScrollBar || !usable())
        return;
    if (form_.shown_ && form_.focus_ != this)
        form_.focusChanged(this);
    setValue(value);
}

void Control::scrollSmall(int direction)
{
    // The step may overshoot, since setValue() clamps: value 95 plus 10 stops at a maximum of 100.
    // Direction 0 counts as forward.
    scrollTo(value_ + (direction < 0 ? -small_ : small_));
}

void Control::scrollLarge(int direction)
{
    scrollTo(value_ + (direction < 0 ? -large_ : large_));
}

void Control::mouseUp(int button, int shift)
{
    if (!usable())
        return;
    if (onMouseUp)
        onMouseUp(button, shift);
}

void Control::changed(Prop p)
{
    // The observer is optional, so a form also works with no renderer attached.
    if (form_.observer)
        form_.observer(*this, p);
}

void Control::raise(const std::function<void()>& ev)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (ev)
        ev();
}

// ------------------------------------------------------------------ Form

Form::Form(std::string name) : name_(std::move(name))
{
}

void Form::setCaption(const std::string& c)
{
    caption_ = c;
    if (formObserver)
        formObserver(Prop::Text);
}

Control& Form::add(Kind kind, const std::string& name, int index)
{
    // Name and index together identify a control; without this check find() would only ever reach
    // the first of two.
    if (find(name, index))
        throw std::logic_error("duplicate control " + name + "(" + std::to_string(index) + ")");
    // Each control is allocated on its own, so the returned reference stays valid as the vector
    // grows. The order of these calls is also the tab order.
    controls_.push_back(std::make_unique<Control>(*this, kind, name, index));
    Control& c = *controls_.back();
    c.z_ = nextZ();
    return c;
}

Control& Form::ctl(const std::string& name, int index) const
{
    // For controls that must exist: a wrong name throws here, where find() gives null.
    if (Control* c = find(name, index))
        return *c;
    throw std::out_of_range(name_ + " has no control " + name +
                            (index < 0 ? std::string() : "(" + std::to_string(index) + ")"));
}

Control* Form::find(const std::string& name, int index) const
{
    for (const auto& c : controls_)
        if (c->name_ == name && c->index_ == index)
            return c.get();
    return nullptr;
}

std::vector<Control*> Form::array(const std::string& name) const
{
    std::vector<Control*> out;
    for (const auto& c : controls_)
        if (c->name_ == name)
            out.push_back(c.get());
    // Sorted by index, whatever the order of declaration.
    std::sort(out.begin(), out.end(), [](Control* a, Control* b) { return a->index_ < b->index_; });
    return out;
}

std::vector<Control*> Form::childrenOf(const Control* container) const
{
    std::vector<Control*> out;
    // Direct children only; null stands for the controls placed on the form itself.
    for (const auto& c : controls_)
        if (c->container_ == container)
            out.push_back(c.get());
    return out;
}

void Form::setDefaultButton(Control* c)
{
    default_ = c;
    if (formObserver)
        formObserver(Prop::Default);
}

void Form::setCancelButton(Control* c)
{
    cancel_ = c;
    if (formObserver)
        formObserver(Prop::Default);
}

void Form::markShown(bool on)
{
    if (shown_ == on)
        return;
    shown_ = on;
    // Stays true when the form is hidden again, so a hidden form can still be unloaded with its
    // onUnload.
    if (on)
        loaded_ = true;
    if (!on)
        focus_ = nullptr;
    if (formObserver)
        formObserver(Prop::Visible);
}

void Form::unload()
{
    // A form is unloaded once per load, and an unload() called from inside onUnload returns here
    // instead of recursing.
    if (unloading_ || !loaded_)
        return;
    unloading_ = true;
    // Runs while the form still counts as loaded and shown, so the handler can read the controls
    // and the focus.
    if (onUnload)
        onUnload();
    loaded_ = false;
    markShown(false);
    unloading_ = false;
}

void Form::pressEnter()
{
    // A text box of several lines takes Enter as a line break.
    if (focus_ && focus_->kind() == Kind::TextBox && focus_->isMultiLine() && focus_->usable() && !focus_->isLocked())
        return;
    // Enter opens the current row like a double click and never reaches the default button, even
    // with no row current. enterPressesDefault() turns this off for a list.
    if (focus_ && focus_->kind() == Kind::List && focus_->onDblClick && !focus_->enterDefault_ && focus_->usable()) {
        if (focus_->listIndex() >= 0)
            focus_->raise(focus_->onDblClick);
        return;
    }
    if (default_)
        default_->activate();
}

void Form::pressEscape()
{
    if (cancel_)
        cancel_->activate();
}

Control* Form::nextTabStop(const Control* from, bool forward) const
{
    const int n = int(controls_.size());
    // Stays -1 when `from` is null or not on this form; the search then begins at the first
    // control, or at the last when going backwards.
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (controls_[std::size_t(i)].get() == from)
            at = i;
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the sum from going negative: from 0 backwards among 4 controls, (0 - 1 +
        // 4) % 4 is 3. At k = n the search is back at `from`, so a sole tab stop is its own
        // successor.
        int i = at < 0 ? (forward ? k - 1 : n - k) : (at + (forward ? k : -k) + n) % n;
        Control* c = controls_[std::size_t(i)].get();
        if (c->tabStop())
            return c;
    }
    return nullptr;
}

bool Form::accessKey(char letter)
{
    if (letter >= 'A' && letter <= 'Z')
        letter = char(letter - 'A' + 'a');
    if (!letter)
        return false;
    std::vector<Control*> hits;
    // Controls on a covered page are left out, so the same letter can serve on several tab pages.
    for (const auto& c : controls_)
        if (c->accessLetter() == letter && c->usable() && c->onScreen())
            hits.push_back(c.get());
    if (hits.empty())
        return false;
    // The control that takes the focus for a label or a frame: the next tab
    // stop declared after it.
    auto target = [this](Control* c) -> Control* {
        if (takesFocus(c->kind()))
            return c;
        bool after = false;
        for (const auto& o : controls_) {
            if (o.get() == c) {
                after = true;
                continue;
            }
            // Looks only behind the label and does not wrap; a label with no tab stop after it
            // gives null, and the key then counts as used without moving the focus.
            if (after && o->tabStop())
                return o.get();
        }
        return nullptr;
    };
    if (hits.size() == 1) {
        Control* c = hits.front();
        switch (c->kind()) {
        case Kind::Button:
        case Kind::PictureButton: c->activate(); return true;
        case Kind::CheckBox:
        case Kind::OptionButton:
            // The focus moves first, so the onLostFocus of the control left behind runs before
            // this one changes its value.
            c->setFocus();
            c->activate();
            return true;
        default:
            if (Control* t = target(c))
                t->setFocus();
            return true;
        }
    }
    // Several: the focus moves to the next of them after the focused control.
    int focusAt = -1;
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].get() == focus_)
            focusAt = int(i);
    auto indexOf = [this](Control* c) {
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (controls_[i].get() == c)
                return int(i);
        return -1;
    };
    Control* next = nullptr;
    // With hits at positions 2, 5 and 9 and the focus at 5 this picks 9; the next press finds none
    // behind 9 and wraps to 2. Nothing is pressed, as the letter is ambiguous.
    for (Control* h : hits)
        if (indexOf(h) > focusAt && (!next || indexOf(h) < indexOf(next)))
            next = h;
    if (!next)
        next = hits.front();
    if (Control* t = target(next))
        t->setFocus();
    return true;
}

void Form::closeBox()
{
    unload();
}

void Form::focusChanged(Control* to)
{
    Control* from = focus_;
    if (from == to)
        return;
    // Set before any handler runs, so onLostFocus sees the new focus and may move it again.
    focus_ = to;
    if (to)
        to->changed(Prop::Focus);
    if (from && from->onLostFocus)
        from->onLostFocus();
}

Control* frontMost(const std::vector<Control*>& frames)
{
    Control* best = nullptr;
    for (Control* f : frames)
        if (!best || f->zOrder() > best->zOrder())
            best = f;
    return best;
}

} // namespace forms
