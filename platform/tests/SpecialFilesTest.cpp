// SPDX-License-Identifier: GPL-3.0-or-later
// Every read and write takes ordinary files only: a FIFO, a device or a link
// to one is refused at once with the reason, as a missing file would be, and
// is left as it was; a link to an ordinary file works as the file does.
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// An operation that waits on a FIFO or reads a device without end never
// returns: the alarm then ends the test program, which fails the test.
class NoWaiting {
public:
    // SIGALRM is not handled here, so its default action ends the whole process after 20 seconds,
    // not just the running test. A process has a single alarm: a second guard alive at the same
    // time would restart the count, and whichever is destroyed first would cancel it for both.
    NoWaiting() { ::alarm(20); }
    // Cancels the pending alarm. Without this, a later test that is still running when the 20
    // seconds are up would be ended for no fault of its own.
    ~NoWaiting() { ::alarm(0); }
    // A copy would cancel the alarm in its destructor while the first guard still relies on it.
    NoWaiting(const NoWaiting&) = delete;
    NoWaiting& operator=(const NoWaiting&) = delete;
};

// One kind of special file. `make` creates it at a path that must still be free, in a folder that
// must already exist. Its assertions return from the lambda alone, so the caller has to ask for a
// fatal failure itself.
struct Special {
    const char* what;
    std::function<void(const std::string& path)> make;
};

const Special kSpecials[] = {
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"a link to a FIFO",
     [](const std::string& p) {
         // The FIFO stands beside the link under a longer name, "User.ini.fifo" for "User.ini", so
         // it does not match "*.ini" when the folder is listed.
         ASSERT_EQ(::mkfifo((p + ".fifo").c_str(), 0644), 0);
         fs::create_symlink(p + ".fifo", p);
     }},
    {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    {"a link to /dev/null", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
};

// What an operation on the special path gives: its result and its reason.
struct Outcome {
    bool ok;
    // Stays empty when the operation gives no reason, which then fails the comparison with the
    // expected text.
    std::string reason;
};

// One operation under test, brought to a common form: the reads report through an optional and a
// string, the writes through a Result, and each lambda turns its own into an Outcome. `ordinary`
// is the other end of a copy; the rest ignore it.
struct Operation {
    const char* name;
    std::function<Outcome(const std::string& special, const std::string& ordinary)> run;
};

const Operation kOperations[] = {
    {"readFile",
     [](const std::string& s, const std::string&) {
         std::string why;
         const bool ok = plat::readFile(s, &why).has_value();
         return Outcome{ok, why};
     }},
    {"readFileBytes",
     [](const std::string& s, const std::string&) {
         std::string why;
         // /dev/zero could deliver these 4096 bytes, so a refusal has to come from a check of the
         // file's type and not from a read that fails.
         const bool ok = plat::readFileBytes(s, 0, 4096, &why).has_value();
         return Outcome{ok, why};
     }},
    {"writeFileAtomic",
     [](const std::string& s, const std::string&) {
         const plat::Result r = plat::writeFileAtomic(s, "new");
         return Outcome{r.ok, r.error};
     }},
    {"copyFile from it",
     [](const std::string& s, const std::string& o) {
         const plat::Result r = plat::copyFile(s, o);
         return Outcome{r.ok, r.error};
     }},
    {"copyFile onto it",
     [](const std::string& s, const std::string& o) {
         // A replacement by rename would succeed on a FIFO or a link and put a plain file there;
         // the inode and mode compared after the run would show that.
         const plat::Result r = plat::copyFile(o, s);
         return Outcome{r.ok, r.error};
     }},
    {"writePrivateProfileString",
     [](const std::string& s, const std::string&) {
         const plat::Result r = plat::writePrivateProfileString("Engine.GameEngine", "CacheSizeMegs", "64", s);
         return Outcome{r.ok, r.error};
     }},
};

} // namespace

TEST(SpecialFiles, EveryReadAndWriteRefusesThemAtOnceWithTheReason)
{
    // Four kinds times six operations give 24 cases, each in a fresh folder, so that damage done
    // by one cannot hide or cause a failure in the next.
    for (const Special& sp : kSpecials) {
        for (const Operation& op : kOperations) {
            SCOPED_TRACE(std::string(op.name) + " on " + sp.what);
            TempFolder t;
            const std::string ordinary = t.write("System/Ordinary.ini", "[Engine.GameEngine]\r\nCacheSizeMegs=32\r\n");
            const std::string special = t / "System/UT2004.ini";
            sp.make(special);
            // A failed ASSERT inside `make` has left only the lambda; without this check the test
            // would go on with no special file in place.
            if (::testing::Test::HasFatalFailure())
                return;
            struct stat before {};
            // lstat looks at the link itself. stat would follow it and miss a link that was
            // replaced.
            ASSERT_EQ(::lstat(special.c_str(), &before), 0);

            Outcome out{};
            {
                // The inner block ends the guard right after the operation, so the checks below
                // run without the alarm.
                NoWaiting guard;
                out = op.run(special, ordinary);
            }
            EXPECT_FALSE(out.ok);
            EXPECT_EQ(out.reason, "Not an ordinary file (a FIFO, a device or a socket)");

            // The special file is still there, as it was, and nothing else was written.
            struct stat after {};
            ASSERT_EQ(::lstat(special.c_str(), &after), 0);
            // A file put in place by rename has another inode, and st_mode holds the type as well
            // as the permissions.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(sorvtest::readAll(ordinary), "[Engine.GameEngine]\r\nCacheSizeMegs=32\r\n");
            for (const auto& e : fs::directory_iterator(t / "System"))
                EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
        }
    }
}

TEST(SpecialFiles, ProfileReadsGiveTheDefaultAndExistenceIsDenied)
{
    for (const Special& sp : kSpecials) {
        SCOPED_TRACE(sp.what);
        TempFolder t;
        t.mkdir("System");
        const std::string special = t / "System/User.ini";
        sp.make(special);
        // Created after the special file and alive to the end of the pass, so it covers all three
        // calls below.
        NoWaiting guard;
        EXPECT_EQ(plat::getPrivateProfileString("Engine.GameEngine", "CacheSizeMegs", "32", special), "32");
        EXPECT_FALSE(plat::fileExists(special));
        // "User.ini" matches the pattern, so an empty list shows that the entry was left out for
        // its type and not for its name.
        EXPECT_TRUE(plat::listFiles(t / "System/*.ini").empty());
    }
}

TEST(SpecialFiles, LinksToOrdinaryFilesWorkAsTheFile)
{
    TempFolder t;
    const std::string file = t.write("real/UT2004.ini", "[Engine.GameEngine]\r\nCacheSizeMegs=32\r\n");
    t.mkdir("System");
    // The link and its file are in different folders, so a write that works beside the link
    // instead of beside its target would show up here.
    const std::string link = t / "System/UT2004.ini";
    fs::create_symlink(file, link);

    EXPECT_EQ(plat::readFile(link), std::optional<std::string>("[Engine.GameEngine]\r\nCacheSizeMegs=32\r\n"));
    // Offset 1 skips the "[" and the six bytes after it are "Engine".
    EXPECT_EQ(plat::readFileBytes(link, 1, 6), std::optional<std::string>("Engine"));
    EXPECT_EQ(plat::getPrivateProfileString("Engine.GameEngine", "CacheSizeMegs", "", link), "32");
    ASSERT_TRUE(plat::writePrivateProfileString("Engine.GameEngine", "CacheSizeMegs", "64", link));
    // The write must go through to the target: replacing the link by a new file would leave the
    // old 32 in `file`.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(sorvtest::readAll(file), "[Engine.GameEngine]\r\nCacheSizeMegs=64\r\n");
    const std::string copy = t / "System/Copy.ini";
    ASSERT_TRUE(plat::copyFile(link, copy));
    EXPECT_EQ(sorvtest::readAll(copy), "[Engine.GameEngine]\r\nCacheSizeMegs=64\r\n");
}
