// SPDX-License-Identifier: GPL-3.0-or-later
// The first run's search for an installed game. On POSIX: Wine prefixes
// (their system.reg, then their usual install folders), Steam libraries and
// the native ports' folders. On Windows, where the first run has read the
// installation key already: the usual install folders and Steam libraries.
// Bounded: a fixed set of places and one folder level of listing, never a
// recursive walk.
#pragma once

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
// (letter case ignored). `chosenGame` is "UT2004", "UT2003" or "UT".
bool isGameFolder(const std::string& folder, const std::string& chosenGame);

// The installations of the game found, as native folder paths without a
// closing separator, each once (two paths to one folder count once), in the
// order: Wine prefixes, Steam libraries' common folders, native folders.
// On Windows: the game's folders directly in the system drive's root, its
// Games folder, the two program folders and its GOG Games folder, then the
// Steam libraries' common folders (Steam in either program folder, and the
// libraries its libraryfolders.vdf names).
std::vector<std::string> findGameFolders(const std::string& chosenGame, const SearchPlaces& places);

// The library folders a Steam libraryfolders.vdf names ("path" entries, and
// the numbered entries of the older form that hold an absolute path, "/..."
// or "X:\..."), in file order.
std::vector<std::string> steamLibraryPaths(const std::string& vdfText);

// The value "Folder" of the game's key below the key "Installed Apps" of
// "Software\Unreal Technology" (also under Wow6432Node) in the text of a
// Wine system.reg;
// "" when it has none. `gameName` is "UT2004", "UT2003" or "UnrealTournament".
std::string wineRegGameFolder(const std::string& systemRegText, const std::string& gameName);

// The native path of a Windows path of a Wine prefix: `X:\a\b` lies in the
// prefix's dosdevices/x: (drive_c for C: when dosdevices lacks it). "" when
// the path has no drive letter or the prefix lacks the drive.
std::string prefixNativePath(const std::string& prefix, const std::string& windowsPath);

} // namespace sorv
