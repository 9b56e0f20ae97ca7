// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"

#include "app/FolderChoice.h"
#include "app/GameSearch.h"
#include "app/MainWindow.h"
#include "app/Setup.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/EasyReg.h"

#include <utility>
#include <vector>

namespace sorv {

namespace {

// A name with its control characters shown as '?', for a message.
std::string printableName(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

} // namespace

App::App(forms::Dialogs& d) : dialogs(d), programFolder(plat::programFolder())
{
}

App::~App() = default;

plat::SettingsPath App::gameFolder()
{
    return settings.getValue(kSecPaths, "UPath");
}

plat::SettingsPath App::toolFolder()
{
    // An empty value, or the lone "\" that start-up makes of one, means the
    // program's folder: never the root of the file system.
    const std::string stored = settings.getValue(kSecPaths, "SorvPath");
    if (stored.empty() || stored == "\\")
        return ensureTrailingBackslash(programFolder);
    return stored;
}

int App::msg(const std::string& text, unsigned style, const std::string& title)
{
    return dialogs.msgBox(text, style, title.empty() ? forms::kAppTitle : title);
}

std::string App::input(const std::string& prompt, const std::string& title, const std::string& defaultText)
{
    if (!main)
        return dialogs.inputBox(prompt, title, defaultText, 30, 330);
    return forms::inputBoxBelow(dialogs, *main, prompt, title, defaultText);
}

plat::SettingsPath tempExecPath(const App& app)
{
    return app.programFolder + "\\Sorvane.temp.exec";
}

std::string unfitChoiceMessage(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    // The separator added at the end closes the last part.
    for (char c : path + "\\") {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& name = parts[i];
        // The separators of a root, a share or a trailing one leave empty
        // parts; a drive "X:" leads the path; "." and ".." are the path's
        // own steps, not names.
        if (name.empty() || name == "." || name == ".." || (i == 0 && name.size() == 2 && name[1] == ':'))
            continue;
        const std::string_view why = plat::nameUnfitReason(name);
        if (why.empty())
            continue;
        const bool last = i + 1 == parts.size();
        return std::string(last ? "The file '" : "The folder '") + printableName(name) +
               "' cannot be used: " + std::string(why) + ".\r\nNothing was done.";
    }
    return {};
}

bool refuseUnfitChoice(App& app, const std::string& path)
{
    const std::string message = unfitChoiceMessage(path);
    if (message.empty())
        return false;
    app.msg(message, forms::mb::OkOnly | forms::mb::Exclamation);
    return true;
}

namespace {

// When neither the registry nor Wine's system.reg names the game's
// folder, an installation that the search finds replaces the default: the
// only one found, or the one the user picks of several. Its player folder
// and the way it starts are stored beside it.
void findGameOnFirstRun(App& app, const std::string& game)
{
    const std::string name = gameNameOf(game);
    if (!regValueText(regReadKeyValue(HKEY_LOCAL_MACHINE, kInstalledAppsKey + name, "Folder")).empty()) {
        // On Linux the folder the registry names lies in Wine's default
        // prefix, whose drive letters it uses: the game starts there.
        if (!plat::isWindows()) {
            std::string prefix = plat::environmentValue("WINEPREFIX");
            if (prefix.empty())
                prefix = plat::userHomeFolder() + "/.wine";
            if (plat::nativeFolderExists(prefix)) {
                GameInstall install;
                install.folder = app.settings.getValue(kSecPaths, "UPath");
                install.launch = kLaunchWine;
                install.winePrefix = prefix;
                storeInstall(app.settings, install);
            }
        }
        return;
    }
    const std::vector<GameInstall> installs = findGameInstalls(game, SearchPlaces::fromEnvironment());
    std::vector<std::string> folders;
    for (const GameInstall& i : installs)
        folders.push_back(i.folder);
    const std::string chosen = chooseGameFolder(app.dialogs, name, folders);
    for (const GameInstall& i : installs) {
        if (chosen.empty() || i.folder != chosen)
            continue;
        storeInstall(app.settings, i);
        break;
    }
}

} // namespace

void startup(App& app, AppHooks hooks)
{
    app.hooks = std::move(hooks);
    const std::string folder = ensureTrailingBackslash(app.programFolder);
    const bool exists = !plat::listFiles(folder + kSettingsFile).empty();
    if (exists) {
        if (!app.settings.readCfg(kSettingsFile, ""))
            app.settingsUnreadable = true;
    } else {
        const std::string game = askGame(app.dialogs);
        writeGameDefaults(app.settings, game);
        findGameOnFirstRun(app, game);
    }
    app.id = applyGameIdentity(app.settings);
    app.settings.setValue(kSecPaths, "SorvPath", ensureTrailingBackslash(app.toolFolder()));
    app.settings.setValue(kSecPaths, "UPath", ensureTrailingBackslash(app.gameFolder()));

    app.main = makeFSorvane(app.hooks, app.states());
    wireFSorvane(app);
    showGameIdentity(app);
    swapTabs(app, 0);
    app.dialogs.show(*app.main);
}

void shutdownApp(App& app)
{
    if (app.ended)
        return;
    app.ended = true;

    const std::string exec = tempExecPath(app);
    if (plat::fileExists(exec)) {
        plat::Result r = plat::deleteFile(exec);
        if (!r)
            app.msg("Unable to delete the file '" + exec + "':\r\n" + r.error, forms::mb::Exclamation);
    }

    const std::string file = CCfgIO::composePath(kSettingsFile, "");
    if (app.settingsUnreadable) {
        app.msg("The settings file '" + file +
                    "' could not be read when the program started.\r\n"
                    "It is left as it was; the changes of this session are not saved.",
                forms::mb::Exclamation);
    } else {
        if (const plat::Result r = app.settings.writeCfg(kSettingsFile, ""); !r)
            app.msg("Unable to write the settings file '" + CCfgIO::nativePath(kSettingsFile, "") + "':\r\n" + r.error,
                    forms::mb::Exclamation);
    }

    if (app.main)
        app.main->unload();
}

} // namespace sorv
