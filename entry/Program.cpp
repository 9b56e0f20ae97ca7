#include "entry/Program.h"

#include "cache/Cache.h"
#include "demo/Demo.h"
#include "prefs/Prefs.h"
#include "profiles/Profiles.h"

namespace sorv {

void installFeatures(App& app)
{
    AppHooks& h = app.hooks;
    h.loadTab[std::size_t(Tab::Profiles)] = loadProfilesTab;
    h.loadTab[std::size_t(Tab::Cache)] = loadCacheTab;
    h.loadTab[std::size_t(Tab::Demo)] = loadDemoTab;
    h.wireMainWindow = {wireProfiles, wireCache, wireDemo};
    h.openPreferences = openPreferences;
}

void startProgram(App& app)
{
    installFeatures(app);
    startup(app);
}

} // namespace sorv
