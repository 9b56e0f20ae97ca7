// SPDX-License-Identifier: GPL-3.0-or-later
// Starting a program with its working folder and added environment
// variables, detached or waited for; the failures name what is missing.
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <fstream>

using namespace sorvtest;

namespace {

// Runs small shell scripts, written into a temporary folder and made executable, to check how a
// program is started. A detached start returns at once with a code above 32, so its test waits for
// a file the script leaves behind. A run that is waited for gives back the exit code, the output
// and an error text. In both, an empty folder means the program's own.
std::string script(const fs::path& at, const std::string& body)
{
    fs::create_directories(at.parent_path());
    std::ofstream(at) << "#!/bin/sh\n" << body;
    fs::permissions(at, fs::perms::owner_all, fs::perm_options::add);
    return at.string();
}

} // namespace

TEST(ProgramStart, ADetachedProgramRunsInItsFolderWithTheAddedVariables)
{
    TempFolder t;
    // The script prints its folder with pwd. The canonical path keeps the comparison true where
    // the temporary folder is reached through a symbolic link.
    const fs::path root = fs::canonical(t.path());
    const fs::path out = root / "out.txt";
    ScopedEnv keep("SORV_KEPT", "kept");
    ScopedEnv replaced("WINEPREFIX", "/old");
    // The script writes to a ".tmp" file and then renames it. The awaited name therefore appears
    // only once the output is complete, and the test cannot read half of it.
    const std::string program = script(
        root / "game/System/game.sh", "{ pwd; echo \"$WINEPREFIX\"; echo \"$SORV_KEPT\"; printf '%s\\n' \"$@\"; } > '" +
                                          out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() +
                                          "'\n");
    plat::ProgramStart start;
    // The empty last argument must arrive as an argument of its own; it is the blank line at the
    // end of the expected output.
    start.argv = {program, "-ini=a b.ini", ""};
    start.environment = {{"WINEPREFIX", (root / "pfx").string()}};
    std::string error;
    EXPECT_GT(plat::startProgram(start, &error), 32) << error;
    ASSERT_TRUE(waitForFile(out.string()));
    // Its own folder when none is given; the variable replaced, the others kept.
    EXPECT_EQ(readAll(out.string()),
              (root / "game/System").string() + "\n" + (root / "pfx").string() + "\nkept\n-ini=a b.ini\n\n");

    // Without this, the wait below would find the first run's file and return before the second
    // has written.
    fs::remove(out);
    start.folder = root.string();
    EXPECT_GT(plat::startProgram(start, &error), 32) << error;
    ASSERT_TRUE(waitForFile(out.string()));
    EXPECT_EQ(readAll(out.string()).substr(0, root.string().size() + 1), root.string() + "\n");
}

// A failed start gives a code of 32 or less, and the text begins with the path at fault: the
// folder where that is missing, else the program.
TEST(ProgramStart, FailuresNameTheProgramOrTheFolder)
{
    TempFolder t;
    const fs::path root = fs::canonical(t.path());
    const std::string program = script(root / "p.sh", "exit 0\n");
    std::ofstream(root / "plain.txt") << "x";
    struct Case {
        std::vector<std::string> argv;
        std::string folder;
        std::string error;
    };
    const Case cases[] = {
        {{(root / "missing").string()}, "", (root / "missing").string() + ": No such file or directory"},
        {{(root / "plain.txt").string()}, "", (root / "plain.txt").string() + ": Permission denied"},
        {{program}, (root / "gone").string(), (root / "gone").string() + ": No such file or directory"},
        {{}, "", "no program given"},
    };
    for (const Case& c : cases) {
        plat::ProgramStart start{c.argv, c.folder, {}};
        std::string error;
        EXPECT_LE(plat::startProgram(start, &error), 32);
        EXPECT_EQ(error, c.error);
    }
}

TEST(ProgramRun, ExitCodeOutputAndTheTimeLimit)
{
    TempFolder t;
    const fs::path root = fs::canonical(t.path());
    const std::string ok = script(root / "ok.sh", "pwd; echo \"$SORV_X\" >&2; exit 0\n");
    plat::ProgramRun run = plat::runProgram({{ok}, "", {{"SORV_X", "seen"}}});
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0);
    // Standard output and standard error arrive in one text: the first line comes from pwd, the
    // second from the echo to standard error.
    EXPECT_EQ(run.output, root.string() + "\nseen\n");
    EXPECT_EQ(run.error, "");

    const std::string failing = script(root / "fail.sh", "echo broken; exit 3\n");
    run = plat::runProgram({{failing}, "", {}});
    // A program that ends with a code other than 0 was still started; only one that could not be
    // run leaves this false.
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, "broken\n");

    run = plat::runProgram({{(root / "missing").string()}, "", {}});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, (root / "missing").string() + ": No such file or directory");

    // A program that does not end within the limit is stopped.
    const std::string slow = script(root / "slow.sh", "sleep 30\n");
    // The last argument is the limit in seconds. The script would sleep for 30, so the call has to
    // end it, and the run counts as started although it has an error.
    run = plat::runProgram({{slow}, "", {}}, 1);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.error, "it did not end within 1 seconds and was stopped");
}
