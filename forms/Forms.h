// SPDX-License-Identifier: GPL-3.0-or-later
// The UI-neutral control layer. A form is declared as data (controls with
// kind, name, index, text, twips geometry, font, colours and flags); the
// handlers read and change the controls and receive their events. This
// headless model keeps each control's state, owns every rule of selection,
// focus and access keys, and raises the controls' events; a renderer
// (gui/qt) mirrors it on screen and feeds user actions back in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms {

enum class Kind {
    Label,
    Button,        // plain command button
    PictureButton, // graphical command button with a picture
    List,
    TextBox,
    CheckBox,
    OptionButton, // drawn as a push button (tab buttons)
    Frame,        // container; frames can be stacked and brought to front
    Shape,        // filled rectangle
    Line,
    HScrollBar,
};

// Controls of this kind can take the focus (labels, frames, shapes and lines cannot).
bool takesFocus(Kind k);

enum class Align { Left, Right, Center };

// A colour: either a system colour of the desktop's scheme or an RGB value
// stored as 0x00BBGGRR.
struct Colour {
    enum class System { None, ButtonFace, ActiveTitle, TitleText, GrayText, Window, WindowText, White };
    System system = System::None;
    std::uint32_t bgr = 0;

    static Colour sys(System s) { return Colour{s, 0}; }
    static Colour rgb(int r, int g, int b)
    {
        return Colour{System::None, std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16};
    }
    static Colour fromBgr(std::uint32_t v) { return Colour{System::None, v}; }
    bool operator==(const Colour&) const = default;
};

struct Font {
    std::string name = "MS Sans Serif";
    double points = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};

enum class MultiSelect { None, Extended };

// The keys a list acts on. Left and Right act as Up and Down.
enum class ListKey { Up, Down, Home, End, PageUp, PageDown, Space, SelectAll };

// Which property a renderer must refresh after a change.
enum class Prop {
    Text,
    Geometry,
    Visible,
    Enabled,
    Colours,
    Font,
    Items,
    Selection,
    Value,
    ZOrder,
    Focus,
    Default,
    Other
};

class Form;

class Control {
public:
    Control(Form& form, Kind kind, std::string name, int index);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // ------------------------------------------------------ declaration
    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    int index() const { return index_; } // -1: not part of an array
    Form& form() const { return form_; }
    Control* container() const { return container_; }
    std::string id() const; // "name" or "name(index)"

    // Declaration helpers return *this so a form can be written as a table.
    Control& in(Control& frame);
    Control& at(int left, int top, int width, int height);
    Control& line(int x1, int y1, int x2, int y2);
    Control& caption(std::string text);
    Control& font(const Font& f);
    Control& fore(Colour c);
    Control& back(Colour c);
    Control& fill(Colour c);
    Control& transparent(bool on = true);
    Control& align(Align a);
    Control& tip(std::string text);
    Control& picture(std::string iconName); // freedesktop icon name
    Control& hidden();
    Control& disabled();
    Control& locked(bool on = true);
    Control& borderless(bool on = true);
    // A text box of several lines ("\r\n" between them): Enter starts a new
    // line there instead of pressing the default button.
    Control& multiLine(bool on = true);
    Control& link(bool on = true); // hand cursor
    Control& mnemonic(bool on);    // false: an "&" in the caption is plain text (data labels)
    Control& multi(MultiSelect m);
    // The label that names this control for a screen reader; without one
    // the name comes from the label placed beside or above it.
    Control& labelledBy(Control& label);
    Control& range(int min, int max, int smallChange, int largeChange);
    // The captions of a list's popup menu, in order; none: no menu.
    Control& popupMenu(std::vector<std::string> captions);
    // A list whose double click is not the form's default action: Enter on
    // it presses the default button.
    Control& enterPressesDefault(bool on = true);

    // ------------------------------------------------------ properties
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int x1() const { return left_; }
    int y1() const { return top_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }

    // Caption of labels, buttons, frames, check and option buttons; text of
    // text boxes; for lists, the text of the current row ("" for none).
    std::string text() const;
    // Sets the caption or text. A text box raises Change when the text differs.
    void setText(const std::string& text);

    const Font& fontSpec() const { return font_; }
    void setFont(const Font& f);
    std::optional<Colour> foreColour() const { return fore_; }
    std::optional<Colour> backColour() const { return back_; }
    std::optional<Colour> fillColour() const { return fill_; }
    void setForeColour(Colour c);
    void setBackColour(Colour c);
    void setFillColour(Colour c);
    bool isTransparent() const { return transparent_; }
    Align alignment() const { return align_; }
    const std::string& toolTip() const { return tip_; }
    const std::string& pictureName() const { return picture_; }
    bool isLink() const { return link_; }
    bool usesMnemonic() const { return mnemonic_; }
    bool entersDefault() const { return enterDefault_; }
    bool isLocked() const { return locked_; }
    bool isBorderless() const { return borderless_; }
    bool isMultiLine() const { return multiLine_; }

    bool visible() const { return visible_; }
    void setVisible(bool on);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Visible and enabled, and so are all its containers.
    bool usable() const;
    // What the user can see: visible with all its containers, none of which
    // lies behind a sibling frame that covers it.
    bool onScreen() const;
    // A frame lying behind a visible sibling frame that covers it wholly.
    bool coveredBySibling() const;
    // A control that Tab stops at: on screen, enabled and able to take the focus.
    bool tabStop() const;
    // The lower-case letter marked with "&" in the caption, or 0.
    char accessLetter() const;
    // The label that stands for this control (declared or found beside or
    // above it in the same container), or nullptr.
    Control* label() const;
    // The name a screen reader announces: the caption without its marker,
    // the tool tip of a picture button without caption, the label's caption
    // for lists, text boxes and scroll bars (a locked text box without a
    // label: its own text; a link label names no neighbour).
    std::string accessibleName() const;
    // Whether a screen reader meets this control at all: shapes and lines
    // are decoration, and a label without text says nothing (it is not
    // announced under a neighbour's name either).
    bool announced() const;

    // ------------------------------------------------------ lists
    MultiSelect multiSelect() const { return multi_; }
    const std::vector<std::string>& popupCaptions() const { return popup_; }
    int listCount() const { return int(items_.size()); }
    const std::vector<std::string>& items() const { return items_; }
    std::string item(int row) const;
    void addItem(const std::string& text);
    void addItems(const std::vector<std::string>& texts); // one change for many rows
    void addItems(std::vector<std::string>&& texts);      // the same, taking the texts over
    // Empties the list; the current row becomes -1. Raises nothing.
    void clear();
    // The current row (-1 for none).
    int listIndex() const { return listIndex_; }
    // Makes `row` current and the anchor (-1: none). A single-selection
    // list selects that row alone; an extended list keeps its selection.
    // Raises Click for any row >= 0, also when the program sets it.
    void setListIndex(int row);
    bool selected(int row) const;
    void setSelected(int row, bool on); // extended lists; raises nothing
    // The row a Shift range starts from (-1 for none). A click, a plain
    // move and the program's setListIndex set it; Shift keeps it.
    int anchor() const { return anchor_; }

    // ------------------------------------------------------ values
    // Check box: 0 clear, 1 checked. Option button: 0 or 1. Scroll bar:
    // its position. Setting a check box or option button to another value
    // raises Click; a scroll bar raises Change only when the value changes.
    // An option button set to 1 clears the others of its container.
    int value() const { return value_; }
    void setValue(int v);
    int min() const { return min_; }
    int max() const { return max_; }
    int smallChange() const { return small_; }
    int largeChange() const { return large_; }

    // ------------------------------------------------------ z-order
    int zOrder() const { return z_; }
    void bringToFront();

    // ------------------------------------------------------ focus
    // Gives the control the keyboard focus; false (and nothing changes)
    // when the form is not shown or the control cannot take it. The control
    // that loses the focus raises LostFocus.
    bool setFocus();
    bool hasFocus() const;

    // ------------------------------------------------------ user actions
    // What a user does, as a renderer or a test performs it.
    // A mouse click: the control takes the focus, raises MouseUp, then
    // activates. Check boxes toggle, option buttons become pressed.
    void click();
    // The click's action alone, without focus or MouseUp: what the keyboard
    // (Space, Enter on the default button, Esc on the cancel button) and a
    // renderer that has handled focus and MouseUp itself use.
    void activate();
    // Lists. A press of the mouse button on a row. Extended lists: alone it
    // selects that row only; Ctrl toggles the row; Shift selects the range
    // from the anchor to the row alone; Ctrl+Shift gives the range the
    // anchor's state and keeps the other rows. A single-selection list
    // selects the row whatever the keys. Raises Click.
    void clickRow(int row, bool ctrl = false, bool shift = false);
    // The mouse moved to `row` with the button still down since clickRow:
    // the range from the anchor to the row as a Shift press would make it,
    // the rows outside it as they were before the press.
    void dragToRow(int row);
    // A key on a list. Moves (Up, Down, Home, End, PageUp, PageDown by
    // `pageRows` - 1) make the row current and select it alone; with Shift
    // the range from the anchor is selected alone; with Ctrl in an extended
    // list only the current row moves. Space selects the current row alone,
    // Ctrl+Space toggles it, Shift+Space selects the range from the anchor.
    // SelectAll (Ctrl+A) selects every row of an extended list and does
    // nothing in a single-selection one. Raises Click when the selection or
    // the current row changed. Returns true when the list uses the key.
    bool listKey(ListKey key, bool ctrl = false, bool shift = false, int pageRows = 1);
    // A printable key: the next row after the current one whose text starts
    // with that letter (either case) becomes current and selected alone.
    void listChar(char ch);
    // Lists. A double click on `row`: the row's press as clickRow without
    // keys, then DblClick.
    void doubleClickRow(int row);
    // Lists with a popup menu. A press of the right mouse button on `row`
    // before the menu opens: a row that is not selected becomes current and
    // selected alone (Click); a selected row keeps the selection; -1 (below
    // the rows) changes nothing. The context-menu key and Shift+F10 open the
    // menu without a press.
    void rightClickRow(int row);
    // The user chose the caption at `index` of the popup menu: raises Menu.
    void chooseMenu(int index);
    void type(const std::string& text); // a text box's new text from the keyboard
    void scrollTo(int value);           // a scroll bar moved by the user
    void scrollSmall(int direction);    // arrow click, +1 or -1
    void scrollLarge(int direction);    // track click, +1 or -1
    void mouseUp(int button = 1, int shift = 0);

    // ------------------------------------------------------ events
    std::function<void()> onClick;
    std::function<void()> onChange;
    std::function<void()> onLostFocus;
    std::function<void(int button, int shift)> onMouseUp;
    // Lists: a double click, or Enter while the list has the focus (a list
    // that answers double clicks takes Enter instead of the default button).
    std::function<void()> onDblClick;
    // Lists: the caption of the popup menu chosen, by its position.
    std::function<void(int index)> onMenu;

    // Opaque pointer a renderer keeps with the control.
    void* rendererData = nullptr;

private:
    friend class Form;
    void changed(Prop p);
    void raise(const std::function<void()>& ev);
    // Sets selection, current row and anchor together; raises Click when
    // `always` or anything changed.
    void applySelection(std::vector<bool> sel, int caret, int anchor, bool always);
    // The extended-selection rule of a press or a move to `row`.
    std::vector<bool> rangeFrom(const std::vector<bool>& base, int anchor, int row, bool keep, bool state) const;

    Form& form_;
    Kind kind_;
    std::string name_;
    int index_;
    Control* container_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0, x2_ = 0, y2_ = 0;
    std::string text_;
    Font font_;
    std::optional<Colour> fore_, back_, fill_;
    bool transparent_ = false;
    Align align_ = Align::Left;
    std::string tip_;
    std::string picture_;
    bool link_ = false;
    bool mnemonic_ = true;
    bool enterDefault_ = false;
    bool locked_ = false;
    bool borderless_ = false;
    bool multiLine_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    MultiSelect multi_ = MultiSelect::None;
    std::vector<std::string> items_;
    std::vector<std::string> popup_;
    std::vector<bool> selected_;
    int listIndex_ = -1;
    int anchor_ = -1;
    // Saved by clickRow for dragToRow: the rows before the press and the rule.
    std::vector<bool> pressBase_;
    bool pressKeep_ = false, pressState_ = true;
    Control* labelledBy_ = nullptr;
    int value_ = 0;
    int min_ = 0, max_ = 32767, small_ = 1, large_ = 1;
    int z_ = 0;
};

enum class BorderStyle { FixedSingle, FixedToolWindow, Sizable };
enum class StartPosition { CenterScreen, CenterOwner, Manual };

class Form {
public:
    explicit Form(std::string name);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // ------------------------------------------------------ declaration
    const std::string& name() const { return name_; }
    std::string caption() const { return caption_; }
    void setCaption(const std::string& c);
    int width() const { return width_; } // client area in twips
    int height() const { return height_; }
    void setSize(int width, int height)
    {
        width_ = width;
        height_ = height;
    }
    BorderStyle border = BorderStyle::FixedSingle;
    bool minButton = true;
    bool maxButton = false;
    bool showInTaskbar = true;
    StartPosition startPosition = StartPosition::CenterScreen;
    std::string iconName;
    // Screen position of the top-left corner in twips; a renderer keeps it
    // up to date (input boxes are placed relative to it).
    int screenLeft = 0, screenTop = 0;

    Control& add(Kind kind, const std::string& name, int index = -1);
    // The control of that name and index; throws std::out_of_range when absent.
    Control& ctl(const std::string& name, int index = -1) const;
    Control* find(const std::string& name, int index = -1) const;
    std::vector<Control*> array(const std::string& name) const;
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    std::vector<Control*> childrenOf(const Control* container) const; // nullptr: the form itself

    // ------------------------------------------------------ state
    Control* defaultButton() const { return default_; }
    void setDefaultButton(Control* c);
    Control* cancelButton() const { return cancel_; }
    void setCancelButton(Control* c);
    Control* focused() const { return focus_; }
    bool shown() const { return shown_; }
    bool loaded() const { return loaded_; }

    // Show and hide as the dialog service does it; not for handlers.
    void markShown(bool on);
    // Unloads the form: raises QueryUnload/Unload once, then hides it.
    // A nested request while unloading is ignored.
    void unload();
    bool unloading() const { return unloading_; }

    // ------------------------------------------------------ user actions
    // Enter: the focused list's DblClick when the list answers double
    // clicks and keeps Enter (none while it has no current row; see
    // enterPressesDefault), else the default button's Click.
    void pressEnter();
    void pressEscape(); // the cancel button's Click
    // Alt and a letter. Only controls on screen and enabled take part: a
    // letter marked once presses its button (a check box or option button
    // takes the focus and is clicked; a label or frame hands the focus to
    // the control it stands for); a letter marked more than once moves the
    // focus to the next of them. Returns true when a control took the key.
    bool accessKey(char letter);
    // The tab stop after (or before) `from` in declaration order, wrapping
    // round; nullptr when there is none.
    Control* nextTabStop(const Control* from, bool forward = true) const;
    void closeBox(); // the title bar's close box: unload
    // Files dropped on the window (native paths): raises onDropFiles while
    // the form is loaded.
    void dropFiles(const std::vector<std::string>& files)
    {
        if (onDropFiles && loaded_ && !unloading_)
            onDropFiles(files);
    }

    // ------------------------------------------------------ events
    std::function<void()> onUnload;
    // A renderer accepts drops of files on the window only while it is set.
    std::function<void(const std::vector<std::string>& files)> onDropFiles;

    // A renderer's observer of every property change.
    std::function<void(Control&, Prop)> observer;
    // A renderer's observer of form-level changes (caption, default, shown).
    std::function<void(Prop)> formObserver;

private:
    friend class Control;
    int nextZ() { return ++zCounter_; }
    void focusChanged(Control* to);

    std::string name_;
    std::string caption_;
    int width_ = 0, height_ = 0;
    std::vector<std::unique_ptr<Control>> controls_;
    Control* default_ = nullptr;
    Control* cancel_ = nullptr;
    Control* focus_ = nullptr;
    bool shown_ = false;
    bool loaded_ = true;
    bool unloading_ = false;
    int zCounter_ = 0;
};

// The frame of `container` lying in front of its siblings among `frames`.
Control* frontMost(const std::vector<Control*>& frames);

} // namespace forms
