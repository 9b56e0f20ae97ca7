// The preferences dialog FPref and the game's registry restore.
#pragma once

#include "app/App.h"

#include <memory>

namespace sorv {

std::unique_ptr<forms::Form> makeFPref();

// Opens FPref modally over the main window; afterwards lstProfiles has the focus.
void openPreferences(App& app);

} // namespace sorv
