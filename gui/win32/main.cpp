// SPDX-License-Identifier: GPL-3.0-or-later
// Sorvane2004 on Windows: the program's entry. The behaviour starts the
// forms; the Win32 renderer shows them and runs the message loop until the
// main window is unloaded. One window runs per settings folder: a later
// start hands its demo files to it and ends.
#include "app/App.h"
#include "app/CommandLine.h"
#include "entry/Program.h"
#include "gui/win32/Desktop.h"
#include "gui/win32/Win32Dialogs.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <cstdlib>
#include <exception>
#include <functional>
#include <sstream>

namespace {

// Handed-over files wait while a modal window is open over the main window
// (or before it exists); a timer offers them again until they are opened.
std::function<bool()> g_deliver;

void CALLBACK deliverLater(HWND, UINT, UINT_PTR id, DWORD)
{
    if (!g_deliver || g_deliver())
        KillTimer(nullptr, id);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> args;
    for (int i = 0; i < __argc; ++i)
        args.emplace_back(__argv[i] ? __argv[i] : "");
    const sorv::RendererOptions none;
    const sorv::CommandLine line = sorv::parseCommandLine(args, none);
    {
        std::ostringstream out, err;
        if (const int rc = sorv::answerCommandLine(line, none, out, err); rc >= 0) {
            if (!out.str().empty())
                sorvw32::showAnswer(out.str(), false);
            if (!err.str().empty())
                sorvw32::showAnswer(err.str(), true);
            return rc;
        }
    }

    const std::string settingsFolder = plat::programFolder();
    sorvw32::SingleInstance single(settingsFolder);
    switch (single.claim(line.files)) {
    case sorvw32::SingleInstance::Role::First: break;
    case sorvw32::SingleInstance::Role::HandedOver: return 0;
    case sorvw32::SingleInstance::Role::NoAnswer:
        sorvw32::showAnswer("Sorvane2004: the program runs already for the settings folder " + settingsFolder +
                                " but does not answer\n",
                            true);
        return 1;
    }

    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);

    int rc = 0;
    sorvw32::Win32Dialogs dialogs;
    sorv::App* running = nullptr;
    std::vector<std::string> pending;
    g_deliver = [&] {
        if (pending.empty())
            return true;
        if (!running || !running->main || !dialogs.mainWindow() || !IsWindowEnabled(dialogs.mainWindow()->hwnd()))
            return false;
        std::vector<std::string> files;
        files.swap(pending);
        sorv::openFiles(*running, files);
        return true;
    };
    single.onRequest = [&](const std::vector<std::string>& files) {
        plat::logLine("second start handed over " + std::to_string(files.size()) + " file(s)");
        if (sorvw32::FormWindow* w = dialogs.mainWindow())
            sorvw32::bringToFront(*w);
        pending.insert(pending.end(), files.begin(), files.end());
        if (!g_deliver())
            SetTimer(nullptr, 0, 250, deliverLater);
    };
    try {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        if (sorvw32::FormWindow* w = dialogs.mainWindow())
            sorvw32::acceptFileDrops(*w);
        running = &app;
        pending.insert(pending.begin(), line.files.begin(), line.files.end());
        g_deliver();
        rc = dialogs.run();
        running = nullptr;
        dialogs.closeAll();
    } catch (const std::exception& e) {
        running = nullptr;
        // The forms are gone with the App: the windows go without them.
        dialogs.discardAll();
        sorvw32::reportFailure(e.what());
        rc = 1;
    }
    single.onRequest = nullptr;
    g_deliver = nullptr;
    return rc;
}
