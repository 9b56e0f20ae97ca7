// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Desktop.h"

#include "gui/win32/Ui.h"

#include <shellapi.h>

#include <commctrl.h>

#include <cstdio>

namespace sorvw32 {

namespace {

// Connects the program to the desktop around it: answers on a console or in a message box, one
// running instance per user and settings folder, dropped files and raising the main window.
// SingleInstance::claim either makes this process the first, with a hidden receiver window, or
// sends its file names to that window by WM_COPYDATA. receiverProc queues the names and posts
// kDeliver to itself, and that message hands them to onRequest. Dropped files take a shorter path,
// from dropProc straight to the form.
constexpr ULONG_PTR kCopyDataFiles = 0x53523034; // "SR04"
constexpr std::size_t kMaxRequestBytes = 256 * 1024;
// Holds for one drop and for one request alike; names beyond the 64th are ignored.
constexpr std::size_t kMaxFiles = 64;
constexpr UINT kDeliver = WM_APP + 26;
const wchar_t* const kReceiverClass = L"Sorvane2004.Instance";

// A console gets wide characters, so its code page does not matter; files and pipes get the bytes
// unchanged. A character device that is no console fails GetConsoleMode and is written as bytes
// too. False lets showAnswer try its next way.
bool writeTo(HANDLE h, const std::string& text)
{
    if (!h || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN)
        return false;
    DWORD written = 0;
    if (GetFileType(h) == FILE_TYPE_CHAR) {
        const std::wstring wide = fromBytes(text);
        DWORD mode = 0;
        if (GetConsoleMode(h, &mode))
            return WriteConsoleW(h, wide.data(), DWORD(wide.size()), &written, nullptr) != 0;
    }
    return WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) != 0;
}

// FNV-1a of the folder's name in lower case: the same folder, however
// spelled in letter case, gives the same name.
std::wstring digestOf(const std::string& folder)
{
    std::uint64_t h = 1469598103934665603ull;
    for (char c : folder) {
        // Only A to Z are folded, and a slash counts as a backslash: "C:/Sorv" and "c:\sorv" give
        // the same digest.
        char l = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c == '/' ? '\\' : c;
        h ^= static_cast<unsigned char>(l);
        h *= 1099511628211ull;
    }
    // Sixteen hex digits and the terminator.
    wchar_t buf[17];
    swprintf(buf, 17, L"%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::wstring userName()
{
    wchar_t buf[257];
    DWORD n = 257;
    if (!GetUserNameW(buf, &n) || n == 0)
        return L"user";
    // n counts the terminator. Backslashes have to go because a mutex name may not hold one after
    // its "Local\" prefix; "test user" becomes "test_user".
    std::wstring name(buf, n - 1);
    for (wchar_t& c : name)
        if (c == L'\\' || c == L'/' || c == L' ')
            c = L'_';
    return name;
}

std::string fullFolder(const std::string& folder)
{
    char buf[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(folder.c_str(), sizeof buf, buf, nullptr);
    // When the buffer is too small the call returns the size it needs, so the folder is then used
    // as given. Trailing separators are cut only beyond three characters, which leaves "C:\"
    // whole.
    std::string out = n == 0 || n >= sizeof buf ? folder : std::string(buf, n);
    while (out.size() > 3 && (out.back() == '\\' || out.back() == '/'))
        out.pop_back();
    return out;
}

// Each name ends in a NUL, the last one too, because the receiver takes a name only when it meets
// one. "a.dem" and "b.dem" make 12 bytes.
std::string joinFiles(const std::vector<std::string>& files)
{
    std::string block;
    for (const std::string& f : files) {
        block += f;
        block += '\0';
    }
    return block;
}

LRESULT CALLBACK dropProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    if (msg == WM_DROPFILES) {
        auto* window = reinterpret_cast<FormWindow*>(data);
        HDROP drop = reinterpret_cast<HDROP>(wp);
        std::vector<std::string> files;
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count && i < kMaxFiles; ++i) {
            // The length excludes the terminator, which the buffer needs room for and resize cuts
            // off again.
            const UINT len = DragQueryFileW(drop, i, nullptr, 0);
            std::wstring name(len + 1, L'\0');
            DragQueryFileW(drop, i, name.data(), len + 1);
            name.resize(len);
            files.push_back(toBytes(name));
        }
        // Frees the drop's memory, so the names are copied out before it.
        DragFinish(drop);
        SetForegroundWindow(hwnd);
        guarded([&] { window->form().dropFiles(files); });
        return 0;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

} // namespace

// Tries the standard handle, then the console of the parent process, and last a message box,
// stopping at the first that works.
void showAnswer(const std::string& text, bool error)
{
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (writeTo(GetStdHandle(which), text))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 0, nullptr);
        // The parent's prompt may already stand on the current line, so the answer starts on a new
        // one.
        const bool ok = writeTo(out, "\r\n" + text);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        FreeConsole();
        if (ok)
            return;
    }
    MessageBoxW(nullptr, fromBytes(text).c_str(), L"Sorvane2004",
                MB_OK | (error ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

// The name serves as both mutex name and receiver title, so two processes meet only if user and
// folder agree.
SingleInstance::SingleInstance(const std::string& settingsFolder)
    : name_(L"Sorvane2004-" + userName() + L"-" + digestOf(fullFolder(settingsFolder)))
{
}

// The receiver goes first, since its user data points at this object. DestroyWindow works only on
// the thread that made the window, so the object must end on the thread that called claim.
SingleInstance::~SingleInstance()
{
    if (receiver_)
        DestroyWindow(receiver_);
    if (mutex_)
        CloseHandle(mutex_);
}

LRESULT CALLBACK SingleInstance::receiverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* self = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_COPYDATA && self) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // FALSE tells the sender that nothing was taken, and it tries again until its time is up.
        if (!cds || cds->dwData != kCopyDataFiles || cds->cbData > kMaxRequestBytes)
            return FALSE;
        // The block is data from another process: names split at NUL bytes.
        std::vector<std::string> files;
        const char* p = static_cast<const char*>(cds->lpData);
        std::string name;
        // Empty names are skipped, and bytes after the last NUL are dropped.
        for (DWORD i = 0; p && i < cds->cbData && files.size() < kMaxFiles; ++i) {
            if (p[i] == '\0') {
                if (!name.empty())
                    files.push_back(name);
                name.clear();
            } else {
                name += p[i];
            }
        }
        // The sender's block is valid only during this message, so the queue holds copies. A
        // request without names is queued as well and reaches onRequest as an empty list.
        self->queued_.push_back(std::move(files));
        // Answered at once: the files are opened once the sender is free.
        PostMessageW(hwnd, kDeliver, 0, 0);
        return TRUE;
    }
    if (msg == kDeliver && self) {
        std::vector<std::vector<std::string>> requests;
        // A handler may run a message loop in which new requests arrive; they go into the emptied
        // queue and do not disturb the loop below. One delivery takes all waiting requests, so
        // later posts may find none.
        requests.swap(self->queued_);
        for (const auto& files : requests)
            if (self->onRequest)
                guarded([&] { self->onRequest(files); });
        return 0;
    }
    (void)wp;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

SingleInstance::Role SingleInstance::claim(const std::vector<std::string>& files, int waitMs)
{
    const std::wstring mutexName = L"Local\\" + name_;
    // The last error alone tells a new mutex from an existing one, so nothing may come between
    // CreateMutexW and its reading.
    SetLastError(ERROR_SUCCESS);
    mutex_ = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    // The mutex is never locked: its existence is the sign, and the open handle keeps it. The role
    // is First even if the receiver cannot be made.
    if (mutex_ && GetLastError() != ERROR_ALREADY_EXISTS) {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = receiverProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kReceiverClass;
        RegisterClassExW(&wc);
        receiver_ = CreateWindowExW(0, kReceiverClass, name_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        if (receiver_)
            SetWindowLongPtrW(receiver_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return Role::First;
    }
    const std::string block = joinFiles(files);
    const ULONGLONG until = GetTickCount64() + ULONGLONG(waitMs);
    // Tries at least once, even with a wait of 0. With 250 and no receiver found, the tries fall
    // at about 0, 100 and 200 ms. A single send may take up to 5 seconds, so the whole wait can
    // run past waitMs.
    do {
        if (HWND target = FindWindowExW(HWND_MESSAGE, nullptr, kReceiverClass, name_.c_str())) {
            DWORD pid = 0;
            GetWindowThreadProcessId(target, &pid);
            // Windows limits who may take the foreground; this passes the sender's right on to the
            // receiving process.
            AllowSetForegroundWindow(pid);
            COPYDATASTRUCT cds{kCopyDataFiles, DWORD(block.size()), const_cast<char*>(block.data())};
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 5000,
                                    &answer) &&
                answer == TRUE)
                return Role::HandedOver;
        }
        Sleep(100);
    } while (GetTickCount64() < until);
    return Role::NoAnswer;
}

// The window must already exist, and the subclass keeps the address of the FormWindow, not a copy.
void acceptFileDrops(FormWindow& window)
{
    DragAcceptFiles(window.hwnd(), TRUE);
    SetWindowSubclass(window.hwnd(), dropProc, 26, reinterpret_cast<DWORD_PTR>(&window));
}

void bringToFront(FormWindow& window)
{
    HWND main = window.hwnd();
    // With a dialog open over the main window, the dialog is the one to raise. Only a minimised
    // window is restored, so a maximised one keeps its size.
    HWND front = GetLastActivePopup(main);
    if (IsIconic(main))
        ShowWindow(main, SW_RESTORE);
    SetForegroundWindow(front ? front : main);
}

} // namespace sorvw32
