// SPDX-License-Identifier: GPL-3.0-or-later
// The first-run dialog FSetup: which game the tool serves.
#pragma once

#include "forms/Dialogs.h"

#include <memory>
#include <string>

namespace sorv {

std::unique_ptr<forms::Form> makeFSetup(std::string& chosenGame);

// Shows FSetup modally and returns the chosen game ("UT2004" when closed
// without a choice).
std::string askGame(forms::Dialogs& dialogs);

} // namespace sorv
