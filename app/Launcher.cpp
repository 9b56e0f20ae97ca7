#include "app/Launcher.h"

#include "platform/Platform.h"
#include "prefs/Prefs.h"
#include "profiles/Profiles.h"

namespace sorv {

namespace {

// UPath + UExec, or UPath + UEdExec for the editor.
std::string programOf(App& app, bool isEditor)
{
    return app.settings.getValue(kSecPaths, "UPath") +
           app.settings.getValue(kSecPaths, isEditor ? "UEdExec" : "UExec");
}

} // namespace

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

int launchGame(App& app, const std::string& ini, const std::string& userini, bool isEditor,
               const std::string& extra)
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

void btnGoClick(App& app, int index)
{
    forms::Form& f = *app.main;
    const std::string ini = selectedIniPath(app, f.ctl("lstConfig"), false);
    const std::string userini = selectedIniPath(app, f.ctl("lstProfiles"), true);
    switch (index) {
    case 0:
        launchGame(app, ini, userini, false, "");
        break;
    case 1:
        launchGame(app, ini, userini, true, "");
        break;
    case 2:
        shutdownApp(app);
        break;
    case 3:
        openPreferences(app);
        break;
    default:
        break;
    }
}

} // namespace sorv
