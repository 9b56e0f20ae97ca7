// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's schema: first-run defaults, the chosen game's
// identity and the path helper that keeps folders ending in a backslash.
#pragma once

#include "settings/CfgIO.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorv {

inline constexpr const char* kSettingsFile = "Sorv2004.ini";
inline constexpr const char* kSecDefault = "Sorv.Default";
inline constexpr const char* kSecPaths = "Sorv.Paths";
inline constexpr const char* kSecDemo = "Sorv.Demo";
inline constexpr const char* kSecExtensions = "Sorv.Cache.Extensions";

// Keys of Sorv.Paths that the first run writes for an installation it
// found on Linux: the player folder (where a native port keeps its ini
// files, cache and demos), how the game starts ("native", "wine", "lutris",
// "steam"), the Wine prefix and Wine build, and Steam's app id. A file
// without them starts UPath + UExec as the shell does.
inline constexpr const char* kKeyUserPath = "UUserPath";
inline constexpr const char* kKeyLaunch = "ULaunch";
inline constexpr const char* kKeyWinePrefix = "UWinePrefix";
inline constexpr const char* kKeyWineExec = "UWineExec";
inline constexpr const char* kKeySteamAppId = "USteamAppId";

enum class PackageListMode { Shown, Hidden, Disabled };

// One game the tool serves, as the settings, the main window and the
// first-run dialog know it.
struct GameInfo {
    const char* key;           // the stored UGame: "UT2004", "UT2003", "UT"
    const char* baseName;      // its executable and main ini: "UnrealTournament" for "UT"
    const char* demoExtension; // "demo4", "dem"
    const char* caption;       // beside the main window's colour bar: "UT99" for "UT"
    std::uint32_t colour;      // 0x00BBGGRR
    PackageListMode packageListMode;
    const char* demoFolder; // first-run UDemos
};

// The games, in the order of the first-run dialog's buttons.
std::span<const GameInfo> games();

// The game of a key in upper case ("UT2004", "UT2003", "UT"); nullptr for any other.
const GameInfo* findGame(std::string_view key);

struct GameIdentity {
    std::string gameKey;                     // "UT2004", "UT2003", "UT" or anything else
    std::string gameBaseName;                // "UT2004", "UT2003", "UnrealTournament" or ""
    std::string demoExtension;               // "demo4", "dem" or ""
    std::string gameCaption;                 // "UT2004", "UT2003", "UT99" or ""
    std::optional<std::uint32_t> gameColour; // 0x00BBGGRR
    PackageListMode packageListMode = PackageListMode::Shown;
};

// The game name the defaults use: the chosen game, "UnrealTournament" for "UT".
std::string gameNameOf(const std::string& chosenGame);

// Writes the first-run settings for the chosen game ("UT2004", "UT2003",
// "UT") into the store; the game folder comes from the registry.
void writeGameDefaults(CCfgIO& settings, const std::string& chosenGame);

GameIdentity applyGameIdentity(CCfgIO& settings);

// How the Demo tab presents its package list for the game `id` names: the
// game's own mode, except that UT2004 shows the list while ShowPackages of
// Sorv.Demo is on.
PackageListMode packageListModeFor(const GameIdentity& id, const CCfgIO& settings);

std::string ensureTrailingBackslash(const std::string& text);

} // namespace sorv
