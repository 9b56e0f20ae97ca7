// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 renderer on real windows (under Wine on a virtual X server in
// the build): the system controls it makes of the forms' declarations,
// their places, the selection a list shows after real mouse and key
// messages, the keyboard of the page in front, the events raised into the
// model, and the input box.
#include "entry/Program.h"
#include "forms/tests/ListSelectionCases.h"
#include "gui/win32/FormWindow.h"
#include "gui/win32/Win32Dialogs.h"
#include "gui/win32/Win32Progress.h"

#include <gtest/gtest.h>

#include <commdlg.h>
#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>

#include <memory>
#include <string>
#include <vector>

using forms::Control;
using forms::Form;
using forms::Kind;
using sorvw32::FormWindow;

namespace {

// A bad handle leaves the zeroed buffer untouched, so the result is an empty string and a
// comparison with an expected class fails instead of reading garbage. Names longer than 63
// characters would be cut to fit.
std::wstring className(HWND h)
{
    wchar_t buf[64] = {};
    GetClassNameW(h, buf, 64);
    return buf;
}

LONG styleOf(HWND h)
{
    return GetWindowLongW(h, GWL_STYLE);
}

// The thread's shift keys as the next messages see them.
void setModifiers(bool ctrl, bool shift, bool alt = false)
{
    // The table is read first so that the state of the other keys survives; only the modifiers are
    // overwritten. 0x80 is the bit for "held down". Both the general and the left-hand codes are
    // set, since code may ask for either. SetKeyboardState changes the calling thread's table
    // alone, so GetKeyState sees the change but GetAsyncKeyState does not.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
    keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Posts a message as the input queue would deliver it and runs the loop.
void post(HWND h, UINT msg, WPARAM wp, LPARAM lp = 0)
{
    // Posting, not sending, matters here: a sent message goes straight to the window procedure and
    // passes by whatever the message loop does with keys before it dispatches them. When this
    // returns, the pending messages have been run, so callers can check results at once.
    PostMessageW(h, msg, wp, lp);
    sorvw32::pumpPending();
}

// The modifiers are in force for both the press and the release and are cleared afterwards, so one
// key's Ctrl or Shift does not leak into the next step. The release carries 0xC0000001: repeat
// count 1, bit 30 for "was down before" and bit 31 for "going up".
void key(HWND h, WPARAM vk, bool ctrl = false, bool shift = false)
{
    setModifiers(ctrl, shift);
    post(h, WM_KEYDOWN, vk, 1);
    post(h, WM_KEYUP, vk, LPARAM(0xC0000001));
    setModifiers(false, false);
}

// Letters have virtual key codes equal to their upper-case ASCII codes, so the letter must be
// given in upper case. Bit 29 of the message's data says that Alt is held; the release,
// 0xE0000001, has bits 29, 30 and 31 set with a repeat count of 1.
void altKey(HWND h, char letter)
{
    setModifiers(false, false, true);
    post(h, WM_SYSKEYDOWN, WPARAM(letter), LPARAM(1 | (1 << 29)));
    post(h, WM_SYSKEYUP, WPARAM(letter), LPARAM(0xE0000001));
    setModifiers(false, false);
}

// The main window's form on screen, not wired to any behaviour.
struct MainForm {
    MainForm() : form(sorv::makeProgramWindow()), win(std::make_unique<FormWindow>(*form))
    {
        win->open();
        sorvw32::pumpPending();
    }
    // The window is detached while the form still exists. The members then go in reverse order of
    // declaration, the window before the form it refers to, so the form must stay declared first.
    ~MainForm() { win->detach(); }
    // The default index of -1 asks for a control that is not one of a numbered group, such as
    // "txtCache"; "btnGo" or "optTab" need the index of the one meant.
    HWND h(const std::string& name, int index = -1) const { return win->handleFor(form->ctl(name, index)); }
    std::unique_ptr<Form> form;
    std::unique_ptr<FormWindow> win;
};

} // namespace

// ------------------------------------------------------------ building

TEST(Win32Renderer, EveryControlKindBecomesItsSystemControl)
{
    MainForm m;
    struct Expect {
        Kind kind;
        const wchar_t* cls;
    };
    // The class expected for a kind of control. A kind without a row here gets no class check in
    // the loop below, so a new kind needs its row. Class names are compared without regard to
    // case, as Windows itself treats them.
    static const Expect kinds[] = {
        {Kind::Label, L"Static"},        {Kind::Button, L"Button"},        {Kind::PictureButton, L"Button"},
        {Kind::List, L"ListBox"},        {Kind::TextBox, L"Edit"},         {Kind::CheckBox, L"Button"},
        {Kind::OptionButton, L"Button"}, {Kind::Frame, L"SorvanePage"},    {Kind::Shape, L"Static"},
        {Kind::Line, L"Static"},         {Kind::HScrollBar, L"ScrollBar"},
    };
    for (const auto& c : m.form->controls()) {
        SCOPED_TRACE(c->id());
        HWND h = m.win->handleFor(*c);
        ASSERT_NE(h, nullptr);
        for (const Expect& e : kinds)
            if (e.kind == c->kind()) {
                EXPECT_EQ(_wcsicmp(className(h).c_str(), e.cls), 0);
            }
        const LONG st = styleOf(h);
        switch (c->kind()) {
        case Kind::OptionButton:
            // The button types are numbers in the low bits of the style, not flags, so they are
            // masked out and compared whole. BS_RADIOBUTTON and BS_CHECKBOX are the types that do
            // not check themselves on a click: the mark changes when the program sets it, which
            // leaves the model in charge.
            EXPECT_EQ(st & BS_TYPEMASK, BS_RADIOBUTTON);
            EXPECT_TRUE(st & BS_PUSHLIKE);
            break;
        case Kind::CheckBox: EXPECT_EQ(st & BS_TYPEMASK, BS_CHECKBOX); break;
        case Kind::PictureButton: EXPECT_EQ(st & BS_TYPEMASK, BS_OWNERDRAW); break;
        case Kind::List:
            // Without LBS_NOTIFY a list box does not tell its parent of selection changes and
            // double clicks.
            EXPECT_TRUE(st & LBS_NOTIFY);
            if (c->name() == "lstCache") {
                EXPECT_TRUE(st & LBS_EXTENDEDSEL);
            }
            // Compared as two truths, so a list that should be single-select but got the extended
            // style fails just as the reverse does.
            EXPECT_EQ(bool(st & LBS_EXTENDEDSEL), c->multiSelect() == forms::MultiSelect::Extended);
            break;
        case Kind::Frame: {
            // A frame is two windows: the page, which is the parent of the frame's controls, and a
            // group box inside that page. The group box is therefore a sibling of the controls and
            // not their parent.
            HWND group = m.win->groupBoxFor(*c);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(styleOf(group) & BS_TYPEMASK, BS_GROUPBOX);
            EXPECT_EQ(GetParent(group), h);
            break;
        }
        case Kind::TextBox:
            EXPECT_EQ(bool(st & ES_READONLY), c->isLocked());
            EXPECT_EQ(bool(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE), !c->isBorderless());
            EXPECT_EQ(bool(st & ES_RIGHT), c->alignment() == forms::Align::Right);
            break;
        default: break;
        }
        // A control of a frame lies in the frame's page window.
        HWND parent = c->container() ? m.win->handleFor(*c->container()) : m.win->hwnd();
        // A control without a container must hang directly on the form's window. The parent also
        // decides the origin of its coordinates and whether it disappears when a page is hidden.
        EXPECT_EQ(GetParent(h), parent);
    }
}

TEST(Win32Renderer, ControlsStandAtTheirTwipsAtTheWindowsDpi)
{
    MainForm m;
    const int dpi = m.win->dpi();
    RECT client{};
    GetClientRect(m.win->hwnd(), &client);
    // The form's size is that of the client area, without title bar and border. A twip is 1/1440
    // inch, so at 96 dpi 5775 twips are 385 pixels and 6405 are 427.
    EXPECT_EQ(client.right, sorvw32::px(5775, dpi));
    EXPECT_EQ(client.bottom, sorvw32::px(6405, dpi));
    for (const auto& c : m.form->controls()) {
        if (c->kind() == Kind::Line)
            continue;
        SCOPED_TRACE(c->id());
        HWND h = m.win->handleFor(*c);
        RECT r{};
        GetWindowRect(h, &r);
        // GetWindowRect answers in screen coordinates, while the model's places are relative to
        // the container. Mapping from the null window, the screen, with a count of 2 treats the
        // rectangle as its two corner points and converts both at once.
        MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
        const RECT want = sorvw32::rectFromTwips(c->left(), c->top(), c->width(), c->height(), dpi);
        EXPECT_EQ(r.left, want.left);
        EXPECT_EQ(r.top, want.top);
        EXPECT_EQ(r.right, want.right);
        EXPECT_EQ(r.bottom, want.bottom);
    }
    // At 96 dpi 15 twips are one pixel: Close at 120, 5925, 1215 x 375.
    if (dpi == 96) {
        // Fixed numbers, independent of the helpers that the loop above relies on for its
        // expectation: 120 / 15 = 8, 5925 / 15 = 395, 1215 / 15 = 81 and 375 / 15 = 25. An error
        // shared by the renderer and rectFromTwips would show here.
        RECT r{};
        GetWindowRect(m.h("btnGo", 2), &r);
        MapWindowPoints(nullptr, m.win->hwnd(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 8);
        EXPECT_EQ(r.top, 395);
        EXPECT_EQ(r.right - r.left, 81);
        EXPECT_EQ(r.bottom - r.top, 25);
    }
}

TEST(Win32Renderer, AChangeOfDpiPlacesEveryControlAnew)
{
    MainForm m;
    RECT r{};
    GetWindowRect(m.win->hwnd(), &r);
    const RECT suggested{r.left, r.top, r.left + 900, r.top + 1000};
    // The message carries the new dpi in both halves of its first parameter and a suggested window
    // rectangle in the second. It is sent, not posted, because it points at a local variable that
    // must stay valid while it is handled.
    SendMessageW(m.win->hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(m.win->dpi(), 144);
    for (const char* name : {"lstCache", "btnGo", "txtCache", "optTab"}) {
        // The name is a plain character pointer, so one side of the comparison is made a
        // std::string to compare the text and not the addresses. The two names that stand for
        // groups need an index; the others are looked up without one.
        Control& c = name == std::string("btnGo")    ? m.form->ctl(name, 2)
                     : name == std::string("optTab") ? m.form->ctl(name, 3)
                                                     : m.form->ctl(name);
        SCOPED_TRACE(c.id());
        HWND h = m.win->handleFor(c);
        RECT w{};
        GetWindowRect(h, &w);
        MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&w), 2);
        const RECT want = sorvw32::rectFromTwips(c.left(), c.top(), c.width(), c.height(), 144);
        EXPECT_EQ(w.left, want.left);
        EXPECT_EQ(w.top, want.top);
        EXPECT_EQ(w.right, want.right);
        EXPECT_EQ(w.bottom, want.bottom);
    }
    // 1.5 times the font of 96 dpi: 8.25 points are 16.5 pixels.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(m.h("btnGo", 2), WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    // A negative lfHeight gives the height of the characters without the internal leading. 8.25
    // points at 144 dpi are 8.25 * 144 / 72 = 16.5 pixels, and the expected value is that rounded
    // up to 17.
    EXPECT_EQ(-lf.lfHeight, 17);
}

TEST(Win32Renderer, OnlyThePageInFrontIsShown)
{
    MainForm m;
    for (int front = 0; front < 4; ++front) {
        m.form->ctl("frmMain", front).bringToFront();
        // IsWindowVisible takes the parents into account too, so this also needs the main window
        // to be on screen. The tab buttons are checked for the page in front because they must
        // stay visible whichever page that is.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bool(IsWindowVisible(m.h("frmMain", i))), i == front) << "page " << i << " front " << front;
        EXPECT_TRUE(IsWindowVisible(m.h("optTab", front)));
    }
}

TEST(Win32Renderer, ModelChangesReachTheControls)
{
    MainForm m;
    Control& chk = m.form->ctl("chkCache");
    chk.setValue(1);
    EXPECT_EQ(SendMessageW(m.h("chkCache"), BM_GETCHECK, 0, 0), BST_CHECKED);
    // The option buttons of a group exclude each other in the model. Setting one must therefore
    // reach two windows: the one checked now and the one that loses its mark.
    m.form->ctl("optTab", 2).setValue(1);
    EXPECT_EQ(SendMessageW(m.h("optTab", 2), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(m.h("optTab", 0), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    m.form->ctl("txtCache").setText("42");
    EXPECT_EQ(sorvw32::windowText(m.h("txtCache")), "42");
    m.form->ctl("hscCache").setValue(250);
    EXPECT_EQ(GetScrollPos(m.h("hscCache"), SB_CTL), 250);
    m.form->ctl("lstPacks").setVisible(false);
    // The style bit tells whether the control itself is shown. IsWindowVisible would also answer
    // no when the page around it is hidden, and would then pass without the change having arrived.
    EXPECT_FALSE(GetWindowLongW(m.h("lstPacks"), GWL_STYLE) & WS_VISIBLE);
    m.form->ctl("btnCache", 1).setEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(m.h("btnCache", 1)));
    // Tool tips follow the controls' tips.
    auto tipOf = [&](HWND h) {
        // The tool tip window identifies a tool by the pair of owner window and id; here these are
        // the control's parent and the control's own handle. The 128 sent along is the size of the
        // text buffer. A tool that is not found leaves the zeroed buffer, hence an empty string.
        wchar_t text[128] = {};
        TOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = GetParent(h);
        ti.uId = reinterpret_cast<UINT_PTR>(h);
        ti.lpszText = text;
        SendMessageW(m.win->toolTips(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&ti));
        return std::wstring(text);
    };
    EXPECT_EQ(tipOf(m.h("btnProfile", 0)), L"Copy");
    m.form->ctl("btnProfile", 0).tip("Copy the profile");
    EXPECT_EQ(tipOf(m.h("btnProfile", 0)), L"Copy the profile");
    // The default button is drawn as such and answers DM_GETDEFID.
    m.form->setDefaultButton(&m.form->ctl("btnCache", 0));
    EXPECT_EQ(styleOf(m.h("btnCache", 0)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    // The answer packs two things: the high word says that there is a default button, the low word
    // gives its control id, which is compared with the id of the button's window.
    const LRESULT def = SendMessageW(m.win->hwnd(), DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(def), DC_HASDEFID);
    EXPECT_EQ(int(LOWORD(def)), GetDlgCtrlID(m.h("btnCache", 0)));
}

TEST(Win32Renderer, WindowsGoWithoutTouchingAFormThatIsGone)
{
    // The program's failure path: the forms go with the run, then the windows.
    alignas(Form) unsigned char storage[sizeof(Form)];
    // The form is built in raw storage so that its end and the fate of its memory can be
    // controlled separately: the destructor is called by hand and the bytes stay ours to
    // overwrite. Everything that refers to the form, such as the page and the text box, goes with
    // it.
    Form* form = new (storage) Form("FGone");
    form->setSize(3000, 2000);
    Control& page = form->add(Kind::Frame, "frmMain", 0).at(0, 0, 3000, 1500).caption("Page");
    form->add(Kind::TextBox, "txt").in(page).at(120, 240, 1200, 285);
    form->add(Kind::List, "lst").in(page).at(120, 600, 1200, 600);
    auto win = std::make_unique<FormWindow>(*form);
    win->open();
    // The focus is put into the text box so that destroying the windows later takes it away from a
    // control whose model is already gone. Those focus messages are the ones most likely to reach
    // back into the form.
    SetFocus(win->handleFor(form->ctl("txt")));
    sorvw32::pumpPending();
    form->~Form();
    // Overwriting the bytes turns a read through a stale pointer into nonsense values, so that it
    // is noticed; left alone, the memory might still look like a working form. The window is not
    // detached first, because this path is about the form going before it.
    std::memset(storage, 0xA5, sizeof storage);
    win.reset();
    sorvw32::pumpPending();
    // The address of the former form must not lead to a window any more.
    EXPECT_EQ(sorvw32::windowOf(*reinterpret_cast<Form*>(storage)), nullptr);
}

// ------------------------------------------------------------ events

TEST(Win32Renderer, UserActionsRaiseTheFormsEvents)
{
    MainForm m;
    Form& f = *m.form;
    f.ctl("frmMain", 1).bringToFront();
    // The handlers write into one list, so the final comparison checks the order between controls
    // as well as the events themselves. Values are read inside the handlers, which shows that the
    // model already holds the new value when the event is raised.
    std::vector<std::string> seen;
    f.ctl("chkCache").onClick = [&] { seen.push_back("chk click"); };
    f.ctl("txtCache").onChange = [&] { seen.push_back("txt change " + f.ctl("txtCache").text()); };
    f.ctl("txtCache").onLostFocus = [&] { seen.push_back("txt lost focus"); };
    f.ctl("hscCache").onChange = [&] { seen.push_back("hsc change " + std::to_string(f.ctl("hscCache").value())); };
    f.ctl("btnCache", 0).onMouseUp = [&](int button, int) { seen.push_back("btn mouseup " + std::to_string(button)); };
    f.ctl("btnCache", 0).onClick = [&] { seen.push_back("btn click"); };

    post(m.h("chkCache"), BM_CLICK, 0);
    EXPECT_EQ(f.ctl("chkCache").value(), 1);
    EXPECT_EQ(SendMessageW(m.h("chkCache"), BM_GETCHECK, 0, 0), BST_CHECKED);

    // The focus is moved by the system, not through the model, and the model must follow. Setting
    // the text makes the edit control report a change, and the later move to the list raises the
    // text box's lost focus, so the two entries stand in this order.
    SetFocus(m.h("txtCache"));
    EXPECT_EQ(f.focused(), &f.ctl("txtCache"));
    SetWindowTextW(m.h("txtCache"), L"7");
    SetFocus(m.h("lstCache"));
    EXPECT_EQ(f.focused(), &f.ctl("lstCache"));

    // A scroll bar reports to its parent, here the page, and passes its own handle along; the
    // messages go to the page for that reason. From 0 one line step gives 10 and one page step
    // adds 100, which makes the two change events 10 and 110.
    post(m.win->handleFor(f.ctl("frmMain", 1)), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(m.h("hscCache")));
    post(m.win->handleFor(f.ctl("frmMain", 1)), WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(m.h("hscCache")));
    EXPECT_EQ(GetScrollPos(m.h("hscCache"), SB_CTL), 110);

    // A link is a label that clicks on the release of the button over it.
    int linkClicks = 0;
    f.ctl("lblLink", 0).onClick = [&] { ++linkClicks; };
    f.ctl("frmMain", 3).bringToFront();
    HWND link = m.h("lblLink", 0);
    // The first press and release both lie on the label and count as a click. The second release
    // is at x = -40, left of the label; the coordinate travels as a signed 16-bit number, so code
    // that reads it as unsigned would see a large positive one.
    post(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    post(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    post(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    post(link, WM_LBUTTONUP, 0, MAKELPARAM(-40, 3)); // let go beside it
    EXPECT_EQ(linkClicks, 1);
    f.ctl("frmMain", 1).bringToFront();

    // A mouse click on a button: MouseUp, then Click.
    HWND btn = m.h("btnCache", 0);
    post(btn, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    post(btn, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    const std::vector<std::string> want{"chk click",      "txt change 7",  "txt lost focus", "hsc change 10",
                                        "hsc change 110", "btn mouseup 1", "btn click"};
    EXPECT_EQ(seen, want);
}

TEST(Win32Renderer, MouseUpThatMovesTheFocusStillClicks)
{
    MainForm m;
    Form& f = *m.form;
    int clicks = 0;
    // The handler takes the focus away in the middle of the click. A system button that loses the
    // focus while pressed gives up its press and would report no click of its own, so the Click
    // expected below must come about in spite of that.
    f.ctl("btnProfile", 1).onMouseUp = [&](int, int) { f.ctl("lstProfiles").setFocus(); };
    f.ctl("btnProfile", 1).onClick = [&] { ++clicks; };
    HWND btn = m.h("btnProfile", 1);
    post(btn, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    post(btn, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.focused(), &f.ctl("lstProfiles"));
    EXPECT_EQ(GetFocus(), m.h("lstProfiles"));
    // A right click moves the focus and clicks nothing.
    SetFocus(btn);
    // MouseUp is raised for the right button too, so its handler moves the focus back to the list.
    // Click belongs to the left button, and the count stays at 1.
    post(btn, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    post(btn, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GetFocus(), m.h("lstProfiles"));
}

// ------------------------------------------------------------ keyboard

TEST(Win32Renderer, AccessKeysReachOnlyThePageInFront)
{
    MainForm m;
    Form& f = *m.form;
    int editor = 0, extract = 0, extractTo = 0;
    f.ctl("btnGo", 1).onClick = [&] { ++editor; };
    f.ctl("btnCache", 0).onClick = [&] { ++extract; };
    f.ctl("btnCache", 1).onClick = [&] { ++extractTo; };
    f.ctl("frmMain", 0).bringToFront();
    f.ctl("lstProfiles").setFocus();
    // Two buttons answer to E: "btnGo" 1 and "btnCache" 0, the latter on the page that is hidden
    // now. With the Profiles page in front the first one must get the key, and T, which belongs to
    // the hidden page alone, must do nothing.
    altKey(m.h("lstProfiles"), 'E');
    altKey(m.h("lstProfiles"), 'T');
    EXPECT_EQ(editor, 1) << "Alt+E on the Profiles page starts the editor";
    EXPECT_EQ(extract, 0);
    EXPECT_EQ(extractTo, 0) << "Alt+T belongs to the hidden Cache page";

    f.ctl("frmMain", 1).bringToFront();
    f.ctl("lstCache").setFocus();
    // The same key now goes to the button of the Cache page, and the editor's count stays where it
    // was. Which of the two buttons is pressed thus changes with the page in front and the focus
    // in its list.
    altKey(m.h("lstCache"), 'E');
    EXPECT_EQ(extract, 1);
    EXPECT_EQ(editor, 1);
}

TEST(Win32Renderer, TabWalksThePageInFrontAndEnterEscPressTheirButtons)
{
    MainForm m;
    Form& f = *m.form;
    f.ctl("frmMain", 1).bringToFront();
    f.ctl("lstCache").setFocus();
    std::vector<const Control*> visited;
    for (int i = 0; i < 16; ++i) {
        // The key goes to whatever window has the focus now, since it moves at each turn. The
        // model's idea of the focused control is then compared with the system's; a difference
        // would send later keys and events to the wrong control.
        key(GetFocus(), VK_TAB);
        const Control* now = f.focused();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(m.win->handleFor(*now), GetFocus()) << now->id();
        EXPECT_TRUE(now->onScreen()) << now->id();
        visited.push_back(now);
    }
    // One control that must be met and one that must not: a button of the page in front, and a
    // list of a page behind it. The second check guards against Tab walking into hidden pages.
    EXPECT_NE(std::find(visited.begin(), visited.end(), &f.ctl("btnCache", 1)), visited.end());
    EXPECT_EQ(std::find(visited.begin(), visited.end(), &f.ctl("lstProfiles")), visited.end());
    // Tab onto a tab button does not press it.
    EXPECT_EQ(f.ctl("optTab", 0).value(), 1);
    key(GetFocus(), VK_TAB, false, true);

    int extract = 0, close = 0, prefs = 0;
    f.ctl("btnCache", 0).onClick = [&] { ++extract; };
    f.ctl("btnGo", 2).onClick = [&] { ++close; };
    f.ctl("btnGo", 3).onClick = [&] { ++prefs; };
    f.setDefaultButton(&f.ctl("btnCache", 0));
    // Enter depends on the focus: in a list it goes to the default button, on a command button to
    // that button, even while another one is the default. The counts are checked after each key,
    // so a press that reached both buttons would show in the count of the first.
    f.ctl("lstCache").setFocus();
    key(m.h("lstCache"), VK_RETURN);
    EXPECT_EQ(extract, 1) << "Enter presses the default button";
    f.ctl("btnGo", 3).setFocus();
    key(m.h("btnGo", 3), VK_RETURN);
    EXPECT_EQ(prefs, 1) << "Enter presses the focused command button";
    EXPECT_EQ(extract, 1);
    // No cancel button is set in this test; the program window's own declaration makes "btnGo" 2
    // the one that Esc presses.
    key(m.h("btnGo", 3), VK_ESCAPE);
    EXPECT_EQ(close, 1) << "Esc presses the cancel button";
}

// ------------------------------------------------------------ lists

class Win32ListSelection : public ::testing::TestWithParam<forms::testing::SelectionCase> {};

// Plays each case of the table as messages to a real list box. After every step the highlight is
// compared with the model row by row, and at the end the model is compared with the case's
// expected selection, current row and, where given, anchor.
TEST_P(Win32ListSelection, TheHighlightIsTheModelsSelection)
{
    const auto& tc = GetParam();
    Form form("FList");
    form.setSize(6000, 5000);
    // A tool window: Wine maps and unmaps it without waiting for a window manager.
    form.border = forms::BorderStyle::FixedToolWindow;
    Control& list = form.add(Kind::List, "lst").at(240, 240, 2955, 3000);
    list.multi(tc.extended ? forms::MultiSelect::Extended : forms::MultiSelect::None);
    form.add(Kind::Button, "btnOk").at(3600, 240, 1215, 375).caption("&Ok");
    // The rows are added before the window exists, so opening it has to bring them into the list
    // box as well.
    list.addItems(forms::testing::selectionRows());
    FormWindow win(form);
    win.open();
    HWND h = win.handleFor(list);
    // A page of exactly the table's rows.
    const int rowH = int(SendMessageW(h, LB_GETITEMHEIGHT, 0, 0));
    RECT wr{}, cr{};
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    // The height that the border takes, needed because SetWindowPos sets the outer size. The
    // client area is then made the wanted number of rows plus half a row high: with rows of 16
    // pixels, n rows get 16n + 8 pixels, which hold n whole rows and leave room for rounding.
    const int frame = (wr.bottom - wr.top) - cr.bottom;
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, frame + rowH * forms::testing::kSelectionPageRows + rowH / 2,
                 SWP_NOMOVE | SWP_NOZORDER);
    // The steps with Page Up, Page Down and drags depend on how many rows fit. With another number
    // the failures further down would say nothing about the selection rules, so the case stops
    // here.
    ASSERT_EQ(win.visibleRows(list), forms::testing::kSelectionPageRows);
    SetFocus(h);

    // Scrolls no further than needed: a row above the view becomes the first one shown, a row
    // below it the last. With four rows shown from row 0, asking for row 6 makes 6 - 4 + 1 = 3 the
    // top, so rows 3 to 6 are in view. The scrolling happens while the argument is worked out,
    // before the mouse message is posted.
    auto centre = [&](int row) {
        // The row is scrolled into view first, as a user would.
        const int top = int(SendMessageW(h, LB_GETTOPINDEX, 0, 0));
        const int rows = forms::testing::kSelectionPageRows;
        if (row < top)
            SendMessageW(h, LB_SETTOPINDEX, WPARAM(row), 0);
        else if (row >= top + rows)
            SendMessageW(h, LB_SETTOPINDEX, WPARAM(row - rows + 1), 0);
        RECT r{};
        SendMessageW(h, LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    for (const std::string& text : tc.steps) {
        SCOPED_TRACE(text);
        const auto s = forms::testing::parseSelectionStep(text);
        const WPARAM mods = (s.ctrl ? MK_CONTROL : 0) | (s.shift ? MK_SHIFT : 0);
        switch (s.op) {
        case forms::testing::SelectionStep::Click:
            post(h, WM_LBUTTONDOWN, MK_LBUTTON | mods, centre(s.row));
            post(h, WM_LBUTTONUP, mods, centre(s.row));
            break;
        case forms::testing::SelectionStep::Press: post(h, WM_LBUTTONDOWN, MK_LBUTTON | mods, centre(s.row)); break;
        case forms::testing::SelectionStep::Move: post(h, WM_MOUSEMOVE, MK_LBUTTON, centre(s.row)); break;
        case forms::testing::SelectionStep::Release: post(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)); break;
        case forms::testing::SelectionStep::Key: {
            // Translates the model's keys into virtual key codes. A key missing from this table
            // would be posted as code 0, so a new list key needs its entry. Select All is the
            // letter A and gets Ctrl forced on below, as it has no key of its own.
            static const std::pair<forms::ListKey, WPARAM> vks[] = {
                {forms::ListKey::Up, VK_UP},        {forms::ListKey::Down, VK_DOWN},
                {forms::ListKey::Home, VK_HOME},    {forms::ListKey::End, VK_END},
                {forms::ListKey::PageUp, VK_PRIOR}, {forms::ListKey::PageDown, VK_NEXT},
                {forms::ListKey::Space, VK_SPACE},  {forms::ListKey::SelectAll, 'A'}};
            WPARAM vk = 0;
            for (const auto& [k, v] : vks)
                if (k == s.key)
                    vk = v;
            key(h, vk, s.ctrl || s.key == forms::ListKey::SelectAll, s.shift);
            break;
        }
        // The character is posted directly, without a key press before it. The cast to unsigned
        // char keeps a byte above 127 from being extended to a huge value.
        case forms::testing::SelectionStep::Char: post(h, WM_CHAR, WPARAM(static_cast<unsigned char>(s.ch)), 1); break;
        }
        // After every step the list box shows the model's selection.
        for (int r = 0; r < list.listCount(); ++r) {
            // A multi-select list is asked row by row, a single-select one for its one current
            // row. LB_GETSEL returns a negative number on an error, hence "greater than 0" and not
            // "not 0"; LB_GETCURSEL returns -1 when nothing is selected, which equals no row.
            const bool shown = tc.extended ? SendMessageW(h, LB_GETSEL, WPARAM(r), 0) > 0
                                           : int(SendMessageW(h, LB_GETCURSEL, 0, 0)) == r;
            EXPECT_EQ(shown, list.selected(r)) << "row " << r;
        }
    }
    EXPECT_EQ(forms::testing::selectionOf(list), tc.selected);
    EXPECT_EQ(list.listIndex(), tc.current);
    // -2 marks a case that expects nothing in particular of the anchor. The other values are
    // compared as they stand.
    if (tc.anchor != -2) {
        EXPECT_EQ(list.anchor(), tc.anchor);
    }
    // The focus rectangle of the list box must be on the model's current row too, even where that
    // row is not selected.
    EXPECT_EQ(int(SendMessageW(h, LB_GETCARETINDEX, 0, 0)), tc.current);
    win.detach();
}

INSTANTIATE_TEST_SUITE_P(Table, Win32ListSelection, ::testing::ValuesIn(forms::testing::selectionCases()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in the
                             // names of cases, so everything else becomes an underscore. Two case
                             // names that differ only in such characters would end up the same and
                             // clash. The cast is needed because isalnum must not be given a
                             // negative value.
                             std::string n;
                             for (char c : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// The drag beyond the rows shown reaches one row past them, and the list
// scrolls on while the mouse stays outside (the rule of forms/Input.h).
TEST(Win32Renderer, ADragBeyondTheRowsShownReachesOneRowPastThem)
{
    Form form("FList");
    form.setSize(6000, 5000);
    form.border = forms::BorderStyle::FixedToolWindow;
    Control& list = form.add(Kind::List, "lst").at(240, 240, 2955, 3000).multi(forms::MultiSelect::Extended);
    list.addItems(forms::testing::selectionRows());
    FormWindow win(form);
    win.open();
    HWND h = win.handleFor(list);
    const int rowH = int(SendMessageW(h, LB_GETITEMHEIGHT, 0, 0));
    RECT wr{}, cr{};
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    const int frame = (wr.bottom - wr.top) - cr.bottom;
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, frame + rowH * forms::testing::kSelectionPageRows + rowH / 2,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(win.visibleRows(list), forms::testing::kSelectionPageRows);
    // The client rectangle is read again because the one taken above is from before the resize;
    // the point below the list is worked out from its new bottom edge.
    GetClientRect(h, &cr);
    SetFocus(h);
    post(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, rowH + rowH / 2)); // row 1
    const int below = cr.bottom + 20;
    // The pointer is 20 pixels under the last visible pixel. The drag began on row 1 and the rows
    // shown end at row 3, so one row past them is row 4 and rows 1 to 4 are selected. The list
    // scrolls along, which is why the next move, no lower than this one, gets to row 5.
    post(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, below));
    EXPECT_EQ(forms::testing::selectionOf(list), ".xxxx...");
    post(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(12, below)); // still below: one more
    EXPECT_EQ(forms::testing::selectionOf(list), ".xxxxx..");
    EXPECT_EQ(list.listIndex(), 5);
    const int top = int(SendMessageW(h, LB_GETTOPINDEX, 0, 0));
    // Above the list the target is the row before the first one shown: with row 2 on top it is row
    // 1. When the list already stands at its beginning there is no such row, and max keeps the
    // expectation at 0. The top row is read before the move, as the move may scroll.
    post(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, -20)); // above: one before the first shown
    EXPECT_EQ(list.listIndex(), std::max(0, top - 1));
    post(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    win.detach();
}

TEST(Win32Renderer, KeysTheModelDoesNotKnowLeaveTheSelectionAlone)
{
    Form form("FList");
    form.setSize(6000, 5000);
    // A tool window: Wine maps and unmaps it without waiting for a window manager.
    form.border = forms::BorderStyle::FixedToolWindow;
    Control& list = form.add(Kind::List, "lst").at(240, 240, 2955, 3000).multi(forms::MultiSelect::Extended);
    list.addItems(forms::testing::selectionRows());
    FormWindow win(form);
    win.open();
    HWND h = win.handleFor(list);
    SetFocus(h);
    list.clickRow(2);
    // Keys to which a system list box may react by itself. Shift+F8, for one, switches an extended
    // list into a mode where selections are added, and a letter can search for a row. The model
    // has no such rules, so the list box must not follow them either.
    for (WPARAM vk : {WPARAM(VK_F8), WPARAM(VK_INSERT), WPARAM(VK_DELETE), WPARAM('X')})
        key(h, vk, false, true);
    key(h, VK_F8, true, false);
    // A change made behind the model's back, announced as the user's own.
    SendMessageW(h, LB_SETSEL, TRUE, 5);
    // LB_SETSEL sends no notification, so the selection change is announced by hand with the same
    // message that the list box would send to its parent. The model does not take row 5 over; its
    // own selection, row 2 alone, is put back into the list box, which the loop below checks.
    SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), LBN_SELCHANGE), reinterpret_cast<LPARAM>(h));
    EXPECT_EQ(forms::testing::selectionOf(list), "..x.....");
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(SendMessageW(h, LB_GETSEL, WPARAM(r), 0) > 0, r == 2);
    win.detach();
}

namespace {

// Answers the menus that open over a form window: each time the window
// enters a menu's loop, the keys given are pressed in it (posted, as the
// loop reads the thread's input), Esc when none are given; each popup's
// captions and top-left corner are kept.
struct MenuAnswer {
    // Counts the menu loops entered, so a second menu opened by the same action is noticed even
    // when it closes at once.
    int loops = 0;
    std::vector<std::vector<std::wstring>> captions;
    std::vector<POINT> at;
    std::vector<WPARAM> keys;
    // Set once the corner of the current popup has been noted. Several items may be selected in
    // one menu, and without this flag each of them would add another corner.
    bool placed = false;
};

// A subclass procedure put in front of the form window's own; the last argument is the address of
// the MenuAnswer to fill. A popup menu runs its own loop, and the code that opened it does not go
// on until the menu closes, so the answer has to be given from inside the window's messages.
LRESULT CALLBACK answerMenus(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    auto* a = reinterpret_cast<MenuAnswer*>(data);
    if (msg == WM_ENTERMENULOOP) {
        // The keys are posted when the loop is entered, before the popup is shown, and wait in the
        // queue until the menu reads them. An empty list means Esc, since a menu without any key
        // would stay open and hang the test.
        ++a->loops;
        for (WPARAM vk : a->keys.empty() ? std::vector<WPARAM>{VK_ESCAPE} : a->keys) {
            PostMessageW(h, WM_KEYDOWN, vk, 1);
            PostMessageW(h, WM_KEYUP, vk, LPARAM(0xC0000001));
        }
    } else if (msg == WM_INITMENUPOPUP) {
        // The captions are read when the popup is about to open, in the order of the items. A
        // handle that is no menu gives a count of -1, and the loop then does not run. Clearing the
        // flag afterwards lets the next selection record this popup's corner.
        HMENU menu = reinterpret_cast<HMENU>(wp);
        std::vector<std::wstring> texts;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
            texts.push_back(text);
        }
        a->captions.push_back(texts);
        a->placed = false;
    } else if (msg == WM_MENUSELECT && !a->placed) {
        // The menu is on screen once an item is selected in it.
        if (HWND w = FindWindowW(L"#32768", nullptr); w && IsWindowVisible(w)) {
            // "#32768" is the system's class for popup menus. The corner can only be taken here,
            // because the window does not exist yet at the time of WM_INITMENUPOPUP and is gone
            // after the menu closes.
            RECT r{};
            GetWindowRect(w, &r);
            a->at.push_back(POINT{r.left, r.top});
            a->placed = true;
        }
    }
    // Every message goes on to the window, including the ones looked at above: the procedure only
    // watches and posts keys.
    return DefSubclassProc(h, msg, wp, lp);
}

// A list of six rows on a small form of its own, with a cancel button,
// each event it raises written down.
struct ListScene {
    explicit ListScene(bool menu = true)
        : list(form.add(Kind::List, "lstPacks").at(240, 240, 2955, 3000).multi(forms::MultiSelect::Extended)),
          cancel(form.add(Kind::Button, "btnCancel").at(3600, 240, 1215, 375).caption("Cancel"))
    {
        form.setSize(6000, 4000);
        form.border = forms::BorderStyle::FixedToolWindow;
        list.addItems({"a.u", "b.u", "c.u", "d.u", "e.u", "f.u"});
        if (menu)
            list.popupMenu({"Extract from cache", "Other"});
        // The handlers capture this object's address, so a scene must stay where it was built. A
        // click and a double click note the current row, the others the number they are given, for
        // example "up 2" for the release of the right button.
        list.onClick = [this] { events.push_back("click " + std::to_string(list.listIndex())); };
        list.onMouseUp = [this](int button, int) { events.push_back("up " + std::to_string(button)); };
        list.onMenu = [this](int i) { events.push_back("menu " + std::to_string(i)); };
        list.onDblClick = [this] { events.push_back("dbl " + std::to_string(list.listIndex())); };
        cancel.onClick = [this] { events.push_back("cancel"); };
        form.setCancelButton(&cancel);
        win = std::make_unique<FormWindow>(form);
        win->open();
        // The subclass can be put on only once the window is open. The procedure and the number 77
        // together identify it, and the destructor must use the same pair to take it off.
        SetWindowSubclass(win->hwnd(), answerMenus, 77, reinterpret_cast<DWORD_PTR>(&answer));
        h = win->handleFor(list);
        // The pointer lies away from the menus, so that it selects nothing in them.
        SetCursorPos(0, 0);
        SetFocus(h);
        sorvw32::pumpPending();
    }
    ~ListScene()
    {
        // The menu procedure holds the address of the answer member, which is destroyed before the
        // window is, as it is declared later. Taking the procedure off first keeps the window's
        // last messages from writing into it.
        RemoveWindowSubclass(win->hwnd(), answerMenus, 77);
        win->detach();
    }
    LPARAM centre(int row) const
    {
        // Unlike the helper of the selection tests this one does not scroll, so the row must be in
        // view. The list is tall enough for its six rows.
        RECT r{};
        SendMessageW(h, LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Below the last row, inside the list.
    LPARAM belowRows() const
    {
        // Halfway between the bottom of the last row and the bottom of the client area. The
        // expectation makes sure that there is an empty strip to hit; otherwise the click would
        // land on a row and the tests would check something else.
        RECT r{}, client{};
        SendMessageW(h, LB_GETITEMRECT, WPARAM(list.listCount() - 1), reinterpret_cast<LPARAM>(&r));
        GetClientRect(h, &client);
        EXPECT_LT(r.bottom + 4, client.bottom);
        return MAKELPARAM(5, (r.bottom + client.bottom) / 2);
    }
    // Reads the highlight from the list box and not from the model: rows 1 and 2 of six selected
    // give ".xx...".
    std::string shown() const
    {
        std::string s;
        for (int r = 0; r < list.listCount(); ++r)
            s += SendMessageW(h, LB_GETSEL, WPARAM(r), 0) > 0 ? 'x' : '.';
        return s;
    }
    // The two references below are bound to controls that the constructor's initializers add to
    // this form, so the form must be declared before them.
    Form form{"FPacks"};
    Control& list;
    Control& cancel;
    std::unique_ptr<FormWindow> win;
    HWND h = nullptr;
    MenuAnswer answer;
    std::vector<std::string> events;
};

} // namespace

namespace {

// Input through the system's own queue, as the keyboard and the mouse give it.
void sendKeys(std::initializer_list<std::pair<WORD, bool>> strokes) // key, down
{
    // All strokes go to the system in one call, so no other input can come between them. The
    // caller has to list the releases too: a key that is only pressed stays down for whatever runs
    // next.
    std::vector<INPUT> in;
    for (const auto& [vk, down] : strokes) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
}

void sendClick(HWND h, LPARAM at, DWORD down, DWORD up, int times = 1)
{
    // Button input carries no position of its own here and acts where the pointer is, so the
    // pointer is moved first, from client to screen coordinates. With two times, both presses fall
    // on the same spot in quick succession and the system makes a double click of them.
    POINT pt{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    ClientToScreen(h, &pt);
    SetCursorPos(pt.x, pt.y);
    std::vector<INPUT> in;
    for (int n = 0; n < times; ++n)
        for (DWORD flag : {down, up}) {
            INPUT i{};
            i.type = INPUT_MOUSE;
            i.mi.dwFlags = flag;
            in.push_back(i);
        }
    SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
}

// Runs the loop until `done` or `ms` milliseconds have passed.
bool pumpUntil(const std::function<bool()>& done, int ms = 2000)
{
    // The condition is asked before each turn, so nothing is slept away when it holds already. The
    // time is approximate: one turn for each 10 ms, each taking at least that long, with 2000 ms
    // making 200 turns. A condition that stays false turns this into a plain wait during which
    // messages are still handled.
    for (int i = 0; i < ms / 10 && !done(); ++i) {
        sorvw32::pumpPending();
        Sleep(10);
    }
    sorvw32::pumpPending();
    return done();
}

} // namespace

TEST(Win32ListMenu, TheMouseAndTheMenuKeysOpenTheMenuAndTheChoiceRaisesItsIndex)
{
    enum class Opener { RightClick, BelowTheRows, ShiftF10, MenuKey };
    struct Case {
        const char* name;
        Opener opener;
        int row; // the row right-clicked
        std::vector<WPARAM> keys;
        std::vector<std::string> events;
        std::string selection;
    };
    // Rows 1 and 2 are selected, row 2 current, before each case.
    const Case cases[] = {
        {"a right click on an unselected row selects it alone first",
         Opener::RightClick,
         4,
         {VK_DOWN, VK_DOWN, VK_RETURN},
         {"click 4", "up 2", "menu 1"},
         "....x."},
        {"a right click on a selected row keeps the selection",
         Opener::RightClick,
         1,
         {VK_DOWN, VK_RETURN},
         {"up 2", "menu 0"},
         ".xx..."},
        {"a right click below the rows changes nothing; Esc closes the menu",
         Opener::BelowTheRows,
         -1,
         {VK_ESCAPE},
         {"up 2"},
         ".xx..."},
        {"Shift+F10 opens it at the current row",
         Opener::ShiftF10,
         -1,
         {VK_DOWN, VK_DOWN, VK_RETURN},
         {"menu 1"},
         ".xx..."},
        {"the Menu key opens it at the current row; Esc is the menu's", Opener::MenuKey, -1, {VK_ESCAPE}, {}, ".xx..."},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ListScene s;
        // A click on row 1 and one with Shift on row 2 select the range. Events of these preparing
        // clicks are dropped, and the menu's keys are set before the action, because the menu
        // opens and closes inside the calls below.
        s.list.clickRow(1);
        s.list.clickRow(2, false, true);
        s.events.clear();
        s.answer.keys = tc.keys;
        switch (tc.opener) {
        case Opener::RightClick:
        case Opener::BelowTheRows: {
            const LPARAM at = tc.opener == Opener::RightClick ? s.centre(tc.row) : s.belowRows();
            // The menu is wanted on the release. For an unselected row the expected order shows
            // the parts: the press selects it ("click 4"), the release raises "up 2", and then the
            // menu gives its choice. Two Downs reach the second item, which has index 1.
            post(s.h, WM_RBUTTONDOWN, MK_RBUTTON, at);
            post(s.h, WM_RBUTTONUP, 0, at);
            break;
        }
        case Opener::ShiftF10:
            // F10 arrives as a system key, and the handler has to look at the Shift state to tell
            // it from plain F10; the state is therefore set before the messages and cleared after
            // them.
            setModifiers(false, true);
            post(s.h, WM_SYSKEYDOWN, VK_F10, 1);
            post(s.h, WM_SYSKEYUP, VK_F10, LPARAM(0xC0000001));
            setModifiers(false, false);
            break;
        case Opener::MenuKey:
            // The system answers the key's release with WM_CONTEXTMENU.
            sendKeys({{VK_APPS, true}, {VK_APPS, false}});
            pumpUntil([&] { return s.answer.loops > 0; });
            // The first wait ends as soon as a menu has opened. This one gives a second menu 300
            // ms to turn up, as the press and the release of the key could each open one; the
            // count of 1 is checked below.
            pumpUntil([&] { return s.answer.loops > 1; }, 300);
            break;
        }
        EXPECT_EQ(s.events, tc.events);
        EXPECT_EQ(s.shown(), tc.selection);
        EXPECT_EQ(s.answer.loops, 1) << "one menu for one action";
        ASSERT_EQ(s.answer.captions.size(), 1u);
        EXPECT_EQ(s.answer.captions[0], (std::vector<std::wstring>{L"Extract from cache", L"Other"}));
        if (tc.opener == Opener::ShiftF10 || tc.opener == Opener::MenuKey) {
            // The menu stands at the bottom-left corner of the current row.
            RECT r{};
            SendMessageW(s.h, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
            POINT corner{r.left, r.bottom};
            ClientToScreen(s.h, &corner);
            // A corner is recorded only when an item was selected. Esc alone closes the menu
            // without selecting one, so that case expects none, and the case that walks down to an
            // item expects exactly one.
            ASSERT_EQ(s.answer.at.size(), tc.keys.size() > 1 ? 1u : 0u);
            if (!s.answer.at.empty()) {
                EXPECT_EQ(s.answer.at[0].x, corner.x);
                EXPECT_EQ(s.answer.at[0].y, corner.y);
            }
        }
        // The menu must hand the focus back to the list, or the next key would go elsewhere.
        EXPECT_EQ(s.win->form().focused(), &s.list);
    }
}

TEST(Win32ListMenu, AListWithoutAMenuOpensNoneAndKeepsItsSelection)
{
    ListScene s(false);
    s.list.clickRow(1);
    s.events.clear();
    post(s.h, WM_RBUTTONDOWN, MK_RBUTTON, s.centre(4));
    post(s.h, WM_RBUTTONUP, 0, s.centre(4));
    setModifiers(false, true);
    post(s.h, WM_SYSKEYDOWN, VK_F10, 1);
    post(s.h, WM_SYSKEYUP, VK_F10, LPARAM(0xC0000001));
    setModifiers(false, false);
    sendKeys({{VK_APPS, true}, {VK_APPS, false}});
    // The condition never holds, so this waits out the full time and gives a menu that should not
    // open the chance to do so.
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(s.answer.loops, 0) << "neither a popup menu nor the window's menu";
    // The right click on row 4 still raises its MouseUp, but without a menu it does not select the
    // row: there is no "click 4", and row 1 stays selected.
    EXPECT_EQ(s.events, (std::vector<std::string>{"up 2"}));
    EXPECT_EQ(s.shown(), ".x....");
}

TEST(Win32ListMenu, ADoubleClickRaisesDblClickForTheRowUnderTheMouse)
{
    ListScene s;
    s.list.clickRow(1);
    s.list.clickRow(2, true);
    s.events.clear();
    // The system's messages of a double click whose first press lies on
    // the last pixel of row 3 and whose second lies a pixel lower, on row 4.
    RECT r3{};
    SendMessageW(s.h, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r3));
    // The bottom of a rectangle lies just outside it: bottom - 1 is the last pixel of row 3 and
    // bottom the first of row 4. The double click must count for the row under the second press,
    // so a renderer that remembered the row of the first would report "dbl 3".
    const LPARAM first = MAKELPARAM(10, r3.bottom - 1), second = MAKELPARAM(10, r3.bottom);
    post(s.h, WM_LBUTTONDOWN, MK_LBUTTON, first);
    post(s.h, WM_LBUTTONUP, 0, first);
    // The system sends this message in place of the second button press. It has to do what a press
    // does, which is why "click 4" stands before "dbl 4".
    post(s.h, WM_LBUTTONDBLCLK, MK_LBUTTON, second);
    post(s.h, WM_LBUTTONUP, 0, second);
    EXPECT_EQ(s.events, (std::vector<std::string>{"click 3", "up 1", "click 4", "dbl 4", "up 1"}));
    EXPECT_EQ(s.shown(), "....x.");

    // Below the rows a double click raises nothing of the list's.
    s.events.clear();
    post(s.h, WM_LBUTTONDOWN, MK_LBUTTON, s.belowRows());
    post(s.h, WM_LBUTTONUP, 0, s.belowRows());
    post(s.h, WM_LBUTTONDBLCLK, MK_LBUTTON, s.belowRows());
    post(s.h, WM_LBUTTONUP, 0, s.belowRows());
    EXPECT_EQ(s.events, (std::vector<std::string>{"up 1", "up 1"}));

    // Enter on the list, and a double click announced by another program,
    // are double clicks on the current row.
    s.events.clear();
    s.list.clickRow(3);
    key(s.h, VK_RETURN);
    SendMessageW(GetParent(s.h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s.h), LBN_DBLCLK), reinterpret_cast<LPARAM>(s.h));
    EXPECT_EQ(s.events, (std::vector<std::string>{"click 3", "dbl 3", "click 3", "dbl 3"}));
    EXPECT_EQ(s.shown(), "...x..");

    // Without a DblClick handler the second press selects nothing new.
    s.list.onDblClick = nullptr;
    s.list.clickRow(0);
    s.list.clickRow(5, true);
    s.events.clear();
    // Rows 0 and 5 are selected, and the double click lies on row 5. Treated as an ordinary press
    // it would reduce the selection to that row and raise a click; instead both rows stay selected
    // and only the release is heard.
    post(s.h, WM_LBUTTONDBLCLK, MK_LBUTTON, s.centre(5));
    post(s.h, WM_LBUTTONUP, 0, s.centre(5));
    EXPECT_EQ(s.events, (std::vector<std::string>{"up 1"}));
    EXPECT_EQ(s.shown(), "x....x");
}

TEST(Win32ListMenu, TheSystemsOwnInputOpensTheMenuOnceAndDoubleClicks)
{
    ListScene s;
    s.list.clickRow(2);
    s.events.clear();
    s.answer.keys = {VK_DOWN, VK_RETURN};
    sendKeys({{VK_SHIFT, true}, {VK_F10, true}, {VK_F10, false}, {VK_SHIFT, false}});
    // Each wait counts the events so far: one from the keyboard's menu, three more from the right
    // click (click, up, menu) make 4, and five from the double click make 9. Waiting before the
    // next input keeps it from arriving while a menu is still open and being taken as the menu's.
    EXPECT_TRUE(pumpUntil([&] { return !s.events.empty(); }));
    sendClick(s.h, s.centre(4), MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    EXPECT_TRUE(pumpUntil([&] { return s.events.size() >= 4; }));
    sendClick(s.h, s.centre(1), MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 2);
    EXPECT_TRUE(pumpUntil([&] { return s.events.size() >= 9; }));
    // Whatever else the system makes of these, nothing opens a menu late.
    pumpUntil([&] { return s.events.size() > 9; }, 300);
    // Two menus for two actions, one by Shift+F10 and one by the right click. The double click
    // opens none.
    EXPECT_EQ(s.answer.loops, 2);
    EXPECT_EQ(s.events, (std::vector<std::string>{"menu 0", "click 4", "up 2", "menu 0", "click 1", "up 1", "click 1",
                                                  "dbl 1", "up 1"}));
}

// ------------------------------------------------------------ names

namespace {

// The name a screen reader reads through Microsoft Active Accessibility.
std::string msaaName(HWND h)
{
    IAccessible* acc = nullptr;
    // A failure is returned as text with its code, so that the comparison in a test fails with the
    // reason in its message.
    const HRESULT hr = AccessibleObjectFromWindow(h, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&acc));
    if (FAILED(hr) || !acc)
        return "(no accessible object: " + std::to_string(long(hr)) + ")";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string out;
    // An object without a name gives an empty string. The system allocates the name, so it is
    // freed here; SysFreeString accepts null. Releasing the object is likewise this function's
    // duty.
    if (acc->get_accName(self, &name) == S_OK && name)
        out = sorvw32::toBytes(name);
    SysFreeString(name);
    acc->Release();
    return out;
}

// The state a screen reader reads through Microsoft Active Accessibility.
long msaaState(HWND h)
{
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(h, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&acc))) ||
        !acc)
        return -1;
    VARIANT self, state;
    VariantInit(&self);
    VariantInit(&state);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    long out = -1;
    // A state may also come as a string, which is not read. The result is then -1, as it is when
    // there is no object. Since -1 has all bits set, a caller that tests for a bit must rule it
    // out first.
    if (acc->get_accState(self, &state) == S_OK && state.vt == VT_I4)
        out = state.lVal;
    acc->Release();
    return out;
}

// Keeps COM started on this thread for as long as the object lives. It is declared first in the
// tests that use it, so that it goes last, after the windows whose accessible objects were asked
// for.
struct Com {
    Com() { CoInitialize(nullptr); }
    ~Com() { CoUninitialize(); }
};

} // namespace

TEST(Win32Names, EveryControlIsNamedAsTheModelSays)
{
    Com com;
    MainForm m;
    Form& f = *m.form;
    // Run once on the form as built and again after captions and tips have changed, so names that
    // were only set at the start would be caught. A failed assertion leaves just this lambda, and
    // the test goes on.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        int named = 0;
        for (const auto& c : f.controls()) {
            const Kind k = c->kind();
            SCOPED_TRACE(c->id());
            HWND h = m.win->handleFor(*c);
            EXPECT_EQ(msaaName(h), c->accessibleName());
            if (k != Kind::List && k != Kind::TextBox && k != Kind::HScrollBar)
                continue;
            // A list, text box or scroll bar: the hidden static just before the control, where the system's
            // label lookup finds it, holds the same name.
            HWND before = GetWindow(h, GW_HWNDPREV);
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(_wcsicmp(className(before).c_str(), L"Static"), 0);
            EXPECT_FALSE(styleOf(before) & WS_VISIBLE);
            // The static holds the caption with its access key mark, so the mark is removed before
            // the comparison with the plain name.
            EXPECT_EQ(forms::stripMnemonic(sorvw32::windowText(before)), c->accessibleName());
            named += !c->accessibleName().empty();
        }
        // Guards against a hollow success: if all the names were empty, the comparisons above
        // would still agree.
        EXPECT_GT(named, 3);
    };
    check("as built");

    // Names follow the captions of the labels and the tips of the picture
    // buttons; an "&" of a caption's text stays one.
    Control* box = nullptr;
    Control* list = nullptr;
    for (const auto& c : f.controls()) {
        // Picks the first text box and the first list that have a label, whatever they are called,
        // so the test does not depend on the names in the form.
        if (!box && c->kind() == Kind::TextBox && c->label())
            box = c.get();
        if (!list && c->kind() == Kind::List && c->label())
            list = c.get();
    }
    ASSERT_NE(box, nullptr);
    ASSERT_NE(list, nullptr);
    // In a caption "&&" stands for one real ampersand and a single "&" marks the access key, so
    // the names become "Days & nights:" and "Packages:". A tip has no access key, and its "&"
    // stays as it is.
    box->label()->setText("Days && nights:");
    list->label()->setText("&Packages:");
    f.ctl("btnProfile", 0).tip("Copy & paste");
    EXPECT_EQ(msaaName(m.win->handleFor(*box)), "Days & nights:");
    EXPECT_EQ(msaaName(m.win->handleFor(*list)), "Packages:");
    EXPECT_EQ(msaaName(m.h("btnProfile", 0)), "Copy & paste");
    check("after the changes");

    // The About tab's data boxes are named by their own text, not by the
    // link beside them.
    f.ctl("optTab", 3).click();
    sorvw32::pumpPending();
    EXPECT_EQ(msaaName(m.h("txtAbout", 1)), "demos.example.org");
    EXPECT_EQ(msaaName(m.h("txtAbout", 2)), "maps.example.org");
    // A label without text is not met at all (a reader would give it a
    // neighbour's name); with text it is.
    f.ctl("optTab", 0).click();
    sorvw32::pumpPending();
    Control& data = f.ctl("lblProfData");
    data.setText("");
    const long empty = msaaState(m.h("lblProfData"));
    // The failure value -1 would contain the invisible bit and pass the next check, so it is
    // excluded first. The later check for a label with text needs no such step, because there -1
    // fails by itself.
    EXPECT_NE(empty, -1);
    EXPECT_TRUE(empty & STATE_SYSTEM_INVISIBLE) << empty;
    data.setText("SamplePlayer");
    const long filled = msaaState(m.h("lblProfData"));
    EXPECT_FALSE(filled & STATE_SYSTEM_INVISIBLE) << filled;
    EXPECT_EQ(msaaName(m.h("lblProfData")), "SamplePlayer");
}

// ------------------------------------------------------------ dialogs

TEST(Win32Dialogs, FiltersAndFlagsOfTheFileDialogs)
{
    using sorvw32::Win32Dialogs;
    static const char kTwo[] = "All Files\0*.*\0Ini Files\0*.ini\0";
    static const char kOne[] = "All Files\0*.*\0";
    // The file dialogs want pairs of null-terminated strings with one more null at the end. The
    // literals close with an explicit \0, the compiler adds another, and sizeof counts both;
    // giving the length keeps std::string from stopping at the first null.
    EXPECT_EQ(Win32Dialogs::filterString("All Files|*.*|Ini Files|*.ini"), std::string(kTwo, sizeof kTwo));
    EXPECT_EQ(Win32Dialogs::filterString("All Files|*.*"), std::string(kOne, sizeof kOne));
    forms::FileDialogSpec open;
    open.mustExist = true;
    const unsigned long o = Win32Dialogs::fileFlags(open, false);
    EXPECT_TRUE(o & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(o & OFN_HIDEREADONLY);
    EXPECT_FALSE(o & OFN_OVERWRITEPROMPT);
    forms::FileDialogSpec save;
    save.overwritePrompt = true;
    const unsigned long s = Win32Dialogs::fileFlags(save, true);
    EXPECT_TRUE(s & OFN_OVERWRITEPROMPT);
    EXPECT_FALSE(s & OFN_FILEMUSTEXIST);
    // Without this flag the dialog may change the process's current directory, and relative paths
    // used later would point elsewhere.
    EXPECT_TRUE(s & OFN_NOCHANGEDIR);
}

namespace {

struct InputBoxScript {
    bool found = false;
    std::string answerName, okName, cancelName; // what a screen reader reads
    POINT at{};
    std::wstring title;
    const wchar_t* answer = nullptr; // nullptr: Cancel
};
// A timer procedure gets no pointer of the caller's, so the script is handed over through this
// variable. It must be set before the timer starts.
InputBoxScript* g_script = nullptr;

// The input box runs its own message loop, so the test's code is stopped until it closes. The
// timer ticks inside that loop and does nothing until the box is visible; it then stops itself,
// notes what is to be checked and answers. The answer is posted, which lets this function return
// before the box goes.
void CALLBACK answerInputBox(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = FindWindowW(sorvw32::kInputBoxClass, nullptr);
    if (!box || !IsWindowVisible(box))
        return;
    KillTimer(nullptr, id);
    g_script->found = true;
    RECT r{};
    GetWindowRect(box, &r);
    g_script->at = POINT{r.left, r.top};
    wchar_t t[128] = {};
    GetWindowTextW(box, t, 128);
    g_script->title = t;
    g_script->answerName = msaaName(GetDlgItem(box, 100));
    g_script->okName = msaaName(GetDlgItem(box, IDOK));
    g_script->cancelName = msaaName(GetDlgItem(box, IDCANCEL));
    if (g_script->answer) {
        SetWindowTextW(GetDlgItem(box, 100), g_script->answer);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    } else {
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }
}

} // namespace

TEST(Win32Dialogs, TheInputBoxStandsWhereItIsToldAndGivesTheAnswer)
{
    Com com;
    sorvw32::Win32Dialogs dialogs;
    struct Case {
        const wchar_t* answer;
        std::string want;
    };
    // Cancel and an empty answer confirmed with OK give the same empty string; the caller cannot
    // tell them apart.
    const Case cases[] = {{L"Clan", "Clan"}, {nullptr, ""}, {L"", ""}};
    for (const Case& c : cases) {
        InputBoxScript script;
        script.answer = c.answer;
        g_script = &script;
        // Without a window the system ignores the id given and chooses its own, which reaches the
        // procedure as its argument; the timer is stopped with that one.
        SetTimer(nullptr, 0, 30, answerInputBox);
        const std::string got = dialogs.inputBox("Insert the new 'User.ini' profile name", "Sorvane Profile Import", "",
                                                 30 + 1500, 330 + 1500);
        EXPECT_TRUE(script.found);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(script.title, L"Sorvane Profile Import");
        // A screen reader names the answer by the prompt, and meets OK and Cancel.
        EXPECT_EQ(script.answerName, "Insert the new 'User.ini' profile name");
        EXPECT_EQ(script.okName, "OK");
        EXPECT_EQ(script.cancelName, "Cancel");
        const int dpi = sorvw32::dpiFor(nullptr);
        // The place is given in twips and checked in pixels: at 96 dpi 1530 and 1830 twips are 102
        // and 122 pixels, the top-left corner of the whole window.
        EXPECT_EQ(script.at.x, sorvw32::px(1530, dpi));
        EXPECT_EQ(script.at.y, sorvw32::px(1830, dpi));
    }
    // The script was a local of the loop and is gone by now, so the pointer must not keep its
    // address.
    g_script = nullptr;
}

namespace {

HWND g_modalOwner = nullptr;
bool g_ownerWasDisabled = false;

void CALLBACK closeModal(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dlg = FindWindowW(sorvw32::kFormClass, L"Modal");
    if (!dlg || !IsWindowVisible(dlg))
        return;
    KillTimer(nullptr, id);
    // The owner's state is read while the modal form is open, the only time at which it can be
    // seen disabled; the test looks at the flag after the form has closed.
    g_ownerWasDisabled = !IsWindowEnabled(g_modalOwner);
    // Esc goes to the focused control, as from a keyboard, or to the form when nothing has the
    // focus. It is posted so that the message loop finds the cancel button.
    PostMessageW(GetFocus() ? GetFocus() : dlg, WM_KEYDOWN, VK_ESCAPE, 1);
}

} // namespace

TEST(Win32Dialogs, AModalFormBlocksItsOwnerUntilItGoes)
{
    MainForm m;
    Form modal("FModal");
    modal.setCaption("Modal");
    modal.setSize(3000, 2000);
    modal.border = forms::BorderStyle::FixedToolWindow;
    modal.startPosition = forms::StartPosition::CenterOwner;
    Control& cancel = modal.add(Kind::Button, "btnGo", 2).at(120, 120, 1215, 375).caption("Cancel");
    modal.setCancelButton(&cancel);
    int cancelled = 0;
    // Unloading the form is what ends showModal; without it the call below would not return.
    cancel.onClick = [&] {
        ++cancelled;
        modal.unload();
    };
    sorvw32::Win32Dialogs dialogs;
    g_modalOwner = m.win->hwnd();
    g_ownerWasDisabled = false;
    SetTimer(nullptr, 0, 30, closeModal);
    // Returns only after the modal form has gone. By then the owner has to accept input again and
    // the form's window must not exist any more.
    dialogs.showModal(modal, m.form.get());
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(g_ownerWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(m.win->hwnd()));
    EXPECT_EQ(FindWindowW(sorvw32::kFormClass, L"Modal"), nullptr);
}

TEST(Win32Dialogs, TheProgressWindowShowsAfterItsDelayAndCancelStopsTheNextStep)
{
    MainForm m;
    {
        // A run shorter than the delay shows nothing.
        sorvw32::Win32Progress quiet(m.win->hwnd(), 60000);
        quiet.begin("Extracting cache packages", 3);
        EXPECT_TRUE(quiet.step("A.u", 0));
        EXPECT_EQ(quiet.hwnd(), nullptr);
        quiet.end();
    }
    // With no delay the window appears at the first step, and from then until the end the owner is
    // disabled.
    sorvw32::Win32Progress p(m.win->hwnd(), 0);
    p.begin("Extracting cache packages", 3);
    ASSERT_TRUE(p.step("A.u", 0));
    ASSERT_NE(p.hwnd(), nullptr);
    EXPECT_EQ(FindWindowW(sorvw32::kProgressClass, L"Extracting cache packages"), p.hwnd());
    EXPECT_FALSE(IsWindowEnabled(m.win->hwnd())) << "the run is modal over its owner";
    wchar_t text[64] = {};
    HWND label = FindWindowExW(p.hwnd(), nullptr, L"STATIC", nullptr);
    GetWindowTextW(label, text, 64);
    EXPECT_STREQ(text, L"A.u");
    // Esc while an entry works: that entry finishes, the next step is refused.
    PostMessageW(FindWindowExW(p.hwnd(), nullptr, L"BUTTON", L"Cancel"), WM_KEYDOWN, VK_ESCAPE, 1);
    // The Esc posted above is still waiting in the queue; this step handles it and answers false.
    // The caller is expected to stop at a refused step, so work in hand is finished and nothing
    // new begins.
    EXPECT_FALSE(p.step("B.u", 1));
    EXPECT_TRUE(p.cancelled());
    p.end();
    EXPECT_EQ(p.hwnd(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(m.win->hwnd()));
}

namespace {

struct RunQuestion {
    HWND progress = nullptr;
    // Not owned: it points at the progress object of the test, which outlives the question.
    forms::Progress* run = nullptr;
    bool found = false;
    bool progressUsable = false; // the progress window and its Cancel take input
    bool cancelledWhileOpen = false;
    bool boxStillOpen = false;
};
RunQuestion* g_question = nullptr;

// Plays the user while a message box is open, from a timer that ticks in the box's own loop.
// "#32770" is the system's dialog class, which message boxes use. The first tick that finds the
// box visible presses Cancel in the progress window, notes the results and then answers Yes.
void CALLBACK answerRunQuestion(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = FindWindowW(L"#32770", L"Sorvane2004");
    if (!box || !IsWindowVisible(box))
        return;
    KillTimer(nullptr, id);
    RunQuestion& q = *g_question;
    q.found = true;
    HWND cancel = FindWindowExW(q.progress, nullptr, L"BUTTON", L"Cancel");
    q.progressUsable = IsWindowEnabled(q.progress) && cancel && IsWindowEnabled(cancel);
    // The user presses Cancel while the box is open: a disabled window would
    // never get the click.
    if (q.progressUsable)
        SendMessageW(cancel, BM_CLICK, 0, 0);
    // The click was sent, not posted, so its effect can be read right away, with the question
    // still open. The next line checks that cancelling the run did not also close the box.
    q.cancelledWhileOpen = q.run->cancelled();
    q.boxStillOpen = IsWindowVisible(box);
    PostMessageW(box, WM_COMMAND, IDYES, 0);
}

} // namespace

// A question of a run leaves the progress window's Cancel usable, and Cancel
// pressed then ends the run after the answer.
TEST(Win32Dialogs, CancelStaysUsableWhileAQuestionOfTheRunIsOpen)
{
    std::unique_ptr<Form> main = sorv::makeProgramWindow();
    sorvw32::Win32Dialogs dialogs;
    dialogs.show(*main);
    dialogs.setProgressDelay(0);
    auto p = dialogs.progress();
    p->begin("Extracting cache packages", 3);
    ASSERT_TRUE(p->step("A.u", 0));
    RunQuestion q;
    q.run = p.get();
    // The window is looked up by class and title because the progress object is held here through
    // its general interface. It exists already, since the delay is 0 and the first step has been
    // made.
    q.progress = FindWindowW(sorvw32::kProgressClass, L"Extracting cache packages");
    ASSERT_NE(q.progress, nullptr);
    g_question = &q;
    SetTimer(nullptr, 0, 30, answerRunQuestion);
    // Blocks until the timer has answered. The answer must come back as Yes although Cancel was
    // pressed meanwhile: the two do not mix, and the cancellation takes effect at the next step.
    EXPECT_EQ(dialogs.msgBox("Remove?", forms::mb::YesNo, ""), forms::mb::Yes);
    g_question = nullptr;
    EXPECT_TRUE(q.found);
    EXPECT_TRUE(q.progressUsable);
    EXPECT_TRUE(q.boxStillOpen);
    EXPECT_TRUE(q.cancelledWhileOpen);
    EXPECT_TRUE(p->cancelled());
    EXPECT_FALSE(p->step("B.u", 1));
    // The window the run belongs to stays blocked until the run ends.
    EXPECT_FALSE(IsWindowEnabled(dialogs.mainWindow()->hwnd()));
    p->end();
    EXPECT_TRUE(IsWindowEnabled(dialogs.mainWindow()->hwnd()));
    // The windows are closed while the form they show is still alive.
    dialogs.closeAll();
}
