// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/Program.h"

#include "app/MainWindow.h"

#include "cache/Cache.h"
#include "demo/Demo.h"
#include "prefs/Prefs.h"
#include "profiles/Profiles.h"

namespace sorv {

AppHooks featureHooks()
{
    AppHooks h;
    h.declarePage[std::size_t(Tab::Profiles)] = declareProfilesPage;
    h.declarePage[std::size_t(Tab::Cache)] = declareCachePage;
    h.declarePage[std::size_t(Tab::Demo)] = declareDemoPage;
    h.loadTab[std::size_t(Tab::Profiles)] = loadProfilesTab;
    h.loadTab[std::size_t(Tab::Cache)] = loadCacheTab;
    h.loadTab[std::size_t(Tab::Demo)] = loadDemoTab;
    h.wireMainWindow = {wireProfiles, wireCache, wireDemo};
    h.openPreferences = openPreferences;
    h.preferencesClosed = {showPackageListMode};
    h.selectedInis = selectedInis;
    h.extractFromCache = extractFromCache;
    return h;
}

std::unique_ptr<forms::Form> makeProgramWindow()
{
    // The pages' references are of no use without a run.
    StateSlots unused;
    return makeFSorvane(featureHooks(), unused);
}

void startProgram(App& app)
{
    startup(app, featureHooks());
}

} // namespace sorv
