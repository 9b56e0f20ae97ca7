#include "app/App.h"

#include "app/MainWindow.h"
#include "app/Setup.h"
#include "demo/DemoLibrary.h"
#include "platform/Platform.h"

namespace sorv {

App::App(forms::Dialogs& d) : dialogs(d), programFolder(plat::programFolder()) {}

App::~App() = default;

std::string App::gameFolder()
{
    return settings.getValue(kSecPaths, "UPath");
}

std::string App::toolFolder()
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

std::string tempExecPath(const App& app)
{
    return app.programFolder + "\\Sorvane.temp.exec";
}

void startup(App& app)
{
    const std::string folder = ensureTrailingBackslash(app.programFolder);
    const bool exists = !plat::listFiles(folder + kSettingsFile).empty();
    if (exists) {
        if (!app.settings.readCfg(kSettingsFile, ""))
            app.settingsUnreadable = true;
    } else {
        writeGameDefaults(app.settings, askGame(app.dialogs));
    }
    app.id = applyGameIdentity(app.settings);
    app.settings.setValue(kSecPaths, "SorvPath", ensureTrailingBackslash(app.toolFolder()));
    app.settings.setValue(kSecPaths, "UPath", ensureTrailingBackslash(app.gameFolder()));

    app.main = makeFSorvane();
    wireFSorvane(app);
    showGameIdentity(app);
    app.main->ctl("lblVer").setText(versionText());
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
        try {
            app.settings.writeCfg(kSettingsFile, "");
        } catch (const CfgWriteError& e) {
            app.msg("Unable to write the settings file '" + e.path() + "':\r\n" + e.reason(),
                    forms::mb::Exclamation);
        }
    }

    if (app.main)
        app.main->unload();
}

} // namespace sorv
