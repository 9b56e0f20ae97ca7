// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the game and the editor with the selected config and profile,
// the way the installation starts (ULaunch), and the player folder that
// decides which of the game's files the tool reads and writes.
#pragma once

#include "app/App.h"
#include "platform/Platform.h"

#include <string>

namespace sorv {

// The entry of lstProfiles and lstConfig that stands for the game's own file.
inline constexpr const char* kDefaultEntry = "<default>";

// The folder of the stored user and main ini files: tool folder + "Data".
plat::SettingsPath dataFolder(App& app);

// The player folder (UUserPath) ending in a backslash when it names a
// folder; "" when it is unset, missing or not a folder.
plat::SettingsPath userFolder(App& app);

// The game's own main ini (isUser false) or user ini: the player folder's
// System\<game>.ini or System\User.ini when it exists, else the install's.
plat::SettingsPath ownIniPath(App& app, bool isUser);

// The cache folder the game writes its downloads to, ending in a backslash:
// the player folder's Cache when it holds a Cache.ini, else UPath + Cache.
plat::SettingsPath cacheFolder(App& app);

// The folder UDemos lies in: the player folder when it holds that demo
// folder, else UPath.
plat::SettingsPath demoBaseFolder(App& app);

// The folder that an extraction's `relFolder` (a folder of
// Sorv.Cache.Extensions) is joined to: UPath when its folder there can be
// written (or made), else the player folder, when there is one.
plat::SettingsPath extractionBaseFolder(App& app, const std::string& relFolder);

// The ini file that the selected entry of `list` stands for: lstProfiles
// (isUser) gives a user ini, lstConfig a main ini; kDefaultEntry the game's
// own file (ownIniPath).
plat::SettingsPath selectedIniPath(App& app, forms::Control& list, bool isUser);

// Starts the game (or the editor) with the main ini and the user ini the
// Profiles tab has selected (app.hooks.selectedInis) and `extra` (see launchGame).
int launchSelectedPair(App& app, bool isEditor, const std::string& extra);

// Starts the game or the editor with the stored parameters, -ini=,
// -userini= and `extra`, the way ULaunch says (launchPlan). Returns the
// shell's result (above 32 success); a start that cannot happen, or a
// program that cannot be started, is reported in a message box.
int launchGame(App& app, const plat::SettingsPath& ini, const plat::SettingsPath& userini, bool isEditor,
               const std::string& extra);

// The parameter text of that launch: the stored parameters, a space,
// -ini="ini" -userini="userini", a space and `extra`, the two paths in the
// program's form (pathForProgram).
std::string launchParameters(App& app, const plat::SettingsPath& ini, const plat::SettingsPath& userini, bool isEditor,
                             const std::string& extra);

// A path (settings' form) in the form the started game or editor sees:
// native for a native program; the Windows form of the game's Wine prefix
// (its dosdevices, Z: for the rest) for Wine, Lutris and Steam; without
// ULaunch the Windows form for a `.exe` started through Wine, else native.
std::string pathForProgram(App& app, const plat::SettingsPath& path, bool isEditor);

// What a launch starts. With `shell` the program (settings' form) and the
// parameter text go to shellOpen as they are; otherwise `start` holds the
// argument list, the working folder and the environment. `missing` names
// what keeps the start from happening ("" when nothing does).
struct LaunchPlan {
    bool shell = false;
    std::string program;
    plat::ProgramStart start;
    std::string missing;
};
LaunchPlan launchPlan(App& app, bool isEditor, const std::string& params);

// Click of btnGo(index): 0 Play, 1 UnrealEd, 2 Close, 3 Preferences (app.hooks).
void btnGoClick(App& app, int index);

} // namespace sorv
