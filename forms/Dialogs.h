// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog service: message boxes, input boxes, file dialogs and the
// showing of forms. The Qt renderer implements it with real dialogs; the
// scripted implementation below answers from a queue and records what was
// shown, for the tests.
#pragma once

#include "forms/Forms.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace forms {

// Message box styles and results as bit values: buttons, icon and default
// button of a style combine by OR.
namespace mb {
constexpr unsigned OkOnly = 0;
constexpr unsigned OkCancel = 1;
constexpr unsigned YesNo = 4;
constexpr unsigned Critical = 16;
constexpr unsigned Question = 32;
constexpr unsigned Exclamation = 48;
constexpr unsigned Information = 64;
constexpr unsigned DefaultButton2 = 256; // the second button answers Enter
constexpr unsigned ButtonMask = 0x0F;
constexpr unsigned IconMask = 0xF0;

constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace mb

// The application's own title, borne by message boxes without one.
inline constexpr const char* kAppTitle = "Sorvane2004";

struct FileDialogSpec {
    std::string title;
    std::string filter;        // "All Files|*.*|Ini Files|*.ini"
    int filterIndex = 1;       // 1-based
    std::string initialFolder; // "" for the dialog's current folder
    std::string fileName;      // proposed name
    bool mustExist = false;
    bool overwritePrompt = false;
    bool hideReadOnly = true;
};

// The progress of one long run of steps, shown by the renderer in a window
// with the step's text and a Cancel button once the run has lasted about
// half a second; a run that ends sooner shows nothing.
class Progress {
public:
    virtual ~Progress() = default;
    // Starts a run of `total` steps under `title`.
    virtual void begin(const std::string& title, int total) = 0;
    // Called before each step: `text` names what the step works on, `done`
    // counts the steps finished. False once the user has cancelled: the
    // caller then stops and starts no further step.
    virtual bool step(const std::string& text, int done) = 0;
    // Ends the run; the window goes.
    virtual void end() = 0;
    // True once the user has cancelled the run (also while a question of
    // the run is open: Cancel stays usable then).
    virtual bool cancelled() const { return false; }
};

// The timing and the cancel of one progress run, as every renderer keeps
// it: the window opens at the first step once the run has lasted the
// delay (a run that ends sooner shows nothing), Cancel (its button, Esc
// or the close box) refuses every later step, and the window stays until
// the run ends. Times in milliseconds of any steady clock.
class ProgressTimer {
public:
    explicit ProgressTimer(long long delayMs) : delayMs_(delayMs) {}
    void begin(long long nowMs);
    // At a step: true when the window is to open now.
    bool opensAt(long long nowMs) const;
    void opened() { open_ = true; }
    bool isOpen() const { return open_; }
    // The user asked to stop.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    // Whether a step may go ahead.
    bool carriesOn() const { return !cancelled_; }
    void end() { open_ = false; }

private:
    long long delayMs_;
    long long startMs_ = 0;
    bool open_ = false;
    bool cancelled_ = false;
};

// A progress that shows nothing and is never cancelled.
class SilentProgress : public Progress {
public:
    void begin(const std::string&, int) override {}
    bool step(const std::string&, int) override { return true; }
    void end() override {}
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // `style` = buttons | icon (mb::*); returns mb::Ok, Cancel, Yes or No.
    virtual int msgBox(const std::string& text, unsigned style, const std::string& title) = 0;
    // Returns the typed text; Cancel gives "". The box's top-left corner is
    // placed at (xTwips, yTwips) on the screen.
    virtual std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                                 int xTwips, int yTwips) = 0;
    // The chosen full path, "" when cancelled.
    virtual std::string openFile(const FileDialogSpec& spec) = 0;
    virtual std::string saveFile(const FileDialogSpec& spec) = 0;
    // Shows `form` modally over `owner` (or alone); returns once it is
    // hidden or unloaded.
    virtual void showModal(Form& form, Form* owner) = 0;
    // Shows `form` without waiting.
    virtual void show(Form& form) = 0;
    // A progress for one long run of the main window, its window modal to
    // that window. This default shows nothing and is never cancelled.
    virtual std::unique_ptr<Progress> progress() { return std::make_unique<SilentProgress>(); }
};

// An input box 30 twips right of and 330 twips below `main`'s top-left corner.
std::string inputBoxBelow(Dialogs& d, const Form& main, const std::string& prompt, const std::string& title,
                          const std::string& defaultText);

// Answers dialogs from a queue and records every one shown.
class ScriptedDialogs : public Dialogs {
public:
    enum class What { MsgBox, InputBox, OpenFile, SaveFile, Modal, Show };
    struct Shown {
        What what;
        std::string text; // message or prompt; form name for Modal/Show
        std::string title;
        unsigned style = 0;
        std::string defaultText;
        int x = 0, y = 0;
        FileDialogSpec file;
        bool answered = false; // false: nothing was queued for it
    };
    using ModalScript = std::function<void(Form&)>;
    using Answer = std::variant<int, std::string, ModalScript>;

    // Queue answers in the order the dialogs will appear: an int for a
    // message box, a string for an input box or file dialog, a script for a
    // modal form (it acts on the form while it is shown).
    void answer(int result) { queue_.emplace_back(result); }
    void answer(std::string text) { queue_.emplace_back(std::move(text)); }
    void answer(const char* text) { queue_.emplace_back(std::string(text)); }
    void answer(ModalScript script) { queue_.emplace_back(std::move(script)); }
    std::size_t pending() const { return queue_.size(); }

    // One progress run: its title and total, every step in order, and
    // whether it ended.
    struct ProgressRun {
        std::string title;
        int total = 0;
        struct Step {
            std::string text;
            int done = 0;
            bool carriedOn = true; // false: the step was refused (cancelled)
        };
        std::vector<Step> steps;
        bool ended = false;
    };
    // The user presses Cancel while step `index` (0-based, counted over
    // all runs from now on) is worked on: that step goes on, every later
    // step call of its run returns false. A negative index cancels nothing.
    void cancelProgressAt(int index);
    const std::vector<ProgressRun>& progressRuns() const { return runs_; }

    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<Shown> messages() const; // message boxes only
    void forget() { shown_.clear(); }

    int msgBox(const std::string& text, unsigned style, const std::string& title) override;
    std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                         int xTwips, int yTwips) override;
    std::string openFile(const FileDialogSpec& spec) override;
    std::string saveFile(const FileDialogSpec& spec) override;
    void showModal(Form& form, Form* owner) override;
    void show(Form& form) override;
    std::unique_ptr<Progress> progress() override;

private:
    class Recorder;

    std::string takeText(Shown& s); // the next queued text, "" when none is queued
    std::string fileAnswer(What what, const FileDialogSpec& spec);

    std::deque<Answer> queue_;
    std::vector<Shown> shown_;
    std::vector<ProgressRun> runs_;
    int cancelAt_ = -1;
    int stepsSeen_ = 0; // step calls since cancelProgressAt
};

} // namespace forms
