// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/QtDialogs.h"

#include "gui/qt/QtProgress.h"
#include "gui/qt/Text.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvqt {

// Puts the forms layer's requests for dialogs on screen as Qt windows and hands back the answers
// in the forms' own codes and byte strings. Boxes take their owner from topWindow, which looks at
// the progress window first, then the newest modal form, then the main window. Windows are held
// through QPointer, so one that Qt deletes together with its owner reads as null here. showModal
// and msgBox wait in nested event loops, while show returns at once and run waits for the main
// window to go.
QtDialogs::QtDialogs() : lastFolder_(plat::currentFolder()), progressDelayMs_(QtProgress::kDelayMs)
{
}

QtDialogs::~QtDialogs()
{
    discardAll();
}

void QtDialogs::discardAll()
{
    // The main window goes last because others may be its Qt children. Had a parent taken a window
    // along, its QPointer would read null and the delete would do nothing.
    for (auto& w : modal_)
        delete w.data();
    for (auto& w : others_)
        delete w.data();
    delete main_.data();
    modal_.clear();
    others_.clear();
}

void QtDialogs::closeAll()
{
    // A live window is detached from its form before the delete; the test skips windows that an
    // earlier delete in this pass took along as children.
    auto release = [](QPointer<FormWindow>& w) {
        if (!w)
            return;
        w->detach();
        delete w.data();
    };
    for (auto& w : modal_)
        release(w);
    for (auto& w : others_)
        release(w);
    release(main_);
    modal_.clear();
    others_.clear();
}

QWidget* QtDialogs::topWindow() const
{
    if (progressWindow_ && progressWindow_->isVisible())
        return progressWindow_.data();
    // Walks back from the newest modal window and passes over entries whose window was deleted or
    // whose form has gone but is not yet popped.
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
        if (*it && !(*it)->gone())
            return it->data();
    if (main_ && !main_->gone() && main_->isVisible())
        return main_.data();
    return QApplication::activeWindow();
}

// ------------------------------------------------------------ message box

int QtDialogs::msgBox(const std::string& text, unsigned style, const std::string& title)
{
    QWidget* owner = topWindow();
    // The test for null matters: with no owner and no progress window both pointers are null and
    // would compare equal, and the box would be run as if during a run.
    const bool duringRun = owner && owner == progressWindow_.data();
    QMessageBox box(owner);
    box.setWindowTitle(fromBytes(title.empty() ? std::string(forms::kAppTitle) : title));
    box.setTextFormat(Qt::PlainText);
    box.setText(fromBytes(text));
    switch (style & forms::mb::IconMask) {
    case forms::mb::Critical: box.setIcon(QMessageBox::Critical); break;
    case forms::mb::Question: box.setIcon(QMessageBox::Question); break;
    case forms::mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case forms::mb::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    using B = QMessageBox::StandardButton;
    std::vector<B> buttons;
    switch (style & forms::mb::ButtonMask) {
    case forms::mb::OkCancel: buttons = {B::Ok, B::Cancel}; break;
    case 2: buttons = {B::Abort, B::Retry, B::Ignore}; break;
    case 3: buttons = {B::Yes, B::No, B::Cancel}; break;
    case forms::mb::YesNo: buttons = {B::Yes, B::No}; break;
    case 5: buttons = {B::Retry, B::Cancel}; break;
    default: buttons = {B::Ok}; break;
    }
    QMessageBox::StandardButtons set;
    for (B b : buttons)
        set |= b;
    box.setStandardButtons(set);
    // The first button is the default unless the style names the second or third.
    const std::size_t def = std::min<std::size_t>((style >> 8) & 3, buttons.size() - 1);
    // Bits 8 and 9 of the style hold the index, so 0x100 picks the second button. The minimum
    // keeps it inside the list: index 2 on a Yes/No box picks No.
    box.setDefaultButton(buttons[def]);
    // Esc and the close box answer Cancel where there is one, else the sole button; other sets are
    // left to Qt's own choice of an escape button.
    if (set & B::Cancel)
        box.setEscapeButton(B::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons[0]);
    if (duringRun) {
        // A question asked during a run sits on the progress window and
        // leaves it usable (the progress window blocks the rest): Cancel
        // can be pressed while the box is open and ends the run after the
        // answer.
        box.setWindowModality(Qt::NonModal);
        // exec() would make the box modal again, so it is shown plainly and this local loop holds
        // the caller until the box has finished.
        QEventLoop answered;
        QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
        box.show();
        answered.exec();
    } else {
        box.exec();
    }
    B chosen = box.standardButton(box.clickedButton());
    // A box closed without a clicked button still needs an answer: Cancel if offered, then No,
    // then the first button.
    if (chosen == B::NoButton)
        chosen = (set & B::Cancel) ? B::Cancel : (set & B::No) ? B::No : buttons[0];
    switch (chosen) {
    case B::Ok: return forms::mb::Ok;
    case B::Cancel: return forms::mb::Cancel;
    case B::Abort: return 3;
    case B::Retry: return 4;
    case B::Ignore: return 5;
    case B::Yes: return forms::mb::Yes;
    case B::No: return forms::mb::No;
    default: return forms::mb::Cancel;
    }
}

// -------------------------------------------------------------- input box

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                                int xTwips, int yTwips)
{
    QDialog dlg(topWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dlg.setObjectName(QStringLiteral("inputBox"));
    dlg.setWindowTitle(fromBytes(title.empty() ? std::string(forms::kAppTitle) : title));

    // The prompt at the top left, OK and Cancel on the right, the answer
    // across the bottom.
    auto* grid = new QGridLayout(&dlg);
    auto* label = new QLabel(fromBytes(prompt), &dlg);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMinimumWidth(240);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, &dlg);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    ok->setDefault(true);
    auto* edit = new QLineEdit(fromBytes(defaultText), &dlg);
    edit->setObjectName(QStringLiteral("answer"));
    edit->selectAll();
    // A screen reader names the answer by the prompt.
    label->setBuddy(edit);
    edit->setAccessibleName(label->text());
    grid->addWidget(label, 0, 0);
    grid->addWidget(buttons, 0, 1, Qt::AlignTop);
    grid->addWidget(edit, 1, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setRowMinimumHeight(0, 70);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // The size the layout asks for, but at least 360 by 140 pixels, and fixed from then on.
    dlg.setFixedSize(dlg.sizeHint().expandedTo(QSize(360, 140)));
    // The position comes in twips: 1500 become 100 pixels.
    dlg.move(px(xTwips), px(yTwips));
    edit->setFocus();
    // Cancel, Esc and the close box give an empty string, which the caller cannot tell from an
    // empty answer.
    if (dlg.exec() != QDialog::Accepted)
        return "";
    return toBytes(edit->text());
}

// ----------------------------------------------------------- file dialogs

QStringList QtDialogs::nameFilters(const std::string& filter)
{
    const QStringList parts = fromBytes(filter).split(QLatin1Char('|'));
    QStringList out;
    // Takes the parts in pairs, description then patterns, and drops a last part without a
    // partner. "All Files|*.*|Ini Files|*.ini" gives "All Files (*)" and "Ini Files (*.ini)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" matches every file, names without a dot included.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            if (!p.isEmpty())
                patterns << p;
        }
        // A pair without a usable pattern lists every file, so the filter's brackets are not left
        // empty.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

// Each slash becomes a backslash, so /home/x/a.ini turns into \home\x\a.ini. A backslash inside a
// native name would then look like a separator, which is why fileDialog checks the names before it
// calls this.
std::string QtDialogs::settingsForm(const QString& nativePath)
{
    std::string s = toBytes(QDir::fromNativeSeparators(nativePath));
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

std::string QtDialogs::fileDialog(const forms::FileDialogSpec& spec, bool save)
{
    QFileDialog dlg(topWindow(), fromBytes(spec.title));
    dlg.setObjectName(save ? QStringLiteral("saveFile") : QStringLiteral("openFile"));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(!save && spec.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (save && !spec.overwritePrompt)
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = nameFilters(spec.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex counts from 1; 0, a negative number or one past the end selects the first
        // filter.
        const int idx = spec.filterIndex >= 1 && spec.filterIndex <= filters.size() ? spec.filterIndex - 1 : 0;
        dlg.selectNameFilter(filters[idx]);
    }
    std::string folder = lastFolder_;
    if (!spec.initialFolder.empty()) {
        const std::string native = plat::toNative(spec.initialFolder);
        // A folder that does not exist after conversion is passed over, and the dialog starts in
        // the last one used.
        if (QFileInfo(QString::fromStdString(native)).isDir())
            folder = native;
    }
    dlg.setDirectory(QString::fromStdString(folder));
    if (!spec.fileName.empty())
        dlg.selectFile(fromBytes(spec.fileName));
    if (dlg.exec() != QDialog::Accepted)
        return "";
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return "";
    const QFileInfo info(chosen.front());
    // A backslash in a native name is a separator in the settings' form, so
    // such a path would name another file: a file or folder whose name that
    // form cannot carry is refused, and nothing is chosen.
    const QStringList parts = info.absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        std::string name = toBytes(parts[i]);
        const std::string_view why = plat::nameUnfitReason(name);
        if (why.empty())
            continue;
        // Control characters are shown as question marks, so a line break in a name cannot split
        // the message.
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        msgBox(std::string(i + 1 == parts.size() ? "The file '" : "The folder '") + name +
                   "' cannot be used: " + std::string(why) + ".\r\nNothing was done.",
               forms::mb::OkOnly | forms::mb::Exclamation, forms::kAppTitle);
        return "";
    }
    // Reached only with an accepted and usable choice, so a cancelled or refused dialog leaves the
    // start folder alone. It is kept in native form, unlike the path returned.
    lastFolder_ = toBytes(info.absolutePath());
    return settingsForm(info.absoluteFilePath());
}

std::string QtDialogs::openFile(const forms::FileDialogSpec& spec)
{
    return fileDialog(spec, false);
}

std::string QtDialogs::saveFile(const forms::FileDialogSpec& spec)
{
    return fileDialog(spec, true);
}

// ------------------------------------------------------------------ forms

void QtDialogs::showModal(forms::Form& form, forms::Form* owner)
{
    QWidget* ownerWindow = owner ? static_cast<QWidget*>(windowOf(*owner)) : topWindow();
    QPointer<FormWindow> win = new FormWindow(form, ownerWindow);
    win->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Set before open(), so that a form which goes while it is being opened is reported too.
    win->onGone = [&loop] { loop.quit(); };
    // Listed before it opens, so that boxes raised by the form's own code find this window through
    // topWindow.
    modal_.push_back(win);
    win->open();
    // A form may be gone already when open() returns. The quit() then came before the loop ran and
    // had no effect, so entering the loop would wait for a signal that is past.
    if (win && !win->gone())
        loop.exec(QEventLoop::DialogExec);
    // The list is empty here when closeAll or discardAll ran inside the loop; the window is then
    // deleted too and win reads null.
    if (!modal_.empty())
        modal_.pop_back();
    if (win) {
        win->detach();
        delete win.data();
    }
    if (ownerWindow)
        ownerWindow->activateWindow();
}

void QtDialogs::show(forms::Form& form)
{
    if (FormWindow* existing = windowOf(form); existing && !existing->gone()) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return;
    }
    // mainShown_ is not set back, even by closeAll, so only the first form shown through this
    // object becomes the main window.
    const bool isMain = !mainShown_;
    auto* win = new FormWindow(form, isMain ? nullptr : static_cast<QWidget*>(main_.data()));
    if (isMain) {
        mainShown_ = true;
        main_ = win;
        // mainLoop_ is null outside run(), so a main form that goes before the loop starts quits
        // nothing; run() tests for that case itself.
        win->onGone = [this] {
            if (mainLoop_)
                mainLoop_->quit();
        };
    } else {
        others_.push_back(win);
        // Deletion waits for the event loop, since the window may still be inside the call that
        // reports it gone. Its entry in others_ stays and reads null afterwards.
        win->onGone = [win] { win->deleteLater(); };
    }
    win->open();
}

std::unique_ptr<forms::Progress> QtDialogs::progress()
{
    // The callback refers to this object, so a progress with an open window has to end before the
    // dialogs are destroyed.
    return std::make_unique<QtProgress>(topWindow(), progressDelayMs_,
                                        [this](QWidget* window) { progressWindow_ = window; });
}

int QtDialogs::run()
{
    if (!main_ || main_->gone())
        return 0;
    QEventLoop loop;
    mainLoop_ = &loop;
    const int rc = loop.exec();
    mainLoop_ = nullptr;
    return rc;
}

} // namespace sorvqt
