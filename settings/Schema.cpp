#include "settings/Schema.h"

#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/EasyReg.h"

namespace sorv {

using plat::upperAscii;

std::string gameNameOf(const std::string& chosenGame)
{
    return chosenGame == "UT" ? std::string("UnrealTournament") : chosenGame;
}

void writeGameDefaults(CCfgIO& settings, const std::string& chosenGame)
{
    const std::string upper = upperAscii(chosenGame);
    std::string demos;
    if (upper == "UT2004")
        demos = "Demos\\";
    else if (upper == "UT2003" || upper == "UT")
        demos = "System\\";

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
        {"u", "System\\"},       {"int", "System\\"},       {"ut2", "Maps\\"},
        {"utx", "Textures\\"},   {"ogg", "Music\\"},        {"uax", "Sounds\\"},
        {"usx", "StaticMeshes\\"}, {"ukx", "Animations\\"}, {"ka", "KarmaData\\"},
    };
    for (const auto& e : extensions)
        settings.setValue(kSecExtensions, e[0], e[1]);
}

GameIdentity applyGameIdentity(CCfgIO& settings)
{
    GameIdentity id;
    id.gameKey = upperAscii(settings.getValue(kSecDefault, "UGame"));
    if (id.gameKey == "UT2004") {
        id.gameBaseName = "UT2004";
        id.demoExtension = "demo4";
        id.gameCaption = "UT2004";
        id.gameColour = 0xF7C27B;
        id.packageListMode = PackageListMode::Hidden;
    } else if (id.gameKey == "UT2003") {
        id.gameBaseName = "UT2003";
        id.demoExtension = "dem";
        id.gameCaption = "UT2003";
        id.gameColour = 0x00FFFF;
        id.packageListMode = PackageListMode::Shown;
    } else if (id.gameKey == "UT") {
        id.gameBaseName = "UnrealTournament";
        id.demoExtension = "dem";
        id.gameCaption = "UT99";
        id.gameColour = 0xC0C000;
        id.packageListMode = PackageListMode::Disabled;
    }
    return id;
}

std::string ensureTrailingBackslash(const std::string& text)
{
    if (!text.empty() && text.back() == '\\')
        return text;
    return text + "\\";
}

} // namespace sorv
