// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Controls.h"
#include "gui/win32/FormWindow.h"

namespace sorvw32 {

// Shows a frame as a container page with an optional native group box inside it. made() creates
// the box at zero size, and none for a borderless frame, so the sync methods test group_ before
// passing on size, font and caption.
WindowStyle FrameWindow::style() const
{
    return WindowStyle{kPageClass, 0, WS_EX_CONTROLPARENT};
}

void FrameWindow::made(HWND)
{
    if (!c_.isBorderless())
        group_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, 0, 0, 0, 0,
                                 hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void FrameWindow::syncGeometry()
{
    ControlWindow::syncGeometry();
    if (group_) {
        const RECT r = pixelRect();
        SetWindowPos(group_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void FrameWindow::syncFont()
{
    // Goes first because font_ is read just below.
    ControlWindow::syncFont();
    if (group_)
        SendMessageW(group_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

void FrameWindow::syncText()
{
    setWindowText(c_.text());
    if (group_)
        SetWindowTextW(group_, fromBytes(c_.text()).c_str());
}

} // namespace sorvw32
