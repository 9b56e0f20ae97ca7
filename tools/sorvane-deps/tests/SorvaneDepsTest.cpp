// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-deps run as a program on a game folder built by the test.
#include "pkgfile/testing/PackageBuilder.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

using pkg::testing::PackageBuilder;
using sorv::testing::EnvVar;
using sorv::testing::TempDir;

namespace {

// Runs the program through the shell on a small game folder and compares its exit status, standard
// output and standard error with what is expected. The fixture builds the folder anew for each
// test and points the home variables at a temporary folder, so settings of the person running the
// tests play no part. Tests that need settings write them into that folder before calling run.
struct ToolRun {
    int status;
    std::string out, err;
};

// Makes one shell word of any text, so paths with spaces stay whole. A single quote closes the
// word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char ch : s)
        q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Each name in the list is passed to uses() and gets one "Texture" object named after it, such as
// EngineTex. An empty list gives a package that needs nothing.
PackageBuilder usingPackages(const std::vector<std::string>& used, std::uint32_t seed = 7)
{
    PackageBuilder b(128, seed);
    for (const std::string& u : used)
        b.object(b.uses(u), "Texture", u + "Tex");
    return b;
}

class SorvaneDeps : public ::testing::Test {
protected:
    TempDir dir;
    TempDir home{"sorvane-deps-home"};
    // The variables must be declared after home: members are built in the order of declaration,
    // and these take their values from its path.
    EnvVar sorvaneHome{"SORVANE_HOME", home.path().c_str()};
    EnvVar homeVar{"HOME", home.path().c_str()};
    EnvVar xdg{"XDG_CONFIG_HOME", (home.path() + "/config").c_str()};
    std::string game;

    void SetUp() override
    {
        game = dir.mkdir("Game");
        // The patterns are relative to the System folder, where the ini lies, and each kind of
        // package has its own line.
        dir.write("Game/System/UT2004.ini",
                  "[Core.System]\r\nPaths=../System/*.u\r\nPaths=../Maps/*.ut2\r\nPaths=../Textures/*.utx\r\n");
        // The map needs Engine (installed), CityTex (installed under other
        // letter case) and Shared (in the cache only); CityTex needs Engine
        // and PingA; PingA and PingB need each other; Shared needs Gone
        // (missing, needed only through Shared).
        put("Game/Maps/DM-City.ut2", usingPackages({"Engine", "CityTex", "Shared"}));
        put("Game/System/Engine.u", usingPackages({}));
        put("Game/Textures/CITYTEX.utx", usingPackages({"Engine", "PingA"}));
        // The pair forms a cycle, which a resolver that didn't remember visited packages would
        // follow without end.
        put("Game/System/PingA.u", usingPackages({"PingB"}));
        put("Game/System/PingB.u", usingPackages({"PingA"}));
        // The file bears the cache key; only Cache.ini, written next, ties that key to the name
        // Shared.
        put("Game/Cache/0123ABCD-1.uxx", usingPackages({"Gone"}));
        dir.write("Game/Cache/Cache.ini", "[Cache]\r\n0123ABCD-1=Shared.u\r\n");
    }
    void put(const std::string& rel, const PackageBuilder& b) const { dir.write(rel, b.bytes()); }

    ToolRun run(const std::vector<std::string>& args) const
    {
        // The time limit turns an endless loop into a failed test: timeout then exits with 124, a
        // status no test expects.
        std::string command = "/usr/bin/timeout 20 " + quoted(SORVANE_DEPS);
        for (const std::string& a : args)
            command += " " + quoted(a);
        const std::string out = dir / "out.txt", err = dir / "err.txt";
        // Two separate files keep the streams apart, and the empty input keeps the program from
        // waiting on a terminal.
        command += " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
        const int raw = std::system(command.c_str());
        // system() gives a wait status, not the exit code, so the code has to be taken out of it.
        // The -1 stands for a shell that did not exit normally. Both files are complete by now, as
        // system() waits for the command.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, sorv::testing::readAll(out), sorv::testing::readAll(err)};
    }
};

} // namespace

TEST_F(SorvaneDeps, ListsTransitiveDependenciesWithStatusAndExitsOneForAMissingOne)
{
    const ToolRun r = run({"--game", game, dir / "Game/Maps/DM-City.ut2"});
    EXPECT_EQ(r.status, 1) << r.err;
    // Goes level by level: first the map's three needs, then PingA and Gone, which those bring in,
    // then PingB. Engine appears once, under the map that needed it first, although CityTex needs
    // it too. Gone has two tabs in a row because its place is empty.
    EXPECT_EQ(r.out, "Engine\tinstalled\t" + game +
                         "/System/Engine.u\tDM-City\n"
                         "CityTex\tinstalled\t" +
                         game +
                         "/Textures/CITYTEX.utx\tDM-City\n"
                         "Shared\tin cache\t0123ABCD-1\tDM-City\n"
                         "PingA\tinstalled\t" +
                         game +
                         "/System/PingA.u\tCityTex\n"
                         "Gone\tmissing\t\tShared\n"
                         "PingB\tinstalled\t" +
                         game + "/System/PingB.u\tPingA\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(SorvaneDeps, JsonAndExitZeroWhenEverythingIsFound)
{
    // PingB needs PingA in turn, but the file asked about is not listed as its own dependency.
    const ToolRun r = run({"--json", "--game", game, dir / "Game/System/PingA.u"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[\n  {\"name\": \"PingB\", \"status\": \"installed\", \"where\": \"" + game +
                         "/System/PingB.u\", \"neededBy\": \"PingA\"}\n]\n");
    const ToolRun none = run({"--json", "--game", game, dir / "Game/System/Engine.u"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(SorvaneDeps, GameFolderAndMainIniComeFromTheSettingsByDefault)
{
    const std::string settings = "[Sorv.Default]\r\nUGame=UT2004\r\n[Sorv.Paths]\r\nUPath=" + game +
                                 "\\\r\nSorvPath=" + home.path() + "\\\r\n";
    home.write("Sorv2004.ini", settings);
    // The input is named by its file, so "needed by" shows the cache key here and not Shared.
    const ToolRun r = run({dir / "Game/Cache/0123ABCD-1.uxx"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Gone\tmissing\t\t0123ABCD-1\n");

    // The chosen config (position 1 of the stored configs) names the
    // folders: Gone lies in one that only it names.
    dir.write("Game/Extra/Gone.u", usingPackages({}).bytes());
    // As the only stored config it is position 1. Its parts are the game key, the base name in
    // lower case and the entry name Wide.
    home.write("Data/UT2004.ut2004.Wide.ini", "[Core.System]\r\nPaths=../Extra/*.u\r\n");
    // The section appears twice in this text, so the test also relies on the reader joining them:
    // UGame comes from the first and Config from the second.
    home.write("Sorv2004.ini", settings + "[Sorv.Default]\r\nConfig=1\r\n");
    const ToolRun wide = run({dir / "Game/Cache/0123ABCD-1.uxx"});
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(wide.out, "Gone\tinstalled\t" + game + "/Extra/Gone.u\t0123ABCD-1\n");
    // With "<default>" chosen the game's own main ini counts again.
    home.write("Sorv2004.ini", settings + "[Sorv.Default]\r\nConfig=0\r\n");
    // Gone.u still lies in Extra, but the game's own ini doesn't name that folder, so the package
    // is missing again.
    EXPECT_EQ(run({dir / "Game/Cache/0123ABCD-1.uxx"}).status, 1);
}

TEST_F(SorvaneDeps, BadInputIsNamedWithExitTwo)
{
    dir.write("Game/Maps/DM-Cut.ut2", usingPackages({"Engine"}).bytes().substr(0, 70));
    // Here the argument itself is a good package and the damage lies in one that it needs; the
    // message must name that one.
    dir.write("Game/Maps/DM-Needs-Broken.ut2", usingPackages({"Broken"}).bytes());
    dir.write("Game/System/Broken.u", "BROKEN");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // The last case depends on the empty home folder: with no settings file there is no UPath to
    // fall back on.
    const Case cases[] = {
        {{"--game", game, dir / "Game/Maps/DM-Cut.ut2"}, "DM-Cut.ut2: "},
        {{"--game", game, dir / "Game/Maps/None.ut2"}, "None.ut2: cannot be opened"},
        {{"--game", game, dir / "Game/Maps/DM-Needs-Broken.ut2"}, "Broken.u: is not a package"},
        {{"--game", dir / "NoSuchGame", dir / "Game/Maps/DM-City.ut2"}, "the game folder does not exist"},
        {{"--game", game}, "no package file given"},
        {{"--frobnicate", dir / "Game/Maps/DM-City.ut2"}, "unknown option '--frobnicate'"},
        {{dir / "Game/Maps/DM-City.ut2"}, "no game folder"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        // Only a part of the message is looked for, since the full text holds temporary paths.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST_F(SorvaneDeps, HelpAndVersion)
{
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"--game DIR", "--json", "installed, in cache, missing", "Exit status"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Finding the text at position 0 checks the beginning only, so a new version number doesn't
    // break the test.
    EXPECT_EQ(version.out.rfind("sorvane-deps ", 0), 0u);
}
