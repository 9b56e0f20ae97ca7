// SPDX-License-Identifier: GPL-3.0-or-later
// Each way a Linux player's system runs the game, on fixtures in a sandbox
// home: the search finds the installation, its player folder and how it
// starts; the first run stores them; Play and UnrealEd start what the
// layout needs (compiled stand-ins record their working folder, WINEPREFIX
// and arguments); the player folder decides the ini files, cache and demos.
#include "app/GameSearch.h"
#include "app/Launcher.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The first bytes of an ELF program for this processor (or another one).
std::string elfProgram(bool thisMachine = true)
{
#if defined(__aarch64__)
    // Machine numbers of the ELF header: 183 is AArch64 and 62 is x86-64. A build for a processor
    // other than AArch64 takes 62 as its own.
    const unsigned here = 183, other = 62;
#else
    const unsigned here = 62, other = 183;
#endif
    const unsigned machine = thisMachine ? here : other;
    // The "\x7f" stands apart because a following E would be read as one more hex digit of the
    // escape. The bytes are 4 of magic, 2 for 64-bit and little-endian, and 10 of filler, which
    // makes the 16 identification bytes; then comes the type 2, an executable. Its string needs
    // the explicit length, or the zero byte would end it.
    std::string h = std::string("\x7f") + "ELF\2\1" + std::string(10, '\1') + std::string("\2\0", 2);
    // The machine number goes in low byte first, as the header declares: 183 becomes B7 00. It
    // lies at offsets 18 and 19.
    h += char(machine & 0xFF);
    h += char(machine >> 8);
    // The 20 bytes so far and 44 zeros make 64, the size of a 64-bit ELF header, so a reader that
    // wants the whole header does not run short.
    return h + std::string(44, '\0');
}

// Takes its argument by value and changes that copy, so the caller's path keeps its slashes.
std::string backslashed(std::string s)
{
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// Scripts the answer to a modal window: click the game button with this index. The button is
// captured by value because the stored script runs after this function has returned.
void chooseGame(ScriptedDialogs& d, int button)
{
    d.answer(ScriptedDialogs::ModalScript([button](forms::Form& f) { f.ctl("btnUnreal", button).click(); }));
}

// Reads the value from the running app's settings, not from the file on disk, so it shows what the
// app holds before it is closed.
std::string stored(Run& run, const char* key)
{
    return run.app->settings.getValue(kSecPaths, key);
}

// A Steam library list with the single library "0". The path goes in unescaped, which is enough
// for the slash paths used here.
std::string steamLibraryVdf(const std::string& library)
{
    return "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + library + "\"\n\t}\n}\n";
}

std::string appManifest(const std::string& id, const std::string& installDir)
{
    std::string text = "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"Unreal Tournament 2004\"\n";
    // An empty installDir leaves the whole key out instead of writing an empty value; the search
    // test uses that for a manifest that does not say where its game lies.
    if (!installDir.empty())
        text += "\t\"installdir\"\t\t\"" + installDir + "\"\n";
    return text + "}\n";
}

// Looks at the real machine, not at a sandbox. The first-run test starts the whole app without
// giving it a system root, so a game installed here would join the choices and could change what
// button 0 means.
bool systemHasNativeGames()
{
    for (const char* f : {"/usr/local/games/ut2004", "/opt/ut2004", "/opt/retropie/ports/ut2004", "/usr/local/games/ut",
                          "/opt/ut", "/opt/retropie/ports/ut", "/usr/local/games/ut2003"})
        if (fs::exists(f))
            return true;
    return false;
}

} // namespace

// Runs the search alone, without the app. Each case builds its files in a new sandbox, points the
// search places at it and compares the fields of the one installation found.
TEST(LinuxGames, EachLayoutIsFoundWithItsPlayerFolderAndWayOfStarting)
{
    struct Case {
        const char* name;
        const char* game;
        std::function<void(const Sandbox&)> make;
        // Expected, below the sandbox root ("" for none).
        std::string folder, userFolder, exec, launch, prefix, wine, appId;
    };
    // Shared by the native cases, whose lambdas hold it by reference, so it has to be declared
    // before the table and outlive it.
    const std::string elf = elfProgram();
    const Case cases[] = {
        {"community installer's UT2004 with its player folder", "UT2004",
         [&](const Sandbox& b) {
             b.write("home/.local/share/OldUnreal/UT2004/System/ut2004-bin-linux-amd64", elf);
             // The Windows program lies beside the native one, and the case still expects "native"
             // with the ELF file as the program.
             b.write("home/.local/share/OldUnreal/UT2004/System/UT2004.exe", "MZ");
             b.write("home/.ut2004/System/UT2004.ini", "[Engine.Engine]\r\n");
         },
         "home/.local/share/OldUnreal/UT2004", "home/.ut2004", "System\\ut2004-bin-linux-amd64", "native", "", "", ""},
        {"UT2004 in /opt with its program only", "UT2004",
         [&](const Sandbox& b) { b.write("sys/opt/ut2004/System/ut2004-bin", elf); }, "sys/opt/ut2004", "home/.ut2004",
         "System\\ut2004-bin", "native", "", "", ""},
        {"UT2004 for ARM64 in RetroPie", "UT2004",
         [&](const Sandbox& b) { b.write("sys/opt/retropie/ports/ut2004/SystemARM64/UT2004", elfProgram(false)); }, "",
         "", "", "", "", "", ""},
        {"UT99 469 in ~/.local/games/ut", "UT",
         [&](const Sandbox& b) {
             // Only ~/.loki/ut exists here, yet ~/.utpg is expected. The player folder follows
             // from the program that was found, not from which folder happens to be there; compare
             // the next case, where ut-bin goes with ~/.loki/ut.
             b.write("home/.local/games/ut/System64/ut-bin-amd64", elf);
             b.write("home/.loki/ut/System/UnrealTournament.ini", "");
         },
         "home/.local/games/ut", "home/.utpg", "System64\\ut-bin-amd64", "native", "", "", ""},
        {"UT99's Loki port with its ~/.loki/ut", "UT",
         [&](const Sandbox& b) {
             b.write("sys/usr/local/games/ut/System/ut-bin", elf);
             b.write("home/.loki/ut/System/UnrealTournament.ini", "");
         },
         "sys/usr/local/games/ut", "home/.loki/ut", "System\\ut-bin", "native", "", "", ""},
        {"UT2003 in /usr/local/games", "UT2003",
         [&](const Sandbox& b) { b.write("sys/usr/local/games/ut2003/System/ut2003-bin", elf); },
         "sys/usr/local/games/ut2003", "home/.ut2003", "System\\ut2003-bin", "native", "", "", ""},
        {"a player folder that is a file", "UT2004",
         [&](const Sandbox& b) {
             b.write("sys/opt/ut2004/System/ut2004-bin", elf);
             // A missing player folder is still reported, as in the /opt case above, but a plain
             // file in its place makes the field empty. The game itself is found either way.
             b.write("home/.ut2004", "not a folder");
         },
         "sys/opt/ut2004", "", "System\\ut2004-bin", "native", "", "", ""},
        {"a player folder alone is no game", "UT2004",
         [&](const Sandbox& b) { b.write("home/.ut2004/System/UT2004.ini", ""); }, "", "", "", "", "", "", ""},
        {"Lutris with its own prefix and Wine build", "UT2004",
         [&](const Sandbox& b) {
             // The exe and the prefix are absolute paths here. The version names a folder under
             // the data home's lutris/runners/wine, and the expected Wine program is that path
             // although this case never creates the file.
             b.write("config/lutris/games/unreal-tournament-2004-1700000000.yml",
                     "game:\n  exe: " + b.root() + "/Games/ut2004/drive_c/UT2004/System/UT2004.exe\n  prefix: " +
                         b.root() + "/Games/ut2004\nwine:\n  version: lutris-7.2-2-x86_64\n");
             b.write("Games/ut2004/drive_c/UT2004/System/UT2004.exe", "MZ");
         },
         "Games/ut2004/drive_c/UT2004", "", "System\\UT2004.exe", "lutris", "Games/ut2004",
         "home/.local/share/lutris/runners/wine/lutris-7.2-2-x86_64/bin/wine", ""},
        {"a plain Wine prefix", "UT2004",
         [&](const Sandbox& b) { b.write("home/.wine/drive_c/UT2004/System/UT2004.exe", "MZ"); },
         "home/.wine/drive_c/UT2004", "", "", "wine", "home/.wine", "", ""},
        {"Steam with the game's app manifest", "UT2004",
         [&](const Sandbox& b) {
             // The list names the Steam folder itself as a library. The test asks for exactly one
             // installation, so a folder reached by two routes must not be reported twice.
             b.write("home/.local/share/Steam/steamapps/libraryfolders.vdf",
                     steamLibraryVdf(b.root() + "/home/.local/share/Steam"));
             b.write("home/.local/share/Steam/steamapps/appmanifest_13230.acf",
                     appManifest("13230", "Unreal Tournament 2004"));
             b.write("home/.local/share/Steam/steamapps/common/Unreal Tournament 2004/System/UT2004.exe", "MZ");
         },
         "home/.local/share/Steam/steamapps/common/Unreal Tournament 2004", "", "", "steam", "", "", "13230"},
        {"Steam with an app manifest without installdir", "UT2004",
         [&](const Sandbox& b) {
             // Without installdir the manifest cannot be tied to the folder. The game is still
             // found under steamapps/common, but with no way of starting and no app id.
             b.write("home/.local/share/Steam/steamapps/appmanifest_13230.acf", appManifest("13230", ""));
             b.write("home/.local/share/Steam/steamapps/common/Unreal Tournament 2004/System/UT2004.exe", "MZ");
         },
         "home/.local/share/Steam/steamapps/common/Unreal Tournament 2004", "", "", "", "", "", ""},
    };
#if defined(_WIN32)
    // The skip returns from the test. There is no #else here, so the code below must still compile
    // on Windows.
    GTEST_SKIP() << "the native ports, Wine prefixes and Lutris are POSIX places";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        c.make(box);
        // All places lead into the sandbox, so games on the real machine cannot turn up, and this
        // test needs no check for them.
        SearchPlaces places;
        places.home = box.below("home");
        places.dataHome = box.below("home/.local/share");
        places.configHome = box.config();
        places.systemRoot = box.below("sys");
        const std::vector<GameInstall> found = findGameInstalls(c.game, places);
        // An expected "" must stay empty. Joined to the sandbox root it would become a real path
        // and no longer mean "none".
        auto at = [&](const std::string& rel) { return rel.empty() ? rel : box.below(rel); };
        if (c.folder.empty()) {
            // The text after << is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(found.empty()) << found.front().folder;
            continue;
        }
        // An assertion instead of an expectation, because front() below needs an element. A
        // failure ends the whole test, including the cases still to come.
        ASSERT_EQ(found.size(), 1u);
        const GameInstall& i = found.front();
        EXPECT_EQ(i.folder, at(c.folder));
        EXPECT_EQ(i.userFolder, at(c.userFolder));
        // Compared as it stands: the program is kept relative to the installation and with
        // backslashes, unlike the folders around it.
        EXPECT_EQ(i.exec, c.exec);
        EXPECT_EQ(i.launch, c.launch);
        EXPECT_EQ(i.winePrefix, at(c.prefix));
        EXPECT_EQ(i.wineProgram, at(c.wine));
        EXPECT_EQ(i.steamAppId, c.appId);
    }
}

// The first run and Play of each layout: what is stored, and what the
// started stand-in recorded (working folder, WINEPREFIX, arguments).
TEST(LinuxGames, FirstRunStoresTheInstallationAndPlayStartsWhatItNeeds)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the native ports, Wine prefixes and Lutris are POSIX places";
#else
    if (systemHasNativeGames())
        GTEST_SKIP() << "this machine has a native game folder, which the first run would offer too";
    struct Case {
        const char* name;
        std::function<void(const Sandbox&)> make;
        // Below the sandbox root.
        std::string upath, userPath, launch, prefix, record, cwd, winePrefix; // WINEPREFIX the program got
        // A function and not a list, because the expected arguments contain the sandbox's path,
        // which is known only once the case's sandbox exists.
        std::function<Lines(const Sandbox&)> args;
    };
    // The path as Wine shows it on drive Z:, which stands for the root folder: a file /tmp/box/a/b
    // becomes Z:\tmp\box\a\b.
    auto z = [](const Sandbox& b, const std::string& rel) { return "Z:" + backslashed(b.below(rel)); };
    const Case cases[] = {
        {"native UT2004 with its player folder's ini files",
         [](const Sandbox& b) {
             b.writeElfRecorder("home/.local/share/OldUnreal/UT2004/System/ut2004-bin-linux-amd64",
                                b.below("game.record"));
             // Both ini files lie in the player folder, so both arguments below must point there
             // and not at the installation's System folder.
             b.write("home/.ut2004/System/UT2004.ini", "[Engine.Engine]\r\n");
             b.write("home/.ut2004/System/User.ini", "[DefaultPlayer]\r\nName=Me\r\n");
         },
         "home/.local/share/OldUnreal/UT2004", "home/.ut2004", "native", "", "game.record",
         "home/.local/share/OldUnreal/UT2004/System", "wine",
         [](const Sandbox& b) {
             // The native program gets plain slash paths, and its own name is not among the
             // recorded arguments.
             return Lines{"-ini=" + b.below("home/.ut2004/System/UT2004.ini"),
                          "-userini=" + b.below("home/.ut2004/System/User.ini")};
         }},
        {"Lutris: the runner's Wine build in the game's prefix",
         [](const Sandbox& b) {
             // The exe is relative this time. The expected game folder lies below the prefix, so
             // that is what the path has to be resolved against.
             b.write("config/lutris/games/ut2004.yml", "game:\n  exe: drive_c/UT2004/System/UT2004.exe\n  prefix: " +
                                                           b.root() + "/Games/ut2004\nwine:\n  version: lutris-7.2\n");
             b.write("Games/ut2004/drive_c/UT2004/System/UT2004.exe", "MZ");
             b.write("Games/ut2004/drive_c/UT2004/System/UT2004.ini", "");
             fs::create_directories(b.below("Games/ut2004/dosdevices"));
             // The drive links of a Wine prefix. The file can be reached through both c: and z:,
             // and the expected arguments use the C: form. The first target is relative to
             // dosdevices, hence the two dots.
             fs::create_directory_symlink("../drive_c", b.below("Games/ut2004/dosdevices/c:"));
             fs::create_directory_symlink("/", b.below("Games/ut2004/dosdevices/z:"));
             // Play really runs this file, so unlike in the search test the runner's Wine has to
             // exist.
             b.writeElfRecorder("home/.local/share/lutris/runners/wine/lutris-7.2/bin/wine", b.below("wine.record"));
         },
         "Games/ut2004/drive_c/UT2004", "", "lutris", "Games/ut2004", "wine.record",
         "Games/ut2004/drive_c/UT2004/System", "Games/ut2004",
         [](const Sandbox&) {
             // Wine takes the Windows program as its first argument, and the game's own arguments
             // follow. User.ini was never written in this case, yet its path is handed over all
             // the same.
             return Lines{"C:\\UT2004\\System\\UT2004.exe", "-ini=C:\\UT2004\\System\\UT2004.ini",
                          "-userini=C:\\UT2004\\System\\User.ini"};
         }},
        {"Steam: steam -applaunch with the paths on Z:",
         [](const Sandbox& b) {
             const std::string lib = b.below("home/.local/share/Steam");
             b.write("home/.local/share/Steam/steamapps/libraryfolders.vdf", steamLibraryVdf(lib));
             b.write("home/.local/share/Steam/steamapps/appmanifest_13230.acf",
                     appManifest("13230", "Unreal Tournament 2004"));
             b.write("home/.local/share/Steam/steamapps/common/Unreal Tournament 2004/System/UT2004.exe", "MZ");
             b.writeElfRecorder("bin/steam", b.below("steam.record"));
         },
         "home/.local/share/Steam/steamapps/common/Unreal Tournament 2004", "", "steam", "", "steam.record", "bin",
         "wine",
         [z](const Sandbox& b) {
             const std::string g = "home/.local/share/Steam/steamapps/common/Unreal Tournament 2004/System/";
             // Steam's own arguments, the switch and the app id, have to come before those meant
             // for the game.
             return Lines{"-applaunch", "13230", "-ini=" + z(b, g + "UT2004.ini"), "-userini=" + z(b, g + "User.ini")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        c.make(box);
        // Declared before the run and so destroyed after it; the changed PATH is in force both for
        // the start and for the later click on Play.
        PathFront path(box.bin());
        // No settings were written, so this is a first run, which asks for the game. The script
        // takes the first one offered.
        auto run = start(box, [](ScriptedDialogs& d) { chooseGame(d, 0); });
        EXPECT_EQ(stored(*run, "UPath"), box.below(c.upath) + "\\");
        EXPECT_EQ(stored(*run, kKeyUserPath), c.userPath.empty() ? "" : box.below(c.userPath) + "\\");
        EXPECT_EQ(stored(*run, kKeyLaunch), c.launch);
        EXPECT_EQ(stored(*run, kKeyWinePrefix), c.prefix.empty() ? "" : box.below(c.prefix) + "\\");

        run->ctl("btnGo", 0).click();
        // The started program writes its record in its own time, so the test has to wait for it.
        // If none comes, the list is empty and the next assertion stops the test.
        const Lines got = waitForLines(box.below(c.record)).value_or(Lines{});
        // The first two lines are the working folder and WINEPREFIX. Without them the indexes and
        // begin() + 2 below would reach past the end.
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0], box.below(c.cwd));
        EXPECT_EQ(got[1], box.below(c.winePrefix)); // the sandbox's own WINEPREFIX where none is set
        EXPECT_EQ(Lines(got.begin() + 2, got.end()), c.args(box));
        EXPECT_TRUE(run->dialogs.messages().empty()) << run->dialogs.messages().front().text;

        // The keys are in the settings file, and the next run reads them.
        run->main().closeBox();
        // The line break is part of the search text, so the value has to match to its end and not
        // merely begin with the expected word.
        EXPECT_NE(box.read("tool/Sorv2004.ini").find(std::string(kKeyLaunch) + "=" + c.launch + "\r\n"),
                  std::string::npos);
    }
#endif
}

// A start that cannot happen names what is missing and starts nothing; the
// editor of a native port is UnrealEd.exe through Wine in the install's
// .wine-unrealed prefix.
TEST(LinuxGames, StartsThatCannotHappenNameWhatIsMissing)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the native ports, Wine prefixes and Lutris are POSIX places";
#else
    struct Case {
        const char* name;
        std::string settings; // Sorv.Paths lines; @ is the sandbox root
        // May be empty, written {} in the table, when the missing thing needs no further files;
        // the loop tests it before the call, since calling an empty std::function throws.
        std::function<void(const Sandbox&)> make;
        bool editor;
        std::string message; // @ is the sandbox root
    };
    const Case cases[] = {
        {"native program missing",
         "ULaunch=native\r\nUExec=System\\ut2004-bin\r\n",
         {},
         false,
         "Unable to start UT2004:\r\nThe program '@/game/System/ut2004-bin' is missing."},
        {"native port without an editor",
         "ULaunch=native\r\n",
         {},
         true,
         "Unable to start UnrealEd:\r\nThe native port of UT2004 ships no editor, and the editor program "
         "'@/game/System/UnrealEd.exe' is missing."},
        {"Lutris naming a missing Wine build",
         "ULaunch=lutris\r\nUWinePrefix=@/pfx\\\r\nUWineExec=@/lutris/runners/wine/gone/bin/wine\r\n",
         [](const Sandbox& b) {
             // The prefix and the game program are both present, so the Wine build is the one
             // thing left to complain about.
             fs::create_directories(b.below("pfx/drive_c"));
             b.write("game/System/UT2004.exe", "MZ");
         },
         false,
         "Unable to start UT2004:\r\nThe Wine build '@/lutris/runners/wine/gone/bin/wine' that Lutris names is "
         "missing."},
        {"Wine prefix missing", "ULaunch=wine\r\nUWinePrefix=@/nowhere\\\r\nUWineExec=@/bin/wine\r\n",
         [](const Sandbox& b) {
             // Wine is there and would leave a record if it were started, which lets the check for
             // wine.record below prove that the missing prefix stopped the start.
             b.writeElfRecorder("bin/wine", b.below("wine.record"));
             b.write("game/System/UT2004.exe", "MZ");
         },
         false, "Unable to start UT2004:\r\nThe Wine prefix '@/nowhere' is missing."},
        {"no Steam client",
         "ULaunch=steam\r\nUSteamAppId=13230\r\n",
         {},
         false,
         "Unable to start UT2004:\r\nThe Steam client is missing: 'steam' is not on the PATH."},
        {"no Steam app id", "ULaunch=steam\r\nUSteamAppId=\r\n",
         [](const Sandbox& b) { b.writeElfRecorder("bin/steam", b.below("steam.record")); }, false,
         "Unable to start UT2004:\r\nThe game's Steam app id is missing (USteamAppId in the section Sorv.Paths of "
         "the settings)."},
        {"no wine for the editor", "ULaunch=native\r\n",
         [](const Sandbox& b) { b.write("game/System/UnrealEd.exe", "MZ"); }, true,
         "Unable to start UnrealEd:\r\nWine is missing: 'wine' is not on the PATH."},
    };
    // Puts the sandbox root in place of every @, in the settings as well as in the expected
    // message, so the tables can name paths that exist only at run time.
    auto at = [](const Sandbox& b, std::string text) {
        for (std::size_t i; (i = text.find('@')) != std::string::npos;)
            text.replace(i, 1, b.root());
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.makeGame();
        // With settings in place the start is no first run, so no choice of game has to be
        // scripted and the only message expected is the one about the failed start.
        box.writeSettings("UT2004", "[Sorv.Paths]\r\n" + at(box, c.settings));
        if (c.make)
            c.make(box);
        PathFront path(box.bin(), true); // no wine, no steam but the sandbox's
        auto run = start(box);
        run->ctl("btnGo", c.editor ? 1 : 0).click();
        const auto msgs = run->dialogs.messages();
        // Exactly one message: a second one for the same failure would be wrong too, and msgs[0]
        // needs the first.
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].text, at(box, c.message));
        EXPECT_FALSE(fs::exists(box.below("wine.record")));
        EXPECT_FALSE(fs::exists(box.below("steam.record")));
    }
#endif
}

// Runs the editor and then the game from the same installation, because the two take different
// routes: UnrealEd.exe goes through Wine with Z: paths, the native program starts directly with
// slash paths.
TEST(LinuxGames, TheEditorOfANativePortRunsThroughWineInItsOwnPrefix)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the native ports are POSIX programs";
#else
    for (const bool ownPrefix : {true, false}) {
        SCOPED_TRACE(ownPrefix ? ".wine-unrealed" : "default prefix");
        Sandbox box;
        box.makeGame();
        box.writeSettings("UT2004", "[Sorv.Paths]\r\nULaunch=native\r\nUExec=System\\ut2004-bin\r\n");
        box.writeElfRecorder("game/System/ut2004-bin", box.below("game.record"));
        box.write("game/System/UnrealEd.exe", "MZ");
        // The second round leaves the folder out. The editor must then start with the WINEPREFIX
        // it inherits, which in the sandbox is the folder "wine".
        if (ownPrefix)
            fs::create_directories(box.below("game/.wine-unrealed/drive_c"));
        box.writeElfRecorder("bin/wine", box.below("wine.record"));
        PathFront path(box.bin(), true);
        auto run = start(box);
        run->ctl("btnGo", 1).click();
        const Lines got = waitForLines(box.below("wine.record")).value_or(Lines{});
        const std::string sys = "Z:" + backslashed(box.below("game/System/"));
        // The whole record is compared at once, so an extra argument or a different order fails as
        // well: working folder, WINEPREFIX, program, then the two ini paths.
        EXPECT_EQ(got, (Lines{box.below("game/System"), box.below(ownPrefix ? "game/.wine-unrealed" : "wine"),
                              sys + "UnrealEd.exe", "-ini=" + sys + "UT2004.ini", "-userini=" + sys + "User.ini"}));
        EXPECT_TRUE(run->dialogs.messages().empty());
        // Play runs the native program with native paths, in its folder.
        run->ctl("btnGo", 0).click();
        EXPECT_EQ(waitForLines(box.below("game.record")).value_or(Lines{}),
                  (Lines{box.below("game/System"), box.below("wine"), "-ini=" + box.below("game/System/UT2004.ini"),
                         "-userini=" + box.below("game/System/User.ini")}));
    }
#endif
}

// The player folder decides the default ini files, the cache and the demo
// folder when it holds them, and takes the extraction when the install
// cannot be written; without the files, the install's are used.
TEST(LinuxGames, ThePlayerFolderDecidesWhichFilesAreReadAndWritten)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the player folders are the native ports'";
#else
    Sandbox box;
    box.makeGame();
    const std::string player = box.below("home/.ut2004") + "\\";
    box.writeSettings("UT2004", "[Sorv.Paths]\r\nULaunch=native\r\nUUserPath=" + player + "\r\n");
    // The app is started once, before the player folder has any files. The later expectations
    // therefore also show that the folders are looked up at each call and not remembered from the
    // start.
    auto run = start(box);
    App& app = *run->app;
    const std::string game = box.gameSetting();
    // Nothing in the player folder yet: the install's files.
    EXPECT_EQ(ownIniPath(app, false), game + "System\\UT2004.ini");
    EXPECT_EQ(ownIniPath(app, true), game + "System\\User.ini");
    EXPECT_EQ(cacheFolder(app), game + "Cache\\");
    EXPECT_EQ(demoBaseFolder(app), game);

    // Only User.ini is added, not UT2004.ini, to show that the choice is made for each file by
    // itself: one comes from the player folder while the other stays with the installation.
    box.write("home/.ut2004/System/User.ini", "[DefaultPlayer]\r\nName=Native\r\n");
    box.write("home/.ut2004/Cache/Cache.ini", "[Cache]\r\n");
    fs::create_directories(box.below("home/.ut2004/Demos"));
    EXPECT_EQ(ownIniPath(app, false), game + "System\\UT2004.ini"); // the player folder lacks it
    EXPECT_EQ(ownIniPath(app, true), player + "System\\User.ini");
    EXPECT_EQ(cacheFolder(app), player + "Cache\\");
    EXPECT_EQ(demoBaseFolder(app), player);

    // The player folder exists by now, but an installation that can be written still comes first
    // for extracted files.
    EXPECT_EQ(extractionBaseFolder(app, "Maps\\"), game);
    if (::geteuid() != 0) { // root writes everywhere
        // Without write permission on the game folder no new folder can be made in it, which is
        // what sends the extraction to the player folder.
        fs::permissions(box.game(), fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(extractionBaseFolder(app, "Maps\\"), player); // Maps would have to be made in the install
        fs::create_directories(box.game() + "/Textures");
        // Gives the permission back, since entries of a folder without it cannot be removed later.
        fs::permissions(box.game(), fs::perms::owner_write, fs::perm_options::add);
    }

    // A player folder that is a file counts as none.
    fs::remove_all(box.below("home/.ut2004"));
    // The setting still names this path, so the empty result below comes from the check on disk
    // and not from a missing setting.
    box.write("home/.ut2004", "a file");
    EXPECT_EQ(userFolder(app), "");
    EXPECT_EQ(ownIniPath(app, true), game + "System\\User.ini");
    EXPECT_EQ(cacheFolder(app), game + "Cache\\");
#endif
}

TEST(LinuxGames, TheEditorOfASteamGameRunsThroughWineInTheDefaultPrefix)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Steam's Linux client is a POSIX program";
#else
    Sandbox box;
    const std::string game = "lib/steamapps/common/Unreal Tournament 2004";
    box.write(game + "/System/UT2004.exe", "MZ");
    box.write(game + "/System/UnrealEd.exe", "MZ");
    // Steam's own prefix for the game is there on purpose: the editor is expected to run with the
    // inherited WINEPREFIX and not with this one.
    fs::create_directories(box.below("lib/steamapps/compatdata/13230/pfx/drive_c"));
    box.writeSettings("UT2004", "[Sorv.Paths]\r\nUPath=" + box.below(game) +
                                    "\\\r\nULaunch=steam\r\nUSteamAppId=13230\r\nUEdParms=-log\r\n");
    box.writeElfRecorder("bin/wine", box.below("wine.record"));
    PathFront path(box.bin(), true);
    auto run = start(box);
    run->ctl("btnGo", 1).click();
    const std::string sys = "Z:" + backslashed(box.below(game + "/System/"));
    // The user's editor parameters, here -log, stand between the program and the ini paths.
    EXPECT_EQ(waitForLines(box.below("wine.record")).value_or(Lines{}),
              (Lines{box.below(game + "/System"), box.below("wine"), sys + "UnrealEd.exe", "-log",
                     "-ini=" + sys + "UT2004.ini", "-userini=" + sys + "User.ini"}));
    EXPECT_TRUE(run->dialogs.messages().empty());
#endif
}

// The form of a path handed to the program (the -ini, -userini and demo
// playback's -exec paths) follows the way of starting.
TEST(LinuxGames, PathsAreHandedOverInTheFormTheProgramSees)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Linux ways of starting";
#else
    Sandbox box;
    box.makeGame();
    const std::string prefix = box.below("pfx");
    fs::create_directories(prefix + "/drive_c/UT2004/System");
    // The link for c: is what lets a path inside the prefix become a C: path. There is no z: link,
    // yet files outside the prefix are still expected on Z:.
    fs::create_directories(prefix + "/dosdevices");
    fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    const std::string inPrefix = prefix + "/drive_c/UT2004/System/UT2004.ini";
    // Mixes both separators, as the app's own paths do: slashes up to the tool folder, then a
    // backslash. The native form has to turn that one into a slash, the Wine form has to turn all
    // the others into backslashes.
    const std::string exec = box.tool() + "\\Sorvane.temp.exec";
    const std::string execZ = "Z:" + backslashed(box.tool()) + "\\Sorvane.temp.exec";
    struct Case {
        std::string launch;
        bool editor;
        std::string path, expected;
    };
    const Case cases[] = {
        {"native", false, exec, box.tool() + "/Sorvane.temp.exec"},   {"native", true, exec, execZ},
        {"wine", false, inPrefix, "C:\\UT2004\\System\\UT2004.ini"},  {"wine", false, exec, execZ},
        {"lutris", true, inPrefix, "C:\\UT2004\\System\\UT2004.ini"}, {"steam", false, exec, execZ},
        {"unknown", false, exec, box.tool() + "/Sorvane.temp.exec"}, // as the shell starts UT2004.exe without wine
    };
    PathFront path(box.bin(), true); // no wine on the PATH
    // One run serves all the cases; each sets the way of starting anew before it asks for the
    // path.
    auto run = start(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch + (c.editor ? " editor" : ""));
        run->app->settings.setValue(kSecPaths, kKeyLaunch, c.launch);
        // Set for the native and Steam cases too, whose expected results do not depend on it.
        run->app->settings.setValue(kSecPaths, kKeyWinePrefix, prefix + "\\");
        EXPECT_EQ(pathForProgram(*run->app, c.path, c.editor), c.expected);
    }
#endif
}
