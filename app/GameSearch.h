// SPDX-License-Identifier: GPL-3.0-or-later
// The first run's search for an installed game. On POSIX: Wine prefixes
// (their system.reg, then their usual install folders), Steam libraries and
// the native ports' install roots. On Windows, where the first run has read the
// installation key already: the usual install folders and Steam libraries.
// Bounded: a fixed set of places and one folder level of listing, never a
// recursive walk.
#pragma once

#include "platform/GameStores.h"
#include "settings/CfgIO.h"

#include <string>
#include <vector>

namespace sorv {

// Where the search looks, as native paths. fromEnvironment() takes them from
// $HOME, $WINEPREFIX, $XDG_DATA_HOME and $XDG_CONFIG_HOME; `systemRoot` is
// the folder the native ports' system folders (/opt, /usr/local/games) lie
// under: "" for the file system's root. On Windows it takes the last three
// from %ProgramFiles%, %ProgramFiles(x86)% and %SystemDrive%; "" leaves a
// place out.
struct SearchPlaces {
    std::string home;
    std::string winePrefix; // "" when $WINEPREFIX is unset
    std::string dataHome;   // $XDG_DATA_HOME, else ~/.local/share
    std::string configHome; // $XDG_CONFIG_HOME, else ~/.config
    std::string systemRoot;
    std::string programFiles;
    std::string programFilesX86;
    std::string systemDrive; // the system drive's root folder, C:\ when %SystemDrive% is unset

    static SearchPlaces fromEnvironment();
};

// The folder holds "System" with the game's main ini or its program
// (letter case ignored), or one of the native ports' programs for this
// processor (nativeProgramOf). `chosenGame` is "UT2004", "UT2003" or "UT".
bool isGameFolder(const std::string& folder, const std::string& chosenGame);

// The native program of a native port's install folder, relative to it in
// the settings' form ("System\ut2004-bin"): the first of the game's program
// names that is an ELF program for this processor; "" for none.
std::string nativeProgramOf(const std::string& folder, const std::string& chosenGame);

// How an installation starts, as the settings' ULaunch holds it.
inline constexpr const char* kLaunchNative = "native";
inline constexpr const char* kLaunchWine = "wine";
inline constexpr const char* kLaunchLutris = "lutris";
inline constexpr const char* kLaunchSteam = "steam";

// An installation found: the install folder, the player folder where a
// native port keeps its ini files, cache and demos, and how it starts. All
// paths native; "" for what does not apply.
struct GameInstall {
    std::string folder;      // without a closing separator
    std::string userFolder;  // ~/.ut2004, ~/.ut2003, ~/.utpg or ~/.loki/ut
    std::string exec;        // the program relative to `folder`, settings' form; "" keeps the default
    std::string launch;      // kLaunch*; "" starts the program as the shell does
    std::string winePrefix;  // wine, lutris
    std::string wineProgram; // lutris: its runner's Wine build; "" the system's wine
    std::string steamAppId;  // steam
};

// The installations of the game found, each once (two paths to one folder
// count once), in the order: Wine prefixes (with Lutris's), Steam
// libraries' common folders, the native ports' install roots. On Windows:
// the game's folders directly in the system drive's root, its Games folder,
// the two program folders and its GOG Games folder, then the Steam
// libraries' common folders (Steam in either program folder, and the
// libraries its libraryfolders.vdf names).
std::vector<GameInstall> findGameInstalls(const std::string& chosenGame, const SearchPlaces& places);

// The folders of findGameInstalls.
std::vector<std::string> findGameFolders(const std::string& chosenGame, const SearchPlaces& places);

// Stores the installation in Sorv.Paths: UPath, UExec when it has its own
// program, and, when it has a way of starting, ULaunch, UUserPath,
// UWinePrefix, UWineExec and USteamAppId (the folders ending in a
// backslash). An installation without a way of starting writes UPath only.
void storeInstall(CCfgIO& settings, const GameInstall& install);

// The readers of the stores' and Wine's own files.
using plat::prefixNativePath;
using plat::steamLibraryPaths;
using plat::wineRegGameFolder;

} // namespace sorv
