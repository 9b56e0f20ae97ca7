// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window through the real start-up, rendered on the
// offscreen platform over a sandboxed program and game folder.
#include "app/App.h"
#include "entry/Program.h"
#include "gui/qt/QtDialogs.h"
#include "gui/qt/Widgets.h"
#include "gui/qt/tests/NextModal.h"
#include "tests/support/Sandbox.h"

#include <QAccessible>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Closes any message box that would otherwise block the test, keeping its text.
class BoxWatch {
public:
    // The timer also fires in the nested event loop that a modal box runs, which is how a box can
    // be closed while the code that opened it is still waiting.
    BoxWatch()
    {
        // The lambda holds this, and the connection ends with timer_, a member, so it is not
        // called once the watch is gone.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The text is read before the box is rejected, since its owner may destroy it
                // after that.
                texts.push_back(box->text().toStdString());
                box->reject();
            }
        });
        timer_.start(20);
    }
    // Declared before timer_, so it is still there when the timer is destroyed.
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

TEST(MainWindowQt, RendersFSorvaneAndSwitchesTabs)
{
    // Game folder and settings are written first, because startProgram() runs over them.
    sorv::testing::Sandbox box;
    box.makeGame("UT2004");
    box.writeSettings("UT2004");
    BoxWatch watch;
    sorvqt::QtDialogs dialogs;
    {
        // The inner block ends the App before the checks on files and message boxes, while
        // dialogs, which it was given, outlives it.
        sorv::App app(dialogs);
        sorv::startProgram(app);
        sorvqt::FormWindow* win = dialogs.mainWindow();
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
        // An index of -1 stands for a control that is not part of an array.
        auto w = [&](const char* name, int index = -1) { return win->widgetFor(app.main->ctl(name, index)); };

        EXPECT_EQ(win->windowTitle(), QStringLiteral("Sorvane 2004"));
        EXPECT_EQ(win->size(), QSize(385, 427));
        struct Case {
            const char* name;
            int index;
            QRect px;
        };
        // geometry() counts from the parent's corner, not the window's. The page frame starts at
        // -8 and is 441 wide, so it ends at 433, past the 385 pixels of the window, and its side
        // edges are cut off.
        const Case cases[] = {
            {"optTab", 3, QRect(288, 72, 89, 17)},        {"frmMain", 2, QRect(-8, 96, 441, 289)},
            {"lstProfiles", -1, QRect(44, 32, 161, 108)}, {"btnGo", 0, QRect(304, 232, 81, 41)},
            {"btnGo", 2, QRect(8, 395, 81, 25)},          {"lblVer", -1, QRect(248, 416, 129, 9)},
        };
        for (const Case& c : cases)
            EXPECT_EQ(w(c.name, c.index)->geometry(), c.px) << c.name;
        EXPECT_EQ(static_cast<QLabel*>(w("lblVer"))->text(), QStringLiteral("v0.4 build 23"));
        EXPECT_EQ(static_cast<QPushButton*>(w("btnGo", 0))->text(), QStringLiteral("&Play"));
        EXPECT_TRUE(static_cast<QPushButton*>(w("optTab", 0))->isChecked());
        EXPECT_TRUE(static_cast<QPushButton*>(w("btnGo", 0))->isDefault());
        auto* profiles = static_cast<sorvqt::ListWidget*>(w("lstProfiles"));
        ASSERT_GE(profiles->count(), 1);
        EXPECT_EQ(profiles->currentRow(), app.main->ctl("lstProfiles").listIndex());

        // A click on the Cache tab: its page in front, its default button, the
        // focus on its list.
        QTest::mouseClick(w("optTab", 1), Qt::LeftButton);
        // childAt() wants window coordinates, so the point is taken from the page by way of the
        // screen. For a page at (-8, 96) the point (200, 150) becomes (192, 246).
        const QPoint inPage = win->mapFromGlobal(w("frmMain", 1)->mapToGlobal(QPoint(200, 150)));
        QWidget* at = win->childAt(inPage);
        // childAt() gives the innermost widget, so a control lying on the page proves the page is
        // in front just as the page itself does.
        EXPECT_TRUE(at == w("frmMain", 1) || w("frmMain", 1)->isAncestorOf(at));
        EXPECT_TRUE(static_cast<QPushButton*>(w("btnCache", 0))->isDefault());
        EXPECT_FALSE(static_cast<QPushButton*>(w("optTab", 0))->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), w("lstCache"));

        // Esc closes the program through its shut-down.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(app.main->loaded());
        EXPECT_FALSE(win->isVisible());
        // The main window is already closed here, so run() has to return and not wait for it.
        EXPECT_EQ(dialogs.run(), 0);
        dialogs.closeAll();
    }
    EXPECT_TRUE(box.exists("tool/Sorv2004.ini"));
    // The message is put together only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(watch.texts.empty()) << watch.texts.front();
}

TEST(MainWindowQt, AccessKeysOfHiddenPagesDoNothingAndEveryControlHasItsName)
{
    sorv::testing::Sandbox box;
    box.makeGame("UT2004");
    box.writeSettings("UT2004");
    BoxWatch watch;
    sorvqt::QtDialogs dialogs;
    {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        sorvqt::FormWindow* win = dialogs.mainWindow();
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
        auto w = [&](const char* name, int index = -1) { return win->widgetFor(app.main->ctl(name, index)); };

        // Profiles in front: "Extract &to..." lies behind and does nothing.
        int modals = 0;
        QString title;
        // The handler stays armed as long as no modal window appears, so this one call serves both
        // presses of Alt+T. It holds locals by reference and runs once.
        sorvqt::testing::onNextModal([&](QWidget* m) {
            ++modals;
            title = m->windowTitle();
            m->close();
        });
        QTest::keyClick(win, Qt::Key_T, Qt::AltModifier);
        // The handler looks every 5 ms, so 100 ms gives it about twenty chances to catch a dialog
        // that should not be there.
        QTest::qWait(100);
        EXPECT_EQ(modals, 0);
        EXPECT_FALSE(w("btnCache", 1)->isVisible());
        // On the Cache page it opens the dialog.
        QTest::mouseClick(w("optTab", 1), Qt::LeftButton);
        QTest::keyClick(win, Qt::Key_T, Qt::AltModifier);
        // Read with no wait after the key click: the dialog has to open, be closed by the handler
        // and return within it.
        EXPECT_EQ(modals, 1);
        EXPECT_EQ(title, QStringLiteral("Extract to"));

        // Back to Profiles, because the checks on the window's children below expect that page in
        // front.
        QTest::mouseClick(w("optTab", 0), Qt::LeftButton);
        struct Case {
            const char* name;
            int index;
            const char* accessible;
        };
        // The names are asked for pages behind as well, such as lstCache while Profiles is in
        // front, and a text box and scroll bar may share one name.
        const Case cases[] = {
            {"lstProfiles", -1, "User"},
            {"lstConfig", -1, "UT2004"},
            {"btnProfile", 1, "Delete"},
            {"btnConfig", 3, "Rename"},
            {"btnGo", 1, "UnrealEd"},
            {"optTab", 2, "Demo"},
            {"txtCache", -1, "Purge Cache Days"},
            {"hscCache", -1, "Purge Cache Days"},
            {"lstCache", -1, "Cache"},
            {"lstPacks", -1, "Possible Missing Packages"},
            {"txtDemoLevel", -1, "Level"},
            {"btnDemos", 3, "Rename"},
        };
        for (const Case& c : cases) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w(c.name, c.index));
            ASSERT_NE(i, nullptr) << c.name;
            EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(c.accessible)) << c.name;
        }
        // The window shows the page in front and the always-shown rows; the
        // pages behind and the hidden "Edit User..." are not among them.
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(win);
        EXPECT_EQ(top->role(), QAccessible::Window);
        std::vector<QString> pages;
        // Only children with the grouping role are collected. A page behind that was still listed
        // would add a second name and fail the comparison.
        for (int k = 0; k < top->childCount(); ++k)
            if (top->child(k)->role() == QAccessible::Grouping)
                pages.push_back(top->child(k)->text(QAccessible::Name));
        EXPECT_EQ(pages, std::vector<QString>{QStringLiteral("Profiles")});
        QAccessibleInterface* page = QAccessible::queryAccessibleInterface(w("frmMain", 0));
        // A hidden button must be missing from the page's children altogether, not just be marked
        // as invisible.
        for (int k = 0; k < page->childCount(); ++k)
            EXPECT_NE(page->child(k)->object(), w("btnProfileEx", 1));
        // The tabs are push buttons as widgets, as the casts in the test above show, but must be
        // announced as radio buttons.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w("optTab", 0))->role(), QAccessible::RadioButton);

        QTest::keyClick(win, Qt::Key_Escape);
        EXPECT_EQ(dialogs.run(), 0);
        dialogs.closeAll();
    }
    EXPECT_TRUE(watch.texts.empty()) << watch.texts.front();
}

} // namespace
