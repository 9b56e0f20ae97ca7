#include "forms/Forms.h"

#include <algorithm>
#include <stdexcept>

namespace forms {

// ------------------------------------------------------------------ Control

Control::Control(Form& form, Kind kind, std::string name, int index)
    : form_(form), kind_(kind), name_(std::move(name)), index_(index)
{
    if (kind_ == Kind::HScrollBar)
        max_ = 32767;
}

std::string Control::id() const
{
    return index_ < 0 ? name_ : name_ + "(" + std::to_string(index_) + ")";
}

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
    width_ = x2 - x1;
    height_ = y2 - y1;
    changed(Prop::Geometry);
    return *this;
}

Control& Control::caption(std::string text)
{
    text_ = std::move(text);
    changed(Prop::Text);
    return *this;
}

Control& Control::font(Font f)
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

Control& Control::multi(MultiSelect m)
{
    multi_ = m;
    changed(Prop::Other);
    return *this;
}

Control& Control::range(int min, int max, int smallChange, int largeChange)
{
    min_ = min;
    max_ = max;
    small_ = smallChange;
    large_ = largeChange;
    value_ = std::clamp(value_, min_, max_);
    changed(Prop::Value);
    return *this;
}

std::string Control::text() const
{
    if (kind_ == Kind::List)
        return item(listIndex_);
    return text_;
}

void Control::setText(const std::string& text)
{
    if (kind_ == Kind::List) {
        // Setting a list's text selects the first row holding it.
        auto it = std::find(items_.begin(), items_.end(), text);
        if (it != items_.end())
            setListIndex(int(it - items_.begin()));
        return;
    }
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
    if (!on && form_.focus_ == this)
        form_.focusChanged(nullptr);
    changed(Prop::Visible);
}

void Control::setEnabled(bool on)
{
    if (enabled_ == on)
        return;
    enabled_ = on;
    if (!on && form_.focus_ == this)
        form_.focusChanged(nullptr);
    changed(Prop::Enabled);
}

bool Control::usable() const
{
    for (const Control* c = this; c; c = c->container_)
        if (!c->visible_ || !c->enabled_)
            return false;
    return true;
}

std::string Control::item(int row) const
{
    if (row < 0 || row >= int(items_.size()))
        return {};
    return items_[std::size_t(row)];
}

void Control::addItem(const std::string& text)
{
    items_.push_back(text);
    selected_.push_back(false);
    changed(Prop::Items);
}

void Control::addItems(const std::vector<std::string>& texts)
{
    items_.insert(items_.end(), texts.begin(), texts.end());
    selected_.resize(items_.size(), false);
    changed(Prop::Items);
}

void Control::clear()
{
    items_.clear();
    selected_.clear();
    listIndex_ = -1;
    changed(Prop::Items);
}

void Control::setListIndex(int row)
{
    if (row < -1 || row >= int(items_.size()))
        throw std::out_of_range(id() + ": invalid list index " + std::to_string(row));
    listIndex_ = row;
    if (multi_ == MultiSelect::None) {
        std::fill(selected_.begin(), selected_.end(), false);
        if (row >= 0)
            selected_[std::size_t(row)] = true;
    }
    changed(Prop::Selection);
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
    selected_[std::size_t(row)] = on;
    changed(Prop::Selection);
}

void Control::setValue(int v)
{
    switch (kind_) {
    case Kind::HScrollBar:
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
    z_ = form_.nextZ();
    changed(Prop::ZOrder);
}

bool Control::setFocus()
{
    if (!form_.shown_ || !usable())
        return false;
    switch (kind_) {
    case Kind::Label:
    case Kind::Frame:
    case Kind::Shape:
    case Kind::Line:
        return false;
    default:
        break;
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
    activate();
}

void Control::activate()
{
    if (!usable())
        return;
    switch (kind_) {
    case Kind::CheckBox:
        setValue(value_ ? 0 : 1);
        return;
    case Kind::OptionButton:
        if (value_)
            raise(onClick); // the pressed button chosen again runs its handler again
        else
            setValue(1);
        return;
    default:
        raise(onClick);
        return;
    }
}

void Control::clickRow(int row, bool ctrl, bool shift)
{
    if (kind_ != Kind::List || !usable() || row < 0 || row >= int(items_.size()))
        return;
    if (form_.shown_ && form_.focus_ != this)
        form_.focusChanged(this);
    if (multi_ == MultiSelect::Extended) {
        if (shift && listIndex_ >= 0) {
            int a = std::min(listIndex_, row), b = std::max(listIndex_, row);
            if (!ctrl)
                std::fill(selected_.begin(), selected_.end(), false);
            for (int r = a; r <= b; ++r)
                selected_[std::size_t(r)] = true;
        } else if (ctrl) {
            selected_[std::size_t(row)] = !selected_[std::size_t(row)];
        } else {
            std::fill(selected_.begin(), selected_.end(), false);
            selected_[std::size_t(row)] = true;
        }
        listIndex_ = row;
        changed(Prop::Selection);
        raise(onClick);
        return;
    }
    setListIndex(row);
}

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
    if (form_.observer)
        form_.observer(*this, p);
}

void Control::raise(const std::function<void()>& ev)
{
    if (ev)
        ev();
}

// ------------------------------------------------------------------ Form

Form::Form(std::string name) : name_(std::move(name)) {}

void Form::setCaption(const std::string& c)
{
    caption_ = c;
    if (formObserver)
        formObserver(Prop::Text);
}

Control& Form::add(Kind kind, const std::string& name, int index)
{
    if (find(name, index))
        throw std::logic_error("duplicate control " + name + "(" + std::to_string(index) + ")");
    controls_.push_back(std::make_unique<Control>(*this, kind, name, index));
    Control& c = *controls_.back();
    c.z_ = nextZ();
    return c;
}

Control& Form::ctl(const std::string& name, int index) const
{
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
    std::sort(out.begin(), out.end(), [](Control* a, Control* b) { return a->index_ < b->index_; });
    return out;
}

std::vector<Control*> Form::childrenOf(const Control* container) const
{
    std::vector<Control*> out;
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
    if (on)
        loaded_ = true;
    if (!on)
        focus_ = nullptr;
    if (formObserver)
        formObserver(Prop::Visible);
}

void Form::unload()
{
    if (unloading_ || !loaded_)
        return;
    unloading_ = true;
    if (onUnload)
        onUnload();
    loaded_ = false;
    markShown(false);
    unloading_ = false;
}

void Form::pressEnter()
{
    if (default_)
        default_->activate();
}

void Form::pressEscape()
{
    if (cancel_)
        cancel_->activate();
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
