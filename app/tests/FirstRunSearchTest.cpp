// SPDX-License-Identifier: GPL-3.0-or-later
// The first run takes the game folder from the search when neither the
// registry nor Wine's system.reg names one. On Windows the program folders
// and the system drive are sandbox folders.
#include "app/FolderChoice.h"
#include "settings/EasyReg.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;

namespace {

// Queues the answer to the game choice. It is passed to start because the dialog comes up during
// start-up, when the answer must already be waiting.
void chooseUt2004(ScriptedDialogs& d)
{
    d.answer(ScriptedDialogs::ModalScript([](forms::Form& f) { f.ctl("btnUnreal", 0).click(); }));
}

// The native ports' system folders lie outside the sandbox.
bool systemHasUt2004()
{
    return std::filesystem::exists("/usr/local/games/ut2004") || std::filesystem::exists("/opt/ut2004");
}

// A UT2004 installation in a second Steam library that the installation's
// libraryfolders.vdf names.
std::string steamLibraryGame(const Sandbox& box)
{
    // The list names two libraries, Steam's own folder as "0" and the one on disk as "1". The game
    // is put in the second alone, so finding it proves that the list was read.
    box.write("home/.local/share/Steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + box.root() +
                  "/home/.local/share/Steam\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + box.root() +
                  "/disk/SteamLibrary\"\n\t}\n}\n");
    box.write("disk/SteamLibrary/steamapps/common/Unreal Tournament 2004/System/UT2004.ini", "[Engine.Engine]\r\n");
    return box.root() + "/disk/SteamLibrary/steamapps/common/Unreal Tournament 2004";
}

// The modal forms shown (the first-run dialog, the folder choice).
int modals(const ScriptedDialogs& d)
{
    int n = 0;
    // The comparison adds 1 for a modal form and 0 for other entries, such as message boxes.
    for (const auto& s : d.shown())
        n += s.what == ScriptedDialogs::What::Modal;
    return n;
}

std::string storedUPath(const Sandbox& box)
{
    const std::string file = box.read("tool/Sorv2004.ini");
    const std::size_t at = file.find("UPath=");
    return at == std::string::npos ? "" : file.substr(at + 6, file.find("\r\n", at) - at - 6);
}

} // namespace

TEST(FirstRunSearch, TheOneInstallationFoundInASteamLibraryIsStoredAsTheGameFolder)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the search of Wine prefixes, Steam libraries and the native ports' folders looks in POSIX places";
#endif
    // Another installation on the machine could turn the single find into several and bring up the
    // folder choice, for which no answer is queued.
    if (systemHasUt2004())
        GTEST_SKIP() << "this machine has a native UT2004 folder";
    Sandbox box;
    const std::string game = steamLibraryGame(box);
    auto run = start(box, chooseUt2004);
    EXPECT_EQ(modals(run->dialogs), 1); // the game choice alone
    EXPECT_EQ(run->app->gameFolder(), game + "\\");
    // The window is closed before the settings file is read, so the check covers what is left on
    // disk after a complete run.
    run->main().closeBox();
    EXPECT_EQ(storedUPath(box), game + "\\");

    // No answers are queued this time: the second start has to take the folder from the stored
    // settings.
    auto again = start(box);
    EXPECT_EQ(again->app->gameFolder(), game + "\\");
}

TEST(FirstRunSearch, SeveralFoundAskWhichAndCancelKeepsTheDefault)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the search of Wine prefixes, Steam libraries and the native ports' folders looks in POSIX places";
#endif
    if (systemHasUt2004())
        GTEST_SKIP() << "this machine has a native UT2004 folder";
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick);
        // A new sandbox for both passes, because the settings stored by the first would stop the
        // second from being a first run.
        Sandbox box;
        const std::string steam = steamLibraryGame(box);
        box.write("home/.wine/drive_c/Program Files/UT2004/System/ut2004.exe", "MZ");
        const std::string wine = box.root() + "/home/.wine/drive_c/Program Files/UT2004";
        std::vector<std::string> offered;
        // Answers are used in the order they are queued: the game choice, then the folder choice.
        auto run = start(box, [&](ScriptedDialogs& d) {
            chooseUt2004(d);
            d.answer(ScriptedDialogs::ModalScript([&](forms::Form& f) {
                EXPECT_EQ(f.name(), "FFolders");
                EXPECT_EQ(f.caption(), "Sorvane Setup");
                offered = f.ctl("lstFolders").items();
                if (pick) {
                    // Row 0 is current when the dialog opens, so choosing row 1 shows that the
                    // selection counts.
                    f.ctl("lstFolders").clickRow(1);
                    f.pressEnter();
                } else {
                    f.pressEscape();
                }
            }));
        });
        // The Wine prefix is offered before the Steam library, which makes row 1 the Steam folder.
        EXPECT_EQ(offered, (std::vector<std::string>{wine, steam}));
        EXPECT_EQ(run->dialogs.pending(), 0u);
        run->main().closeBox();
        // After Escape the stored folder is the default path, not the first one offered.
        EXPECT_EQ(storedUPath(box), pick ? steam + "\\" : std::string("C:\\UT2004\\"));
    }
}

TEST(FirstRunSearch, AFolderFromWinesRegistryWinsOverTheSearch)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the search of Wine prefixes, Steam libraries and the native ports' folders looks in POSIX places";
#endif
    Sandbox box;
    steamLibraryGame(box);
    // Backslashes are doubled in system.reg and once more in the C++ literal, so four here stand
    // for one in the key or path. Drive E: is not created in the sandbox: the folder is taken as
    // the registry names it.
    box.write("wine/system.reg", "WINE REGISTRY Version 2\n\n"
                                 "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UT2004] 1700000000\n"
                                 "\"Folder\"=\"E:\\\\Games\\\\UT2004\"\n");
    auto run = start(box, chooseUt2004);
    EXPECT_EQ(run->app->gameFolder(), "E:\\Games\\UT2004\\");
    // One modal form is the game choice; a second would mean that the Steam library had been
    // offered as well.
    EXPECT_EQ(modals(run->dialogs), 1);
    // The game starts in that prefix.
    EXPECT_EQ(run->app->settings.getValue(kSecPaths, kKeyLaunch), "wine");
    EXPECT_EQ(run->app->settings.getValue(kSecPaths, kKeyWinePrefix), box.root() + "/wine\\");
}

TEST(FirstRunSearch, ASettingsFileStopsTheSearch)
{
    Sandbox box;
    // A library the search would find, so that a search run by mistake would have something to
    // offer.
    steamLibraryGame(box);
    box.makeGame();
    box.writeSettings();
    auto run = start(box);
    EXPECT_EQ(run->app->gameFolder(), box.gameSetting());
    EXPECT_EQ(modals(run->dialogs), 0);
}

#if defined(_WIN32)
// Windows' own places exist only in the Windows build.
namespace {

// A sandbox with the program folders and the system drive of Windows below
// it.
class WindowsSandbox : public Sandbox {
public:
    WindowsSandbox()
        : pf_("ProgramFiles", below("c/Program Files")), pf86_("ProgramFiles(x86)", below("c/Program Files (x86)")),
          drive_("SystemDrive", below("c"))
    {
    }

private:
    EnvVar pf_, pf86_, drive_;
};

} // namespace

TEST(FirstRunSearch, OnWindowsTheInstallationsInTheProgramFoldersAndSteamAreOffered)
{
    WindowsSandbox box;
    box.write("c/Program Files (x86)/Unreal Tournament 2004/System/UT2004.ini", "[Engine.Engine]\r\n");
    // No libraryfolders.vdf is written: Steam's own folder in the 32-bit program folder is
    // searched without a list.
    box.write("c/Program Files (x86)/Steam/steamapps/common/Unreal Tournament 2004/System/UT2004.exe", "MZ");
    const std::string installed = box.below("c/Program Files (x86)/Unreal Tournament 2004");
    const std::string steam = box.below("c/Program Files (x86)/Steam/steamapps/common/Unreal Tournament 2004");
    std::vector<std::string> offered;
    auto run = start(box, [&](ScriptedDialogs& d) {
        chooseUt2004(d);
        d.answer(ScriptedDialogs::ModalScript([&](forms::Form& f) {
            offered = f.ctl("lstFolders").items();
            f.ctl("lstFolders").clickRow(1);
            f.pressEnter();
        }));
    });
    EXPECT_EQ(offered, (std::vector<std::string>{installed, steam}));
    EXPECT_EQ(run->app->gameFolder(), steam + "\\");
    run->main().closeBox();
    EXPECT_EQ(storedUPath(box), steam + "\\");
}

TEST(FirstRunSearch, OnWindowsAFolderTheInstallationKeyNamesWinsOverTheSearch)
{
    WindowsSandbox box;
    // The search would find this folder on the system drive; the key below names a different one,
    // so the result tells which source won.
    box.write("c/UT2004/System/UT2004.ini", "[Engine.Engine]\r\n");
    const std::string key = std::string(kInstalledAppsKey) + "UT2004";
    regCreateKey(key, HKEY_LOCAL_MACHINE);
    // Asserted, because without this value the rest of the test would exercise the search instead
    // of the key.
    ASSERT_EQ(regWriteKeyValue(HKEY_LOCAL_MACHINE, key, "Folder", "E:\\Games\\UT2004", REG_SZ), 0);
    auto run = start(box, chooseUt2004);
    EXPECT_EQ(run->app->gameFolder(), "E:\\Games\\UT2004\\");
    EXPECT_EQ(modals(run->dialogs), 1);
    // Windows stores no way of starting.
    run->main().closeBox();
    EXPECT_EQ(box.read("tool/Sorv2004.ini").find(kKeyLaunch), std::string::npos);
}

#endif

TEST(FolderChoice, OneFolderIsTakenWithoutAskingNoneGivesNothing)
{
    // No answer is queued for the first two calls; the check of shown() confirms that neither
    // opened a dialog.
    ScriptedDialogs d;
    EXPECT_EQ(chooseGameFolder(d, "UT2004", {"/a"}), "/a");
    EXPECT_EQ(chooseGameFolder(d, "UT2004", {}), "");
    EXPECT_TRUE(d.shown().empty());
    d.answer(ScriptedDialogs::ModalScript([](forms::Form& f) {
        EXPECT_EQ(f.ctl("lstFolders").listIndex(), 0); // the first is current
        EXPECT_EQ(f.ctl("lblFolders").text(), "UT2004 is installed in several folders. Which one should Sorvane use?");
        f.closeBox();
    }));
    // Closing the dialog gives the same empty result as having no folders, so a caller cannot tell
    // the two apart by it.
    EXPECT_EQ(chooseGameFolder(d, "UT2004", {"/a", "/b"}), "");
    // A double click on a row accepts it at once, without Enter.
    d.answer(ScriptedDialogs::ModalScript([](forms::Form& f) { f.ctl("lstFolders").doubleClickRow(1); }));
    EXPECT_EQ(chooseGameFolder(d, "UT2004", {"/a", "/b"}), "/b");
}
