// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Launcher.h"

#include "app/GameSearch.h"
#include "app/MainWindow.h"
#include "platform/GameStores.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace sorv {

namespace {

// UPath + UExec, or UPath + UEdExec for the editor.
std::string programOf(App& app, bool isEditor)
{
    // The two settings are joined as they stand, so UPath has to end in its separator:
    // "C:\UT2004\" and "System\UT2004.exe" give "C:\UT2004\System\UT2004.exe".
    return app.settings.getValue(kSecPaths, "UPath") + app.settings.getValue(kSecPaths, isEditor ? "UEdExec" : "UExec");
}

// The way of starting; "" (start as the shell does) for none or one the
// program does not know, and always on Windows.
std::string launchOf(App& app)
{
    if (plat::isWindows())
        return {};
    // Letter case in the stored word does not matter: "Wine" matches kLaunchWine. The lower-case
    // form is what gets returned, so callers can compare it directly with the kLaunch* constants.
    const std::string launch = plat::lowerAscii(app.settings.getValue(kSecPaths, kKeyLaunch));
    for (const char* known : {kLaunchNative, kLaunchWine, kLaunchLutris, kLaunchSteam})
        if (launch == known)
            return launch;
    return {};
}

// A native path without its closing separators (but for the root).
std::string withoutClosingSlash(std::string path)
{
    // The size test stops at one character, so "/" survives while "/games/ut//" becomes
    // "/games/ut".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The part before the last slash: "/opt/ut" gives "/opt", "/opt" gives "/", and a name without a
// slash gives "". A closing slash would count as the last one ("/opt/ut/" gives "/opt/ut"), which
// is why folders go through withoutClosingSlash first.
std::string parentOf(const std::string& native)
{
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

std::string nameOf(const std::string& native)
{
    const std::size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

// A stored path (settings' form) as a native one; "" stays "".
std::string nativeSetting(App& app, const char* key)
{
    const std::string value = app.settings.getValue(kSecPaths, key);
    // A lone backslash counts as unset, as it does in userFolder and demoBaseFolder.
    return value.empty() || value == "\\" ? std::string() : withoutClosingSlash(plat::toNative(value));
}

// Wine's default prefix: $WINEPREFIX, else ~/.wine.
std::string defaultPrefix()
{
    const std::string set = plat::environmentValue("WINEPREFIX");
    return set.empty() ? plat::userHomeFolder() + "/.wine" : set;
}

// The prefix Proton keeps for a Steam game: steamapps/compatdata/<id>/pfx
// beside the steamapps/common folder that holds the game; "" when the game
// lies elsewhere.
std::string steamPrefix(App& app)
{
    // For a game in /s/steamapps/common/UT, `common` is /s/steamapps/common, and its parent leads
    // to /s/steamapps/compatdata/<id>/pfx. An empty app id also gives "".
    const std::string game = withoutClosingSlash(plat::toNative(app.gameFolder()));
    const std::string common = parentOf(game);
    const std::string id = app.settings.getValue(kSecPaths, kKeySteamAppId);
    if (id.empty() || !plat::equalsNoCase(nameOf(common), "common"))
        return {};
    return parentOf(common) + "/compatdata/" + id + "/pfx";
}

bool startsNatively(App& app, const std::string& launch, bool isEditor)
{
    if (launch != kLaunchNative)
        return false;
    // A native port's editor is a Windows program, unless UEdExec names a native one.
    return !isEditor || plat::isNativeProgram(plat::toNative(programOf(app, true)));
}

// The Wine prefix the program runs in: the game's own for Wine and Lutris;
// for the editor of a native port the install's .wine-unrealed when it
// exists; "" for Wine's default one (also for the editor of a Steam game:
// Proton's prefix is left to Proton's own Wine).
std::string prefixFor(App& app, const std::string& launch)
{
    if (launch == kLaunchWine || launch == kLaunchLutris)
        return nativeSetting(app, kKeyWinePrefix);
    if (launch == kLaunchNative) {
        // Both callers handle a native start before they ask for a prefix, so the native case here
        // is reached only for an editor that runs through Wine.
        const std::string own = withoutClosingSlash(plat::toNative(app.gameFolder())) + "/.wine-unrealed";
        return plat::nativeFolderExists(own) ? own : std::string();
    }
    return {};
}

std::string gameTitle(App& app)
{
    return app.id.gameCaption.empty() ? std::string("the game") : app.id.gameCaption;
}

} // namespace

// Unlike the other folder functions here, the result has no closing backslash; selectedIniPath
// adds it.
plat::SettingsPath dataFolder(App& app)
{
    return app.toolFolder() + "Data";
}

// The player folder, or "" when none is stored or the stored one does not exist on disk. A
// non-empty result ends in a backslash, so callers append relative names directly and need only
// test for empty.
plat::SettingsPath userFolder(App& app)
{
    const std::string stored = app.settings.getValue(kSecPaths, kKeyUserPath);
    if (stored.empty() || stored == "\\" || !plat::folderExists(stored))
        return {};
    return ensureTrailingBackslash(stored);
}

// The player folder wins only when the ini file is already in it. Otherwise the path in the game
// folder is returned without checking that it exists, so callers can get the name of a file that
// is not there.
plat::SettingsPath ownIniPath(App& app, bool isUser)
{
    const std::string rel = isUser ? "System\\User.ini" : "System\\" + app.id.gameBaseName + ".ini";
    const std::string player = userFolder(app);
    if (!player.empty() && plat::fileExists(player + rel))
        return player + rel;
    return app.gameFolder() + rel;
}

// Cache.ini decides, not the folder: a player folder with an empty Cache folder still yields the
// game's own cache.
plat::SettingsPath cacheFolder(App& app)
{
    const std::string player = userFolder(app);
    if (!player.empty() && plat::fileExists(player + "Cache\\Cache.ini"))
        return player + "Cache\\";
    return app.gameFolder() + "Cache\\";
}

// Returns the folder that UDemos is relative to, not the demo folder itself. The player folder is
// chosen only when UDemos is set and already exists below it.
plat::SettingsPath demoBaseFolder(App& app)
{
    const std::string player = userFolder(app);
    const std::string demos = app.settings.getValue(kSecPaths, "UDemos");
    if (!player.empty() && !demos.empty() && demos != "\\" && plat::folderExists(player + demos))
        return player;
    return app.gameFolder();
}

// Chooses the base folder for unpacking relFolder: the game folder while it can be written to,
// else the player folder. Without a player folder there is no choice, and the game folder is
// returned without testing for write access.
plat::SettingsPath extractionBaseFolder(App& app, const std::string& relFolder)
{
    const std::string game = app.gameFolder();
    const std::string player = userFolder(app);
    if (player.empty())
        return game;
    // The deepest existing folder of the destination decides.
    std::string at = withoutClosingSlash(plat::toNative(game + relFolder));
    // For /opt/ut/Maps/New, where only /opt/ut/Maps exists, one step up finds the folder whose
    // write access counts. parentOf shortens the path each time until it is "/" or "", and both
    // end the loop.
    while (!at.empty() && at != "/" && !plat::nativeFolderExists(at))
        at = parentOf(at);
    return at.empty() || plat::folderWritable(at) ? game : player;
}

// The default entry stands for the game's own ini files; any other entry names a pair in the data
// folder. With gameKey "K", gameBaseName "UT2004" and the entry "Duel", the pair is
// K.UT2004.Duel.ini and K.user.Duel.ini.
plat::SettingsPath selectedIniPath(App& app, forms::Control& list, bool isUser)
{
    const std::string t = list.text();
    if (t == kDefaultEntry)
        return ownIniPath(app, isUser);
    return dataFolder(app) + "\\" + app.id.gameKey + "." + (isUser ? std::string("user") : app.id.gameBaseName) + "." +
           t + ".ini";
}

// Writes a path in the form the started program can read: native for a native program, a Windows
// path for one under Wine or Proton. The choice of prefix must stay in step with launchPlan,
// because a path translated for one prefix need not lead to the same file in another.
std::string pathForProgram(App& app, const plat::SettingsPath& path, bool isEditor)
{
    const std::string launch = launchOf(app);
    if (launch.empty()) {
        if (plat::startsThroughWine(programOf(app, isEditor)))
            return plat::toWindowsForm(path);
        return plat::toNative(path);
    }
    if (startsNatively(app, launch, isEditor))
        return plat::toNative(path);
    if (launch == kLaunchSteam && !isEditor)
        return plat::prefixWindowsPath(steamPrefix(app), plat::toNative(path));
    const std::string prefix = prefixFor(app, launch);
    return plat::prefixWindowsPath(prefix.empty() ? defaultPrefix() : prefix, plat::toNative(path));
}

std::string launchParameters(App& app, const plat::SettingsPath& ini, const plat::SettingsPath& userini, bool isEditor,
                             const std::string& extra)
{
    // The quotes keep an ini path with blanks together as one argument when launchPlan splits the
    // line. `extra` goes in unquoted and so may hold several parameters.
    const std::string stored = app.settings.getValue(kSecPaths, isEditor ? "UEdParms" : "UParms");
    return stored + " -ini=\"" + pathForProgram(app, ini, isEditor) + "\" -userini=\"" +
           pathForProgram(app, userini, isEditor) + "\" " + extra;
}

// Works out how to start the program without starting it. The result takes one of three forms:
// `shell` set, `missing` holding a message for the user, or `start` filled in. Callers must look
// at `missing` before they use `start`.
LaunchPlan launchPlan(App& app, bool isEditor, const std::string& params)
{
    LaunchPlan plan;
    const std::string launch = launchOf(app);
    plan.program = programOf(app, isEditor);
    if (launch.empty()) {
        // Only the program is put in the plan here; launchGame hands the unsplit parameters to
        // shellOpen itself.
        plan.shell = true;
        return plan;
    }
    const std::string program = plat::toNative(plan.program);
    const std::vector<std::string> args = plat::splitCommandLine(params);
    auto withArgs = [&](std::vector<std::string> head) {
        head.insert(head.end(), args.begin(), args.end());
        return head;
    };

    // This comes before the test for the program file because Steam finds the game by its app id,
    // so UPath and UExec play no part. The id must be all digits: "12a" is refused like an empty
    // one. The editor of a Steam game goes on to the Wine steps below.
    if (launch == kLaunchSteam && !isEditor) {
        const std::string steam = plat::findProgram("steam");
        const std::string id = app.settings.getValue(kSecPaths, kKeySteamAppId);
        if (steam.empty())
            plan.missing = "The Steam client is missing: 'steam' is not on the PATH.";
        else if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            plan.missing = "The game's Steam app id is missing (" + std::string(kKeySteamAppId) + " in the section " +
                           kSecPaths + " of the settings).";
        else
            plan.start = {withArgs({steam, "-applaunch", id}), parentOf(steam), {}};
        return plan;
    }
    if (!plat::fileExists(program)) {
        if (isEditor && launch == kLaunchNative)
            plan.missing = "The native port of " + gameTitle(app) + " ships no editor, and the editor program '" +
                           program + "' is missing.";
        else
            plan.missing = "The program '" + program + "' is missing.";
        return plan;
    }
    if (startsNatively(app, launch, isEditor)) {
        plan.start = {withArgs({program}), parentOf(program), {}};
        return plan;
    }

    // Through Wine: the game in a Wine or Lutris prefix, and every editor.
    std::string wine;
    // UWineExec counts only for Wine and Lutris installs; editors of native and Steam games use
    // the 'wine' on the PATH. A stored build that is gone ends in a message and is not replaced by
    // the one on the PATH.
    if (launch == kLaunchWine || launch == kLaunchLutris)
        wine = nativeSetting(app, kKeyWineExec);
    if (!wine.empty()) {
        if (!plat::fileExists(wine)) {
            plan.missing = "The Wine build '" + wine + "'" + (launch == kLaunchLutris ? " that Lutris names" : "") +
                           " is missing.";
            return plan;
        }
    } else {
        wine = plat::findProgram("wine");
        if (wine.empty()) {
            plan.missing = "Wine is missing: 'wine' is not on the PATH.";
            return plan;
        }
    }
    const std::string prefix = prefixFor(app, launch);
    // An empty prefix is an error only for Wine and Lutris. For the editors of native and Steam
    // games it means Wine's default prefix.
    if ((launch == kLaunchWine || launch == kLaunchLutris) && prefix.empty()) {
        plan.missing = "The game's Wine prefix is missing (" + std::string(kKeyWinePrefix) + " in the section " +
                       kSecPaths + " of the settings).";
        return plan;
    }
    if (!prefix.empty() && !plat::nativeFolderExists(prefix)) {
        plan.missing = "The Wine prefix '" + prefix + "' is missing.";
        return plan;
    }
    // Wine gets the program as a Windows path inside the prefix it will run in. defaultPrefix
    // serves only for this translation; WINEPREFIX is added below only when the prefix was chosen
    // explicitly.
    plan.start.argv = withArgs({wine, plat::prefixWindowsPath(prefix.empty() ? defaultPrefix() : prefix, program)});
    plan.start.folder = parentOf(program);
    if (!prefix.empty())
        plan.start.environment.emplace_back("WINEPREFIX", prefix);
    return plan;
}

namespace {

// The command line a plan starts, as the log shows it: the environment it
// adds, then the program and its parameters.
std::string commandLineText(const LaunchPlan& plan, const std::string& params)
{
    if (plan.shell)
        return plat::toNative(plan.program) + (params.empty() ? "" : " " + params);
    std::string line;
    for (const auto& [name, value] : plan.start.environment)
        line += name + "=" + value + " ";
    for (std::size_t i = 0; i < plan.start.argv.size(); ++i) {
        const std::string& arg = plan.start.argv[i];
        if (i > 0)
            line += ' ';
        // Arguments that are empty or hold a blank are quoted so that their limits show in the
        // log; the started program gets them from argv without these quotes.
        line += arg.find(' ') == std::string::npos && !arg.empty() ? arg : "\"" + arg + "\"";
    }
    return line;
}

} // namespace

// Builds the parameters, plans the start, carries it out, and reports failures in both the log and
// a message box. The result follows ShellExecute's rule: above 32 is success, 32 or less is
// failure. A plan with something missing returns 2 without starting anything.
int launchGame(App& app, const plat::SettingsPath& ini, const plat::SettingsPath& userini, bool isEditor,
               const std::string& extra)
{
    const std::string params = launchParameters(app, ini, userini, isEditor, extra);
    const LaunchPlan plan = launchPlan(app, isEditor, params);
    const std::string what = isEditor ? "editor" : "game";
    if (!plan.missing.empty()) {
        plat::logLine(what + " start failed: " + plan.missing);
        app.msg("Unable to start " + (isEditor ? std::string("UnrealEd") : gameTitle(app)) + ":\r\n" + plan.missing,
                forms::mb::OkOnly | forms::mb::Exclamation);
        return 2;
    }
    std::string why;
    const int result = plan.shell ? plat::shellOpen(plan.program, params, &why) : plat::startProgram(plan.start, &why);
    // Logged before the result is judged, so the command line of a failed start is in the log too.
    plat::logLine(what + " start: " + commandLineText(plan, params));
    if (result <= 32) {
        const std::string shown = plan.shell ? plat::toNative(plan.program) : plan.start.argv.front();
        // The messages below name the program themselves, so a reason that begins with the same
        // name loses it: "/usr/bin/wine: not found" becomes "not found". The 2 covers the colon
        // and the blank.
        if (why.rfind(shown + ": ", 0) == 0)
            why.erase(0, shown.size() + 2);
        plat::logLine(what + " start failed: " + shown + ": " +
                      (why.empty() ? "error " + std::to_string(result) : why));
        app.msg("Unable to start the program '" + shown + "':\r\n" +
                    (why.empty() ? "error " + std::to_string(result) : why),
                forms::mb::OkOnly | forms::mb::Exclamation);
    }
    return result;
}

int launchSelectedPair(App& app, bool isEditor, const std::string& extra)
{
    // Without a selectedInis hook the game's own pair is used, so a start works even when nothing
    // supplies a selection.
    const SelectedInis pair = app.hooks.selectedInis ? app.hooks.selectedInis(app)
                                                     : SelectedInis{ownIniPath(app, false), ownIniPath(app, true)};
    return launchGame(app, pair.ini, pair.userIni, isEditor, extra);
}

void btnGoClick(App& app, int index)
{
    switch (index) {
    case 0: launchSelectedPair(app, false, ""); break;
    case 1: launchSelectedPair(app, true, ""); break;
    case 2: shutdownApp(app); break;
    case 3:
        // Afterwards the Profiles tab's list has the focus.
        if (app.hooks.openPreferences) {
            // The preferencesClosed hooks run only after openPreferences has returned, and the
            // focus moves last, so that no hook can take it away again. Without an openPreferences
            // hook the button does nothing.
            app.hooks.openPreferences(app);
            for (const auto& hook : app.hooks.preferencesClosed)
                if (hook)
                    hook(app);
            focusPage(app, Tab::Profiles);
        }
        break;
    default: break;
    }
}

} // namespace sorv
