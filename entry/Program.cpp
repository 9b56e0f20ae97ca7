// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/Program.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "cache/Cache.h"
#include "demo/Demo.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "prefs/Prefs.h"
#include "profiles/Profiles.h"

namespace sorv {

// Joins the features to the application and routes files that reach it from outside.
// featureHooks() collects the functions of the tabs and the preferences in one table, which
// startProgram() hands to startup() and makeProgramWindow() uses for a window without a run. Once
// running, files arrive through openFiles() or the main window's drop handler, and both pass demo
// files on to openDemoFile().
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
    // Must come first: the next line needs the main window in app.main. The handler keeps a
    // reference to app, so app has to outlive it.
    startup(app, featureHooks());
    app.main->onDropFiles = [&app](const std::vector<std::string>& files) { dropFiles(app, files); };
}

void openFiles(App& app, const std::vector<std::string>& files)
{
    // Names that are not demo files are passed over without a message, unlike in dropFiles().
    for (const std::string& file : files)
        if (isDemoFileName(file))
            openDemoFile(app, file);
}

void dropFiles(App& app, const std::vector<std::string>& files)
{
    if (!app.main)
        return;
    // Read once before the loop: opening a demo may change the tab, yet every file of one drop is
    // judged by the tab it was dropped on.
    const bool onProfiles = app.main->ctl("optTab", int(Tab::Profiles)).value() != 0;
    for (const std::string& file : files) {
        const auto dot = file.rfind('.');
        // A separator after the last dot means that the dot belongs to a folder: "my.ini/readme"
        // has no extension. The npos test must stay first, since substr(npos) would throw.
        const bool ini = dot != std::string::npos && file.find_first_of("\\/", dot) == std::string::npos &&
                         plat::equalsNoCase(std::string_view(file).substr(dot), ".ini");
        if (isDemoFileName(file)) {
            openDemoFile(app, file);
        } else if (ini && onProfiles) {
            importIniFile(app, file);
        } else {
            plat::logLine("drop refused: " + file);
            app.msg("The file '" + file + "' cannot be opened here.\r\nDemo files (." +
                        (app.id.demoExtension.empty() ? std::string("demo4") : app.id.demoExtension) +
                        ") open on any tab; ini files are imported when dropped on the Profiles tab.",
                    forms::mb::OkOnly | forms::mb::Information);
        }
    }
}

} // namespace sorv
