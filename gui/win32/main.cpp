// SPDX-License-Identifier: GPL-3.0-or-later
// Sorvane2004 on Windows: the program's entry. The behaviour starts the
// forms; the Win32 renderer shows them and runs the message loop until the
// main window is unloaded.
#include "app/App.h"
#include "entry/Program.h"
#include "gui/win32/Win32Dialogs.h"

#include <exception>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);

    int rc = 0;
    sorvw32::Win32Dialogs dialogs;
    try {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        rc = dialogs.run();
        dialogs.closeAll();
    } catch (const std::exception& e) {
        // The forms are gone with the App: the windows go without them.
        dialogs.discardAll();
        sorvw32::reportFailure(e.what());
        rc = 1;
    }
    return rc;
}
