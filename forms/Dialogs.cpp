// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Dialogs.h"

namespace forms {

// Places input boxes relative to a form, answers dialogs from a script and times the progress
// window. In ScriptedDialogs each dialog that needs an answer looks only at the front of one
// queue: an answer of the fitting type is consumed, anything else stays and the dialog gets its
// default result. Every dialog is also recorded in shown_, in the order of appearance. Progress
// runs take a separate path: a Recorder writes them into runs_ of the ScriptedDialogs that made
// it.
std::string inputBoxBelow(Dialogs& d, const Form& main, const std::string& prompt, const std::string& title,
                          const std::string& defaultText)
{
    return d.inputBox(prompt, title, defaultText, main.screenLeft + 30, main.screenTop + 330);
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::messages() const
{
    std::vector<Shown> out;
    for (const Shown& s : shown_)
        if (s.what == What::MsgBox)
            out.push_back(s);
    return out;
}

namespace {

// The answer a box gets when the test queued none: the safe choice.
int unansweredResult(unsigned style)
{
    // The mask drops icon and default button: YesNo | Question | DefaultButton2 is 292, and 292 &
    // 0x0F leaves 4, so the answer is No.
    switch (style & mb::ButtonMask) {
    case mb::OkOnly: return mb::Ok;
    case mb::YesNo: return mb::No;
    default: return mb::Cancel;
    }
}

} // namespace

std::string ScriptedDialogs::takeText(Shown& s)
{
    // An answer of another type stays at the front and holds back all answers behind it until a
    // dialog of its type takes it.
    if (queue_.empty() || !std::holds_alternative<std::string>(queue_.front()))
        return {};
    std::string text = std::get<std::string>(queue_.front());
    queue_.pop_front();
    // Lets a test tell a queued "" from the "" of an unanswered dialog.
    s.answered = true;
    return text;
}

int ScriptedDialogs::msgBox(const std::string& text, unsigned style, const std::string& title)
{
    Shown s{What::MsgBox, text, title, style, {}, 0, 0, {}, false};
    int result = unansweredResult(style);
    if (!queue_.empty() && std::holds_alternative<int>(queue_.front())) {
        result = std::get<int>(queue_.front());
        queue_.pop_front();
        s.answered = true;
    }
    // Stores a copy, so `answered` must be set before this.
    shown_.push_back(s);
    return result;
}

std::string ScriptedDialogs::inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText, int xTwips, int yTwips)
{
    Shown s{What::InputBox, prompt, title, 0, defaultText, xTwips, yTwips, {}, false};
    std::string result = takeText(s);
    shown_.push_back(s);
    return result;
}

std::string ScriptedDialogs::fileAnswer(What what, const FileDialogSpec& spec)
{
    Shown s{what, {}, spec.title, 0, spec.fileName, 0, 0, spec, false};
    std::string result = takeText(s);
    shown_.push_back(s);
    return result;
}

std::string ScriptedDialogs::openFile(const FileDialogSpec& spec)
{
    return fileAnswer(What::OpenFile, spec);
}

std::string ScriptedDialogs::saveFile(const FileDialogSpec& spec)
{
    return fileAnswer(What::SaveFile, spec);
}

void ScriptedDialogs::showModal(Form& form, Form*)
{
    Shown s{What::Modal, form.name(), form.caption(), 0, {}, 0, 0, {}, false};
    ModalScript script;
    if (!queue_.empty() && std::holds_alternative<ModalScript>(queue_.front())) {
        // Taken off the queue before it runs, so dialogs opened by the script find the answers
        // queued after it.
        script = std::get<ModalScript>(queue_.front());
        queue_.pop_front();
        s.answered = true;
    }
    // Recorded before the script runs, so the form stands ahead of the dialogs its script opens.
    shown_.push_back(s);
    form.markShown(true);
    if (script)
        script(form);
    // A form the script left open is closed by its close box.
    if (form.shown())
        form.closeBox();
}

void ScriptedDialogs::show(Form& form)
{
    // Marked as answered because showing a form without waiting needs no answer.
    shown_.push_back(Shown{What::Show, form.name(), form.caption(), 0, {}, 0, 0, {}, true});
    form.markShown(true);
}

// Records a run into its ScriptedDialogs and refuses the steps after the
// one at which the test has the user cancel.
class ScriptedDialogs::Recorder : public Progress {
public:
    explicit Recorder(ScriptedDialogs& owner) : owner_(owner) {}

    void begin(const std::string& title, int total) override
    {
        owner_.runs_.push_back(ProgressRun{title, total, {}, false});
        // Kept as an index, since a pointer into runs_ would dangle once the vector grows.
        run_ = owner_.runs_.size() - 1;
        cancelled_ = false;
    }

    bool step(const std::string& text, int done) override
    {
        // A step without begin() opens a run of its own with no title and total 0.
        if (run_ == kNone)
            begin("", 0);
        const bool carryOn = !cancelled_;
        owner_.runs_[run_].steps.push_back({text, done, carryOn});
        // With cancelAt_ 1, steps 0 and 1 return true and step 2 returns false. Refused steps are
        // not counted, and the starting value -1 matches no count.
        if (carryOn && owner_.stepsSeen_++ == owner_.cancelAt_)
            cancelled_ = true; // pressed while this step is worked on
        return carryOn;
    }

    void end() override
    {
        if (run_ != kNone)
            owner_.runs_[run_].ended = true;
        run_ = kNone;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    ScriptedDialogs& owner_;
    std::size_t run_ = kNone;
    bool cancelled_ = false;
};

void ScriptedDialogs::cancelProgressAt(int index)
{
    cancelAt_ = index;
    // Restarts the count, so the index is relative to this call and not to the first run.
    stepsSeen_ = 0;
}

std::unique_ptr<Progress> ScriptedDialogs::progress()
{
    // The Recorder holds a reference to this object and must not outlive it.
    return std::make_unique<Recorder>(*this);
}

} // namespace forms

namespace forms {

void ProgressTimer::begin(long long nowMs)
{
    startMs_ = nowMs;
    open_ = false;
    cancelled_ = false;
}

bool ProgressTimer::opensAt(long long nowMs) const
{
    // With a delay of 500 and a start at 1000, 1499 gives false and 1500 true. After opened() or
    // cancel() the answer is false, so a run cancelled early never opens its window.
    return !open_ && !cancelled_ && nowMs - startMs_ >= delayMs_;
}

} // namespace forms
