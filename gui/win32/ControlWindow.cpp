// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/ControlWindow.h"

#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"

#include <algorithm>

namespace sorvw32 {

using forms::Control;
using forms::Kind;

namespace {

// Binds a forms control to its system window in both directions. makeControlWindow picks the
// class, create makes the window and syncAll fills it from the control; later messages run through
// subclassProc, handle and message to systemProc. Frames are not subclassed here and get the
// FormWindow as creation parameter instead. The subclass holds a plain pointer to the
// ControlWindow, so release has to run before the object goes if the window still exists.
constexpr UINT_PTR kSubclassId = 1;

LRESULT CALLBACK subclassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    auto* cw = reinterpret_cast<ControlWindow*>(data);
    // This is a window's last message. The subclass is removed and the message passed on without
    // reading cw.
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(h, subclassProc, kSubclassId);
        return DefSubclassProc(h, msg, wp, lp);
    }
    if (cw && cw->hwnd() == h)
        return cw->handle(msg, wp, lp);
    return DefSubclassProc(h, msg, wp, lp);
}

// Controls that a screen reader names by the label that stands for them.
bool namedByLabel(Kind k)
{
    return k == Kind::List || k == Kind::TextBox || k == Kind::HScrollBar;
}

} // namespace

// "Q&A" becomes "Q&&A", which the system shows as "Q&A" with no underlined letter.
std::string plainAmpersands(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        out.push_back(ch);
        if (ch == '&')
            out.push_back('&');
    }
    return out;
}

RECT pixelRectOf(const Control& c, int dpi)
{
    if (c.kind() == Kind::Line) {
        const int x1 = px(c.x1(), dpi), y1 = px(c.y1(), dpi), x2 = px(c.x2(), dpi), y2 = px(c.y2(), dpi);
        RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        // Right and bottom are exclusive, so a level or upright line would have no area and never
        // be painted. A line from (40, 10) to (5, 10) in pixels gives left 5, top 10, right 40 and
        // bottom 11.
        r.right = std::max(r.right, r.left + 1);
        r.bottom = std::max(r.bottom, r.top + 1);
        return r;
    }
    return rectFromTwips(c.left(), c.top(), c.width(), c.height(), dpi);
}

std::unique_ptr<ControlWindow> makeControlWindow(FormWindow& win, Control& c)
{
    switch (c.kind()) {
    case Kind::List: return std::make_unique<ListWindow>(win, c);
    case Kind::Button:
    case Kind::PictureButton:
    case Kind::CheckBox:
    case Kind::OptionButton: return std::make_unique<ButtonWindow>(win, c);
    case Kind::Label: return std::make_unique<LabelWindow>(win, c);
    case Kind::TextBox: return std::make_unique<TextBoxWindow>(win, c);
    case Kind::HScrollBar: return std::make_unique<ScrollBarWindow>(win, c);
    case Kind::Frame: return std::make_unique<FrameWindow>(win, c);
    case Kind::Shape:
    case Kind::Line: return std::make_unique<ShapeWindow>(win, c);
    }
    return nullptr;
}

// ------------------------------------------------------------- building

void ControlWindow::create(HWND parent, int id)
{
    const WindowStyle s = style();
    // Made with no size or text; syncAll supplies both from the control.
    hwnd_ = CreateWindowExW(s.ex, s.cls, L"", s.style | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr),
                            c_.kind() == Kind::Frame ? &win_ : nullptr);
    // The system's label lookup names a list, text box or scroll bar by the
    // static just before it in z-order: a hidden one holds that name.
    if (namedByLabel(c_.kind()))
        nameLabel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT, 0, 0, 0, 0, parent, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    // Installed after hwnd_ is set, because subclassProc compares the two; the window's creation
    // messages therefore never reach handle.
    if (c_.kind() != Kind::Frame)
        SetWindowSubclass(hwnd_, subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    made(parent);
}

// Does nothing for a window that was never made. The window itself is not destroyed and hwnd_
// keeps its value.
void ControlWindow::release()
{
    if (!hwnd_)
        return;
    RemoveWindowSubclass(hwnd_, subclassProc, kSubclassId);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0); // the page windows' renderer
}

// Needs create first. Items come before the selection, which refers to rows that must already be
// there. The accessible name is not included: syncName is a separate call.
void ControlWindow::syncAll()
{
    syncGeometry();
    syncFont();
    syncText();
    syncValue();
    syncTip();
    syncItems();
    syncSelection();
    EnableWindow(hwnd_, c_.enabled());
    // A frame is also hidden while a sibling covers it; other kinds decide through shown.
    // SW_SHOWNA shows the window without activating it.
    const bool show = c_.kind() == Kind::Frame ? c_.visible() && !c_.coveredBySibling() : shown();
    ShowWindow(hwnd_, show ? SW_SHOWNA : SW_HIDE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

RECT ControlWindow::pixelRect() const
{
    return pixelRectOf(c_, win_.dpi());
}

void ControlWindow::syncGeometry()
{
    const RECT r = pixelRect();
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlWindow::syncFont()
{
    font_ = fontFor(c_.fontSpec(), win_.dpi(), c_.isLink());
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

void ControlWindow::setWindowText(const std::string& bytes)
{
    // Setting the text can send change notifications before the call returns, so the guard has to
    // live across it.
    FormWindow::Syncing quiet(win_);
    SetWindowTextW(hwnd_, fromBytes(bytes).c_str());
}

void ControlWindow::syncText()
{
    setWindowText(c_.text());
}

void ControlWindow::syncColours()
{
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// The tool is found by the pair of parent window and control window, so both must match those it
// was added with. The message changes an existing tip and adds none.
void ControlWindow::syncTip()
{
    tip_ = fromBytes(c_.toolTip());
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = GetParent(hwnd_);
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    ti.lpszText = const_cast<wchar_t*>(tip_.c_str());
    SendMessageW(win_.toolTips(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void ControlWindow::syncName()
{
    // Lists and scroll bars show no window text of their own: it carries
    // their name as well. Names follow the labels' captions and places.
    if (!nameLabel_)
        return;
    const std::string name = c_.accessibleName();
    if (name == name_)
        return;
    name_ = name;
    const std::wstring text = fromBytes(plainAmpersands(name));
    SetWindowTextW(nameLabel_, text.c_str());
    // A text box's window text is its content, so only its hidden static carries the name.
    if (c_.kind() != Kind::TextBox)
        SetWindowTextW(hwnd_, text.c_str());
}

COLORREF ControlWindow::colours(HDC dc) const
{
    const COLORREF back = c_.backColour() ? colourFor(*c_.backColour()) : win_.backOf(c_.container());
    SetTextColor(dc, c_.foreColour() ? colourFor(*c_.foreColour()) : GetSysColor(COLOR_BTNTEXT));
    // Set second, so that grey wins over a colour of the control's own.
    if (!c_.enabled())
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    return back;
}

// ------------------------------------------------------------- messages

int ControlWindow::buttonOf(UINT msg)
{
    // The numbers are separate bits: left 1, right 2 and any other message, such as the middle
    // button's, 4.
    return msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
}

LRESULT ControlWindow::systemProc(UINT msg, WPARAM wp, LPARAM lp)
{
    return DefSubclassProc(hwnd_, msg, wp, lp);
}

LRESULT ControlWindow::message(UINT msg, WPARAM wp, LPARAM lp)
{
    return systemProc(msg, wp, lp);
}

// Until the form's window is live, messages go straight to the system and the model hears nothing.
// While the form is syncing, a focus change is not reported back to the model.
LRESULT ControlWindow::handle(UINT msg, WPARAM wp, LPARAM lp)
{
    if (!win_.live())
        return systemProc(msg, wp, lp);
    forms::Form& form = c_.form();
    // The focus the user gives a control goes to the model first.
    if (msg == WM_SETFOCUS && !win_.syncing() && form.focused() != &c_) {
        guarded([&] { c_.setFocus(); });
        // setFocus may run handlers, so the model's focus is read again. If it lies on another
        // control with a window, the system focus follows it there; that window's own WM_SETFOCUS
        // then finds the model agreeing and does not call setFocus again. If the model has no
        // focus at all, this window keeps it.
        if (form.focused() != &c_ && form.focused()) {
            // The model keeps the focus elsewhere.
            if (HWND other = win_.handleFor(*form.focused()); other && other != hwnd_) {
                SetFocus(other);
                return 0;
            }
        }
    }
    return message(msg, wp, lp);
}

} // namespace sorvw32
