// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window of a long run on Win32: the entry worked on, a bar and
// Cancel, shown once the run has lasted half a second, modal over `owner`.
#pragma once

#include "forms/Dialogs.h"
#include "gui/win32/Ui.h"

#include <string>

namespace sorvw32 {

class Win32Progress : public forms::Progress {
public:
    // `delayMs` is how long a run lasts before the window shows.
    Win32Progress(HWND owner, unsigned delayMs = 500);
    ~Win32Progress() override;
    Win32Progress(const Win32Progress&) = delete;
    Win32Progress& operator=(const Win32Progress&) = delete;

    void begin(const std::string& title, int total) override;
    bool step(const std::string& text, int done) override;
    void end() override;

    // The window while it shows, else null.
    HWND hwnd() const { return dlg_; }
    bool cancelled() const override { return timer_.cancelled(); }

private:
    void open();
    void pump();
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    void cancel();

    HWND owner_;
    forms::ProgressTimer timer_;
    std::string title_;
    int total_ = 0;
    HWND dlg_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
    HWND cancel_ = nullptr;
};

// The progress window's class.
inline constexpr const wchar_t* kProgressClass = L"SorvaneProgress";

} // namespace sorvw32
