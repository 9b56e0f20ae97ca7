// Starting the game and the editor with the selected config and profile.
#pragma once

#include "app/App.h"

#include <string>

namespace sorv {

// Starts UPath + UExec (or UEdExec) with the stored parameters, -ini=,
// -userini= and `extra`. Returns the shell's result (above 32 success); a
// program that cannot be started is reported in a message box.
int launchGame(App& app, const std::string& ini, const std::string& userini, bool isEditor,
               const std::string& extra);

// The parameter text of that launch: the stored parameters, a space,
// -ini="ini" -userini="userini", a space and `extra`, the two paths in the
// program's form (pathForProgram).
std::string launchParameters(App& app, const std::string& ini, const std::string& userini, bool isEditor,
                             const std::string& extra);

// A path (settings' form) in the form the configured game or editor
// understands: Windows form for a `.exe` started through Wine, else native.
std::string pathForProgram(App& app, const std::string& path, bool isEditor);

// Click of btnGo(index): 0 Play, 1 UnrealEd, 2 Close, 3 Preferences.
void btnGoClick(App& app, int index);

} // namespace sorv
