// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a long run in a Qt window: the step's text, a bar with
// the count of finished steps, and Cancel. The window appears once the run
// has lasted the delay and is application modal over its owner; from then
// on every step first handles the user's input, so Cancel, Esc or the close
// box pressed while one step works refuses the next. A cancelled run keeps
// its window until it ends.
#pragma once

#include "forms/Dialogs.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace sorvqt {

class QtProgress : public forms::Progress {
public:
    static constexpr int kDelayMs = 500;

    // `owner`: the window the progress window belongs to; `onWindow` is told
    // of the window when it appears and of nullptr when it goes.
    explicit QtProgress(QWidget* owner, int delayMs = kDelayMs, std::function<void(QWidget*)> onWindow = {});
    ~QtProgress() override; // end()
    QtProgress(const QtProgress&) = delete;
    QtProgress& operator=(const QtProgress&) = delete;

    void begin(const std::string& title, int total) override;
    bool step(const std::string& text, int done) override;
    void end() override;

    // The window while it is shown, else nullptr.
    QDialog* window() const { return window_.data(); }
    bool cancelled() const override { return timer_.cancelled(); }

private:
    void open();
    void update(const QString& text, int done);

    QPointer<QWidget> owner_;
    std::function<void(QWidget*)> onWindow_;
    forms::ProgressTimer timer_;
    QString title_;
    int total_ = 0;
    bool running_ = false;
    QPointer<QDialog> window_;
    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace sorvqt
