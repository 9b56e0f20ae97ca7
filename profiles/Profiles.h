// SPDX-License-Identifier: GPL-3.0-or-later
// The Profiles tab: the catalogue of stored user and main ini files, the
// commands on them and the import.
#pragma once

#include "app/App.h"

#include <string>

namespace sorv {

enum class IniKind { Profile = 0, Config = 1 };

void wireProfiles(App& app);    // handlers of the Profiles page
void loadProfilesTab(App& app); // the tab's loading steps

// The import of an ini file chosen already (the open-file dialog's answer,
// a file dropped on the Profiles tab): recognised by its keys, stored under
// the name the user types, both lists refilled.
void importIniFile(App& app, const std::string& path);

void fillIniList(App& app, forms::Control& list, int kind);
void makeDataFolder(App& app);

// The entry name that a stored file's name stands for: the text after the
// first dot that follows the gameKey prefix and its middle word, up to the
// next dot ("UT2004.user.My.Clan.ini" with gameKey "UT2004" gives "My").
std::string entryNameOf(const std::string& fileName, std::size_t gameKeyLength);

// The path of the stored file of that kind and entry name (the middle word
// in lower case).
std::string storedIniPath(App& app, IniKind kind, const std::string& name);

// True when a typed entry name can make a file in the Data folder: no dot,
// no path separator or colon, no control character, none of * ? " < > |.
bool entryNameAllowed(const std::string& name);

} // namespace sorv
