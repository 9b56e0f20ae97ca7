// The Profiles tab: the catalogue of stored user and main ini files, the
// commands on them and the import.
#pragma once

#include "app/App.h"

#include <string>

namespace sorv {

enum class IniKind { Profile = 0, Config = 1 };

void wireProfiles(App& app);      // handlers of the Profiles page
void loadProfilesTab(App& app);   // the tab's loading steps

void fillIniList(App& app, forms::Control& list, int kind);
void makeDataFolder(App& app);
std::string selectedIniPath(App& app, forms::Control& list, bool isUser);

} // namespace sorv
