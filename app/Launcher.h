// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the game and the editor with the selected config and profile.
#pragma once

#include "app/App.h"

#include <string>

namespace sorv {

// The entry of lstProfiles and lstConfig that stands for the game's own file.
inline constexpr const char* kDefaultEntry = "<default>";

// The folder of the stored user and main ini files: tool folder + "Data".
std::string dataFolder(App& app);

// The game's own user ini (isUser) or main ini in its System folder.
std::string ownIniPath(App& app, bool isUser);

// The ini file that the selected entry of `list` stands for: lstProfiles
// (isUser) gives a user ini, lstConfig a main ini; kDefaultEntry the game's
// own file in its System folder.
std::string selectedIniPath(App& app, forms::Control& list, bool isUser);

// Starts the game (or the editor) with the main ini and the user ini the
// Profiles tab has selected (app.hooks.selectedInis) and `extra` (see launchGame).
int launchSelectedPair(App& app, bool isEditor, const std::string& extra);

// Starts UPath + UExec (or UEdExec) with the stored parameters, -ini=,
// -userini= and `extra`. Returns the shell's result (above 32 success); a
// program that cannot be started is reported in a message box.
int launchGame(App& app, const std::string& ini, const std::string& userini, bool isEditor, const std::string& extra);

// The parameter text of that launch: the stored parameters, a space,
// -ini="ini" -userini="userini", a space and `extra`, the two paths in the
// program's form (pathForProgram).
std::string launchParameters(App& app, const std::string& ini, const std::string& userini, bool isEditor,
                             const std::string& extra);

// A path (settings' form) in the form the configured game or editor
// understands: Windows form for a `.exe` started through Wine, else native.
std::string pathForProgram(App& app, const std::string& path, bool isEditor);

// Click of btnGo(index): 0 Play, 1 UnrealEd, 2 Close, 3 Preferences (app.hooks).
void btnGoClick(App& app, int index);

} // namespace sorv
