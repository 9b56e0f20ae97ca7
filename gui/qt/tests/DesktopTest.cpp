// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the desktop: one run per settings folder through the local
// socket, and files dropped on the real main window.
#include "app/App.h"
#include "entry/Program.h"
#include "gui/qt/FileDrops.h"
#include "gui/qt/QtDialogs.h"
#include "gui/qt/SingleInstance.h"
#include "gui/qt/tests/NextModal.h"
#include "packreader/testing/DemoWriter.h"
#include "tests/support/Sandbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A later start's claim, made on a thread of its own while this thread's
// event loop lets the first run answer.
sorvqt::SingleInstance::Role claimElsewhere(const std::string& folder, const std::vector<std::string>& files,
                                            int waitMs = 5000)
{
    // Written by the worker thread and polled here, hence atomic. `role` can stay a plain variable
    // because it is read only after wait(), when the worker has finished.
    std::atomic<bool> done = false;
    sorvqt::SingleInstance::Role role{};
    QThread* t = QThread::create([&] {
        // The later instance is built, used and destroyed on the worker, so it is gone by the time
        // this function returns.
        sorvqt::SingleInstance later(folder);
        role = later.claim(files, waitMs);
        done = true;
    });
    t->start();
    QElapsedTimer clock;
    clock.start();
    // Gives up 5 seconds after the claim's own limit: with the default 5000 ms the loop ends after
    // 10 seconds at the latest.
    while (!done && clock.elapsed() < waitMs + 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The lambda holds references to this function's locals, so the thread must have ended before
    // they go out of scope. There is no time limit here: a claim that outlasts the loop is still
    // waited for.
    t->wait();
    delete t;
    return role;
}

TEST(SingleInstanceQt, ALaterStartHandsItsFilesToTheFirstOfItsSettingsFolder)
{
    sorv::testing::Sandbox box;
    fs::create_directories(box.below("other"));
    sorvqt::SingleInstance first(box.tool());
    std::vector<std::vector<std::string>> received;
    first.onRequest = [&](const std::vector<std::string>& files) { received.push_back(files); };
    ASSERT_EQ(first.claim({}), sorvqt::SingleInstance::Role::First);
    EXPECT_TRUE(first.socketPath().startsWith(QString::fromStdString(box.below("run"))));
    EXPECT_TRUE(first.socketPath().contains(QStringLiteral("sorvane2004-")));

    // The second name is "été.dem" in UTF-8, so the comparison below also covers bytes outside
    // ASCII. Neither path needs to exist, as the claim only passes the names on.
    const std::vector<std::string> files = {"/some/where/Duel.demo4", "/x/\xC3\xA9t\xC3\xA9.dem"};
    EXPECT_EQ(claimElsewhere(box.tool(), files), sorvqt::SingleInstance::Role::HandedOver);
    // A start without files still counts as a request and arrives as an empty list, which is why
    // two entries are expected below.
    EXPECT_EQ(claimElsewhere(box.tool(), {}), sorvqt::SingleInstance::Role::HandedOver);
    // Lets a request still waiting in the event queue reach the callback before the entries are
    // counted.
    QTest::qWait(50);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], files);
    EXPECT_TRUE(received[1].empty());

    // Another settings folder has a run of its own.
    sorvqt::SingleInstance other(box.below("other"));
    // `first` is still alive at this point, so the second First role shows that the claim is tied
    // to the folder and not to the program as a whole.
    EXPECT_NE(other.socketPath(), first.socketPath());
    EXPECT_EQ(other.claim({}), sorvqt::SingleInstance::Role::First);
}

TEST(SingleInstanceQt, TheFolderIsFreeAgainWhenTheFirstRunEnds)
{
    sorv::testing::Sandbox box;
    {
        // The inner block ends this instance before the next one is built on the same folder.
        sorvqt::SingleInstance first(box.tool());
        ASSERT_EQ(first.claim({}), sorvqt::SingleInstance::Role::First);
    }
    sorvqt::SingleInstance next(box.tool());
    // Claimed directly on this thread: with the first run gone, nobody needs this thread's event
    // loop to answer.
    EXPECT_EQ(next.claim({}, 1000), sorvqt::SingleInstance::Role::First);
}

TEST(FileDropsQt, ADemoDroppedOnTheMainWindowIsSelectedOnTheDemoTab)
{
    sorv::testing::Sandbox box;
    box.makeGame("UT2004");
    box.writeSettings("UT2004");
    fs::create_directories(box.below("game/Demos"));
    vandrel::testing::writeDemo(box.below("game/Demos/Alpha.demo4"), {"WELCOME"});
    // The file to drop lies outside the game's Demos folder, so the drop has to ask whether to
    // copy it. Alpha gives the list another entry, so the selected row is checked by name.
    fs::create_directories(box.below("downloads"));
    vandrel::testing::writeDemo(box.below("downloads/Dropped.demo4"), {"WELCOME"});
    // Declared outside the block so that it outlives the App, which is constructed with a
    // reference to it.
    sorvqt::QtDialogs dialogs;
    {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        sorvqt::FormWindow* win = dialogs.mainWindow();
        ASSERT_NE(win, nullptr);
        sorvqt::acceptFileDrops(*win);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
        EXPECT_TRUE(win->acceptDrops());

        // The drag and drop events keep only a pointer to the mime data, so it has to live until
        // both have been sent.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(box.below("downloads/Dropped.demo4")))});
        const QPoint at(100, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QString question;
        // Must be in place before the drop is sent, since the question waits for an answer. Inside
        // the lambda `box` is the message box and hides the sandbox of the same name.
        sorvqt::testing::onNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win, &drop);
        EXPECT_TRUE(drop.isAccepted());
        forms::Control& list = app.main->ctl("lstDemos");
        QElapsedTimer clock;
        clock.start();
        // Polls for up to 5 seconds, as the list may change only after the drop event has
        // returned. The index is tested first so that item() is not asked for row -1. A timeout
        // just leaves the loop, and the checks below report it.
        while (list.listIndex() < 0 || list.item(list.listIndex()) != "Dropped") {
            if (clock.elapsed() > 5000)
                break;
            QTest::qWait(20);
        }
        EXPECT_TRUE(question.contains(QStringLiteral("Copy it into")));
        EXPECT_EQ(app.main->ctl("optTab", 2).value(), 1);
        ASSERT_GE(list.listIndex(), 0);
        EXPECT_EQ(list.item(list.listIndex()), "Dropped");
        EXPECT_TRUE(fs::exists(box.below("game/Demos/Dropped.demo4")));

        // What is no local file is not taken.
        QMimeData web;
        // The name ends in .demo4 like an acceptable demo, so the refusal has to come from the URL
        // not being a local file.
        web.setUrls({QUrl(QStringLiteral("https://example.org/a.demo4"))});
        QDragEnterEvent webEnter(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win, &webEnter);
        EXPECT_FALSE(webEnter.isAccepted());
        // Called while the App is alive, because the windows show forms that go with it.
        dialogs.closeAll();
    }
}

} // namespace
