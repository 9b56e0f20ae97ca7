// SPDX-License-Identifier: GPL-3.0-or-later
// The first run's choice among several found game installations.
#pragma once

#include "forms/Dialogs.h"

#include <memory>
#include <string>
#include <vector>

namespace sorv {

// The small list dialog FFolders: the found folders, "OK" and "Cancel"; a
// double click on a folder (or Enter) takes it as OK does.
// `chosen` receives the selected folder on OK and stays "" otherwise.
std::unique_ptr<forms::Form> makeFFolders(const std::string& gameName, const std::vector<std::string>& folders,
                                          std::string& chosen);

// The folder the first run takes of those found: the only one; of several,
// the one the user picks in FFolders ("" when the dialog is cancelled or
// closed); "" when none was found.
std::string chooseGameFolder(forms::Dialogs& dialogs, const std::string& gameName,
                             const std::vector<std::string>& folders);

} // namespace sorv
