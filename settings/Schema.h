// The settings file's schema: first-run defaults, the chosen game's
// identity and the path helper that keeps folders ending in a backslash.
#pragma once

#include "settings/CfgIO.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorv {

inline constexpr const char* kSettingsFile = "Sorv2004.ini";
inline constexpr const char* kSecDefault = "Sorv.Default";
inline constexpr const char* kSecPaths = "Sorv.Paths";
inline constexpr const char* kSecDemo = "Sorv.Demo";
inline constexpr const char* kSecExtensions = "Sorv.Cache.Extensions";

enum class PackageListMode { Shown, Hidden, Disabled };

struct GameIdentity {
    std::string gameKey;       // "UT2004", "UT2003", "UT" or anything else
    std::string gameBaseName;  // "UT2004", "UT2003", "UnrealTournament" or ""
    std::string demoExtension; // "demo4", "dem" or ""
    std::string gameCaption;   // "UT2004", "UT2003", "UT99" or ""
    std::optional<std::uint32_t> gameColour; // 0x00BBGGRR
    PackageListMode packageListMode = PackageListMode::Shown;
};

// The game name the defaults use: the chosen game, "UnrealTournament" for "UT".
std::string gameNameOf(const std::string& chosenGame);

// Writes the first-run settings for the chosen game ("UT2004", "UT2003",
// "UT") into the store; the game folder comes from the registry.
void writeGameDefaults(CCfgIO& settings, const std::string& chosenGame);

GameIdentity applyGameIdentity(CCfgIO& settings);

std::string ensureTrailingBackslash(const std::string& text);

} // namespace sorv
