// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Win32Progress.h"

#include <commctrl.h>

namespace sorvw32 {

// Shows a long run's progress from inside the run itself, on the same thread. begin() only starts
// the clock; step() opens the window once the delay has passed, handles waiting input and reports
// whether to carry on; end() closes it. Cancel, the close box and a quit message merely mark the
// timer as cancelled, so the run must call step() regularly and stop when it returns false. The
// owner stays disabled from open() to end().
LRESULT CALLBACK Win32Progress::proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Progress*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL && self)
            self->cancel();
        return 0;
    case WM_CLOSE: // the close box cancels; the window stays until the run ends
        if (self)
            self->cancel();
        return 0;
    default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

void Win32Progress::cancel()
{
    timer_.cancel();
}

Win32Progress::Win32Progress(HWND owner, unsigned delayMs) : owner_(owner), timer_(delayMs)
{
}

// Covers runs left early, by an exception for instance: the owner would otherwise stay disabled.
Win32Progress::~Win32Progress()
{
    end();
}

void Win32Progress::begin(const std::string& title, int total)
{
    // Closes a window left from an earlier run, so one object can serve several runs in turn.
    end();
    title_ = title;
    total_ = total;
    timer_.begin(static_cast<long long>(GetTickCount64()));
}

void Win32Progress::open()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
        // The progress bar's class must be registered before the bar is created below.
        InitCommonControlsEx(&icc);
        registerWindowClass(kProgressClass, proc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    }
    const int dpi = dpiFor(owner_);
    auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD ex = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT r{0, 0, s(360), s(100)};
    AdjustWindowRectEx(&r, style, FALSE, ex);
    // Centred over the owner.
    RECT o{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner_)
        GetWindowRect(owner_, &o);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HINSTANCE inst = GetModuleHandleW(nullptr);
    // With an owner spanning 100 to 900 and a width of 366, the left edge is (100 + 900 - 366) / 2
    // = 317, leaving 217 on both sides. Without an owner the primary screen is used.
    dlg_ = CreateWindowExW(ex, kProgressClass, fromBytes(title_).c_str(), style, (o.left + o.right - w) / 2,
                           (o.top + o.bottom - h) / 2, w, h, owner_, nullptr, inst, this);
    text_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, s(10),
                            s(10), s(340), s(18), dlg_, nullptr, inst, nullptr);
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, s(10), s(34), s(340), s(18), dlg_, nullptr,
                           inst, nullptr);
    cancel_ = CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, s(278),
                              s(64), s(72), s(24), dlg_, reinterpret_cast<HMENU>(INT_PTR(IDCANCEL)), inst, nullptr);
    // A total of zero or less gives the range 0 to 1, so the bar never has an empty range.
    SendMessageW(bar_, PBM_SETRANGE32, 0, total_ > 0 ? total_ : 1);
    HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND c : {text_, cancel_})
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (owner_)
        EnableWindow(owner_, FALSE);
    ShowWindow(dlg_, SW_SHOW);
    SetForegroundWindow(dlg_);
    SetFocus(cancel_);
    timer_.opened();
}

// Empties the queue without waiting, so the run loses no time when there is no input.
void Win32Progress::pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Passes the quit on to the outer loop and stops the run. Returning at once matters:
            // this loop would fetch the reposted message again and again.
            PostQuitMessage(int(m.wParam));
            timer_.cancel();
            return;
        }
        // Esc and Enter reach Cancel through the dialog keys.
        if (dlg_ && IsDialogMessageW(dlg_, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

bool Win32Progress::step(const std::string& text, int done)
{
    // The window is opened from here, so a run that ends before the delay never shows one.
    if (!dlg_ && timer_.opensAt(static_cast<long long>(GetTickCount64())))
        open();
    if (dlg_) {
        // Input that came while the last entry worked is handled first.
        pump();
        // Cancel may have been pressed during pump(); the window is then left as it is.
        if (!timer_.carriesOn())
            return false;
        SetWindowTextW(text_, fromBytes(text).c_str());
        SendMessageW(bar_, PBM_SETPOS, WPARAM(done), 0);
        // Paints now, because the run goes back to work without returning to a message loop.
        UpdateWindow(dlg_);
    }
    return timer_.carriesOn();
}

// May be called repeatedly: without a window only the timer is ended.
void Win32Progress::end()
{
    timer_.end();
    if (!dlg_)
        return;
    if (owner_) {
        // Enabled before the window is destroyed, so that activation returns to the owner and not
        // to another program.
        EnableWindow(owner_, TRUE);
        SetActiveWindow(owner_);
    }
    DestroyWindow(dlg_);
    // Makes hwnd() null again, by which the dialog service sees that no progress window shows.
    dlg_ = text_ = bar_ = cancel_ = nullptr;
}

} // namespace sorvw32
