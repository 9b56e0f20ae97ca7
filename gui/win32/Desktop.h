// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 program on the desktop: the answers of --help and --version (on
// the console it was started from, else in a message box), one window per
// settings folder (a named mutex; a later start hands its files over with
// WM_COPYDATA and ends), and files dropped on the main window.
#pragma once

#include "gui/win32/FormWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvw32 {

// Writes `text` to the standard output or error the program was given, or
// to the console of the program that started it; shows it in a message box
// when there is neither.
void showAnswer(const std::string& text, bool error);

class SingleInstance {
public:
    explicit SingleInstance(const std::string& settingsFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Role { First, HandedOver, NoAnswer };
    // Decides the role; waits at most `waitMs` for a running window that is
    // still starting. The first run's receiving window exists from here on.
    Role claim(const std::vector<std::string>& files, int waitMs = 10000);

    // Called in the first run, from the message loop, for each later start.
    std::function<void(const std::vector<std::string>& files)> onRequest;

    // The name of the mutex and of the receiving window.
    const std::wstring& name() const { return name_; }

private:
    static LRESULT CALLBACK receiverProc(HWND, UINT, WPARAM, LPARAM);

    std::wstring name_;
    HANDLE mutex_ = nullptr;
    HWND receiver_ = nullptr;
    std::vector<std::vector<std::string>> queued_;
};

// Lets the main window take drops of files for its form.
void acceptFileDrops(FormWindow& window);

// Brings the window (or the modal window over it) to the front.
void bringToFront(FormWindow& window);

} // namespace sorvw32
