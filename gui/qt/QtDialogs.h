// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog service with real Qt dialogs: message boxes, the input box,
// the open and save file dialogs, and the showing of forms as windows.
#pragma once

#include "forms/Dialogs.h"
#include "gui/qt/FormWindow.h"

#include <QPointer>
#include <QStringList>

#include <string>
#include <vector>

class QEventLoop;
class QWidget;

namespace sorvqt {

class QtDialogs : public forms::Dialogs {
public:
    QtDialogs();
    ~QtDialogs() override;
    QtDialogs(const QtDialogs&) = delete;
    QtDialogs& operator=(const QtDialogs&) = delete;

    int msgBox(const std::string& text, unsigned style, const std::string& title) override;
    std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                         int xTwips, int yTwips) override;
    std::string openFile(const forms::FileDialogSpec& spec) override;
    std::string saveFile(const forms::FileDialogSpec& spec) override;
    void showModal(forms::Form& form, forms::Form* owner) override;
    // The first form shown this way is the main window: the program's
    // event loop (run) ends when it has been unloaded.
    void show(forms::Form& form) override;
    // A QtProgress over the top window; while its window shows, message
    // boxes sit on it.
    std::unique_ptr<forms::Progress> progress() override;
    // How long a run lasts before its progress window appears.
    void setProgressDelay(int ms) { progressDelayMs_ = ms; }

    // Runs the event loop until the main form has gone; returns at once
    // when there is none or it has gone already.
    int run();
    FormWindow* mainWindow() const { return main_; }
    // Releases and deletes every window. Call while the forms still live.
    void closeAll();
    // Deletes every window without touching its form (for forms that may
    // be gone already).
    void discardAll();

    // The folder a file dialog starts in when the caller names none: the
    // process's current folder, then the folder of the last chosen file.
    const std::string& startFolder() const { return lastFolder_; }

    // "All Files|*.*|Ini Files|*.ini" as Qt name filters.
    static QStringList nameFilters(const std::string& filter);
    // A chosen native path in the settings' form (backslash separators).
    static std::string settingsForm(const QString& nativePath);

private:
    QWidget* topWindow() const;
    std::string fileDialog(const forms::FileDialogSpec& spec, bool save);

    QPointer<FormWindow> main_;
    bool mainShown_ = false;
    QEventLoop* mainLoop_ = nullptr; // while run() runs
    std::vector<QPointer<FormWindow>> modal_;
    std::vector<QPointer<FormWindow>> others_;
    std::string lastFolder_;
    int progressDelayMs_;
    QPointer<QWidget> progressWindow_;
};

} // namespace sorvqt
