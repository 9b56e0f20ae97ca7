// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Win32Dialogs.h"

#include "gui/win32/Win32Progress.h"

#include "platform/Platform.h"

#include <commdlg.h>

#include <algorithm>

namespace sorvw32 {

// Answers the program's requests for message boxes, text input, file names and form windows with
// Win32 windows, and blocks the caller while a modal one is up. Most dialogs take their owner from
// topWindow(), which reads the progress window, the modal stack and the main window, so these
// three must be kept current. The input box and modal forms follow one order: disable the owner,
// run messages, enable the owner, then destroy the window. File dialogs share the last used
// folder. Form windows are either detached from their forms first, by closeAll(), or dropped
// without that, by discardAll().
Win32Dialogs::Win32Dialogs() : lastFolder_(plat::currentFolder())
{
}

Win32Dialogs::~Win32Dialogs()
{
    discardAll();
}

// The others go before the main window because they are created with it as owner, and Windows
// destroys owned windows along with their owner. modal_ holds plain pointers: the windows belong
// to the showModal() calls still running, so the list is only emptied.
void Win32Dialogs::discardAll()
{
    // The forms may be gone: the windows let go without touching them.
    others_.clear();
    main_.reset();
    modal_.clear();
}

// Every window is detached before the first one is destroyed. The forms must still exist here.
void Win32Dialogs::closeAll()
{
    for (auto& w : others_)
        w->detach();
    if (main_)
        main_->detach();
    discardAll();
}

// Looks from the most to the least blocking window. The progress object counts only once its
// window has opened; before that the search goes on as if there were no run. Modal forms are
// searched newest first, skipping those already gone. The result can be null when the thread has
// no active window, so callers check it.
HWND Win32Dialogs::topWindow() const
{
    if (progress_ && progress_->hwnd())
        return progress_->hwnd();
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
        if (*it && !(*it)->gone())
            return (*it)->hwnd();
    if (main_ && !main_->gone() && IsWindowVisible(main_->hwnd()))
        return main_->hwnd();
    return GetActiveWindow();
}

// ------------------------------------------------------------ progress

// The progress window of one run; the service knows it while it lives, so
// that message boxes of the run leave it usable.
class RunProgress : public Win32Progress {
public:
    // The owner is found while the base is constructed, before progress_ names this object, so the
    // progress window does not look itself up.
    RunProgress(Win32Dialogs& d) : Win32Progress(d.topWindow(), d.progressDelayMs_), d_(d) { d_.progress_ = this; }
    ~RunProgress() override
    {
        // Closes the window and enables its owner while the service still knows this run. The base
        // destructor calls end() again and finds nothing left to close.
        end();
        // Clears the pointer only if it is still this run's, so a progress object made later keeps
        // its place.
        if (d_.progress_ == this)
            d_.progress_ = nullptr;
    }

private:
    // Not owned: the service must outlive the progress object.
    Win32Dialogs& d_;
};

std::unique_ptr<forms::Progress> Win32Dialogs::progress()
{
    return std::make_unique<RunProgress>(*this);
}

// ------------------------------------------------------------ message box

int Win32Dialogs::msgBox(const std::string& text, unsigned style, const std::string& title)
{
    // The style's buttons, icon and default button are the system's own bits.
    const std::wstring t = fromBytes(title.empty() ? std::string(forms::kAppTitle) : title);
    const std::wstring body = fromBytes(text);
    // Only the button, icon and default-button bits pass; the modality is set here. A style of
    // 0x1024 keeps 0x24, the question icon with Yes and No.
    const UINT flags = (style & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK)) | MB_APPLMODAL | MB_SETFOREGROUND;
    // A question asked during a run leaves the progress window usable: the
    // box belongs to the window the progress belongs to (which the progress
    // keeps disabled), so Cancel can be pressed while the box is open and
    // ends the run after the answer.
    HWND owner = topWindow();
    const bool duringRun = progress_ && owner && owner == progress_->hwnd();
    // Steps from the progress window to the window that owns it.
    if (duringRun)
        owner = GetWindow(owner, GW_OWNER);
    const int r = MessageBoxW(owner, body.c_str(), t.c_str(), flags);
    // The box gives its owner back enabled; the run keeps it blocked.
    if (duringRun && owner && progress_ && progress_->hwnd())
        EnableWindow(owner, FALSE);
    // MessageBoxW returns 0 when it fails; callers see that as Cancel.
    return r == 0 ? forms::mb::Cancel : r;
}

// -------------------------------------------------------------- input box

namespace {

// Shared between inputBox(), on whose stack it lives, and inputProc, which reaches it through the
// window's user data. Setting done ends the message loop; answer counts only when accepted is set.
struct InputState {
    HWND prompt = nullptr, edit = nullptr, ok = nullptr, cancel = nullptr;
    bool done = false;
    bool accepted = false;
    std::string answer;
};

LRESULT CALLBACK inputProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The creation parameter arrives with this message. Messages sent earlier find a null pointer,
    // hence the checks on s below.
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* s = reinterpret_cast<InputState*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        if (!s)
            break;
        // Button clicks and the dialog keys both end here: IsDialogMessageW turns Esc into
        // IDCANCEL and Enter into the default button's command.
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            s->accepted = LOWORD(wp) == IDOK;
            // The text is read while the edit control still exists; inputBox() destroys it after
            // the loop.
            if (s->accepted)
                s->answer = windowText(s->edit);
            s->done = true;
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing leaves accepted false, so it counts as Cancel. Returning 0 keeps DefWindowProcW
        // from destroying the window, which inputBox() does itself.
        if (s)
            s->done = true;
        return 0;
    // IsDialogMessageW asks for the default button when Enter is pressed. This is not a system
    // dialog class, so the window has to name OK itself.
    case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
    default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// Uses the face and size of the desktop's message font, falling back to Tahoma at 8.25 points for
// whatever the system does not supply.
HFONT messageFont(int dpi)
{
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    forms::Font f{"Tahoma", 8.25};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
        char face[LF_FACESIZE * 3] = {};
        WideCharToMultiByte(CP_ACP, 0, ncm.lfMessageFont.lfFaceName, -1, face, sizeof(face), nullptr, nullptr);
        if (face[0])
            f.name = face;
        // The height may be stored with either sign; only its size matters here.
        const int height = ncm.lfMessageFont.lfHeight < 0 ? -ncm.lfMessageFont.lfHeight : ncm.lfMessageFont.lfHeight;
        if (height > 0)
            f.points = height * 72.0 / 96.0;
    }
    return fontFor(f, dpi);
}

} // namespace

std::string Win32Dialogs::inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                                   int xTwips, int yTwips)
{
    // A class is registered once per process, on the first input box.
    static bool registered = false;
    if (!registered) {
        registered = true;
        registerWindowClass(kInputBoxClass, inputProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    }
    HWND owner = topWindow();
    const int dpi = dpiFor(owner);
    // Sizes below are written for 96 dpi: at 144 dpi a width of 360 becomes 540.
    auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD ex = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT r{0, 0, s(360), s(130)};
    // Grows the client area by frame and caption. Left and top turn negative, so the outer size is
    // taken as a difference of edges.
    AdjustWindowRectEx(&r, style, FALSE, ex);
    InputState state;
    const std::wstring caption = fromBytes(title.empty() ? std::string(forms::kAppTitle) : title);
    // The top-left corner is placed where the caller says.
    HWND dlg = CreateWindowExW(ex, kInputBoxClass, caption.c_str(), style, px(xTwips, dpi), px(yTwips, dpi),
                               r.right - r.left, r.bottom - r.top, owner, nullptr, GetModuleHandleW(nullptr), &state);
    HINSTANCE inst = GetModuleHandleW(nullptr);
    // The prompt at the top left, OK and Cancel on the right, the answer
    // across the bottom.
    state.prompt = CreateWindowExW(0, L"STATIC", fromBytes(prompt).c_str(),
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, s(10), s(10), s(260), s(75), dlg,
                                   nullptr, inst, nullptr);
    // The answer comes right after the prompt, where the system's label
    // lookup finds its name; then OK and Cancel.
    state.edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", fromBytes(defaultText).c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, s(10), s(96), s(342), s(22), dlg,
                                 reinterpret_cast<HMENU>(INT_PTR(100)), inst, nullptr);
    state.ok = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, s(280),
                               s(10), s(72), s(24), dlg, reinterpret_cast<HMENU>(INT_PTR(IDOK)), inst, nullptr);
    state.cancel = CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, s(280),
                                   s(40), s(72), s(24), dlg, reinterpret_cast<HMENU>(INT_PTR(IDCANCEL)), inst, nullptr);
    HFONT font = messageFont(dpi);
    for (HWND c : {state.prompt, state.ok, state.cancel, state.edit})
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // Selects the whole default text, so typing replaces it.
    SendMessageW(state.edit, EM_SETSEL, 0, -1);

    // Disabling the owner is what makes the box modal; it waits until the box and its controls
    // have been created.
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(dlg, SW_SHOW);
    SetForegroundWindow(dlg);
    SetFocus(state.edit);
    MSG m;
    while (!state.done) {
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got == 0) {
            // The quit message was meant for the outer message loop. It is posted again so that
            // loop ends too, and the box closes as if cancelled.
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (got < 0)
            break;
        // Handles Tab, Enter and Esc; a message it has taken must not be dispatched a second time.
        if (IsDialogMessageW(dlg, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // The owner is enabled before the box is destroyed. Otherwise Windows would find it disabled
    // and could activate another program's window.
    if (owner) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    DestroyWindow(dlg);
    // Cancel, closing the box and an empty answer all give an empty string, so the caller cannot
    // tell them apart.
    return state.accepted ? state.answer : std::string();
}

// ----------------------------------------------------------- file dialogs

std::string Win32Dialogs::filterString(const std::string& filter)
{
    // "All|*.*" becomes All, NUL, *.*, NUL, NUL. A filter that already ends in a bar gets just one
    // more NUL, and an empty one yields two.
    std::string out;
    for (char c : filter)
        out.push_back(c == '|' ? '\0' : c);
    if (out.empty() || out.back() != '\0')
        out.push_back('\0');
    out.push_back('\0');
    return out;
}

unsigned long Win32Dialogs::fileFlags(const forms::FileDialogSpec& spec, bool save)
{
    // The process's current folder stays as it is: the dialogs keep the
    // last folder themselves.
    unsigned long flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    // The existence check applies to opening and the overwrite prompt to saving; each is ignored
    // in the other mode.
    if (!save && spec.mustExist)
        flags |= OFN_FILEMUSTEXIST;
    if (save && spec.overwritePrompt)
        flags |= OFN_OVERWRITEPROMPT;
    if (spec.hideReadOnly)
        flags |= OFN_HIDEREADONLY;
    return flags;
}

std::string Win32Dialogs::fileDialog(const forms::FileDialogSpec& spec, bool save)
{
    const std::string filter = filterString(spec.filter);
    std::string buffer(32768, '\0');
    // Copies at most 32767 bytes, so the last byte stays NUL and the proposed name is terminated.
    std::copy_n(spec.fileName.begin(), std::min<std::size_t>(spec.fileName.size(), buffer.size() - 1), buffer.begin());
    const std::string folder = spec.initialFolder.empty() ? lastFolder_ : spec.initialFolder;
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = topWindow();
    ofn.lpstrFilter = spec.filter.empty() ? nullptr : filter.c_str();
    // The dialog counts filters from 1; zero and negative indexes select the first.
    ofn.nFilterIndex = DWORD(std::max(1, spec.filterIndex));
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = spec.title.empty() ? nullptr : spec.title.c_str();
    ofn.Flags = fileFlags(spec, save);
    const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    // A cancelled dialog and a failed one both return an empty path, and lastFolder_ keeps its
    // value.
    if (!ok)
        return "";
    std::string path(buffer.c_str());
    if (path.empty())
        return "";
    const std::size_t cut = path.find_last_of("\\/");
    // "C:\docs\a.txt" is cut at 7 and leaves "C:\docs". "C:\a.txt" is cut at 2 but keeps three
    // characters, "C:\", because a bare "C:" means the drive's current folder.
    if (cut != std::string::npos)
        lastFolder_ = path.substr(0, cut == 2 && path[1] == ':' ? 3 : cut);
    return path;
}

std::string Win32Dialogs::openFile(const forms::FileDialogSpec& spec)
{
    return fileDialog(spec, false);
}

std::string Win32Dialogs::saveFile(const forms::FileDialogSpec& spec)
{
    return fileDialog(spec, true);
}

// ------------------------------------------------------------------ forms

void Win32Dialogs::showModal(forms::Form& form, forms::Form* owner)
{
    HWND ownerWindow = nullptr;
    if (owner)
        if (FormWindow* w = windowOf(*owner))
            ownerWindow = w->hwnd();
    // Without an owner, or with one that has no window, the form goes over the window on top. This
    // must be looked up before the new window joins modal_.
    if (!ownerWindow)
        ownerWindow = topWindow();
    auto win = std::make_unique<FormWindow>(form, ownerWindow);
    FormWindow* raw = win.get();
    bool gone = false;
    win->onGone = [&gone] { gone = true; };
    modal_.push_back(raw);
    // The windows beneath take no input while the form is up.
    if (ownerWindow)
        EnableWindow(ownerWindow, FALSE);
    win->open();
    // The form may already be gone when open() returns; there is nothing to wait for then.
    if (!win->gone())
        pumpMessages([&] { return gone || win->gone(); });
    // Taken off the list before the window is destroyed, so topWindow() does not meet a dangling
    // pointer.
    modal_.erase(std::remove(modal_.begin(), modal_.end(), raw), modal_.end());
    if (ownerWindow) {
        // As with the input box, the owner is enabled before the form's window goes, so that
        // activation returns to it.
        EnableWindow(ownerWindow, TRUE);
        SetActiveWindow(ownerWindow);
    }
    win->detach();
    win.reset();
}

void Win32Dialogs::show(forms::Form& form)
{
    // A form that already has a live window is brought forward rather than given a second one.
    if (FormWindow* existing = windowOf(form); existing && !existing->gone()) {
        ShowWindow(existing->hwnd(), SW_SHOW);
        SetForegroundWindow(existing->hwnd());
        return;
    }
    if (!main_) {
        // main_ is set before open(), so code that runs during opening already finds a main
        // window.
        main_ = std::make_unique<FormWindow>(form, nullptr);
        main_->open();
        return;
    }
    // Owned by the main window, these stay above it and are hidden when it is minimised.
    others_.push_back(std::make_unique<FormWindow>(form, main_->hwnd()));
    others_.back()->open();
}

int Win32Dialogs::run()
{
    if (!main_ || main_->gone())
        return 0;
    // Tests main_ on each check, since discardAll() may have released it while messages ran.
    pumpMessages([this] { return !main_ || main_->gone(); });
    return 0;
}

} // namespace sorvw32
