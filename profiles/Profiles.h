// SPDX-License-Identifier: GPL-3.0-or-later
// The Profiles tab: the catalogue of stored user and main ini files, the
// commands on them and the import.
#pragma once

#include "app/App.h"

#include <array>
#include <string>

namespace sorv {

enum class IniKind { Profile = 0, Config = 1 };

// The controls of the Profiles page that the tab works with.
struct ProfilesPage {
    forms::Control& lstProfiles;
    forms::Control& lstConfig;
    std::array<forms::Control*, 4> btnProfile; // Copy, Delete, Edit, Rename
    std::array<forms::Control*, 4> btnConfig;
    forms::Control& lblGameKey;  // lblProfiles(0): the heading of lstConfig
    forms::Control& lblProfData; // the selected profile's player name
    forms::Control& btnImport;   // btnProfileEx(0)

    forms::Control& list(IniKind kind) const { return kind == IniKind::Profile ? lstProfiles : lstConfig; }
};

// Declares the Profiles page inside `page` (frmMain(0)) and keeps its
// controls in `states`.
PageRoles declareProfilesPage(forms::Form& f, forms::Control& page, StateSlots& states);
// The page declareProfilesPage made for this run.
ProfilesPage& profilesPage(App& app);

void wireProfiles(App& app);    // handlers of the Profiles page
void loadProfilesTab(App& app); // the tab's loading steps

// The import of an ini file chosen already (the open-file dialog's answer,
// a file dropped on the Profiles tab): recognised by its keys, stored under
// the name the user types, both lists refilled.
void importIniFile(App& app, const std::string& path);

// The entries the two lists have selected (app.hooks.selectedInis).
SelectedInis selectedInis(App& app);

void fillIniList(App& app, forms::Control& list, int kind);
void makeDataFolder(App& app);

// The entry name that a stored file's name stands for: the text after the
// first dot that follows the gameKey prefix and its middle word, up to the
// next dot ("UT2004.user.My.Clan.ini" with gameKey "UT2004" gives "My").
std::string entryNameOf(const std::string& fileName, std::size_t gameKeyLength);

// The path of the stored file of that kind and entry name (the middle word
// in lower case).
plat::SettingsPath storedIniPath(App& app, IniKind kind, const std::string& name);

// True when a typed entry name can make a file in the Data folder: no dot,
// no path separator or colon, no control character, none of * ? " < > |.
bool entryNameAllowed(const std::string& name);

} // namespace sorv
