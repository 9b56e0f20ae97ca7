// SPDX-License-Identifier: GPL-3.0-or-later
// Readers of the files that the places a game is installed by keep: Steam's
// libraryfolders.vdf and appmanifest_<id>.acf, Lutris's game files, a Wine
// prefix's registry file and its dosdevices folder, and the header of a
// native program. All paths are native.
#pragma once

#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- Steam

// The library folders a Steam libraryfolders.vdf names ("path" entries, and
// the numbered entries of the older form that hold an absolute path, "/..."
// or "X:\..."), in file order.
std::vector<std::string> steamLibraryPaths(const std::string& vdfText);

// The values of an appmanifest_<id>.acf: "appid" and "installdir" (the
// folder name below steamapps/common); "" for a value the file lacks.
struct SteamApp {
    std::string appId;
    std::string installDir;
};
SteamApp readSteamApp(const std::string& acfText);

// The app id of the game installed in `library`/steamapps/common/`folderName`:
// the appid of the library's appmanifest_*.acf whose installdir names that
// folder (letter case ignored); "" when none does.
std::string steamAppIdFor(const std::string& library, const std::string& folderName);

// ---------------------------------------------------------------- Lutris

// The values of a Lutris game file (~/.config/lutris/games/*.yml): game's
// `prefix:` and `exe:`, wine's `version:`; "" for what it lacks.
struct LutrisGame {
    std::string prefix;
    std::string exe;
    std::string wineVersion;
};
LutrisGame readLutrisGame(const std::string& ymlText);

// The wine program of a Lutris Wine build: dataHome/lutris/runners/wine/
// `version`/bin/wine; "" for an empty or unsafe version (one with a "/" or
// that is "." or "..").
std::string lutrisWineProgram(const std::string& dataHome, const std::string& version);

// ------------------------------------------------------------------ Wine

// The value "Folder" of the game's key below the key "Installed Apps" of
// "Software\Unreal Technology" (also under Wow6432Node) in the text of a
// Wine system.reg; "" when it has none. `gameName` is "UT2004", "UT2003" or
// "UnrealTournament".
std::string wineRegGameFolder(const std::string& systemRegText, const std::string& gameName);

// The native path of a Windows path of a Wine prefix: `X:\a\b` lies in the
// prefix's dosdevices/x: (drive_c for C: when dosdevices lacks it). "" when
// the path has no drive letter or the prefix lacks the drive.
std::string prefixNativePath(const std::string& prefix, const std::string& windowsPath);

// The Windows form of a native path as the programs of a Wine prefix see
// it: the drive of the prefix's dosdevices whose folder holds the path
// (the deepest one), `C:` for its drive_c when dosdevices is missing, and
// `Z:` (the root) for the rest. A path that is already a drive path stays
// as given.
std::string prefixWindowsPath(const std::string& prefix, const std::string& nativePath);

// ------------------------------------------------------- native programs

// The file is an ELF program for this processor: its header says ELF, its
// byte order and machine are this system's (on x86-64 also 32-bit x86,
// which the system runs as well).
bool isNativeProgram(const std::string& nativePath);

} // namespace plat
