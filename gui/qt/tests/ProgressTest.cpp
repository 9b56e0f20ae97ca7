// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window on the offscreen platform: when it appears, what it
// shows, and Cancel, Esc and the close box pressed while a step works;
// then a whole extraction run on the real main window, cancelled by Esc.
#include "app/App.h"
#include "entry/Program.h"
#include "gui/qt/QtDialogs.h"
#include "gui/qt/QtProgress.h"
#include "gui/qt/tests/NextModal.h"
#include "tests/support/Sandbox.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using sorvqt::QtDialogs;
using sorvqt::QtProgress;

namespace {

// Drives a progress run through begin, step and end, and checks what the window shows and when the
// run is refused. The window's parts are found by object name, so a renamed part breaks these
// tests. User input is queued, or sent from a timer, while an entry is being worked on; a later
// step takes it in and returns false from then on. The last test takes the same path from the main
// window's Cache tab, and checks the files left on disk against the entry that was named when Esc
// was pressed.
QString stepText(QDialog* w)
{
    auto* label = w->findChild<QLabel*>(QStringLiteral("step"));
    return label ? label->text() : QString();
}

// Searches the application's top-level widgets and does not ask a QtProgress, so it also finds a
// window that its owner no longer points to. A hidden window does not count.
bool anyProgressWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("progress") && w->isVisible())
            return true;
    return false;
}

} // namespace

TEST(QtProgressTest, CancelEscOrTheCloseBoxWhileAStepWorksRefusesTheNextStep)
{
    struct Case {
        const char* what;
        // The input is only put in the event queue here. It takes effect when the next step() lets
        // events run, as with a user who acts while an entry is being worked on.
        std::function<void(QDialog*)> press; // queued as the user's input
    };
    const Case cases[] = {
        {"Cancel",
         [](QDialog* w) {
             QMetaObject::invokeMethod(w->findChild<QPushButton*>(QStringLiteral("cancel")), "click",
                                       Qt::QueuedConnection);
         }},
        {"Esc",
         [](QDialog* w) {
             // postEvent() takes ownership of the event and deletes it after delivery, so it has
             // to be on the heap.
             QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
         }},
        {"close box", [](QDialog* w) { QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        owner.show();
        // With a delay of 0 the window is already there after the first step.
        QtProgress p(&owner, 0);
        p.begin("Extracting cache packages", 3);
        ASSERT_TRUE(p.step("Pack0.u", 0));
        QDialog* w = p.window();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(w->parentWidget(), &owner);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Extracting cache packages"));
        EXPECT_EQ(stepText(w), QStringLiteral("Pack0.u"));
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 3);
        // The bar shows the entries finished, not the one in work: 0 of 3 during the first.
        EXPECT_EQ(bar->value(), 0);
        auto* cancel = w->findChild<QPushButton*>(QStringLiteral("cancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));

        ASSERT_TRUE(p.step("Pack1.u", 1));
        EXPECT_EQ(stepText(w), QStringLiteral("Pack1.u"));
        EXPECT_EQ(bar->value(), 1);

        c.press(w); // while Pack1.u is worked on
        EXPECT_FALSE(p.step("Pack2.u", 2));
        EXPECT_TRUE(p.cancelled());
        EXPECT_FALSE(p.step("Pack2.u", 2)); // it stays refused
        // The window names the last entry worked on and stays till the end.
        ASSERT_EQ(p.window(), w);
        EXPECT_TRUE(w->isVisible());
        // Pack2.u was handed in twice and refused both times, so it must not have reached the
        // label.
        EXPECT_EQ(stepText(w), QStringLiteral("Pack1.u"));
        EXPECT_FALSE(cancel->isEnabled());

        p.end();
        // end() drops the window, so w, bar and cancel are not to be used from here on.
        EXPECT_EQ(p.window(), nullptr);
        EXPECT_FALSE(anyProgressWindowShown());
    }
}

TEST(QtProgressTest, ARunShorterThanTheDelayShowsNothingAndIsNeverCancelled)
{
    QWidget owner;
    owner.show();
    // The delay is in milliseconds, so this is an hour, which 200 steps that do no work will not
    // reach.
    QtProgress p(&owner, 3600 * 1000);
    p.begin("Extracting cache packages", 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(p.step("Pack.u", i));
    EXPECT_EQ(p.window(), nullptr);
    EXPECT_FALSE(anyProgressWindowShown());
    p.end();
}

// A question of a run leaves the progress window's Cancel usable: a click
// that goes through the window system's path (where modal windows block
// input) reaches Cancel while the box is open, and the run ends after the
// answer.
TEST(QtProgressTest, CancelStaysUsableWhileAQuestionOfTheRunIsOpen)
{
    QtDialogs dialogs;
    forms::Form main("frmMain");
    main.setSize(3000, 2000);
    dialogs.show(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogs.mainWindow()));
    dialogs.setProgressDelay(0);
    auto p = dialogs.progress();
    p->begin("Extracting cache packages", 3);
    ASSERT_TRUE(p->step("Pack0.u", 0));
    QDialog* progressWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("progress") && w->isVisible())
            progressWindow = qobject_cast<QDialog*>(w);
    ASSERT_NE(progressWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(progressWindow));
    auto* cancel = progressWindow->findChild<QPushButton*>(QStringLiteral("cancel"));
    ASSERT_NE(cancel, nullptr);

    QWidget* boxParent = nullptr;
    bool cancelledWhileOpen = false, boxStillOpen = false;
    QTimer user; // the user, once the box is on screen
    QObject::connect(&user, &QTimer::timeout, [&] {
        QMessageBox* m = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                m = b;
        if (!m)
            return;
        user.stop();
        boxParent = m->parentWidget();
        const QPoint at = cancel->mapTo(progressWindow, cancel->rect().center());
        QTest::mouseClick(progressWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        cancelledWhileOpen = p->cancelled();
        boxStillOpen = m->isVisible();
        // The box itself still takes the answer through the same path.
        QPushButton* yes = static_cast<QPushButton*>(m->button(QMessageBox::Yes));
        QTest::mouseClick(m->windowHandle(), Qt::LeftButton, Qt::NoModifier, yes->mapTo(m, yes->rect().center()));
    });
    user.start(5);
    // The answer still counts; the run ends after it.
    EXPECT_EQ(dialogs.msgBox("Remove?", forms::mb::YesNo, ""), forms::mb::Yes);
    EXPECT_EQ(boxParent, progressWindow);
    EXPECT_TRUE(cancelledWhileOpen);
    EXPECT_TRUE(boxStillOpen);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(p->step("Pack1.u", 1));
    p->end();
    EXPECT_FALSE(anyProgressWindowShown());
    dialogs.closeAll();
}

// A run over every row of the real Cache tab with the Qt dialog service:
// Esc while an entry is copied leaves that entry and those before it moved,
// and the rest in the cache, its cache files and Cache.ini untouched.
TEST(QtProgressTest, EscDuringAnExtractionOfTheRealCacheTabStopsAfterTheCurrentEntry)
{
    namespace fs = std::filesystem;
    sorv::testing::Sandbox box;
    box.makeGame("UT2004");
    box.writeSettings("UT2004");
    const int n = 300;
    std::string ini = "[Cache]\r\n";
    for (int i = 0; i < n; ++i) {
        // Counting from 1000 gives every key and package name four digits, 1000 to 1299, so
        // sorting by name and by number gives the same order.
        const std::string key = "K" + std::to_string(1000 + i);
        ini += key + "=Pack" + std::to_string(1000 + i) + ".u\r\n";
        box.write("game/Cache/" + key + ".uxx", key);
    }
    box.write("game/Cache/Cache.ini", ini);

    QtDialogs dialogs;
    dialogs.setProgressDelay(0);
    QString shownAtEsc;
    QTimer user; // presses Esc once the window names an entry
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Some other modal window may be active, and stepText() is empty without a step label or
        // before the first entry. In both cases the timer tries again.
        if (!w || w->objectName() != QStringLiteral("progress") || stepText(w).isEmpty())
            return;
        // Stopped before the key is sent, so that Esc is pressed once only and shownAtEsc keeps
        // its first value.
        user.stop();
        shownAtEsc = stepText(w);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, so Esc comes early in
    // the run.
    user.start(0);
    {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogs.mainWindow()));
        app.main->ctl("optTab", 1).click();
        forms::Control& list = app.main->ctl("lstCache");
        ASSERT_EQ(list.listCount(), n);
        for (int r = 0; r < n; ++r)
            list.setSelected(r, true);
        // Clicked and not set, which takes the path a user does. The value is tested first, since
        // a click on a ticked box would clear it.
        if (app.main->ctl("chkCache").value() != 1)
            app.main->ctl("chkCache").click();
        // The whole extraction runs inside this click, and the timer above fires from within it,
        // so the checks below see the finished state.
        app.main->ctl("btnCache", 0).click();
        EXPECT_FALSE(anyProgressWindowShown());
        ASSERT_FALSE(shownAtEsc.isEmpty());

        // Entries 0..d-1 moved, d..n-1 untouched.
        int d = 0;
        // Counts the packages that arrived without a gap from the first. With Esc pressed on
        // Pack1004.u, five are there and d is 5.
        while (d < n && box.exists("game/System/Pack" + std::to_string(1000 + d) + ".u"))
            ++d;
        // At least one entry moved and at least one left: otherwise the run was not stopped midway
        // and the checks below would show nothing about Esc.
        EXPECT_GE(d, 1);
        EXPECT_LT(d, n);
        // The entry being worked on is still finished. With d = 5 its number is 1000 + 5 - 1 =
        // 1004.
        EXPECT_EQ(shownAtEsc, QStringLiteral("Pack%1.u").arg(1000 + d - 1)); // the last one worked on
        // The expected Cache.ini is built up again from the heading and the lines not moved, in
        // their old order and with the same line ends, since it is compared byte for byte.
        std::string left = "[Cache]\r\n";
        for (int i = 0; i < n; ++i) {
            const std::string key = "K" + std::to_string(1000 + i);
            const bool moved = i < d;
            // Each entry is on exactly one side: its package in System or its file in the cache.
            // This also catches a package that arrived after a gap.
            EXPECT_EQ(box.exists("game/System/Pack" + std::to_string(1000 + i) + ".u"), moved) << i;
            EXPECT_EQ(box.exists("game/Cache/" + key + ".uxx"), !moved) << i;
            if (!moved)
                left += key + "=Pack" + std::to_string(1000 + i) + ".u\r\n";
        }
        EXPECT_EQ(box.read("game/Cache/Cache.ini"), left);
        EXPECT_EQ(list.listCount(), n - d);
        dialogs.closeAll();
    }
}
