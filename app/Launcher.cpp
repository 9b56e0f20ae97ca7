// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Launcher.h"

#include "app/MainWindow.h"
#include "platform/Platform.h"

namespace sorv {

namespace {

// UPath + UExec, or UPath + UEdExec for the editor.
std::string programOf(App& app, bool isEditor)
{
    return app.settings.getValue(kSecPaths, "UPath") + app.settings.getValue(kSecPaths, isEditor ? "UEdExec" : "UExec");
}

} // namespace

std::string dataFolder(App& app)
{
    return app.toolFolder() + "Data";
}

std::string ownIniPath(App& app, bool isUser)
{
    return app.gameFolder() + (isUser ? "System\\User.ini" : "System\\" + app.id.gameBaseName + ".ini");
}

std::string selectedIniPath(App& app, forms::Control& list, bool isUser)
{
    const std::string t = list.text();
    if (t == kDefaultEntry)
        return ownIniPath(app, isUser);
    return dataFolder(app) + "\\" + app.id.gameKey + "." + (isUser ? std::string("user") : app.id.gameBaseName) + "." +
           t + ".ini";
}

std::string pathForProgram(App& app, const std::string& path, bool isEditor)
{
    if (plat::startsThroughWine(programOf(app, isEditor)))
        return plat::toWindowsForm(path);
    return plat::toNative(path);
}

std::string launchParameters(App& app, const std::string& ini, const std::string& userini, bool isEditor,
                             const std::string& extra)
{
    const std::string stored = app.settings.getValue(kSecPaths, isEditor ? "UEdParms" : "UParms");
    return stored + " -ini=\"" + pathForProgram(app, ini, isEditor) + "\" -userini=\"" +
           pathForProgram(app, userini, isEditor) + "\" " + extra;
}

int launchGame(App& app, const std::string& ini, const std::string& userini, bool isEditor, const std::string& extra)
{
    const std::string program = programOf(app, isEditor);
    const std::string params = launchParameters(app, ini, userini, isEditor, extra);
    std::string why;
    const int result = plat::shellOpen(program, params, &why);
    if (result <= 32) {
        const std::string shown = plat::toNative(program);
        if (why.rfind(shown + ": ", 0) == 0)
            why.erase(0, shown.size() + 2);
        app.msg("Unable to start the program '" + shown + "':\r\n" +
                    (why.empty() ? "error " + std::to_string(result) : why),
                forms::mb::OkOnly | forms::mb::Exclamation);
    }
    return result;
}

int launchSelectedPair(App& app, bool isEditor, const std::string& extra)
{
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
