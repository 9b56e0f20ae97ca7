// The program-wide state of one run: the settings store, the game identity,
// the two game-ini accessors, the main window and the dialog service. The
// tests make one per scenario; the program makes one in main().
#pragma once

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "settings/CfgIO.h"
#include "settings/Ini.h"
#include "settings/Schema.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorv {

struct DemoLibrary; // the bound library Vandrel (demo/)

class App {
public:
    explicit App(forms::Dialogs& dialogs);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    forms::Dialogs& dialogs;
    CCfgIO settings;
    GameIdentity id;
    CIni profileIni;
    CIni configIni;
    std::unique_ptr<forms::Form> main;   // FSorvane
    std::unique_ptr<CCfgIO> cacheIndex;  // the game's Cache.ini while the Cache tab works on it
    std::unique_ptr<DemoLibrary> demoLib;

    // Per row of the Demo tab's package list: the Cache.ini key of the
    // package when the game's cache holds it, else "".
    std::vector<std::string> packCacheKeys;
    // Extracts the cache entries of these keys through the Cache tab's
    // extraction and its delete setting; the Cache tab's wiring sets it.
    std::function<void(const std::vector<std::string>& keys)> extractFromCache;

    // The program's folder as the platform reports it (no closing separator).
    std::string programFolder;
    // The settings file existed at start-up but could not be read: it is
    // not written back at shut-down.
    bool settingsUnreadable = false;
    bool ended = false;

    // Settings of section Sorv.Paths, read at the moment of use.
    std::string gameFolder();  // UPath
    std::string toolFolder();  // SorvPath; the program's folder when it is empty or "\"

    // A message box; an empty title gives the application's title.
    int msg(const std::string& text, unsigned style = forms::mb::OkOnly, const std::string& title = "");
    // An input box placed below the main window's top-left corner.
    std::string input(const std::string& prompt, const std::string& title, const std::string& defaultText = "");
};

// Why a file or folder chosen in a file dialog cannot be used: the message
// that names the first part of `path` (settings' form or native) that the
// settings' path form cannot carry, and the reason; "" when every part fits.
std::string unfitChoiceMessage(const std::string& path);

// Shows unfitChoiceMessage(path) when there is one; true when it did, and
// the caller then does nothing with the path.
bool refuseUnfitChoice(App& app, const std::string& path);

// The entry procedure: settings, first run, identity, main window, the
// Profiles tab, show. Returns once the main window is shown.
void startup(App& app);

// Deletes the temporary exec file and writes the settings back.
void shutdownApp(App& app);

// The temporary exec file of demo playback: program folder + "\Sorvane.temp.exec".
std::string tempExecPath(const App& app);

} // namespace sorv
