// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Text.h"
#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"

namespace sorvw32 {

// Links a native edit box with the model's text in both directions. Typing arrives in command() as
// EN_CHANGE and goes to the model, while syncText() writes the model's text back only if it
// differs, so the echo of the user's own typing leaves caret and undo alone.
WindowStyle TextBoxWindow::style() const
{
    DWORD s = WS_TABSTOP | ES_AUTOHSCROLL;
    if (c_.isMultiLine())
        s |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
    if (c_.alignment() == forms::Align::Right)
        s |= ES_RIGHT;
    if (c_.alignment() == forms::Align::Center)
        s |= ES_CENTER;
    if (c_.isLocked())
        s |= ES_READONLY;
    return WindowStyle{L"EDIT", s, c_.isBorderless() ? 0u : DWORD(WS_EX_CLIENTEDGE)};
}

void TextBoxWindow::syncText()
{
    const std::wstring want = fromBytes(c_.text());
    const int n = GetWindowTextLengthW(hwnd_);
    // One extra place for the terminating null; the resize then cuts to the length actually
    // copied.
    std::wstring have(std::size_t(n) + 1, L'\0');
    have.resize(std::size_t(GetWindowTextW(hwnd_, have.data(), n + 1)));
    if (have == want)
        return;
    DWORD start = 0, end = 0;
    // Read before the text is replaced, because that resets the selection.
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    {
        // Replacing the text can raise EN_CHANGE, the code that command() passes on as typing,
        // hence the Syncing scope.
        FormWindow::Syncing quiet(win_);
        SetWindowTextW(hwnd_, want.c_str());
    }
    // While the user types here the caret stays where the typing goes.
    const int pos = GetFocus() == hwnd_ ? forms::caretAfterReplace(int(have.size()), int(end), int(want.size())) : 0;
    // Equal ends set a caret without selecting anything.
    SendMessageW(hwnd_, EM_SETSEL, WPARAM(pos), LPARAM(pos));
}

void TextBoxWindow::command(int code)
{
    if (code == EN_CHANGE) {
        const std::string text = windowText(hwnd_);
        guarded([&] { c_.type(text); });
    }
}

COLORREF TextBoxWindow::colours(HDC dc) const
{
    // A locked text box keeps the look of an editable one.
    COLORREF back = c_.backColour() ? colourFor(*c_.backColour()) : GetSysColor(COLOR_WINDOW);
    if (!c_.enabled() && !c_.backColour())
        back = GetSysColor(COLOR_BTNFACE);
    SetTextColor(dc, c_.foreColour() ? colourFor(*c_.foreColour()) : GetSysColor(COLOR_WINDOWTEXT));
    if (!c_.enabled())
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    return back;
}

LRESULT TextBoxWindow::message(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP) {
        // The edit box finishes its own selection drag before the model's handler runs.
        const LRESULT r = systemProc(msg, wp, lp);
        guarded([&] { c_.mouseUp(buttonOf(msg), formsShift()); });
        return r;
    }
    return systemProc(msg, wp, lp);
}

} // namespace sorvw32
