// SPDX-License-Identifier: GPL-3.0-or-later
// Sorvane2004: the program's entry. The behaviour starts the forms; Qt
// renders them and runs the event loop until the main window is unloaded.
#include "app/App.h"
#include "entry/Program.h"
#include "gui/qt/FontConfig.h"
#include "gui/qt/Icons.h"
#include "gui/qt/Options.h"
#include "gui/qt/QtDialogs.h"
#include "gui/qt/Widgets.h"

#include <QApplication>
#include <QStyle>

#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (const int rc = sorvqt::answerOptions(argc, argv, std::cout, std::cerr); rc >= 0)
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
    // Fusion draws the forms' small controls (17-pixel tab buttons)
    // cleanly; the colours still come from the desktop's palette.
    if (!styleAsked)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(sorvqt::programIcon());
    fonts.wait();

    int rc = 0;
    sorvqt::QtDialogs dialogs;
    try {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        rc = dialogs.run();
        dialogs.closeAll();
    } catch (const std::exception& e) {
        // The forms are gone with the App: the windows go without them.
        dialogs.discardAll();
        sorvqt::reportFailure(e.what());
        rc = 1;
    }
    return rc;
}
