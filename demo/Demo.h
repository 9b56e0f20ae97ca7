// SPDX-License-Identifier: GPL-3.0-or-later
// The Demo tab: list, details, missing packages, playback, rename, delete.
#pragma once

#include "app/App.h"
#include "packreader/Vandrel.h"
#include "pkgfile/Dependencies.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace sorv {

// The controls of the Demo page that the tab works with.
struct DemoPage {
    forms::Control& lstDemos;
    forms::Control& btnRename; // btnDemos(3)
    forms::Control& btnDelete; // btnDemos(1)
    forms::Control& txtDemoTickrate;
    forms::Control& txtDemoLevel;
    forms::Control& txtDemoDate;
    forms::Control& lblDemos; // the package list's heading
    forms::Control& chkPacksAll;
    forms::Control& lstPacks;
    forms::Control& btnDownload; // "Download missing packages"
    forms::Control& btnPlay;     // btnGoDemo(0)
};

// The Demo tab's state of a run: its page, and per row of the package
// list the Cache.ini key of the package when the game's cache holds it,
// else "".
struct DemoState : FeatureState {
    explicit DemoState(const DemoPage& p) : page(p) {}
    DemoPage page;
    std::vector<std::string> packCacheKeys;
};

// Declares the Demo page inside `page` (frmMain(2)) and keeps its controls
// in `states`.
PageRoles declareDemoPage(forms::Form& f, forms::Control& page, StateSlots& states);
// The Demo tab's state declareDemoPage made for this run.
DemoState& demoState(App& app);

void wireDemo(App& app); // handlers of the Demo page
// Shows, hides or disables the package list, its box and its heading as the
// game identity's mode says; the mode is taken again from the settings, so
// that the UT2004 package list box of Preferences shows at once.
void showPackageListMode(App& app);
void loadDemoTab(App& app); // the tab's loading steps

// Demo folder (UDemos below the player folder when that holds it, else
// below UPath; settings' form, ending in a backslash) and the file of a
// demo name in it.
plat::SettingsPath demoFolder(App& app);
plat::SettingsPath demoFile(App& app, const std::string& demoName);

// Refills `list` with the demo names of the demo folder and reselects the
// entry at the same position (the last one when the list got shorter).
void fillDemoList(App& app, forms::Control& list);

// Clears `packList`, walks the demo through the library, adds its package
// lines and sets the tick-rate and level boxes.
void showDemoDetails(App& app, forms::Control& packList, const std::string& demoName);

// The package's file is in one of the game's package folders; always false
// while "show all" is ticked.
bool isPackageInstalled(App& app, const std::string& fileName);
// The package's file in the package folders of the install, then of the
// player folder (settings' form, the first folder in search order that
// holds it); "" when none does. Each folder is listed once per `folders`
// (one index serves a whole walk); a fresh index when it is null.
plat::SettingsPath installedPackageFile(App& app, const std::string& fileName, pkg::FolderIndex* folders = nullptr);
// Adds the record's line to `list`: for a missing package (for every one
// while "show all" is ticked), followed by " [in cache]" when the game's
// cache holds the record's GUID; for an installed package whose file
// names another GUID than the record (or is no package), followed by
// " [other version]" (and " [in cache]" when that applies). `cacheIndex`
// is the game's Cache.ini, read here when null; `folders` the index of the
// package folders (see installedPackageFile). While `list` is the Demo
// tab's package list, the tab's packCacheKeys follows its rows.
void addPackageLine(App& app, forms::Control& list, const PackInfo& record, const CCfgIO* cacheIndex = nullptr,
                    pkg::FolderIndex* folders = nullptr);

// Extracts the chosen rows of the Demo tab's package list that the cache
// holds, through the Cache tab's extraction (app.hooks.extractFromCache), and shows the details again
// with the row of the same number current and chosen.
// `quiet`: no message when none of them is in the cache (a double click).
void extractChosenPackages(App& app, bool quiet);

// Writes the exec file for the demo and starts the game with it.
void playDemo(App& app, const std::string& demoName);

// A demo file from outside the program (the command line, a second start,
// a drop; a native or settings'-form path): shows the Demo tab with it
// selected. A file that is no demo of the chosen game, or cannot be read,
// is refused with a message. A demo outside the demo folder is copied into
// it after asking; a file of the same name there is kept when it holds the
// same bytes and replaced only when the user agrees. True when the demo
// ends up selected.
bool openDemoFile(App& app, const std::string& path);

// The text before the first zero character.
std::string trimAtNul(const std::string& text);

// The file date as the desktop shows it: short date, a blank, long time; a
// time of exactly midnight shows the date alone.
std::string demoDateText(std::time_t t);

// The size in kilobytes with the pattern "#,###": rounded half away from
// zero, digits grouped in thousands, empty for 0.
std::string kilobytesText(std::int32_t bytes);

// The playback text: the demo name and the options that are on.
std::string demoPlayText(App& app, const std::string& demoName);

} // namespace sorv
