#include "profiles/Profiles.h"

namespace sorv {

void wireProfiles(App&) {}
void loadProfilesTab(App&) {}
void fillIniList(App&, forms::Control&, int) {}
void makeDataFolder(App&) {}
std::string selectedIniPath(App&, forms::Control&, bool) { return {}; }

} // namespace sorv
