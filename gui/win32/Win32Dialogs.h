// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog service with the system's own dialogs: message boxes, the
// input box, the open and save file dialogs, and the showing of forms as
// Win32 windows.
#pragma once

#include "forms/Dialogs.h"
#include "gui/win32/FormWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace sorvw32 {

class Win32Progress;

class Win32Dialogs : public forms::Dialogs {
public:
    Win32Dialogs();
    ~Win32Dialogs() override;
    Win32Dialogs(const Win32Dialogs&) = delete;
    Win32Dialogs& operator=(const Win32Dialogs&) = delete;

    int msgBox(const std::string& text, unsigned style, const std::string& title) override;
    std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                         int xTwips, int yTwips) override;
    std::string openFile(const forms::FileDialogSpec& spec) override;
    std::string saveFile(const forms::FileDialogSpec& spec) override;
    void showModal(forms::Form& form, forms::Form* owner) override;
    // The first form shown this way is the main window: run() ends when it
    // has been unloaded.
    void show(forms::Form& form) override;
    // A long run's progress window over the window on top; message boxes of
    // the run belong to the window the progress belongs to, so that the
    // progress window's Cancel stays usable while one is open.
    std::unique_ptr<forms::Progress> progress() override;
    // How long a run lasts before its progress window shows.
    void setProgressDelay(unsigned ms) { progressDelayMs_ = ms; }

    // Runs the message loop until the main form has gone; returns at once
    // when there is none or it has gone already.
    int run();
    FormWindow* mainWindow() const { return main_.get(); }
    // Releases and destroys every window. Call while the forms still live.
    void closeAll();
    // Destroys every window without touching its form.
    void discardAll();

    // The folder a file dialog starts in when the caller names none: the
    // process's current folder, then the folder of the last chosen file.
    const std::string& startFolder() const { return lastFolder_; }

    // "All Files|*.*|Ini Files|*.ini" as the dialog's filter: the parts
    // separated by NUL characters, ending in two of them.
    static std::string filterString(const std::string& filter);
    // The flags of the file dialog that `spec` describes.
    static unsigned long fileFlags(const forms::FileDialogSpec& spec, bool save);

    // The window on top: the last modal form, else the main window.
    HWND topWindow() const;

private:
    std::string fileDialog(const forms::FileDialogSpec& spec, bool save);

    std::unique_ptr<FormWindow> main_;
    std::vector<FormWindow*> modal_;
    std::vector<std::unique_ptr<FormWindow>> others_;
    std::string lastFolder_;
    Win32Progress* progress_ = nullptr; // the run's window, while one is made
    unsigned progressDelayMs_ = 500;
    friend class RunProgress;
};

// The input box's window class; its controls are a prompt, an answer box,
// "OK" and "Cancel".
inline constexpr const wchar_t* kInputBoxClass = L"SorvaneInputBox";

} // namespace sorvw32
