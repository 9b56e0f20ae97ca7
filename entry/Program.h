// SPDX-License-Identifier: GPL-3.0-or-later
// The composition root: the one place that knows every feature. It fills
// the hooks that app/ offers with the Profiles, Cache and Demo tabs and the
// preferences dialog. The program's entry for each renderer and the tests
// that run the whole program start a run through it.
#pragma once

#include "app/App.h"

#include <memory>
#include <string>
#include <vector>

namespace sorv {

// The hooks of every feature.
AppHooks featureHooks();

// The main window with every feature's page, declared but not wired (for
// the renderers' tests).
std::unique_ptr<forms::Form> makeProgramWindow();

// startup() with featureHooks(): the main window is shown when it returns.
// Files dropped on the main window go to dropFiles().
void startProgram(App& app);

// Files from the command line or a second start (absolute native paths):
// each demo file is shown on the Demo tab (demo/Demo.h openDemoFile).
void openFiles(App& app, const std::vector<std::string>& files);

// Files dropped on the main window: a demo file as openFiles() does it, an
// ini file on the Profiles tab through the profile import; anything else is
// refused with a message.
void dropFiles(App& app, const std::vector<std::string>& files);

} // namespace sorv
