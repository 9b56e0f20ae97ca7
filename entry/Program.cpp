// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/Program.h"

#include "cache/Cache.h"
#include "demo/Demo.h"
#include "prefs/Prefs.h"
#include "profiles/Profiles.h"

namespace sorv {

// Each startProgram call builds a new hook table, with the tab loaders placed by their Tab value
// and the wiring functions in list order, and passes it to startup.
AppHooks featureHooks()
{
    AppHooks h;
    h.loadTab[std::size_t(Tab::Profiles)] = loadProfilesTab;
    h.loadTab[std::size_t(Tab::Cache)] = loadCacheTab;
    h.loadTab[std::size_t(Tab::Demo)] = loadDemoTab;
    h.wireMainWindow = {wireProfiles, wireCache, wireDemo};
    h.openPreferences = openPreferences;
    return h;
}

void startProgram(App& app)
{
    startup(app, featureHooks());
}

} // namespace sorv
