// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/FormWindow.h"

#include "forms/Input.h"
#include "gui/win32/Controls.h"

#include <algorithm>

namespace sorvw32 {

using forms::Control;
using forms::Kind;
using forms::Prop;

namespace {

// Ids start above zero because a default id of 0 means that no button is the default.
constexpr int kFirstId = 1000; // control ids: kFirstId + position in the form

// Holds at most one window per form: building a second window for a form replaces the entry. That
// is why removal elsewhere compares the stored window before erasing.
std::unordered_map<const forms::Form*, FormWindow*>& registry()
{
    static std::unordered_map<const forms::Form*, FormWindow*> windows;
    return windows;
}

// An entry stays until the window's destructor runs, even after detach, so whoever finds a window
// here may hold one that no longer renders its form.
std::unordered_map<HWND, FormWindow*>& topLevels()
{
    static std::unordered_map<HWND, FormWindow*> windows;
    return windows;
}

// Serves the form window and the page windows alike. The FormWindow pointer arrives as the
// creation parameter and is kept in the user data from WM_NCCREATE on. Messages that come earlier,
// or after the destructor has zeroed the pointer, take the default path.
LRESULT CALLBACK formProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* w = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (w)
        return w->windowProc(h, msg, wp, lp);
    return DefWindowProcW(h, msg, wp, lp);
}

void registerClasses()
{
    // Class registration is per process, so only the first FormWindow does the work.
    static bool done = false;
    if (done)
        return;
    done = true;
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    registerWindowClass(kFormClass, formProc);
    registerWindowClass(kPageClass, formProc);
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

// Gives nullptr for a form that never had a window and for one whose window was detached.
FormWindow* windowOf(const forms::Form& form)
{
    const auto it = registry().find(&form);
    return it == registry().end() ? nullptr : it->second;
}

FormWindow* windowFromHandle(HWND top)
{
    const auto it = topLevels().find(top);
    return it == topLevels().end() ? nullptr : it->second;
}

// ------------------------------------------------------------- building

FormWindow::FormWindow(forms::Form& form, HWND owner) : form_(form), owner_(owner)
{
    // The classes must exist before CreateWindowExW below names one of them.
    registerClasses();
    registry()[&form] = this;

    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    DWORD ex = WS_EX_CONTROLPARENT;
    // A fixed border never gets a maximize box, whatever maxButton says. The sizable border starts
    // with both boxes and takes away those the form does not want.
    switch (form.border) {
    case forms::BorderStyle::FixedSingle:
        style |= WS_OVERLAPPED;
        if (form.minButton)
            style |= WS_MINIMIZEBOX;
        break;
    case forms::BorderStyle::FixedToolWindow:
        style |= WS_POPUP;
        ex |= WS_EX_TOOLWINDOW;
        break;
    case forms::BorderStyle::Sizable:
        style |= WS_OVERLAPPEDWINDOW;
        if (!form.maxButton)
            style &= ~DWORD(WS_MAXIMIZEBOX);
        if (!form.minButton)
            style &= ~DWORD(WS_MINIMIZEBOX);
        break;
    }
    // The tool window style keeps an unowned window off the taskbar; an owned one gets no taskbar
    // button by default.
    if (!form.showInTaskbar && !owner)
        ex |= WS_EX_TOOLWINDOW;
    if (owner)
        ex |= WS_EX_DLGMODALFRAME;

    // A first guess: the monitor the window lands on is known only once it exists, so the DPI is
    // checked again after creation.
    dpi_ = dpiFor(owner);
    // Form sizes are in twips, 1440 to the inch: a width of 1440 is 96 pixels at 96 DPI and 144
    // pixels at 144 DPI.
    RECT r{0, 0, px(form.width(), dpi_), px(form.height(), dpi_)};
    // Grows the client rectangle to the outer one. Left and top turn negative, so the outer size
    // is the difference of the edges and not right and bottom alone.
    AdjustWindowRectEx(&r, style, FALSE, ex);
    const std::wstring caption = fromBytes(form.caption());
    // While this call runs hwnd_ is still null, so windowProc takes the messages of creation for
    // those of a page and passes them to the default procedure.
    hwnd_ = CreateWindowExW(ex, kFormClass, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                            r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr), this);
    topLevels()[hwnd_] = this;
    // Per-monitor awareness: the window may sit on a screen of another DPI.
    if (const int d = dpiFor(hwnd_); d != dpi_) {
        dpi_ = d;
        RECT c{0, 0, px(form.width(), dpi_), px(form.height(), dpi_)};
        AdjustWindowRectEx(&c, style, FALSE, ex);
        SetWindowPos(hwnd_, nullptr, 0, 0, c.right - c.left, c.bottom - c.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The icon name only decides whether an icon is set; it is not used to look one up. If the
    // resource cannot be loaded, the window keeps its default icon.
    if (!form.iconName.empty()) {
        // The program's icon is the first icon resource of the executable.
        HICON big = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        HICON small = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        if (big)
            SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        if (small)
            SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }

    // Owned by the form window, so the system destroys it together with that window. It must exist
    // before the first create, which registers each control with it.
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    // Setting a maximum width also lets a tip break into several lines.
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 400);

    // Filling the controls makes them send notifications. While the counter is above zero
    // windowProc drops them, so the initial values do not come back as user input.
    ++syncing_;
    windows_.reserve(form.controls().size());
    // A frame may already have been built on behalf of a control declared before it; create
    // returns at once for such a frame.
    for (const auto& c : form.controls())
        create(*c);
    // Names come before stacking because restack also places the naming statics.
    updateNames();
    restack(nullptr);
    for (const auto& c : form.controls())
        if (c->kind() == Kind::Frame)
            restack(c.get());
    updateFrameVisibility();
    // Needs the buttons and their ids, so it follows the creation loop.
    syncDefault();
    --syncing_;
    // Access keys are always underlined and the focus always marked.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);

    // The form keeps these callbacks; they do nothing once the window has let go.
    form.observer = [this](Control& c, Prop p) { apply(c, p); };
    form.formObserver = [this](Prop p) { formChanged(p); };
    // Until this is set, preTranslate passes keys through and the close box does nothing.
    attached_ = true;
}

FormWindow::~FormWindow()
{
    // The form may already be gone: nothing of it is touched here, and no
    // message of the closing windows reaches this renderer.
    attached_ = false;
    // Searches by window and not by form, so an entry taken over by another window of the same
    // form stays. After detach there is nothing left to find.
    for (auto it = registry().begin(); it != registry().end();)
        it = it->second == this ? registry().erase(it) : std::next(it);
    topLevels().erase(hwnd_);
    if (IsWindow(hwnd_)) {
        // DestroyWindow sends messages before it returns. With the pointer zeroed first, formProc
        // no longer leads those of the form window into this half-destroyed object.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        // Runs while the system windows still exist; DestroyWindow then takes the children down
        // with their parent.
        for (const auto& w : windows_)
            w->release();
        DestroyWindow(hwnd_);
    }
}

// Must run while the form is alive, since it writes to it. The two callbacks capture this window,
// so clearing them lets the form outlive it. A second call does nothing.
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

ControlWindow* FormWindow::windowFor(const Control& c) const
{
    const auto it = index_.find(&c);
    return it == index_.end() ? nullptr : it->second;
}

HWND FormWindow::handleFor(const Control& c) const
{
    const ControlWindow* w = windowFor(c);
    return w ? w->hwnd() : nullptr;
}

HWND FormWindow::groupBoxFor(const Control& frame) const
{
    const ControlWindow* w = windowFor(frame);
    return w ? w->groupBox() : nullptr;
}

// Climbs from the given handle to the first one that belongs to a control. The edit field inside a
// combo box is not in the map, but its parent is, so the combo's control is found. The form window
// itself, and a handle with no known parent, give nullptr.
Control* FormWindow::controlFor(HWND h) const
{
    for (; h && h != hwnd_; h = GetParent(h)) {
        const auto it = byHandle_.find(h);
        if (it != byHandle_.end())
            return it->second;
    }
    return nullptr;
}

// Unlike controlFor this does not climb: an inner window of a control or a frame's group box gives
// nullptr, so its messages are not taken for those of the control.
ControlWindow* FormWindow::ownWindow(HWND child) const
{
    const auto it = byHandle_.find(child);
    return it == byHandle_.end() ? nullptr : windowFor(*it->second);
}

// A control without a list window counts as one row.
int FormWindow::visibleRows(const Control& list) const
{
    const auto* w = dynamic_cast<const ListWindow*>(windowFor(list));
    return w ? w->visibleRows() : 1;
}

// Calls create for a container that has no window yet, which in turn asks for its own parent.
// Nested frames are thus built from the outside in, whatever the order of declaration.
HWND FormWindow::parentFor(const Control& c)
{
    if (Control* frame = c.container()) {
        if (!windowFor(*frame))
            create(*frame);
        return windowFor(*frame)->hwnd();
    }
    return hwnd_;
}

void FormWindow::create(Control& c)
{
    if (windowFor(c))
        return;
    // Must come before the id is computed, as it may create frames that use up ids. If a button
    // inside a frame is declared first, the frame gets 1000 and the button 1001.
    HWND parent = parentFor(c);
    std::unique_ptr<ControlWindow> w = makeControlWindow(*this, c);
    ControlWindow* raw = w.get();
    raw->create(parent, kFirstId + int(index_.size()));
    // Entered before syncAll so that windowFor already finds this control during its first
    // synchronisation.
    index_[&c] = raw;
    windows_.push_back(std::move(w));
    byHandle_[raw->hwnd()] = &c;
    raw->syncAll();
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    // The tool is identified by the control's window handle, and the tooltip subclasses that
    // window to see the mouse by itself, so no message has to be relayed.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = parent;
    ti.uId = reinterpret_cast<UINT_PTR>(raw->hwnd());
    ti.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    // Runs last because the tool has to be registered before its tip can be changed.
    raw->syncTip();
}

void FormWindow::restack(const Control* container)
{
    std::vector<Control*> kids = form_.childrenOf(container);
    // The layer decides first and zOrder only within a layer: a shape with zOrder 5, a label with
    // 1 and a button with 0 end up as shape, label, button, with the button on top.
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
        const int la = layerOf(a->kind()), lb = layerOf(b->kind());
        if (la != lb)
            return la < lb;
        return a->zOrder() < b->zOrder();
    });
    // Each window placed on top of the ones before it: the group box of a
    // frame lies beneath everything the frame holds.
    if (container)
        if (const ControlWindow* f = windowFor(*container); f && f->groupBox())
            SetWindowPos(f->groupBox(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (Control* k : kids) {
        const ControlWindow* w = windowFor(*k);
        if (!w || !w->hwnd())
            continue;
        // The top of the stack is also the first in the order of siblings, so the static raised
        // right after its control comes directly before it.
        SetWindowPos(w->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The naming static lies just before its control.
        if (w->nameLabel())
            SetWindowPos(w->nameLabel(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void FormWindow::updateNames()
{
    for (const auto& w : windows_)
        w->syncName();
}

void FormWindow::updateFrameVisibility()
{
    // A frame lying behind a sibling that covers it is hidden, so its
    // controls are out of reach of the keyboard and the mouse.
    for (const auto& c : form_.controls()) {
        if (c->kind() != Kind::Frame)
            continue;
        HWND h = handleFor(*c);
        const bool show = c->visible() && !c->coveredBySibling();
        // Reads the frame's own style bit. IsWindowVisible would also be false while the form
        // window is hidden, as it is during construction, and would give the wrong comparison.
        if (h && bool(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != show)
            ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
    }
}

// Sends the id through windowProc, which stores it and redraws the buttons. Without a default
// button, or without a window for it, the id is 0.
void FormWindow::syncDefault()
{
    const Control* def = form_.defaultButton();
    const HWND h = def ? handleFor(*def) : nullptr;
    SendMessageW(hwnd_, DM_SETDEFID, h ? WPARAM(GetDlgCtrlID(h)) : 0, 0);
}

// ------------------------------------------------------------ observers

void FormWindow::apply(Control& c, Prop p)
{
    // Covers every return path below, and nests when one change leads to another.
    Syncing quiet(*this);
    ControlWindow* w = windowFor(c);
    if (!w) {
        // A control added after the window was built.
        create(c);
        updateNames();
        restack(c.container());
        updateFrameVisibility();
        return;
    }
    switch (p) {
    case Prop::Text: w->syncText(); break;
    // Moving any control can cover or uncover a frame, so the frames are checked again after each
    // move.
    case Prop::Geometry:
        w->syncGeometry();
        updateFrameVisibility();
        break;
    case Prop::Visible:
        // The visible property alone does not settle a frame, which also stays hidden while a
        // sibling covers it.
        if (c.kind() == Kind::Frame)
            updateFrameVisibility();
        else
            ShowWindow(w->hwnd(), w->shown() ? SW_SHOWNA : SW_HIDE);
        break;
    case Prop::Enabled:
        EnableWindow(w->hwnd(), c.enabled());
        InvalidateRect(w->hwnd(), nullptr, TRUE);
        break;
    case Prop::Colours: w->syncColours(); break;
    case Prop::Font: w->syncFont(); break;
    case Prop::Items: w->syncItems(); break;
    case Prop::Selection: w->syncSelection(); break;
    case Prop::Value: w->syncValue(); break;
    case Prop::ZOrder:
        restack(c.container());
        updateFrameVisibility();
        break;
    case Prop::Focus:
        // Follows only if the model still has the focus on this control, and leaves a hidden
        // window alone; open restores the focus once the window is on screen.
        if (form_.focused() == &c && GetFocus() != w->hwnd() && IsWindowVisible(hwnd_))
            SetFocus(w->hwnd());
        break;
    case Prop::Default: syncDefault(); break;
    case Prop::Other:
        w->syncAll();
        updateFrameVisibility();
        break;
    }
    // A caption, a place or a declaration can change the labels' names.
    if ((p == Prop::Text && w->textIsCaption()) || p == Prop::Geometry || p == Prop::Other)
        updateNames();
}

void FormWindow::formChanged(Prop p)
{
    // Counted by hand and not with Syncing, so that this call's share is released before onGone
    // runs.
    ++syncing_;
    if (p == Prop::Text)
        SetWindowTextW(hwnd_, fromBytes(form_.caption()).c_str());
    if (p == Prop::Default)
        syncDefault();
    if (p == Prop::Focus)
        restoreFocus();
    --syncing_;
    // The window is gone only after the form was once both shown and loaded, so changes before the
    // first showing do not count. gone_ is set before the callback and never cleared, which makes
    // onGone run at most once.
    if (form_.shown() && form_.loaded()) {
        shownSeen_ = true;
    } else if (shownSeen_ && !gone_) {
        gone_ = true;
        // The owner takes the activation back before this window hides.
        if (owner_)
            EnableWindow(owner_, TRUE);
        ShowWindow(hwnd_, SW_HIDE);
        if (onGone)
            onGone();
    }
}

// Asks the system windows: IsWindowVisible also looks at the parents, so a control in a hidden
// frame is refused.
bool FormWindow::focusable(const Control& c) const
{
    HWND h = handleFor(c);
    return h && IsWindowVisible(h) && IsWindowEnabled(h);
}

void FormWindow::restoreFocus()
{
    if (gone_ || !IsWindowVisible(hwnd_))
        return;
    Control* target = forms::firstFocus(form_, [this](const Control& c) { return focusable(c); });
    HWND h = target ? handleFor(*target) : nullptr;
    if (h && GetFocus() != h)
        SetFocus(h);
}

// ------------------------------------------------------------ the window

void FormWindow::place()
{
    RECT wr{};
    GetWindowRect(hwnd_, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The work area of the owner's monitor, or of the window's own without an owner, replaces that
    // of the primary screen; the latter remains if the query fails.
    if (HMONITOR mon = MonitorFromWindow(owner_ ? owner_ : hwnd_, MONITOR_DEFAULTTOPRIMARY)) {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        if (GetMonitorInfoW(mon, &mi))
            area = mi.rcWork;
    }
    POINT topLeft{};
    switch (form_.startPosition) {
    case forms::StartPosition::CenterOwner:
        if (owner_) {
            RECT o{};
            GetWindowRect(owner_, &o);
            // Centres on the owner: with an owner from 100 to 900 and a width of 400, left is (100
            // + 900 - 400) / 2 = 300.
            topLeft = POINT{(o.left + o.right - w) / 2, (o.top + o.bottom - h) / 2};
            break;
        }
        [[fallthrough]];
    case forms::StartPosition::CenterScreen:
        topLeft = POINT{(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
        break;
    case forms::StartPosition::Manual: topLeft = POINT{px(form_.screenLeft, dpi_), px(form_.screenTop, dpi_)}; break;
    }
    // Keeps the window inside the work area. With an area from 0 to 1920, a window 800 wide asked
    // to sit at 1500 goes to 1120. One 2200 wide would give an upper bound of -280; the max raises
    // it to 0, so the bounds stay ordered and the left edge stays on screen.
    topLeft.x = std::clamp(topLeft.x, area.left, std::max(area.left, area.right - w));
    topLeft.y = std::clamp(topLeft.y, area.top, std::max(area.top, area.bottom - h));
    SetWindowPos(hwnd_, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Called directly because no WM_MOVE comes when the window was already at this place.
    trackPosition();
}

void FormWindow::open()
{
    place();
    form_.markShown(true);
    // Without this flag formChanged would not recognise a later hiding as the end of the window.
    if (form_.shown())
        shownSeen_ = true;
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
    // Has to follow ShowWindow, since restoreFocus does nothing while the window is invisible.
    restoreFocus();
}

// Writes the position back in twips, the unit place reads for a manual start: 150 pixels at 144
// DPI become 1500.
void FormWindow::trackPosition()
{
    RECT r{};
    GetWindowRect(hwnd_, &r);
    form_.screenLeft = twips(r.left, dpi_);
    form_.screenTop = twips(r.top, dpi_);
}

// Computes places and fonts anew from the model, which stays unchanged. dpi_ is set first because
// it is the value the control windows get from dpi().
void FormWindow::relayout(int newDpi)
{
    dpi_ = newDpi;
    ++syncing_;
    for (const auto& w : windows_) {
        w->syncGeometry();
        w->syncFont();
    }
    --syncing_;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// A key reported as used is neither translated nor dispatched, so the focused control sees no key
// press and no character from it.
bool FormWindow::preTranslate(const MSG& m)
{
    if (gone_ || !attached_)
        return false;
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)
        return false;
    const bool alt = m.message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const WPARAM vk = m.wParam;
    Control* focused = form_.focused();
    // With no focus in the model, the control that holds the system focus stands in.
    if (!focused)
        focused = controlFor(GetFocus());

    if (m.message == WM_SYSKEYDOWN) {
        // Alt and a letter or digit: the form knows what is on screen. A
        // letter no control takes does nothing.
        if (alt && !ctrl && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
            // Virtual key codes of letters are capitals, so S becomes s; digits pass unchanged.
            const char letter = char(vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk);
            guarded([&] { form_.accessKey(letter); });
            return true;
        }
        // Other system keys, such as Alt+F4, go on to the default handling.
        return false;
    }
    switch (vk) {
    case VK_TAB: {
        if (ctrl || alt)
            return false;
        guarded([&] {
            const forms::CanFocus canFocus = [this](const Control& c) { return focusable(c); };
            if (Control* to = forms::tabTarget(form_, focused, !shift, canFocus)) {
                to->setFocus();
                // Covers the case where the model's focus did not bring the system focus along,
                // for instance because the two had drifted apart.
                if (HWND h = handleFor(*to); GetFocus() != h)
                    SetFocus(h);
            }
        });
        return true;
    }
    case VK_RETURN:
        if (ctrl || alt || shift)
            return false;
        // A text box of several lines takes Enter as a line break.
        if (focused && focused->kind() == Kind::TextBox && focused->isMultiLine() && !focused->isLocked())
            return false;
        guarded([&] { forms::pressEnter(form_, focused); });
        return true;
    case VK_ESCAPE:
        if (ctrl || alt || shift)
            return false;
        guarded([&] { form_.pressEscape(); });
        return true;
    default: return false;
    }
}

// ----------------------------------------------------------- messages

LRESULT FormWindow::windowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // This first switch serves the form and its pages, since controls inside a frame report to the
    // page. Messages of the form window alone follow below.
    switch (msg) {
    case WM_COMMAND:
        // What a control tells its parent: a click, a new text, a list's news.
        if (ControlWindow* w = lp ? ownWindow(reinterpret_cast<HWND>(lp)) : nullptr; w && !syncing_ && !gone_)
            w->command(HIWORD(wp));
        return 0;
    case WM_HSCROLL:
        if (ControlWindow* w = lp ? ownWindow(reinterpret_cast<HWND>(lp)) : nullptr;
            w && w->control().kind() == Kind::HScrollBar && !syncing_ && !gone_)
            w->scroll(LOWORD(wp));
        return 0;
    // Drawing is not held back by syncing_, as a control has to be painted whatever caused the
    // change.
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        ControlWindow* w = ownWindow(d->hwndItem);
        if (!w)
            return FALSE;
        w->draw(*d);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: return colourMessage(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    // A page handle leads to its frame, so each page is filled with the frame's colour and the
    // form window with the form's.
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(h, &r);
        const Control* container = h == hwnd_ ? nullptr : controlFor(h);
        FillRect(reinterpret_cast<HDC>(wp), &r, brushFor(backOf(container)));
        return TRUE;
    }
    default: break;
    }
    if (h != hwnd_)
        return DefWindowProcW(h, msg, wp, lp); // a page

    switch (msg) {
    case WM_CLOSE:
        // The close box asks the form; the window goes when the form says so.
        if (!gone_ && attached_)
            guarded([this] { form_.closeBox(); });
        return 0;
    case WM_ACTIVATE:
        // The high word is nonzero for a minimized window, which has no control to focus.
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp))
            restoreFocus();
        return 0;
    case WM_SETFOCUS: restoreFocus(); return 0;
    case WM_MOVE: trackPosition(); break;
    // The high word tells the caller that an id is present; 0 stands for no default button.
    case DM_GETDEFID: return defaultId_ ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        // The default button is drawn as such; the others plain.
        defaultId_ = int(wp);
        for (const auto& w : windows_)
            if (auto* b = dynamic_cast<ButtonWindow*>(w.get()))
                b->syncDefault(isDefault(b->hwnd()));
        return TRUE;
    }
    case WM_DPICHANGED: {
        // The high word carries the new DPI. The controls are laid out for it first, then the
        // window takes the rectangle the system suggests.
        relayout(HIWORD(wp));
        const auto* r = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT FormWindow::colourMessage(HDC dc, HWND child)
{
    COLORREF back = 0;
    if (ControlWindow* w = ownWindow(child)) {
        back = w->colours(dc);
    } else {
        // A frame's group box, or a window of the renderer's own.
        Control* c = controlFor(child);
        back = backOf(c ? c : nullptr);
    }
    // The text background and the returned brush use the same colour; otherwise the text would
    // stand in a box of another shade.
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(brushFor(back));
}

// Nothing is inherited: a frame without a colour of its own gets the system's button face, not the
// colour of a frame around it.
COLORREF FormWindow::backOf(const Control* container) const
{
    if (container && container->backColour())
        return colourFor(*container->backColour());
    return GetSysColor(COLOR_BTNFACE);
}

// ------------------------------------------------------------- the loop

bool pumpMessages(const std::function<bool()>& done)
{
    MSG m;
    // The condition is checked only between messages, and GetMessageW blocks, so a change made
    // without a following message goes unnoticed until the next one arrives.
    while (!done()) {
        const BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0) {
            // Posted again so that an outer loop, if this one is nested, ends as well.
            PostQuitMessage(int(m.wParam));
            return false;
        }
        if (r < 0)
            return false;
        // Messages go to the focused child, so the root ancestor is needed to find the form's
        // window. Thread messages have no window and skip the key handling.
        FormWindow* w = m.hwnd ? windowFromHandle(GetAncestor(m.hwnd, GA_ROOT)) : nullptr;
        if (w && w->preTranslate(m))
            continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return true;
}

void pumpPending()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(int(m.wParam));
            // Has to leave at once: going round again would fetch the WM_QUIT just posted and
            // never end.
            return;
        }
        FormWindow* w = m.hwnd ? windowFromHandle(GetAncestor(m.hwnd, GA_ROOT)) : nullptr;
        if (w && w->preTranslate(m))
            continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

} // namespace sorvw32
