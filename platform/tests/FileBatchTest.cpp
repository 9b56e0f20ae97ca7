// SPDX-License-Identifier: GPL-3.0-or-later
// Placing many files through one batch: copies and moves wait for the
// commit, then take their names; names are matched without regard to case
// from one listing per folder; stale temporaries go at that listing; targets
// that are folders or read-only are refused; the folders made for a path can
// be taken away again.
#include "platform/FileBatch.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Runs batches against real files and compares folder listings and contents around the commit.
// Paths given to the batch use backslashes and at times another case, while the checks on disk use
// the native spelling, so the name matching is exercised throughout. The listing is sorted because
// directory order is unspecified, and it includes hidden names, so a leftover temporary makes a
// comparison fail. A forked child that has already ended supplies the process id for the stale
// names.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The child must be waited for: until then it is a zombie and its id still counts as existing.
// _exit keeps it from running the test process's exit handlers.
pid_t endedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

TEST(FileBatch, CopiesAndMovesTakeTheirNamesAtTheCommitInTheOrderTheyCame)
{
    TempFolder t;
    t.write("Cache/A.uxx", "package a");
    t.write("Cache/B.uxx", "package b");
    t.write("Cache/C.uxx", "package c");
    ::chmod((t / "Cache/A.uxx").c_str(), 0640);
    // A time 50 hours back cannot be mistaken for the time of the copy itself.
    const fs::file_time_type stamp = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(t / "Cache/A.uxx", stamp);
    t.write("System/Old.u", "an older b");
    t.mkdir("Maps");

    plat::FileBatch batch;
    ASSERT_TRUE(batch.copy(t / "Cache\\A.uxx", t / "System\\A.u"));
    bool renamed = false;
    ASSERT_TRUE(batch.move(t / "Cache\\B.uxx", t / "System\\OLD.U", renamed)); // the existing Old.u, in other case
    EXPECT_TRUE(renamed);
    ASSERT_TRUE(batch.copy(t / "Cache\\C.uxx", t / "Maps\\C.ut2"));
    EXPECT_TRUE(batch.waits(t / "System\\A.u"));
    EXPECT_TRUE(batch.waits(t / "system\\old.u"));
    EXPECT_FALSE(batch.waits(t / "Maps\\Other.ut2"));
    // Nothing has its name yet; the copies' data lies in hidden temporaries.
    EXPECT_EQ(batch.kind(t / "System\\A.u"), plat::FileBatch::Kind::Missing);
    // The move is held back as well: the old target and the source are both untouched until the
    // commit.
    EXPECT_EQ(t.read("System/Old.u"), "an older b");
    EXPECT_TRUE(fs::exists(t / "Cache/B.uxx"));

    EXPECT_TRUE(batch.commit().empty());
    EXPECT_FALSE(batch.waits(t / "System\\A.u"));
    // The replaced file keeps the spelling it had on disk, Old.u, although the move asked for
    // OLD.U.
    EXPECT_EQ(namesIn(t / "System"), (std::vector<std::string>{"A.u", "Old.u"}));
    EXPECT_EQ(t.read("System/A.u"), "package a");
    EXPECT_EQ(t.read("System/Old.u"), "package b");
    EXPECT_EQ(namesIn(t / "Maps"), std::vector<std::string>{"C.ut2"});
    // Only B.uxx has left the folder, since it was moved and the others were copied.
    EXPECT_EQ(namesIn(t / "Cache"), (std::vector<std::string>{"A.uxx", "C.uxx"}));
    // A copy keeps the source's permission bits and modification time.
    struct stat st {};
    ASSERT_EQ(::stat((t / "System/A.u").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fs::last_write_time(t / "System/A.u"), stamp);
}

TEST(FileBatch, RefusedTargetsLeaveNothingBehind)
{
    TempFolder t;
    t.write("Cache/A.uxx", "package");
    t.write("System/ReadOnly.u", "kept");
    ::chmod((t / "System/ReadOnly.u").c_str(), 0444);
    t.mkdir("System/Folder.u");
    struct Case {
        const char* target;
        const char* reason;
    };
    for (const Case c : {Case{"System\\ReadOnly.u", "File is read-only"}, Case{"System\\Folder.u", "Is a directory"}}) {
        SCOPED_TRACE(c.target);
        plat::FileBatch batch;
        const plat::Result copied = batch.copy(t / "Cache\\A.uxx", t / c.target);
        EXPECT_FALSE(copied);
        EXPECT_EQ(copied.error, c.reason);
        EXPECT_FALSE(copied.noSpace);
        // Starts as true so that the check below shows a refused move setting it to false.
        bool renamed = true;
        const plat::Result moved = batch.move(t / "Cache\\A.uxx", t / c.target, renamed);
        EXPECT_FALSE(moved);
        EXPECT_EQ(moved.error, c.reason);
        EXPECT_FALSE(renamed);
        // A refused placement is not queued, so the commit has nothing to do and no failure to
        // report.
        EXPECT_TRUE(batch.commit().empty());
    }
    EXPECT_EQ(namesIn(t / "System"), (std::vector<std::string>{"Folder.u", "ReadOnly.u"}));
    EXPECT_EQ(t.read("System/ReadOnly.u"), "kept");
    EXPECT_EQ(t.read("Cache/A.uxx"), "package");

    plat::FileBatch batch;
    const plat::Result missing = batch.copy(t / "Cache\\Gone.uxx", t / "System\\Gone.u");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error, "No such file or directory");
}

TEST(FileBatch, TheFirstLookIntoAFolderRemovesTheTemporariesOfEndedProcesses)
{
    TempFolder t;
    t.write("Cache/A.uxx", "package");
    const std::string ended = std::to_string(endedProcess());
    // The parent of the test process serves as an id that is still running.
    const std::string alive = std::to_string(::getppid());
    // One name belongs to another target than the one asked for, which shows that the whole folder
    // is cleared.
    const std::vector<std::string> stale = {".Other.u." + ended + "-3.tmp", ".A.u." + ended + "-0.tmp"};
    // Each of these misses one condition: the process is alive, the id is not a number, or the
    // leading dot is absent.
    const std::vector<std::string> kept = {".A.u." + alive + "-1.tmp", ".A.u.x" + ended + "-1.tmp",
                                           "A.u." + ended + "-1.tmp"};
    for (const auto& n : stale)
        t.write("System/" + n, "partial");
    for (const auto& n : kept)
        t.write("System/" + n, "partial");

    plat::FileBatch batch;
    // Asking for the kind of one name is enough to list the folder and clear it.
    EXPECT_EQ(batch.kind(t / "System\\a.U"), plat::FileBatch::Kind::Missing);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(t / "System"), expected);
    EXPECT_EQ(batch.nativeOf(t / "System\\A.u"), t / "System/A.u");
    // The folder takes its spelling from the disk, while the missing file keeps the one it was
    // asked for with.
    EXPECT_EQ(batch.nativeOf(t / "SYSTEM\\A.u"), t / "System/A.u");

    // A placement onto a file that exists under its exact name clears its
    // folder too, once.
    t.write("Maps/DM-X.ut2", "old");
    t.write("Maps/.DM-X.ut2." + ended + "-1.tmp", "partial");
    plat::FileBatch other;
    ASSERT_TRUE(other.copy(t / "Cache\\A.uxx", t / "Maps\\DM-X.ut2"));
    EXPECT_TRUE(other.commit().empty());
    EXPECT_EQ(namesIn(t / "Maps"), std::vector<std::string>{"DM-X.ut2"});
}

TEST(FileBatch, FoldersMadeForAPathCanBeTakenAwayAgain)
{
    TempFolder t;
    t.mkdir("Game");
    plat::FileBatch batch;
    std::vector<std::string> made;
    ASSERT_TRUE(batch.makeFolders(t / "game\\Textures\\Sub\\", made));
    // Only folders that were created are listed, outer before inner; Game existed under another
    // case and is left out.
    EXPECT_EQ(made, (std::vector<std::string>{t / "Game/Textures", t / "Game/Textures/Sub"}));
    EXPECT_EQ(batch.kind(t / "Game\\Textures\\Sub"), plat::FileBatch::Kind::Folder);
    std::vector<std::string> again;
    ASSERT_TRUE(batch.makeFolders(t / "Game\\Textures\\Sub", again));
    EXPECT_TRUE(again.empty());

    // A folder that holds something stays, and so do the folders around it.
    t.write("Game/Textures/keep", "x");
    // Sub is empty and goes, but Textures holds a file and stays.
    batch.removeFolders(made);
    EXPECT_EQ(namesIn(t / "Game/Textures"), std::vector<std::string>{"keep"});
    fs::remove(t / "Game/Textures/keep");
    ASSERT_TRUE(batch.makeFolders(t / "Game\\Textures\\Sub\\", again));
    EXPECT_EQ(again, std::vector<std::string>{t / "Game/Textures/Sub"});
    // The list from the first call names both folders, so it also takes away the Sub that was made
    // again.
    batch.removeFolders(made);
    EXPECT_TRUE(namesIn(t / "Game").empty());

    // A file in the way is reported.
    t.write("Game/File", "x");
    std::vector<std::string> none;
    const plat::Result r = batch.makeFolders(t / "Game\\File\\Sub\\", none);
    EXPECT_FALSE(r);
    // rfind with position 0 tests whether the text starts with the phrase, leaving the rest of the
    // message open.
    EXPECT_EQ(r.error.rfind("cannot create the folder '", 0), 0u) << r.error;
    EXPECT_TRUE(none.empty());
}

TEST(FileBatch, ACopyOntoALinkReplacesTheFileItPointsTo)
{
    TempFolder t;
    t.write("Cache/A.uxx", "package");
    t.write("Elsewhere/A.u", "old");
    t.mkdir("System");
    fs::create_symlink(t / "Elsewhere/A.u", t / "System/A.u");
    plat::FileBatch batch;
    ASSERT_TRUE(batch.copy(t / "Cache\\A.uxx", t / "System\\A.u"));
    EXPECT_TRUE(batch.commit().empty());
    // The link itself must survive; a rename onto its own name would have put an ordinary file
    // there.
    EXPECT_TRUE(fs::is_symlink(t / "System/A.u"));
    EXPECT_EQ(t.read("Elsewhere/A.u"), "package");
}
