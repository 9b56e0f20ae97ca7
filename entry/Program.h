// SPDX-License-Identifier: GPL-3.0-or-later
// The composition root: the one place that knows every feature. It fills
// the hooks that app/ offers with the Profiles, Cache and Demo tabs and the
// preferences dialog. The program's entry for each renderer and the tests
// that run the whole program start a run through it.
#pragma once

#include "app/App.h"

#include <memory>

namespace sorv {

// The hooks of every feature.
AppHooks featureHooks();

// The main window with every feature's page, declared but not wired (for
// the renderers' tests).
std::unique_ptr<forms::Form> makeProgramWindow();

// startup() with featureHooks(): the main window is shown when it returns.
void startProgram(App& app);

} // namespace sorv
