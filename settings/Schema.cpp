// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Schema.h"

#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/EasyReg.h"
#include "settings/Redirect.h"

namespace sorv {

using plat::upperAscii;

namespace {

// Keys must be in upper case: findGame compares exactly, and callers pass it names put through
// upperAscii.
constexpr GameInfo kGames[] = {
    {"UT2004", "UT2004", "demo4", "UT2004", 0xF7C27B, PackageListMode::Hidden, "Demos\\"},
    {"UT2003", "UT2003", "dem", "UT2003", 0x00FFFF, PackageListMode::Shown, "System\\"},
    {"UT", "UnrealTournament", "dem", "UT99", 0xC0C000, PackageListMode::Disabled, "System\\"},
};

} // namespace

std::span<const GameInfo> games()
{
    return kGames;
}

// Returns a pointer into the static table, valid for the whole run and not to be freed, or nullptr
// for an unknown key.
const GameInfo* findGame(std::string_view key)
{
    for (const GameInfo& g : kGames)
        if (key == g.key)
            return &g;
    return nullptr;
}

std::string gameNameOf(const std::string& chosenGame)
{
    const GameInfo* g = findGame(chosenGame);
    // An unknown name is passed through unchanged, so paths can still be built from it; "UT"
    // becomes "UnrealTournament".
    return g ? std::string(g->baseName) : chosenGame;
}

void writeGameDefaults(CCfgIO& settings, const std::string& chosenGame)
{
    const GameInfo* known = findGame(upperAscii(chosenGame));
    // A game outside the table gets an empty UDemos value.
    const std::string demos = known ? known->demoFolder : "";

    settings.setValue(kSecDefault, "UGame", chosenGame);

    const std::string game = gameNameOf(chosenGame);
    std::string folder = regValueText(regReadKeyValue(HKEY_LOCAL_MACHINE, kInstalledAppsKey + game, "Folder"));
    if (folder.empty())
        folder = "C:\\" + game + "\\";
    settings.setValue(kSecPaths, "UPath", folder);
    settings.setValue(kSecPaths, "UExec", "System\\" + game + ".exe");
    settings.setValue(kSecPaths, "UParms", "");
    settings.setValue(kSecPaths, "UEdExec", "System\\UnrealEd.exe");
    settings.setValue(kSecPaths, "UEdParms", "");
    settings.setValue(kSecPaths, "SorvPath", plat::programFolder());
    settings.setValue(kSecPaths, "UDemos", demos);

    static const char* const extensions[][2] = {
        {"u", "System\\"},         {"int", "System\\"},     {"ut2", "Maps\\"},
        {"utx", "Textures\\"},     {"ogg", "Music\\"},      {"uax", "Sounds\\"},
        {"usx", "StaticMeshes\\"}, {"ukx", "Animations\\"}, {"ka", "KarmaData\\"},
    };
    for (const auto& e : extensions)
        settings.setValue(kSecExtensions, e[0], e[1]);
}

// Takes the game from the stored UGame value, in any letter case. For a game not in the table only
// gameKey is filled in before the package list mode is settled, and the other fields keep their
// initial values.
GameIdentity applyGameIdentity(CCfgIO& settings)
{
    GameIdentity id;
    id.gameKey = upperAscii(settings.getValue(kSecDefault, "UGame"));
    if (const GameInfo* g = findGame(id.gameKey)) {
        id.gameBaseName = g->baseName;
        id.demoExtension = g->demoExtension;
        id.gameCaption = g->caption;
        id.gameColour = g->colour;
        id.packageListMode = g->packageListMode;
    }
    // Must come after the table look-up, because packageListModeFor reads both gameKey and the
    // mode copied from the table.
    id.packageListMode = packageListModeFor(id, settings);
    return id;
}

PackageListMode packageListModeFor(const GameIdentity& id, const CCfgIO& settings)
{
    // For UT2004 the ShowPackages setting decides and the mode held in `id` is ignored, so a call
    // after the setting changes gives the new answer without rebuilding the identity.
    if (id.gameKey == "UT2004")
        return showPackagesForUT2004(settings) ? PackageListMode::Shown : PackageListMode::Hidden;
    return id.packageListMode;
}

std::string ensureTrailingBackslash(const std::string& text)
{
    // The emptiness test must come first, since back() on an empty string is undefined. An empty
    // text comes out as a single backslash.
    if (!text.empty() && text.back() == '\\')
        return text;
    return text + "\\";
}

} // namespace sorv
