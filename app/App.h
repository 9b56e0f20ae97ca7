// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide state of one run: the settings store, the game identity,
// the two game-ini accessors, the main window and the dialog service. The
// tests make one per scenario; the program makes one in main().
//
// The features (profiles/, cache/, demo/, prefs/) sit above this layer: they
// fill the hooks below and keep their own state in the App's state slots.
// The program's entry (entry/) is the one place that installs them all.
#pragma once

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "platform/Platform.h"
#include "settings/CfgIO.h"
#include "settings/Ini.h"
#include "settings/Schema.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace sorv {

class App;

// The main window's tabs, in the order of optTab and frmMain.
enum class Tab { Profiles = 0, Cache = 1, Demo = 2, About = 3 };
inline constexpr int kTabCount = 4;

// A feature's own state for the run, kept in the App's slot for its type.
struct FeatureState {
    virtual ~FeatureState() = default;
};

// One state per type: the features' own state of a run (and the typed
// references to the controls of their pages).
class StateSlots {
public:
    // The state of type T (a FeatureState) in its slot; nullptr when there is none.
    template <class T> T* state()
    {
        const auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // Puts `s` into the slot of type T, in place of what was there; returns it.
    template <class T> T* setState(std::unique_ptr<T> s)
    {
        T* kept = s.get();
        states_[std::type_index(typeid(T))] = std::move(s);
        return kept;
    }

private:
    // Hashed, not ordered: the order of type_info is not consistent where
    // the types of unnamed namespaces meet named ones (MinGW).
    std::unordered_map<std::type_index, std::unique_ptr<FeatureState>> states_;
};

// What a page tells the tab switch: the button that Enter presses and the
// control that takes the focus when its tab comes to the front (none: left
// as it is).
struct PageRoles {
    forms::Control* defaultButton = nullptr;
    forms::Control* focus = nullptr;
};

// The main ini and the user ini a launch uses (settings' form).
struct SelectedInis {
    plat::SettingsPath ini, userIni;
};

// What the features add to a run; startup() takes them.
struct AppHooks {
    // Declares a feature's controls inside `page`, its tab's frame
    // frmMain(i) of the main window `f`; the typed references to them go
    // into the feature's slot of `states`. Runs while the main window is
    // declared, before any handler is wired.
    std::array<std::function<PageRoles(forms::Form& f, forms::Control& page, StateSlots& states)>, kTabCount>
        declarePage;
    // The loading steps of each tab (none for an empty entry).
    std::array<std::function<void(App&)>, kTabCount> loadTab;
    // Wire the handlers of the main window's pages, in this order, once the
    // main window is declared.
    std::vector<std::function<void(App&)>> wireMainWindow;
    // Click of btnGo(3): the preferences dialog.
    std::function<void(App&)> openPreferences;
    // Run when the preferences dialog has closed: the pages follow the
    // settings that change what they show.
    std::vector<std::function<void(App&)>> preferencesClosed;
    // The main ini and the user ini the Profiles tab has selected; without
    // it a launch uses the game's own files.
    std::function<SelectedInis(App&)> selectedInis;
    // Extracts the cache entries of these Cache.ini keys through the Cache
    // tab's extraction and its delete setting.
    std::function<void(App&, const std::vector<std::string>& keys)> extractFromCache;
};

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
    std::unique_ptr<forms::Form> main;  // FSorvane
    std::unique_ptr<CCfgIO> cacheIndex; // the game's Cache.ini while the Cache tab works on it
    AppHooks hooks;

    // The program's folder as the platform reports it (no closing separator).
    std::string programFolder;
    // The settings file existed at start-up but could not be read: it is
    // not written back at shut-down.
    bool settingsUnreadable = false;
    bool ended = false;

    // Settings of section Sorv.Paths, read at the moment of use.
    plat::SettingsPath gameFolder(); // UPath
    plat::SettingsPath toolFolder(); // SorvPath; the program's folder when it is empty or "\"

    // A message box; an empty title gives the application's title.
    int msg(const std::string& text, unsigned style = forms::mb::OkOnly, const std::string& title = "");
    // An input box placed below the main window's top-left corner.
    std::string input(const std::string& prompt, const std::string& title, const std::string& defaultText = "");

    // The state of type T (a FeatureState) in its slot; nullptr when there is none.
    template <class T> T* state() { return states_.state<T>(); }
    // Puts `s` into the slot of type T, in place of what was there; returns it.
    template <class T> T* setState(std::unique_ptr<T> s) { return states_.setState(std::move(s)); }
    StateSlots& states() { return states_; }

private:
    // Last member: the features' state goes before the forms and the stores.
    StateSlots states_;
};

// Why a file or folder chosen in a file dialog cannot be used: the message
// that names the first part of `path` (settings' form or native) that the
// settings' path form cannot carry, and the reason; "" when every part fits.
std::string unfitChoiceMessage(const std::string& path);

// Shows unfitChoiceMessage(path) when there is one; true when it did, and
// the caller then does nothing with the path.
bool refuseUnfitChoice(App& app, const std::string& path);

// The entry procedure: settings, first run, identity, main window (wired
// through `hooks`, kept in app.hooks), the Profiles tab, show. Returns once
// the main window is shown. The program's entry passes the hooks of every
// feature (entry/Program.h); an empty set gives the frame alone.
void startup(App& app, AppHooks hooks);

// The folders the program writes to: its own folder, the tool's folder and
// its Data folder (the stored profiles and configs), the user configuration
// folder (POSIX: the registry stand-in), and the game's System, Cache, demo
// folder and every destination of the extraction map, in the install and in
// the player folder (UUserPath).
std::vector<std::string> foldersWrittenTo(App& app);

// Removes from foldersWrittenTo(app) the temporaries of atomic writes whose
// process no longer runs (a kill or a crash during a write). Start-up calls it.
void removeCrashDebris(App& app);

// Deletes the temporary exec file and writes the settings back.
void shutdownApp(App& app);

// The temporary exec file of demo playback: program folder + "\Sorvane.temp.exec".
plat::SettingsPath tempExecPath(const App& app);

} // namespace sorv
