// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/FormWindow.h"

#include "gui/win32/Pictures.h"

#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>

namespace sorvw32 {

using forms::Control;
using forms::Kind;
using forms::Prop;

namespace {

constexpr int kFirstId = 1000; // control ids: kFirstId + position in the form
constexpr UINT_PTR kSubclassId = 1;

std::unordered_map<const forms::Form*, FormWindow*>& registry()
{
    static std::unordered_map<const forms::Form*, FormWindow*> windows;
    return windows;
}

std::unordered_map<HWND, FormWindow*>& topLevels()
{
    static std::unordered_map<HWND, FormWindow*> windows;
    return windows;
}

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

LRESULT CALLBACK subclassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    auto* w = reinterpret_cast<FormWindow*>(data);
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(h, subclassProc, kSubclassId);
        return DefSubclassProc(h, msg, wp, lp);
    }
    if (w)
        if (Control* c = w->controlFor(h); c && w->handleFor(*c) == h)
            return w->controlProc(*c, h, msg, wp, lp);
    return DefSubclassProc(h, msg, wp, lp);
}

void registerClasses()
{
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

// Shift+F10 without Ctrl or Alt, the key of a popup menu. (The system
// answers the Menu key's release with WM_CONTEXTMENU itself.)
bool isShiftF10(WPARAM vk)
{
    return vk == VK_F10 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
}

// The row of a list box under a point of its client area, or -1.
int rowUnder(HWND list, LPARAM point)
{
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, point);
    return HIWORD(hit) ? -1 : int(LOWORD(hit));
}

bool isCommandButton(const Control& c)
{
    return c.kind() == Kind::Button || c.kind() == Kind::PictureButton;
}

bool ownerDrawn(const Control& c)
{
    return c.kind() == Kind::PictureButton || (c.kind() == Kind::Button && !c.pictureName().empty());
}

std::wstring lowerFace(const std::string& s)
{
    std::wstring out;
    for (char ch : s)
        out.push_back(wchar_t(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch));
    return out;
}

// Controls that a screen reader names by the label that stands for them.
bool namedByLabel(Kind k)
{
    return k == Kind::List || k == Kind::TextBox || k == Kind::HScrollBar;
}

// Text shown as it is: every "&" doubled, so that no letter is marked.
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

UINT alignFlag(forms::Align a)
{
    switch (a) {
    case forms::Align::Right: return DT_RIGHT;
    case forms::Align::Center: return DT_CENTER;
    case forms::Align::Left: break;
    }
    return DT_LEFT;
}

} // namespace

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
    registerClasses();
    registry()[&form] = this;

    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    DWORD ex = WS_EX_CONTROLPARENT;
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
    if (!form.showInTaskbar && !owner)
        ex |= WS_EX_TOOLWINDOW;
    if (owner)
        ex |= WS_EX_DLGMODALFRAME;

    dpi_ = dpiFor(owner);
    RECT r{0, 0, px(form.width(), dpi_), px(form.height(), dpi_)};
    AdjustWindowRectEx(&r, style, FALSE, ex);
    const std::wstring caption = fromBytes(form.caption());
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

    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 400);

    ++syncing_;
    items_.reserve(form.controls().size());
    for (const auto& c : form.controls())
        create(*c);
    updateNames();
    restack(nullptr);
    for (const auto& c : form.controls())
        if (c->kind() == Kind::Frame)
            restack(c.get());
    updateFrameVisibility();
    syncDefault();
    --syncing_;
    // Access keys are always underlined and the focus always marked.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);

    // The form keeps these callbacks; they do nothing once the window has let go.
    form.observer = [this](Control& c, Prop p) { apply(c, p); };
    form.formObserver = [this](Prop p) { formChanged(p); };
    attached_ = true;
}

FormWindow::~FormWindow()
{
    // The form may already be gone: nothing of it is touched here, and no
    // message of the closing windows reaches this renderer.
    attached_ = false;
    for (auto it = registry().begin(); it != registry().end();)
        it = it->second == this ? registry().erase(it) : std::next(it);
    topLevels().erase(hwnd_);
    if (IsWindow(hwnd_)) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        for (const Item& it : items_) {
            if (!it.hwnd)
                continue;
            RemoveWindowSubclass(it.hwnd, subclassProc, kSubclassId);
            SetWindowLongPtrW(it.hwnd, GWLP_USERDATA, 0); // the page windows' renderer
        }
        DestroyWindow(hwnd_);
    }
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

FormWindow::Item* FormWindow::item(const Control& c)
{
    const auto it = index_.find(&c);
    return it == index_.end() ? nullptr : &items_[it->second];
}

const FormWindow::Item* FormWindow::item(const Control& c) const
{
    const auto it = index_.find(&c);
    return it == index_.end() ? nullptr : &items_[it->second];
}

HWND FormWindow::handleFor(const Control& c) const
{
    const Item* it = item(c);
    return it ? it->hwnd : nullptr;
}

HWND FormWindow::groupBoxFor(const Control& frame) const
{
    const Item* it = item(frame);
    return it ? it->group : nullptr;
}

Control* FormWindow::controlFor(HWND h) const
{
    for (; h && h != hwnd_; h = GetParent(h)) {
        const auto it = byHandle_.find(h);
        if (it != byHandle_.end())
            return it->second;
    }
    return nullptr;
}

HWND FormWindow::parentFor(const Control& c)
{
    if (Control* frame = c.container()) {
        if (!item(*frame))
            create(*frame);
        return item(*frame)->hwnd;
    }
    return hwnd_;
}

void FormWindow::create(Control& c)
{
    if (item(c))
        return;
    HWND parent = parentFor(c);
    const wchar_t* cls = L"STATIC";
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD ex = 0;
    switch (c.kind()) {
    case Kind::Label:
    case Kind::Shape:
    case Kind::Line:
        // Labels are drawn by the window so that a transparent one shows
        // the shapes beneath it; shapes and lines take no mouse.
        style |= SS_OWNERDRAW;
        if (c.kind() == Kind::Label)
            style |= SS_NOTIFY;
        break;
    case Kind::Button:
    case Kind::PictureButton:
        cls = L"BUTTON";
        style |= WS_TABSTOP | (ownerDrawn(c) ? BS_OWNERDRAW : BS_PUSHBUTTON);
        break;
    case Kind::CheckBox:
        cls = L"BUTTON";
        style |= WS_TABSTOP | BS_CHECKBOX | BS_MULTILINE | BS_VCENTER;
        break;
    case Kind::OptionButton:
        cls = L"BUTTON";
        style |= WS_TABSTOP | BS_RADIOBUTTON | BS_PUSHLIKE;
        break;
    case Kind::List:
        cls = L"LISTBOX";
        style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;
        if (c.multiSelect() == forms::MultiSelect::Extended)
            style |= LBS_EXTENDEDSEL;
        ex |= WS_EX_CLIENTEDGE;
        break;
    case Kind::TextBox:
        cls = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        if (c.isMultiLine())
            style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
        if (c.alignment() == forms::Align::Right)
            style |= ES_RIGHT;
        if (c.alignment() == forms::Align::Center)
            style |= ES_CENTER;
        if (c.isLocked())
            style |= ES_READONLY;
        if (!c.isBorderless())
            ex |= WS_EX_CLIENTEDGE;
        break;
    case Kind::Frame:
        cls = kPageClass;
        ex |= WS_EX_CONTROLPARENT;
        break;
    case Kind::HScrollBar:
        cls = L"SCROLLBAR";
        style |= WS_TABSTOP | SBS_HORZ;
        break;
    }
    const int id = kFirstId + int(index_.size());
    HWND h = CreateWindowExW(ex, cls, L"", style, 0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                             GetModuleHandleW(nullptr), c.kind() == Kind::Frame ? this : nullptr);
    Item it;
    it.c = &c;
    it.hwnd = h;
    if (c.kind() == Kind::Frame && !c.isBorderless())
        it.group = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, 0, 0, 0, 0,
                                   h, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The system's label lookup names a list, text box or scroll bar by the
    // static just before it in z-order: a hidden one holds that name.
    if (namedByLabel(c.kind()))
        it.nameLabel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT, 0, 0, 0, 0, parent, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    index_[&c] = items_.size();
    items_.push_back(std::move(it));
    byHandle_[h] = &c;
    if (c.kind() != Kind::Frame)
        SetWindowSubclass(h, subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    if (c.kind() == Kind::List)
        SendMessageW(h, LB_SETSEL, FALSE, -1);
    applyAll(c);
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = parent;
    ti.uId = reinterpret_cast<UINT_PTR>(h);
    ti.lpszText = const_cast<wchar_t*>(items_.back().tip.c_str());
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void FormWindow::applyAll(Control& c)
{
    Item* it = item(c);
    if (!it)
        return;
    applyGeometry(*it);
    applyFont(*it);
    applyText(*it);
    applyValue(*it);
    applyTip(*it);
    if (c.kind() == Kind::List) {
        syncItems(*it);
        syncSelection(*it);
    }
    EnableWindow(it->hwnd, c.enabled());
    const bool show = c.visible() && !(c.kind() == Kind::Frame && c.coveredBySibling());
    ShowWindow(it->hwnd, show ? SW_SHOWNA : SW_HIDE);
    InvalidateRect(it->hwnd, nullptr, TRUE);
}

RECT FormWindow::pixelRect(const Control& c) const
{
    if (c.kind() == Kind::Line) {
        const int x1 = px(c.x1(), dpi_), y1 = px(c.y1(), dpi_), x2 = px(c.x2(), dpi_), y2 = px(c.y2(), dpi_);
        RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        r.right = std::max(r.right, r.left + 1);
        r.bottom = std::max(r.bottom, r.top + 1);
        return r;
    }
    return rectFromTwips(c.left(), c.top(), c.width(), c.height(), dpi_);
}

void FormWindow::applyGeometry(Item& it)
{
    const RECT r = pixelRect(*it.c);
    SetWindowPos(it.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (it.group)
        SetWindowPos(it.group, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::applyFont(Item& it)
{
    const Control& c = *it.c;
    HFONT font = fontFor(c.fontSpec(), dpi_, c.isLink());
    if (c.kind() == Kind::Label && lowerFace(c.fontSpec().name) == L"small fonts") {
        // A "Small Fonts" caption one line high takes the largest size whose
        // line fits the label.
        const RECT r = pixelRect(c);
        const int room = r.bottom - r.top + 2;
        HDC dc = GetDC(it.hwnd);
        forms::Font f = c.fontSpec();
        for (int guard = 0; guard < 8; ++guard) {
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            SelectObject(dc, old);
            if (tm.tmHeight <= room || f.points <= 5.0 || room >= 2 * tm.tmHeight)
                break;
            f.points -= 0.75;
            font = fontFor(f, dpi_, c.isLink());
        }
        ReleaseDC(it.hwnd, dc);
    }
    it.font = font;
    SendMessageW(it.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (it.group)
        SendMessageW(it.group, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (c.kind() == Kind::List)
        syncSelection(it);
}

void FormWindow::applyText(Item& it)
{
    const Control& c = *it.c;
    switch (c.kind()) {
    case Kind::List:
    case Kind::Shape:
    case Kind::Line:
    case Kind::HScrollBar: return;
    case Kind::TextBox: {
        const std::wstring want = fromBytes(c.text());
        const int n = GetWindowTextLengthW(it.hwnd);
        std::wstring have(std::size_t(n) + 1, L'\0');
        have.resize(std::size_t(GetWindowTextW(it.hwnd, have.data(), n + 1)));
        if (have == want)
            return;
        DWORD start = 0, end = 0;
        SendMessageW(it.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        ++syncing_;
        SetWindowTextW(it.hwnd, want.c_str());
        --syncing_;
        const DWORD pos = GetFocus() == it.hwnd ? std::min<DWORD>(end, DWORD(want.size())) : 0;
        SendMessageW(it.hwnd, EM_SETSEL, pos, pos);
        return;
    }
    case Kind::PictureButton: {
        // A picture button without caption is named by its tool tip.
        const std::string name = c.text().empty() ? plainAmpersands(c.toolTip()) : c.text();
        SetWindowTextW(it.hwnd, fromBytes(name).c_str());
        InvalidateRect(it.hwnd, nullptr, TRUE);
        return;
    }
    case Kind::Frame:
        SetWindowTextW(it.hwnd, fromBytes(c.text()).c_str());
        if (it.group)
            SetWindowTextW(it.group, fromBytes(c.text()).c_str());
        return;
    case Kind::Label: {
        // A data label shows an "&" as it is.
        const std::string text = c.usesMnemonic() ? c.text() : plainAmpersands(c.text());
        SetWindowTextW(it.hwnd, fromBytes(text).c_str());
        InvalidateRect(it.hwnd, nullptr, FALSE);
        return;
    }
    default: SetWindowTextW(it.hwnd, fromBytes(c.text()).c_str()); return;
    }
}

void FormWindow::applyValue(Item& it)
{
    const Control& c = *it.c;
    switch (c.kind()) {
    case Kind::CheckBox:
        SendMessageW(it.hwnd, BM_SETCHECK,
                     c.value() == 2 ? BST_INDETERMINATE
                     : c.value()    ? BST_CHECKED
                                    : BST_UNCHECKED,
                     0);
        break;
    case Kind::OptionButton: SendMessageW(it.hwnd, BM_SETCHECK, c.value() ? BST_CHECKED : BST_UNCHECKED, 0); break;
    case Kind::HScrollBar: syncScroll(it); break;
    default: break;
    }
}

void FormWindow::applyTip(Item& it)
{
    it.tip = fromBytes(it.c->toolTip());
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = GetParent(it.hwnd);
    ti.uId = reinterpret_cast<UINT_PTR>(it.hwnd);
    ti.lpszText = const_cast<wchar_t*>(it.tip.c_str());
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void FormWindow::syncItems(Item& it)
{
    const auto& rows = it.c->items();
    const bool appended = it.rows.size() <= rows.size() && std::equal(it.rows.begin(), it.rows.end(), rows.begin());
    ++syncing_;
    SendMessageW(it.hwnd, WM_SETREDRAW, FALSE, 0);
    if (!appended) {
        SendMessageW(it.hwnd, LB_RESETCONTENT, 0, 0);
        it.rows.clear();
    }
    for (std::size_t i = it.rows.size(); i < rows.size(); ++i) {
        const std::wstring text = fromBytes(rows[i]);
        SendMessageW(it.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        it.rows.push_back(rows[i]);
    }
    SendMessageW(it.hwnd, WM_SETREDRAW, TRUE, 0);
    --syncing_;
    syncSelection(it);
}

void FormWindow::syncSelection(Item& it)
{
    const Control& c = *it.c;
    ++syncing_;
    const int n = int(SendMessageW(it.hwnd, LB_GETCOUNT, 0, 0));
    const int current = c.listIndex();
    if (c.multiSelect() == forms::MultiSelect::Extended) {
        for (int i = 0; i < n; ++i) {
            const bool want = c.selected(i);
            if ((SendMessageW(it.hwnd, LB_GETSEL, WPARAM(i), 0) > 0) != want)
                SendMessageW(it.hwnd, LB_SETSEL, want, LPARAM(i));
        }
        if (c.anchor() >= 0 && c.anchor() < n)
            SendMessageW(it.hwnd, LB_SETANCHORINDEX, WPARAM(c.anchor()), 0);
        if (current >= 0 && current < n)
            SendMessageW(it.hwnd, LB_SETCARETINDEX, WPARAM(current), FALSE);
    } else if (int(SendMessageW(it.hwnd, LB_GETCURSEL, 0, 0)) != (current < n ? current : -1)) {
        SendMessageW(it.hwnd, LB_SETCURSEL, WPARAM(current < n ? current : -1), 0);
    }
    if (current >= 0 && current < n) {
        // The current row is scrolled into view.
        const int top = int(SendMessageW(it.hwnd, LB_GETTOPINDEX, 0, 0));
        const int rows = visibleRows(c);
        if (current < top)
            SendMessageW(it.hwnd, LB_SETTOPINDEX, WPARAM(current), 0);
        else if (current >= top + rows)
            SendMessageW(it.hwnd, LB_SETTOPINDEX, WPARAM(current - rows + 1), 0);
    }
    --syncing_;
}

int FormWindow::visibleRows(const Control& list) const
{
    const Item* it = item(list);
    if (!it)
        return 1;
    RECT r{};
    GetClientRect(it->hwnd, &r);
    const int rowH = std::max(1, int(SendMessageW(it->hwnd, LB_GETITEMHEIGHT, 0, 0)));
    return std::max(1, int(r.bottom - r.top) / rowH);
}

void FormWindow::syncScroll(Item& it)
{
    const Control& c = *it.c;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE | SIF_DISABLENOSCROLL;
    si.nMin = std::min(c.min(), c.max());
    si.nMax = std::max(c.min(), c.max());
    si.nPage = 0;
    si.nPos = c.value();
    SetScrollInfo(it.hwnd, SB_CTL, &si, TRUE);
}

void FormWindow::restack(const Control* container)
{
    std::vector<Control*> kids = form_.childrenOf(container);
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
        const int la = layerOf(a->kind()), lb = layerOf(b->kind());
        if (la != lb)
            return la < lb;
        return a->zOrder() < b->zOrder();
    });
    // Each window placed on top of the ones before it: the group box of a
    // frame lies beneath everything the frame holds.
    if (container)
        if (const Item* f = item(*container); f && f->group)
            SetWindowPos(f->group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (Control* k : kids) {
        const Item* it = item(*k);
        if (!it || !it->hwnd)
            continue;
        SetWindowPos(it->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The naming static lies just before its control.
        if (it->nameLabel)
            SetWindowPos(it->nameLabel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void FormWindow::updateNames()
{
    // Lists and scroll bars show no window text of their own: it carries
    // their name as well. Names follow the labels' captions and places.
    for (Item& it : items_) {
        if (!it.nameLabel)
            continue;
        const std::string name = it.c->accessibleName();
        if (name == it.name)
            continue;
        it.name = name;
        const std::wstring text = fromBytes(plainAmpersands(name));
        SetWindowTextW(it.nameLabel, text.c_str());
        if (it.c->kind() != Kind::TextBox)
            SetWindowTextW(it.hwnd, text.c_str());
    }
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
        if (h && bool(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != show)
            ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
    }
}

void FormWindow::syncDefault()
{
    const Control* def = form_.defaultButton();
    const HWND h = def ? handleFor(*def) : nullptr;
    SendMessageW(hwnd_, DM_SETDEFID, h ? WPARAM(GetDlgCtrlID(h)) : 0, 0);
}

// ------------------------------------------------------------ observers

void FormWindow::apply(Control& c, Prop p)
{
    Item* it = item(c);
    ++syncing_;
    if (!it) {
        // A control added after the window was built.
        create(c);
        updateNames();
        restack(c.container());
        updateFrameVisibility();
        --syncing_;
        return;
    }
    switch (p) {
    case Prop::Text:
        applyText(*it);
        if (c.kind() == Kind::List)
            syncSelection(*it);
        break;
    case Prop::Geometry:
        applyGeometry(*it);
        if (c.kind() == Kind::Label)
            applyFont(*it);
        updateFrameVisibility();
        break;
    case Prop::Visible:
        if (c.kind() == Kind::Frame)
            updateFrameVisibility();
        else
            ShowWindow(it->hwnd, c.visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case Prop::Enabled:
        EnableWindow(it->hwnd, c.enabled());
        InvalidateRect(it->hwnd, nullptr, TRUE);
        break;
    case Prop::Colours:
        InvalidateRect(it->hwnd, nullptr, TRUE);
        // Transparent labels show the shapes beneath them.
        if (c.kind() == Kind::Shape || c.kind() == Kind::Line)
            for (const auto& k : form_.childrenOf(c.container()))
                if (k->kind() == Kind::Label && k->isTransparent())
                    if (HWND lh = handleFor(*k))
                        InvalidateRect(lh, nullptr, FALSE);
        break;
    case Prop::Font: applyFont(*it); break;
    case Prop::Items:
        if (c.kind() == Kind::List)
            syncItems(*it);
        break;
    case Prop::Selection:
        if (c.kind() == Kind::List)
            syncSelection(*it);
        break;
    case Prop::Value: applyValue(*it); break;
    case Prop::ZOrder:
        restack(c.container());
        updateFrameVisibility();
        break;
    case Prop::Focus:
        if (form_.focused() == &c && GetFocus() != it->hwnd && IsWindowVisible(hwnd_))
            SetFocus(it->hwnd);
        break;
    case Prop::Default: syncDefault(); break;
    case Prop::Other:
        applyAll(c);
        updateFrameVisibility();
        break;
    }
    // A caption, a place or a declaration can change the labels' names.
    const bool caption = p == Prop::Text && c.kind() != Kind::TextBox && c.kind() != Kind::List;
    if (caption || p == Prop::Geometry || p == Prop::Other)
        updateNames();
    --syncing_;
}

void FormWindow::formChanged(Prop p)
{
    ++syncing_;
    if (p == Prop::Text)
        SetWindowTextW(hwnd_, fromBytes(form_.caption()).c_str());
    if (p == Prop::Default)
        syncDefault();
    if (p == Prop::Focus)
        restoreFocus();
    --syncing_;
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

void FormWindow::restoreFocus()
{
    if (gone_ || !IsWindowVisible(hwnd_))
        return;
    HWND target = nullptr;
    if (Control* f = form_.focused())
        target = handleFor(*f);
    if (!target || !IsWindowVisible(target) || !IsWindowEnabled(target)) {
        target = nullptr;
        for (const auto& c : form_.controls()) {
            HWND h = handleFor(*c);
            if (h && takesFocus(c->kind()) && c->tabStop() && IsWindowVisible(h) && IsWindowEnabled(h)) {
                target = h;
                break;
            }
        }
    }
    if (target && GetFocus() != target)
        SetFocus(target);
}

// ------------------------------------------------------------ the window

void FormWindow::place()
{
    RECT wr{};
    GetWindowRect(hwnd_, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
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
            topLeft = POINT{(o.left + o.right - w) / 2, (o.top + o.bottom - h) / 2};
            break;
        }
        [[fallthrough]];
    case forms::StartPosition::CenterScreen:
        topLeft = POINT{(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
        break;
    case forms::StartPosition::Manual: topLeft = POINT{px(form_.screenLeft, dpi_), px(form_.screenTop, dpi_)}; break;
    }
    topLeft.x = std::clamp(topLeft.x, area.left, std::max(area.left, area.right - w));
    topLeft.y = std::clamp(topLeft.y, area.top, std::max(area.top, area.bottom - h));
    SetWindowPos(hwnd_, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    trackPosition();
}

void FormWindow::open()
{
    place();
    form_.markShown(true);
    if (form_.shown())
        shownSeen_ = true;
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
    restoreFocus();
}

void FormWindow::trackPosition()
{
    RECT r{};
    GetWindowRect(hwnd_, &r);
    form_.screenLeft = twips(r.left, dpi_);
    form_.screenTop = twips(r.top, dpi_);
}

void FormWindow::relayout(int newDpi)
{
    dpi_ = newDpi;
    ++syncing_;
    for (Item& it : items_) {
        applyGeometry(it);
        applyFont(it);
    }
    --syncing_;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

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
    if (!focused)
        focused = controlFor(GetFocus());

    if (m.message == WM_SYSKEYDOWN) {
        // Alt and a letter or digit: the form knows what is on screen. A
        // letter no control takes does nothing.
        if (alt && !ctrl && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
            const char letter = char(vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk);
            guarded([&] { form_.accessKey(letter); });
            return true;
        }
        return false;
    }
    switch (vk) {
    case VK_TAB: {
        if (ctrl || alt)
            return false;
        guarded([&] {
            const Control* from = focused;
            for (std::size_t guard = 0; guard <= form_.controls().size(); ++guard) {
                Control* to = form_.nextTabStop(from, !shift);
                if (!to || to == focused)
                    break;
                HWND h = handleFor(*to);
                if (h && IsWindowVisible(h) && IsWindowEnabled(h)) {
                    to->setFocus();
                    if (GetFocus() != h)
                        SetFocus(h);
                    break;
                }
                from = to;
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
        // A focused command button takes Enter itself; elsewhere it presses
        // the default button.
        guarded([&] {
            if (focused && isCommandButton(*focused) && focused->usable())
                focused->activate();
            else
                form_.pressEnter();
        });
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
    switch (msg) {
    case WM_COMMAND:
        if (lp)
            command(reinterpret_cast<HWND>(lp), HIWORD(wp));
        return 0;
    case WM_HSCROLL:
        if (lp)
            hscroll(reinterpret_cast<HWND>(lp), LOWORD(wp));
        return 0;
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        Control* c = controlFor(d->hwndItem);
        if (!c)
            return FALSE;
        if (c->kind() == Kind::Label)
            drawLabel(*c, *d);
        else if (c->kind() == Kind::Shape)
            drawShape(*c, d->hDC, d->rcItem);
        else if (c->kind() == Kind::Line)
            drawLine(*c, d->hDC, d->rcItem);
        else if (ownerDrawn(*c))
            drawPictureButton(*c, *d);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: return colourMessage(msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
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
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp))
            restoreFocus();
        return 0;
    case WM_SETFOCUS: restoreFocus(); return 0;
    case WM_MOVE: trackPosition(); break;
    case DM_GETDEFID: return defaultId_ ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        // The default button is drawn as such; the others plain.
        defaultId_ = int(wp);
        for (const Item& it : items_) {
            if (!isCommandButton(*it.c))
                continue;
            const bool isDefault = GetDlgCtrlID(it.hwnd) == defaultId_;
            if (ownerDrawn(*it.c))
                InvalidateRect(it.hwnd, nullptr, FALSE);
            else
                SendMessageW(it.hwnd, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
        return TRUE;
    }
    case WM_DPICHANGED: {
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

void FormWindow::command(HWND child, int code)
{
    Control* c = controlFor(child);
    if (!c || handleFor(*c) != child || syncing_ || gone_)
        return;
    Item* it = item(*c);
    switch (c->kind()) {
    case Kind::Button:
    case Kind::PictureButton:
    case Kind::CheckBox:
    case Kind::OptionButton:
        // An unchecked radio button clicks itself when it takes the focus:
        // a tab button is pressed only by the user.
        if (code == BN_CLICKED && !(it && it->focusing))
            guarded([c] { c->activate(); });
        break;
    case Kind::List:
        // A selection changed behind the model's back (an assistive tool,
        // say) is put back at once.
        if (code == LBN_SELCHANGE && it)
            syncSelection(*it);
        // A double click announced from elsewhere is one on the current row.
        if (code == LBN_DBLCLK && c->onDblClick && c->listIndex() >= 0) {
            guarded([c] { c->doubleClickRow(c->listIndex()); });
            if (Item* now = item(*c))
                syncSelection(*now);
        }
        break;
    case Kind::TextBox:
        if (code == EN_CHANGE) {
            const std::string text = windowText(child);
            guarded([&] { c->type(text); });
        }
        break;
    default: break;
    }
}

void FormWindow::hscroll(HWND bar, int code)
{
    Control* c = controlFor(bar);
    if (!c || c->kind() != Kind::HScrollBar || syncing_ || gone_)
        return;
    guarded([&] {
        switch (code) {
        case SB_LINELEFT: c->scrollSmall(-1); break;
        case SB_LINERIGHT: c->scrollSmall(+1); break;
        case SB_PAGELEFT: c->scrollLarge(-1); break;
        case SB_PAGERIGHT: c->scrollLarge(+1); break;
        case SB_LEFT: c->scrollTo(c->min()); break;
        case SB_RIGHT: c->scrollTo(c->max()); break;
        case SB_THUMBPOSITION: {
            // The position reaches the control when the thumb is let go:
            // one Change per drag.
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(bar, SB_CTL, &si);
            c->scrollTo(si.nTrackPos);
            break;
        }
        default: break;
        }
    });
    if (Item* it = item(*c))
        syncScroll(*it);
}

LRESULT FormWindow::colourMessage(UINT, HDC dc, HWND child)
{
    Control* c = controlFor(child);
    const Control* container = c ? (handleFor(*c) == child ? c->container() : c) : nullptr;
    COLORREF back = backOf(container);
    if (c && handleFor(*c) == child) {
        switch (c->kind()) {
        case Kind::TextBox:
        case Kind::List:
            // A locked text box keeps the look of an editable one.
            back = c->backColour() ? colourFor(*c->backColour()) : GetSysColor(COLOR_WINDOW);
            if (!c->enabled() && !c->backColour())
                back = GetSysColor(COLOR_BTNFACE);
            break;
        default:
            if (c->backColour())
                back = colourFor(*c->backColour());
            break;
        }
        SetTextColor(dc, c->foreColour()
                             ? colourFor(*c->foreColour())
                             : GetSysColor(c->kind() == Kind::TextBox || c->kind() == Kind::List ? COLOR_WINDOWTEXT
                                                                                                 : COLOR_BTNTEXT));
        if (!c->enabled())
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(brushFor(back));
}

COLORREF FormWindow::backOf(const Control* container) const
{
    if (container && container->backColour())
        return colourFor(*container->backColour());
    return GetSysColor(COLOR_BTNFACE);
}

// ------------------------------------------------------------- drawing

void FormWindow::drawShape(const Control& c, HDC dc, const RECT& rc) const
{
    if (!c.visible())
        return;
    const auto fill = c.fillColour() ? c.fillColour() : c.backColour();
    if (fill)
        FillRect(dc, &rc, brushFor(colourFor(*fill)));
    if (!c.isBorderless()) {
        const COLORREF border = c.foreColour() ? colourFor(*c.foreColour()) : GetSysColor(COLOR_WINDOWTEXT);
        FrameRect(dc, &rc, brushFor(border));
    }
}

void FormWindow::drawLine(const Control& c, HDC dc, const RECT& bounds) const
{
    if (!c.visible())
        return;
    const COLORREF colour = c.foreColour() ? colourFor(*c.foreColour()) : GetSysColor(COLOR_WINDOWTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const RECT own = pixelRect(c);
    const int x1 = px(c.x1(), dpi_) - own.left + bounds.left, y1 = px(c.y1(), dpi_) - own.top + bounds.top;
    const int x2 = px(c.x2(), dpi_) - own.left + bounds.left, y2 = px(c.y2(), dpi_) - own.top + bounds.top;
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SetPixel(dc, x2, y2, colour); // LineTo leaves out the last point
    SelectObject(dc, old);
    DeleteObject(pen);
}

void FormWindow::paintBeneath(const Control& label, HDC dc, const RECT& rc) const
{
    FillRect(dc, &rc, brushFor(backOf(label.container())));
    const RECT own = pixelRect(label);
    for (Control* k : form_.childrenOf(label.container())) {
        if (k->kind() != Kind::Shape && k->kind() != Kind::Line)
            continue;
        RECT kr = pixelRect(*k);
        OffsetRect(&kr, rc.left - own.left, rc.top - own.top);
        RECT overlap{};
        if (!IntersectRect(&overlap, &kr, &rc))
            continue;
        if (k->kind() == Kind::Shape)
            drawShape(*k, dc, kr);
        else
            drawLine(*k, dc, kr);
    }
}

void FormWindow::drawLabel(const Control& c, const DRAWITEMSTRUCT& d) const
{
    HDC dc = d.hDC;
    RECT rc = d.rcItem;
    if (c.isTransparent())
        paintBeneath(c, dc, rc);
    else
        FillRect(dc, &rc, brushFor(c.backColour() ? colourFor(*c.backColour()) : backOf(c.container())));
    const Item* it = item(c);
    HGDIOBJ old = SelectObject(dc, it && it->font ? it->font : fontFor(c.fontSpec(), dpi_, c.isLink()));
    SetBkMode(dc, TRANSPARENT);
    COLORREF fore = c.foreColour() ? colourFor(*c.foreColour()) : GetSysColor(COLOR_BTNTEXT);
    if (!c.enabled())
        fore = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(dc, fore);
    std::wstring text = fromBytes(c.text());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const bool wrap = rc.bottom - rc.top >= 2 * tm.tmHeight || text.find(L'\n') != std::wstring::npos;
    UINT flags = alignFlag(c.alignment()) | DT_TOP | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
    if (!c.usesMnemonic())
        flags |= DT_NOPREFIX;
    DrawTextW(dc, text.c_str(), int(text.size()), &rc, flags);
    SelectObject(dc, old);
}

void FormWindow::drawPictureButton(const Control& c, const DRAWITEMSTRUCT& d) const
{
    HDC dc = d.hDC;
    RECT rc = d.rcItem;
    const bool pressed = d.itemState & ODS_SELECTED;
    const bool disabled = d.itemState & ODS_DISABLED;
    const bool isDefault = defaultId_ && GetDlgCtrlID(d.hwndItem) == defaultId_;
    FillRect(dc, &rc, brushFor(backOf(c.container())));
    bool themed = false;
    if (HTHEME theme = OpenThemeData(d.hwndItem, L"BUTTON")) {
        const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : isDefault ? PBS_DEFAULTED : PBS_NORMAL;
        themed = SUCCEEDED(DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &rc, nullptr));
        CloseThemeData(theme);
    }
    if (!themed) {
        RECT edge = rc;
        if (isDefault) {
            FrameRect(dc, &edge, brushFor(GetSysColor(COLOR_WINDOWFRAME)));
            InflateRect(&edge, -1, -1);
        }
        DrawFrameControl(dc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    RECT inner = rc;
    InflateRect(&inner, -3, -3);
    if (pressed)
        OffsetRect(&inner, 1, 1);
    const std::wstring caption = fromBytes(c.text());
    const Item* it = item(c);
    HGDIOBJ old = SelectObject(dc, it && it->font ? it->font : fontFor(c.fontSpec(), dpi_));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int textH = caption.empty() ? 0 : int(tm.tmHeight);
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    int side = std::min({h - (textH ? textH + 1 : 0), w - 2, 32});
    if (side >= 16 && side < 20)
        side = 16;
    side = std::max(side, 8);
    const int total = side + (textH ? textH + 1 : 0);
    const int top = inner.top + std::max(0, (h - total) / 2);
    const RECT pic{inner.left + (w - side) / 2, top, inner.left + (w - side) / 2 + side, top + side};
    drawPicture(dc, pic, c.pictureName(), !disabled);
    if (textH) {
        RECT tr{inner.left, pic.bottom + 1, inner.right, pic.bottom + 1 + textH};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        DrawTextW(dc, caption.c_str(), int(caption.size()), &tr, DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    if (d.itemState & ODS_FOCUS) {
        RECT fr = rc;
        InflateRect(&fr, -3, -3);
        DrawFocusRect(dc, &fr);
    }
}

// ------------------------------------------------------ control messages

int FormWindow::rowAt(const Item& it, int y) const
{
    const int n = int(SendMessageW(it.hwnd, LB_GETCOUNT, 0, 0));
    if (n <= 0)
        return -1;
    const int top = int(SendMessageW(it.hwnd, LB_GETTOPINDEX, 0, 0));
    const int rowH = std::max(1, int(SendMessageW(it.hwnd, LB_GETITEMHEIGHT, 0, 0)));
    if (y < 0)
        return top;
    const int row = top + y / rowH;
    return std::clamp(row, 0, n - 1);
}

POINT FormWindow::keyboardMenuPoint(const Control& list) const
{
    // The bottom-left corner of the current row when it is in view, else
    // the list's top-left corner.
    HWND h = handleFor(list);
    POINT pt{0, 0};
    const int current = list.listIndex();
    RECT row{}, client{};
    GetClientRect(h, &client);
    if (current >= 0 && current < int(SendMessageW(h, LB_GETCOUNT, 0, 0)) &&
        SendMessageW(h, LB_GETITEMRECT, WPARAM(current), reinterpret_cast<LPARAM>(&row)) != LB_ERR) {
        RECT seen{};
        if (IntersectRect(&seen, &row, &client))
            pt = POINT{row.left, std::min(row.bottom, client.bottom)};
    }
    ClientToScreen(h, &pt);
    return pt;
}

void FormWindow::openMenu(Control& list, POINT screen)
{
    const std::vector<std::string> captions = list.popupCaptions();
    if (captions.empty() || !list.usable())
        return;
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < captions.size(); ++i)
        AppendMenuW(menu, MF_STRING, UINT_PTR(i + 1), fromBytes(captions[i]).c_str());
    const int chosen = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                          screen.x, screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen > 0 && !gone_ && attached_)
        guarded([&] { list.chooseMenu(chosen - 1); });
}

LRESULT FormWindow::controlProc(Control& c, HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Item* it = item(c);
    if (!it || gone_ || !attached_)
        return DefSubclassProc(h, msg, wp, lp);

    // The focus the user gives a control goes to the model first.
    if (msg == WM_SETFOCUS && !syncing_ && form_.focused() != &c) {
        guarded([&] { c.setFocus(); });
        if (form_.focused() != &c && form_.focused()) {
            // The model keeps the focus elsewhere.
            if (HWND other = handleFor(*form_.focused()); other && other != h) {
                SetFocus(other);
                return 0;
            }
        }
    }

    switch (c.kind()) {
    case Kind::List:
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != h)
                SetFocus(h);
            const int y = GET_Y_LPARAM(lp);
            const int row = rowUnder(h, lp);
            // The second press of a double click selects nothing new, unless
            // the list answers double clicks: then it is the row's press and
            // DblClick. The list box never sees it, so it selects nothing of
            // its own.
            if (msg == WM_LBUTTONDBLCLK) {
                if (c.onDblClick && row >= 0) {
                    guarded([&] { c.doubleClickRow(row); });
                    if (Item* now = item(c))
                        syncSelection(*now);
                }
                return 0;
            }
            // A press below the rows selects nothing and starts no drag.
            it->dragging = row >= 0 && y >= 0;
            it->dragRow = row;
            if (row < 0)
                return 0;
            SetCapture(h);
            guarded([&] { c.clickRow(row, wp & MK_CONTROL, wp & MK_SHIFT); });
            syncSelection(*it);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!it->dragging || !(wp & MK_LBUTTON))
                return 0;
            RECT cr{};
            GetClientRect(h, &cr);
            // Above or below the rows the drag reaches one row beyond the
            // ones shown, and the list scrolls to it.
            const int y = GET_Y_LPARAM(lp);
            const int n = int(SendMessageW(h, LB_GETCOUNT, 0, 0));
            int row = -1;
            if (y < 0)
                row = std::max(0, rowAt(*it, -1) - 1);
            else if (y >= cr.bottom)
                row = std::min(n - 1, rowAt(*it, 0) + visibleRows(c));
            else
                row = rowAt(*it, y);
            if (row < 0 || row == it->dragRow)
                return 0;
            it->dragRow = row;
            guarded([&] { c.dragToRow(row); });
            syncSelection(*it);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            const bool wasDragging = it->dragging;
            it->dragging = false;
            it->dragRow = -1;
            if (wasDragging && GetCapture() == h)
                ReleaseCapture();
            const int button = msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
            guarded([&] { c.mouseUp(button, formsShift()); });
            // The popup menu opens when the right button is let go.
            if (msg == WM_RBUTTONUP && !c.popupCaptions().empty() && !gone_ && attached_) {
                POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                ClientToScreen(h, &pt);
                SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(pt.x, pt.y));
            }
            return 0;
        }
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            // A list with a popup menu takes the right press on a row first.
            if (!c.popupCaptions().empty()) {
                if (GetFocus() != h)
                    SetFocus(h);
                const int row = rowUnder(h, lp);
                guarded([&] { c.rightClickRow(row); });
                if (Item* now = item(c))
                    syncSelection(*now);
            }
            return 0;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: return 0;
        case WM_CONTEXTMENU: {
            // From the mouse at its point; from the keyboard (-1) at the current row.
            if (c.popupCaptions().empty())
                return 0;
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (pt.x == -1 && pt.y == -1)
                pt = keyboardMenuPoint(c);
            openMenu(c, pt);
            return 0;
        }
        case WM_CAPTURECHANGED: it->dragging = false; return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_KEYUP:
            // Shift+F10 opens the popup menu on the key's press; the key is
            // the list's alone, so the window opens neither a second menu
            // nor its system menu.
            if (isShiftF10(wp)) {
                if (msg == WM_SYSKEYDOWN && !c.popupCaptions().empty())
                    SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), LPARAM(-1));
                return 0;
            }
            break;
        case WM_KEYDOWN: {
            const bool ctrl = GetKeyState(VK_CONTROL) < 0;
            const bool shift = GetKeyState(VK_SHIFT) < 0;
            if (isShiftF10(wp)) {
                if (!c.popupCaptions().empty())
                    SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), LPARAM(-1));
                return 0;
            }
            std::optional<forms::ListKey> key;
            switch (wp) {
            case VK_UP:
            case VK_LEFT: key = forms::ListKey::Up; break;
            case VK_DOWN:
            case VK_RIGHT: key = forms::ListKey::Down; break;
            case VK_HOME: key = forms::ListKey::Home; break;
            case VK_END: key = forms::ListKey::End; break;
            case VK_PRIOR: key = forms::ListKey::PageUp; break;
            case VK_NEXT: key = forms::ListKey::PageDown; break;
            case VK_SPACE: key = forms::ListKey::Space; break;
            case 'A':
                if (ctrl && !shift)
                    key = forms::ListKey::SelectAll;
                break;
            default: break;
            }
            if (key) {
                guarded([&] { c.listKey(*key, ctrl, shift, visibleRows(c)); });
                syncSelection(*it);
            }
            // No key reaches the list box: it never selects on its own.
            return 0;
        }
        case WM_CHAR: {
            const wchar_t ch = wchar_t(wp);
            if (ch > 0x20 && ch < 0x7F && GetKeyState(VK_CONTROL) >= 0) {
                guarded([&] { c.listChar(char(ch)); });
                syncSelection(*it);
            }
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default: break;
        }
        break;

    case Kind::Button:
    case Kind::PictureButton:
    case Kind::CheckBox:
    case Kind::OptionButton:
        switch (msg) {
        case WM_SETFOCUS: {
            ++it->focusing;
            const LRESULT r = DefSubclassProc(h, msg, wp, lp);
            --it->focusing;
            return r;
        }
        case WM_LBUTTONUP: {
            // MouseUp comes before the click. Its handler may move the focus
            // away, which lifts the pressed button without a click; the
            // click is then raised here.
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT cr{};
            GetClientRect(h, &cr);
            const bool due = GetCapture() == h && (SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED) &&
                             PtInRect(&cr, pt);
            guarded([&] { c.mouseUp(1, formsShift()); });
            if (due && !(SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED)) {
                if (GetCapture() == h)
                    ReleaseCapture();
                guarded([&] { c.activate(); });
                return 0;
            }
            return DefSubclassProc(h, msg, wp, lp);
        }
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            const LRESULT r = DefSubclassProc(h, msg, wp, lp);
            guarded([&] { c.mouseUp(msg == WM_RBUTTONUP ? 2 : 4, formsShift()); });
            return r;
        }
        case WM_LBUTTONDBLCLK:
            // A quick second click is a click of its own.
            return DefSubclassProc(h, WM_LBUTTONDOWN, wp, lp);
        default: break;
        }
        break;

    case Kind::Label:
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            it->pressed = true;
            SetCapture(h);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT cr{};
            GetClientRect(h, &cr);
            const bool click = it->pressed && msg == WM_LBUTTONUP && PtInRect(&cr, pt);
            it->pressed = false;
            if (GetCapture() == h)
                ReleaseCapture();
            const int button = msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
            guarded([&] { c.mouseUp(button, formsShift()); });
            if (click)
                guarded([&] { c.activate(); });
            return 0;
        }
        case WM_SETCURSOR:
            if (c.isLink()) {
                SetCursor(LoadCursorA(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        default: break;
        }
        break;

    case Kind::TextBox:
        if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP) {
            const LRESULT r = DefSubclassProc(h, msg, wp, lp);
            guarded([&] { c.mouseUp(msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4, formsShift()); });
            return r;
        }
        break;

    case Kind::HScrollBar:
        if (msg == WM_LBUTTONDOWN) {
            // The scroll bar follows the mouse until the button is let go.
            const LRESULT r = DefSubclassProc(h, msg, wp, lp);
            guarded([&] { c.mouseUp(1, formsShift()); });
            return r;
        }
        break;

    default: break;
    }
    return DefSubclassProc(h, msg, wp, lp);
}

// ------------------------------------------------------------- the loop

bool pumpMessages(const std::function<bool()>& done)
{
    MSG m;
    while (!done()) {
        const BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0) {
            PostQuitMessage(int(m.wParam));
            return false;
        }
        if (r < 0)
            return false;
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
