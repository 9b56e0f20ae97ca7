// SPDX-License-Identifier: GPL-3.0-or-later
// Sorvane2004: the program's entry. The behaviour starts the forms; Qt
// renders them and runs the event loop until the main window is unloaded.
// One window runs per settings folder: a later start hands its demo files
// to it and ends.
#include "app/App.h"
#include "entry/Program.h"
#include "gui/qt/FileDrops.h"
#include "gui/qt/FontConfig.h"
#include "gui/qt/Icons.h"
#include "gui/qt/Options.h"
#include "gui/qt/QtDialogs.h"
#include "gui/qt/SingleInstance.h"
#include "gui/qt/Widgets.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <cstring>
#include <exception>
#include <iostream>

namespace {

// Files handed over by later starts, opened once the main window is up and
// no modal window is open over it.
struct Handover {
    sorvqt::QtDialogs* dialogs = nullptr;
    sorv::App* app = nullptr; // while the program runs
    std::vector<std::string> pending;

    void bringToFront()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && dialogs)
            w = dialogs->mainWindow();
        if (!w)
            return;
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
    }

    void deliver()
    {
        if (!app || !app->main || pending.empty())
            return;
        if (QApplication::activeModalWidget()) {
            QTimer::singleShot(250, qApp, [this] { deliver(); });
            return;
        }
        std::vector<std::string> files;
        files.swap(pending);
        sorv::openFiles(*app, files);
    }

    void request(const std::vector<std::string>& files)
    {
        plat::logLine("second start handed over " + std::to_string(files.size()) + " file(s)");
        bringToFront();
        pending.insert(pending.end(), files.begin(), files.end());
        QTimer::singleShot(0, qApp, [this] { deliver(); });
    }
};

} // namespace

int main(int argc, char** argv)
{
    const sorv::CommandLine line = sorvqt::parseOptions(argc, argv);
    if (const int rc = sorvqt::answerOptions(line, std::cout, std::cerr); rc >= 0)
        return rc;
    bool styleAsked = !qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE");
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-style", 6) == 0)
            styleAsked = true;

    // The font configuration loads while Qt reaches the window system.
    sorvqt::FontConfigLoad fonts;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane2004"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(sorvqt::kDesktopId));
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string settingsFolder = plat::programFolder();
    sorvqt::SingleInstance single(settingsFolder);
    switch (single.claim(line.files)) {
    case sorvqt::SingleInstance::Role::First: break;
    case sorvqt::SingleInstance::Role::HandedOver: return 0;
    case sorvqt::SingleInstance::Role::NoAnswer:
        std::cerr << "Sorvane2004: the program runs already for the settings folder " << settingsFolder
                  << " but does not answer\n";
        return 1;
    }
    Handover handover;
    single.onRequest = [&handover](const std::vector<std::string>& files) { handover.request(files); };

    // Fusion draws the forms' small controls (17-pixel tab buttons)
    // cleanly; the colours still come from the desktop's palette.
    if (!styleAsked)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(sorvqt::programIcon());
    fonts.wait();

    int rc = 0;
    sorvqt::QtDialogs dialogs;
    handover.dialogs = &dialogs;
    try {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        if (sorvqt::FormWindow* w = dialogs.mainWindow())
            sorvqt::acceptFileDrops(*w);
        handover.app = &app;
        handover.pending.insert(handover.pending.begin(), line.files.begin(), line.files.end());
        QTimer::singleShot(0, &qapp, [&handover] { handover.deliver(); });
        rc = dialogs.run();
        handover.app = nullptr;
        dialogs.closeAll();
    } catch (const std::exception& e) {
        handover.app = nullptr;
        // The forms are gone with the App: the windows go without them.
        dialogs.discardAll();
        sorvqt::reportFailure(e.what());
        rc = 1;
    }
    single.onRequest = nullptr;
    return rc;
}
