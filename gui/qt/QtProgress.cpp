// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/QtProgress.h"

#include "gui/qt/Text.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace sorvqt {

namespace {

// Shows the progress of a long run in a window that opens only when a step arrives after the delay
// has passed. begin starts the clock, step opens the window if it is due, handles waiting input
// and says whether to go on, and end takes the window down. Opening and redrawing hang on the
// calls to step rather than on a timer or thread, so a cancel reaches the caller as the false that
// the next step returns.
constexpr int kTextWidth = 360; // pixels

// A steady clock, so that setting the system time does not shorten or stretch the delay.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Esc, the close box and Cancel all ask to stop; the window itself stays
// until the run ends.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* owner, std::function<void()> onCancel)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          onCancel_(std::move(onCancel))
    {
    }
    void reject() override { onCancel_(); }

private:
    std::function<void()> onCancel_;
};

} // namespace

QtProgress::QtProgress(QWidget* owner, int delayMs, std::function<void(QWidget*)> onWindow)
    : owner_(owner), onWindow_(std::move(onWindow)), timer_(delayMs)
{
}

QtProgress::~QtProgress()
{
    end();
}

void QtProgress::begin(const std::string& title, int total)
{
    // A run still open is closed first, so its window and callback are settled before the new
    // title and total apply.
    end();
    title_ = fromBytes(title.empty() ? std::string(forms::kAppTitle) : title);
    total_ = total > 0 ? total : 0;
    running_ = true;
    timer_.begin(nowMs());
}

void QtProgress::open()
{
    // The lambda uses this object; end(), which the destructor calls too, deletes the window and
    // the lambda with it.
    auto* win = new ProgressWindow(owner_.data(), [this] {
        timer_.cancel();
        if (cancel_)
            cancel_->setEnabled(false);
    });
    win->setObjectName(QStringLiteral("progress"));
    win->setWindowTitle(title_);
    win->setWindowModality(Qt::ApplicationModal);

    auto* column = new QVBoxLayout(win);
    text_ = new QLabel(win);
    text_->setObjectName(QStringLiteral("step"));
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(kTextWidth);
    bar_ = new QProgressBar(win);
    bar_->setObjectName(QStringLiteral("bar"));
    // A total of 0 gives the range 0 to 0, which Qt draws as a busy bar.
    bar_->setRange(0, total_);
    bar_->setFormat(QStringLiteral("%v of %m"));
    auto* row = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Cancel"), win);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setDefault(true);
    QObject::connect(cancel_, &QPushButton::clicked, win, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(cancel_);
    column->addWidget(text_);
    column->addWidget(bar_);
    column->addLayout(row);
    win->setFixedSize(win->sizeHint());

    window_ = win;
    timer_.opened();
    win->show();
    cancel_->setFocus();
    if (onWindow_)
        onWindow_(win);
}

void QtProgress::update(const QString& text, int done)
{
    text_->setText(text_->fontMetrics().elidedText(text, Qt::ElideMiddle, kTextWidth));
    text_->setToolTip(text);
    // Clamped to the bar's range: with a total of 10, a count of 12 shows 10 and -1 shows 0.
    bar_->setValue(done < 0 ? 0 : done > total_ ? total_ : done);
}

bool QtProgress::step(const std::string& text, int done)
{
    // A step without a begin starts a run of its own with the default title and no total.
    if (!running_)
        begin("", 0);
    if (!window_ && timer_.opensAt(nowMs()))
        open();
    if (!window_)
        return timer_.carriesOn();
    // The input that came while the last step worked: Cancel, Esc and the
    // close box refuse this step.
    QApplication::processEvents(QEventLoop::AllEvents);
    // Handling the input may have cancelled the run or even ended it. After end() the label and
    // bar are null, so window_ is tested again before update uses them.
    if (!timer_.carriesOn() || !window_)
        return false;
    update(fromBytes(text), done);
    // Shown now, worked on now: input that comes meanwhile waits for the
    // next step.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void QtProgress::end()
{
    running_ = false;
    timer_.end();
    if (!window_)
        return;
    QDialog* win = window_.data();
    // The members are cleared before the delete, because the label, bar and button are children
    // that die with the window.
    window_.clear();
    text_ = nullptr;
    bar_ = nullptr;
    cancel_ = nullptr;
    win->hide();
    delete win;
    if (onWindow_)
        onWindow_(nullptr);
    if (owner_)
        owner_->activateWindow();
}

} // namespace sorvqt
