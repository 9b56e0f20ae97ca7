// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog service with real Qt dialogs on the offscreen platform. Each
// test answers the dialog it opens from a timer, as a user would.
#include "gui/qt/QtDialogs.h"
#include "gui/qt/Text.h"
#include "gui/qt/tests/NextModal.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

using forms::FileDialogSpec;
using forms::Form;
using forms::Kind;
using sorvqt::QtDialogs;

namespace {

using sorvqt::testing::onNextModal;

namespace {

// Chooses a file in the dialog as a user typing its path would: selectFile
// leaves the name box as it is while that box has the focus, so the path is
// also put into the box.
void chooseFile(QFileDialog* fd, const QString& path)
{
    fd->selectFile(path);
    // "fileNameEdit" is the object name inside Qt's own file dialog. If no such child exists,
    // selectFile alone has to do.
    if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(path);
}

} // namespace

// Each row opens one box, records how it looks from inside the modal handler, answers it, and
// compares the records after msgBox has returned.
TEST(QtDialogsTest, MessageBoxesShowTheStyleAndReturnTheChosenButton)
{
    using B = QMessageBox::StandardButton;
    namespace mb = forms::mb;
    struct Case {
        unsigned style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        B press; // NoButton: the Esc key
        int result;
    };
    // Esc gives the result of the button that stands for leaving the box: Ok where it is the only
    // button, Cancel where there is one.
    const Case cases[] = {
        {mb::OkOnly | mb::Information, B::Ok, QMessageBox::Information, B::Ok, mb::Ok},
        {mb::OkOnly, B::Ok, QMessageBox::NoIcon, B::NoButton, mb::Ok},
        {mb::OkCancel | mb::Exclamation, B::Ok | B::Cancel, QMessageBox::Warning, B::Cancel, mb::Cancel},
        {mb::OkCancel | mb::Exclamation, B::Ok | B::Cancel, QMessageBox::Warning, B::NoButton, mb::Cancel},
        {mb::YesNo | mb::Question, B::Yes | B::No, QMessageBox::Question, B::No, mb::No},
        {mb::YesNo | mb::Critical, B::Yes | B::No, QMessageBox::Critical, B::Yes, mb::Yes},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        QString title, text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Registered before msgBox, which does not return until the box is answered. The handler
        // writes to locals of this iteration, so it has to run before the iteration ends.
        onNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            icon = box->icon();
            if (c.press == B::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        // Rows with Yes and No pass a title of their own; the others pass an empty one to see the
        // fallback title.
        const int result = dialogs.msgBox("Delete \x93old\x94?", c.style, c.style & mb::YesNo ? "Sorvane" : "");
        // The style is printed on failure to tell which row of the table went wrong.
        EXPECT_EQ(result, c.result) << c.style;
        EXPECT_EQ(buttons, c.buttons) << c.style;
        EXPECT_EQ(icon, c.icon) << c.style;
        // The bytes 0x93 and 0x94 are the curly quotes of Windows-1252. The box must show them as
        // U+201C and U+201D, written here in UTF-8.
        EXPECT_EQ(text, QString::fromUtf8("Delete \xe2\x80\x9cold\xe2\x80\x9d?"));
        EXPECT_EQ(title, c.style & mb::YesNo ? QStringLiteral("Sorvane") : QStringLiteral("Sorvane2004"));
    }
}

TEST(QtDialogsTest, InputBoxSitsAtItsTwipsPositionAndCancelGivesNothing)
{
    QtDialogs dialogs;
    QPoint pos;
    QString title, shownDefault;
    onNextModal([&](QWidget* m) {
        pos = m->pos();
        title = m->windowTitle();
        auto* answer = m->findChild<QLineEdit*>(QStringLiteral("answer"));
        ASSERT_NE(answer, nullptr);
        shownDefault = answer->text();
        // The text holds an é, which comes back from inputBox as the two UTF-8 bytes c3 a9.
        answer->setText(QString::fromUtf8("new d\xc3\xa9mo"));
        // Return pressed in the line edit has to accept the dialog by itself; no button is
        // clicked.
        QTest::keyClick(answer, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.inputBox("Insert the new demo name", "Sorvane Demo Rename", "old", 3030, 2580),
              "new d\xc3\xa9mo");
    // The position is given in twips, 15 to a pixel at 96 dpi: 3030 / 15 = 202 and 2580 / 15 =
    // 172.
    EXPECT_EQ(pos, QPoint(202, 172));
    EXPECT_EQ(title, QStringLiteral("Sorvane Demo Rename"));
    EXPECT_EQ(shownDefault, QStringLiteral("old"));

    onNextModal([&](QWidget* m) {
        // Text is typed before cancelling, so the empty result shows that Cancel drops it.
        m->findChild<QLineEdit*>(QStringLiteral("answer"))->setText(QStringLiteral("typed"));
        // The button is found by its caption; contains() also matches one with a leading
        // access-key marker, such as "&Cancel".
        for (auto* b : m->findChildren<QPushButton*>())
            if (b->text().contains(QStringLiteral("Cancel")))
                b->click();
    });
    EXPECT_EQ(dialogs.inputBox("Prompt", "", "", 0, 0), "");
}

TEST(QtDialogsTest, FileDialogsTakeTheFilterTextAndRememberTheFolder)
{
    struct Case {
        const char* filter;
        QStringList qt;
    };
    // The filter text is a run of caption and pattern pairs split by "|". "*.*" has to become "*",
    // because Qt would otherwise want a dot in the name, and ";" between patterns becomes a space.
    // An empty text gives no filters at all.
    const Case cases[] = {
        {"All Files|*.*|Ini Files|*.ini|Text Files|*.txt",
         {QStringLiteral("All Files (*)"), QStringLiteral("Ini Files (*.ini)"), QStringLiteral("Text Files (*.txt)")}},
        {"Pictures|*.bmp;*.gif", {QStringLiteral("Pictures (*.bmp *.gif)")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtDialogs::nameFilters(c.filter), c.qt) << c.filter;
    EXPECT_EQ(QtDialogs::settingsForm(QStringLiteral("/home/u/x.ini")), "\\home\\u\\x.ini");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.ini", "b.txt"}) {
        // The file is closed at the end of each pass and stays on disk empty, which is enough for
        // a dialog that accepts existing files only.
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The canonical path is used because the handlers compare canonical folders; a temporary
    // folder reached through a symbolic link would not match otherwise.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();

    QtDialogs dialogs;
    FileDialogSpec spec;
    spec.title = "Open File";
    spec.filter = "All Files|*.*|Ini Files|*.ini|Text Files|*.txt";
    // Counts from 1: index 2 is the second pair, "Ini Files", as the selected filter checked below
    // shows.
    spec.filterIndex = 2;
    spec.initialFolder = QtDialogs::settingsForm(folder);
    spec.mustExist = true;
    QString filter, shownFolder, title;
    // Starts as a mode other than the expected one, so ExistingFile can only have been read from
    // the dialog.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    onNextModal([&](QWidget* m) {
        auto* fd = qobject_cast<QFileDialog*>(m);
        ASSERT_NE(fd, nullptr);
        filter = fd->selectedNameFilter();
        shownFolder = fd->directory().canonicalPath();
        title = fd->windowTitle();
        mode = fd->fileMode();
        chooseFile(fd, folder + QStringLiteral("/a.ini"));
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(fd, "accept");
    });
    // The path comes back in the settings' form, with backslashes, and not as Qt writes it.
    EXPECT_EQ(dialogs.openFile(spec), QtDialogs::settingsForm(folder + QStringLiteral("/a.ini")));
    EXPECT_EQ(filter, QStringLiteral("Ini Files (*.ini)"));
    EXPECT_EQ(shownFolder, folder);
    EXPECT_EQ(title, QStringLiteral("Open File"));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);

    // Without a folder of its own the next dialog starts where the last
    // file was chosen; cancelled, it gives nothing.
    FileDialogSpec save;
    save.title = "Extract to";
    save.filter = "All Files|*.*";
    // This file exists from the loop above. The spec sets no initialFolder, so the folder the
    // dialog shows has to come from the earlier choice.
    save.fileName = "b.txt";
    save.overwritePrompt = true;
    bool asksOverwrite = false;
    QStringList proposed;
    onNextModal([&](QWidget* m) {
        auto* fd = qobject_cast<QFileDialog*>(m);
        ASSERT_NE(fd, nullptr);
        shownFolder = fd->directory().canonicalPath();
        // Qt states the option the other way round: the prompt is on when DontConfirmOverwrite is
        // off.
        asksOverwrite = !fd->testOption(QFileDialog::DontConfirmOverwrite);
        proposed = fd->selectedFiles();
        fd->reject();
    });
    EXPECT_EQ(dialogs.saveFile(save), "");
    EXPECT_EQ(shownFolder, folder);
    EXPECT_TRUE(asksOverwrite);
    // Stops the test here if nothing was proposed, as front() needs an entry. Only the file name
    // is compared after that, because selectedFiles() gives full paths.
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_EQ(QFileInfo(proposed.front()).fileName(), QStringLiteral("b.txt"));
}

TEST(QtDialogsTest, AFileOrFolderWhoseNameHoldsABackslashIsRefused)
{
    // In the settings' form the backslash is a separator: "sub\\x.ini"
    // would name sub/x.ini, which exists beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sub")));
    // Makes one folder whose name holds a backslash, not two nested ones; this relies on a file
    // system where the backslash is an ordinary character.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("odd\\name")));
    for (const char* name : {"sub\\x.ini", "sub/x.ini", "odd\\name/y.ini"}) {
        QFile f(folder + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* chosen;
        std::string message;
    };
    // The first row has the backslash in the file's own name, the second in the folder above it.
    // The message says which of the two it is and names only that part, not the whole path.
    const Case cases[] = {
        {"sub\\x.ini", "The file 'sub\\x.ini' cannot be used: it holds a path separator.\nNothing was done."},
        {"odd\\name/y.ini", "The folder 'odd\\name' cannot be used: it holds a path separator.\nNothing was done."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // A fresh service for each row, so no folder remembered from one row can influence the
        // next.
        QtDialogs dialogs;
        FileDialogSpec spec;
        spec.title = "Open File";
        spec.initialFolder = QtDialogs::settingsForm(folder);
        spec.mustExist = true;
        QString text, title;
        onNextModal([&](QWidget* m) {
            auto* fd = qobject_cast<QFileDialog*>(m);
            ASSERT_NE(fd, nullptr);
            chooseFile(fd, folder + QLatin1Char('/') + QString::fromLatin1(c.chosen));
            // Registered from inside the first handler, once the file dialog has been met, so that
            // it waits for the message box; and before accept(), which sets off the refusal.
            onNextModal([&](QWidget* box) {
                auto* mbox = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(mbox, nullptr);
                text = mbox->text();
                title = mbox->windowTitle();
                mbox->accept();
            });
            QMetaObject::invokeMethod(fd, "accept");
        });
        // To the caller a refused choice looks the same as a cancelled dialog: an empty path.
        EXPECT_EQ(dialogs.openFile(spec), "");
        EXPECT_EQ(sorvqt::toBytes(text), c.message);
        EXPECT_EQ(sorvqt::toBytes(title), "Sorvane2004");
    }
}

TEST(QtDialogsTest, ShowModalRunsUntilTheFormIsUnloaded)
{
    QtDialogs dialogs;
    Form owner("FOwner");
    owner.setCaption("Owner");
    owner.setSize(6000, 6000);
    dialogs.show(owner);
    ASSERT_NE(dialogs.mainWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogs.mainWindow()));

    Form modal("FModal");
    modal.setCaption("Modal");
    modal.setSize(3000, 1500);
    // This border should give a tool window without minimize and maximize buttons, which the flag
    // checks below look for.
    modal.border = forms::BorderStyle::FixedToolWindow;
    modal.showInTaskbar = false;
    modal.startPosition = forms::StartPosition::CenterOwner;
    forms::Control& ok = modal.add(Kind::Button, "btnGo").at(120, 120, 1215, 375).caption("Ok");
    // Runs inside showModal's event loop. Unloading the form here is what lets showModal return;
    // without it the test would hang.
    ok.onClick = [&] {
        modal.markShown(false);
        modal.unload();
    };

    // Kept because the window is looked at again after its form has been unloaded.
    QWidget* ownerWindow = dialogs.mainWindow();
    Qt::WindowFlags flags;
    QPoint centre;
    QWidget* parent = nullptr;
    // Flags, position and parent are noted while the form is up: once showModal has returned, the
    // form has no window left to ask.
    onNextModal([&](QWidget* m) {
        flags = m->windowFlags();
        centre = m->geometry().center();
        parent = m->parentWidget();
        QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("btnGo")), Qt::LeftButton);
    });
    dialogs.showModal(modal, &owner);
    EXPECT_FALSE(modal.loaded());
    EXPECT_EQ(sorvqt::windowOf(modal), nullptr);
    EXPECT_FALSE(bool(modal.observer)); // the form is free again
    EXPECT_EQ(parent, ownerWindow);
    // The mask removes the hint bits and leaves the window type. Equality is needed because
    // Qt::Tool shares bits with Qt::Dialog and Qt::Popup, so testing single bits would not tell
    // them apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Leaves room for rounding to whole pixels: one pixel off in each direction makes a length of
    // 2.
    EXPECT_LE((centre - ownerWindow->geometry().center()).manhattanLength(), 2);

    // Once the main form has been unloaded the event loop does not run.
    owner.closeBox();
    // Unloading the form hides its window but does not delete it yet, so the pointer can still be
    // used here.
    EXPECT_FALSE(ownerWindow->isVisible());
    EXPECT_EQ(dialogs.run(), 0);
    // Needed before the end of the test: `owner` is declared after `dialogs` and so is destroyed
    // first, and by then nothing may observe it any more.
    dialogs.closeAll();
    EXPECT_FALSE(bool(owner.observer));
}

} // namespace
