// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Runs the plat file functions on real files in a temporary folder and judges them by what they
// return and by what is left on disk. Files are made with forward slashes and often looked up with
// backslashes or other letter case, so the path lookup is tested along with the operation.
// allNames lists a folder sorted and with hidden names, so a temporary left behind by a write
// shows up as an extra entry. deadProcess supplies the process id that makes a temporary's name
// stale, and FileSizeLimit makes a write break off half-way.
std::vector<std::string> allNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Limits the size of files this process writes, so that a write fails
// part-way as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ ends the process by default when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG instead, which the caller can report, so the signal is set before the
    // limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Starting from the saved values keeps the hard limit as it was. Only the soft limit
        // drops, and an ordinary process may raise that again up to the hard one, which the
        // destructor relies on.
        rlimit l = saved_;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    // Undoes the constructor in reverse: the limit goes first, so the default signal action is
    // never back while the small limit still holds. Both settings are process-wide, so an object
    // of this class should live only around the write under test.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    // The signal action found by the constructor, put back at the end.
    void (*old_)(int) = nullptr;
};

TEST(FileExists, OnlyReadableOrdinaryFiles)
{
    TempFolder t;
    t.write("System/User.ini", "x");
    t.mkdir("Folder");
    ::mkfifo((t / "pipe").c_str(), 0644);
    // The first two rows name the same file, once in its own letter case and once in another. The
    // pipe has no writer, so a check that simply opened it for reading would block here; its type
    // has to be looked at.
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {t / "System\\User.ini", true},
        {t / "system\\USER.INI", true},
        {t / "System\\Other.ini", false},
        {t / "Folder", false},
        {t / "pipe", false},
        {"", false},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(plat::fileExists(tc.path), tc.exists) << tc.path;
}

// Overwrites by a path in other letter case, then through a link, then creates a new file. After
// the first two steps the folder must hold no name that was not there before.
TEST(AtomicWrite, ReplacesTheFileWithoutLeavingATemporary)
{
    TempFolder t;
    // Mode 0640, set next, is an unusual one for a new file, so finding it again later shows that
    // it was carried over from the old file.
    const std::string file = t.write("cfg/Sorv2004.ini", "old");
    ::chmod(file.c_str(), 0640);
    fs::create_symlink(file, t / "cfg/link.ini");

    ASSERT_TRUE(plat::writeFileAtomic(t / "CFG\\sorv2004.ini", "new\r\ncontent"));
    EXPECT_EQ(t.read("cfg/Sorv2004.ini"), "new\r\ncontent");
    // The mask leaves just the nine read, write and execute bits for the comparison.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Through a link the file it points at is replaced, the link stays.
    ASSERT_TRUE(plat::writeFileAtomic(t / "cfg/link.ini", "via link"));
    EXPECT_TRUE(fs::is_symlink(t / "cfg/link.ini"));
    EXPECT_EQ(t.read("cfg/Sorv2004.ini"), "via link");
    // A forgotten temporary would be a third name here. The order is by bytes, so the capital S
    // comes before the small l.
    EXPECT_EQ(allNames(t / "cfg"), (std::vector<std::string>{"Sorv2004.ini", "link.ini"}));

    auto fresh = plat::writeFileAtomic(t / "cfg\\New.ini", "");
    EXPECT_TRUE(fresh);
    // The fallback "x" keeps a failed read apart from a file that is there and empty.
    EXPECT_EQ(plat::readFile(t / "cfg/New.ini").value_or("x"), "");
}

TEST(AtomicWrite, FailureKeepsTheOldFile)
{
    TempFolder t;
    // The old 1000 bytes fit under the limit of 4096 and the new 100000 do not, so the write gets
    // started and then fails. A target written in place would have lost its old text by then.
    const std::string old(1000, 'o');
    t.write("Sorv2004.ini", old);
    plat::Result r;
    {
        // The inner block ends the limit before the checks run, so reading back and the test's own
        // output are not affected; r is declared outside to outlive it.
        FileSizeLimit limit(4096);
        r = plat::writeFileAtomic(t / "Sorv2004.ini", std::string(100000, 'n'));
    }
    EXPECT_FALSE(r);
    // This is the system's text for EFBIG, so the error comes from the failed write itself.
    EXPECT_EQ(r.error, "File too large");
    EXPECT_EQ(t.read("Sorv2004.ini"), old);
    EXPECT_EQ(allNames(t.path()), std::vector<std::string>{"Sorv2004.ini"});

    // Missing parent folders are not created by a write; the system's reason is passed on.
    auto missing = plat::writeFileAtomic(t / "no\\such\\folder\\x.ini", "x");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error, "No such file or directory");

    // A folder that bears the target's name is refused, not replaced.
    t.mkdir("folder.ini");
    EXPECT_FALSE(plat::writeFileAtomic(t / "folder.ini", "x"));
}

// The id of a process that has ended.
pid_t deadProcess()
{
    pid_t pid = ::fork();
    // The child leaves by _exit, which skips exit handlers and does not flush output buffers
    // copied from the parent; a plain exit could print the test's output twice.
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    // The wait before this is needed: an ended child that nobody has waited for keeps its process
    // id, and a check for a running process would still find it.
    return pid;
}

// Three ways of writing, a whole file, a copy and a single key, have to give the same refusal and
// leave bytes, mode and folder as they were.
TEST(AtomicWrite, ReadOnlyFileIsNotReplaced)
{
    // No write permission bit for anyone: read-only, also for root.
    TempFolder t;
    const std::string ini = t.write("System/User.ini", "[A]\r\nk=1\r\n");
    const std::string pkg = t.write("System/Core.u", "installed");
    t.write("Cache/ABC.uxx", "cached");
    // Root may write to a file whatever its mode, so trying to open it would not show the refusal
    // when the tests run as root; the mode bits decide.
    for (const auto& f : {ini, pkg})
        ::chmod(f.c_str(), 0444);

    auto whole = plat::writeFileAtomic(t / "System\\User.ini", "new");
    EXPECT_FALSE(whole);
    EXPECT_EQ(whole.error, "File is read-only");
    auto copy = plat::copyFile(t / "Cache\\ABC.uxx", t / "System\\Core.u");
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.error, "File is read-only");
    auto one = plat::writePrivateProfileString("A", "k", "2", t / "System\\User.ini");
    EXPECT_FALSE(one);
    EXPECT_EQ(one.error, "File is read-only");

    EXPECT_EQ(t.read("System/User.ini"), "[A]\r\nk=1\r\n");
    EXPECT_EQ(t.read("System/Core.u"), "installed");
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all, fs::perms(0444));
    EXPECT_EQ(allNames(t / "System"), (std::vector<std::string>{"Core.u", "User.ini"}));

    // A link to a read-only file is refused too; any one write bit makes
    // the file writable.
    fs::create_symlink(ini, t / "System/link.ini");
    EXPECT_FALSE(plat::writeFileAtomic(t / "System\\link.ini", "new"));
    EXPECT_EQ(t.read("System/User.ini"), "[A]\r\nk=1\r\n");
    ::chmod(ini.c_str(), 0420);
    // Mode 0420 lets the owner read and the group write. The owner has no write bit, yet the file
    // counts as writable because one bit is set somewhere.
    EXPECT_TRUE(plat::writeFileAtomic(t / "System\\User.ini", "new"));
    EXPECT_EQ(t.read("System/User.ini"), "new");
}

// A temporary is called "." + target name + "." + process id + "-" + number + ".tmp". With target
// Sorv2004.ini and ended process 1234, ".Sorv2004.ini.1234-17.tmp" goes at the next write to that
// target.
TEST(AtomicWrite, RemovesStaleTemporariesOfItsTarget)
{
    TempFolder t;
    t.write("Sorv2004.ini", "old");
    const std::string dead = std::to_string(deadProcess());
    // The parent is certain to be running, as it started or oversees this test, so its id stands
    // for another live writer.
    const std::string alive = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    // Each name misses the rule in one point: the process is alive, the target is another, or a
    // part of the pattern is wrong, such as no number after the id or no leading dot.
    const std::vector<std::string> kept = {
        ".Sorv2004.ini." + alive + "-1.tmp",  // its writer still runs
        ".Sorv2004.ini." + own + "-9999.tmp", // this process's own
        ".Other.ini." + dead + "-1.tmp",      // another target's
        ".Sorv2004.ini.x" + dead + "-1.tmp",  // not the pattern
        ".Sorv2004.ini." + dead + "-1.tmp.bak", ".Sorv2004.ini." + dead + ".tmp", "Sorv2004.ini." + dead + "-1.tmp",
    };
    const std::vector<std::string> stale = {
        ".Sorv2004.ini." + dead + "-0.tmp",
        ".Sorv2004.ini." + dead + "-17.tmp",
    };
    for (const auto& n : kept)
        t.write(n, "partial");
    for (const auto& n : stale)
        t.write(n, "partial");
    // The two folders hold a stale temporary each, for the copy and the refused write further
    // down.
    t.mkdir("Cache");
    t.write("Cache/.ABC.uxx." + dead + "-4.tmp", "partial package");
    t.write("Cache/ABC.uxx", "package");
    t.mkdir("Maps");
    t.write("Maps/.DM-X.ut2." + dead + "-2.tmp", "partial package");

    ASSERT_TRUE(plat::writeFileAtomic(t / "Sorv2004.ini", "new"));
    // What must remain is the kept names, both folders and the target; the stale names are simply
    // absent. Sorting is needed because allNames returns its names sorted.
    std::vector<std::string> expected = kept;
    expected.push_back("Cache");
    expected.push_back("Maps");
    expected.push_back("Sorv2004.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(allNames(t.path()), expected);

    // A copy cleans up beside its target; a refused write cleans up too.
    ASSERT_TRUE(plat::copyFile(t / "Cache\\ABC.uxx", t / "Maps\\DM-X.ut2"));
    // DM-X.ut2 did not exist before the copy, so a leftover is cleared even when its target is
    // new.
    EXPECT_EQ(allNames(t / "Maps"), std::vector<std::string>{"DM-X.ut2"});
    ::chmod((t / "Cache/ABC.uxx").c_str(), 0444);
    EXPECT_FALSE(plat::writeFileAtomic(t / "Cache\\ABC.uxx", "x"));
    EXPECT_EQ(allNames(t / "Cache"), std::vector<std::string>{"ABC.uxx"});
}

// The sweep of a whole folder is not tied to one target, so the name pattern and the process id
// alone must tell a temporary from a user's file.
TEST(StaleTemporaries, AFolderSweepRemovesOnlyThoseOfEndedWriters)
{
    TempFolder t;
    const std::string dead = std::to_string(deadProcess());
    const std::string alive = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    // The last rows test the id: a minus sign before it is not part of a number, and twenty nines
    // exceed 64 bits, so an overflowing id must not pass for an ended process. In ".." + id
    // nothing is left between the dots for a target name.
    const std::vector<std::string> kept = {
        "Pack.u",
        ".Pack.u." + alive + "-1.tmp",    // its writer still runs
        ".Pack.u." + own + "-3.tmp",      // this process's own
        ".Pack.u.x" + dead + "-1.tmp",    // not the pattern
        ".Pack.u." + dead + "-1.tmp.bak", //
        ".Pack.u." + dead + ".tmp",       //
        ".Pack.u." + dead + "-.tmp",      //
        ".Pack.u." + dead + "-1-2.tmp",   //
        "Pack.u." + dead + "-1.tmp",      // not hidden
        ".." + dead + "-1.tmp",           // no name
        "." + dead + "-1.tmp",            //
        ".Pack.u.-" + dead + "-1.tmp",    //
        ".Pack.u.99999999999999999999-1.tmp",
    };
    // Three different targets. The last has dots of its own, so the id can't be found by the first
    // dot; it has to be sought from the end of the name.
    const std::vector<std::string> stale = {
        ".Pack.u." + dead + "-0.tmp", ".Sorv2004.ini." + dead + "-17.tmp",
        ".a.b c.d." + dead + "-2.tmp", // a name with dots and a blank
    };
    for (const auto& n : kept)
        t.write("Maps/" + n, "partial");
    for (const auto& n : stale)
        t.write("Maps/" + n, "partial");
    t.mkdir("Maps/.Dir.ut2." + dead + "-1.tmp");                                    // a folder stays
    t.write("Maps/Sub/.Deep.ut2." + dead + "-1.tmp", "partial");                    // below it too
    fs::create_symlink(t / "Maps/Pack.u", t / ("Maps/.Link.u." + dead + "-5.tmp")); // not an ordinary file

    // The result counts the files removed, three here; the folder, the link and the file in Sub
    // are not counted.
    EXPECT_EQ(plat::removeStaleTemporaries(t / "maps"), int(stale.size())); // found without regard to case
    std::vector<std::string> expected = kept;
    expected.push_back(".Dir.ut2." + dead + "-1.tmp");
    expected.push_back(".Link.u." + dead + "-5.tmp");
    expected.push_back("Sub");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(allNames(t / "Maps"), expected);
    EXPECT_EQ(allNames(t / "Maps/Sub"), std::vector<std::string>{".Deep.ut2." + dead + "-1.tmp"});
    // A folder that is missing is no error, just nothing to remove.
    EXPECT_EQ(plat::removeStaleTemporaries(t / "Missing"), 0);
}

TEST(ReadFile, ReportsTheReason)
{
    TempFolder t;
    // The length 6 is given because the text holds a zero byte, at which a plain C string would
    // end. The line break and the byte 0xFF must also come back unchanged.
    t.write("a.bin", std::string("a\0b\r\n\xff", 6));
    EXPECT_EQ(plat::readFile(t / "A.BIN").value_or(""), std::string("a\0b\r\n\xff", 6));
    std::string why;
    EXPECT_FALSE(plat::readFile(t / "b.bin", &why));
    EXPECT_EQ(why, "No such file or directory");
    // Linux lets a folder be opened for reading and fails at the first read, so checking the open
    // alone would miss this case.
    EXPECT_FALSE(plat::readFile(t.path(), &why));
    EXPECT_EQ(why, "Is a directory");
}

TEST(FileOperations, CopyRenameDeleteMakeFolder)
{
    TempFolder t;
    const std::string src = t.write("Cache/ABC.uxx", "package bytes");
    // With a source a year old, a copy that took the current time could not match it by chance.
    fs::last_write_time(src, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    t.write("Maps/Old.ut2", "old map");

    // Copy replaces the target and keeps the source's time.
    ASSERT_TRUE(plat::copyFile(t / "cache\\abc.UXX", t / "maps\\old.ut2"));
    EXPECT_EQ(t.read("Maps/Old.ut2"), "package bytes");
    EXPECT_EQ(plat::fileModificationTime(t / "Maps/Old.ut2"), plat::fileModificationTime(src));
    EXPECT_FALSE(plat::copyFile(t / "Cache\\none.uxx", t / "Maps\\x.ut2"));
    // A folder as target is an error; the copy is not placed inside it.
    EXPECT_FALSE(plat::copyFile(t / "Cache\\ABC.uxx", t / "Maps"));
    EXPECT_FALSE(plat::fileModificationTime(t / "Cache\\none.uxx"));

    // Rename refuses an existing target, in any letter case.
    t.write("Data/UT2004.user.a.ini", "a");
    t.write("Data/UT2004.user.b.ini", "b");
    // The system's own rename would replace a target silently, and on a case-sensitive disk it
    // would see no clash between these two spellings. Both have to be checked beforehand.
    auto clash = plat::renameFile(t / "Data\\UT2004.user.a.ini", t / "Data\\ut2004.USER.b.ini");
    EXPECT_FALSE(clash);
    EXPECT_EQ(clash.error, "File exists");
    EXPECT_EQ(t.read("Data/UT2004.user.b.ini"), "b");
    ASSERT_TRUE(plat::renameFile(t / "Data\\UT2004.user.a.ini", t / "Data\\UT2004.user.c.ini"));
    EXPECT_EQ(t.read("Data/UT2004.user.c.ini"), "a");
    // A change of letter case only is a rename of the same file.
    ASSERT_TRUE(plat::renameFile(t / "Data\\UT2004.user.c.ini", t / "Data\\UT2004.user.C.ini"));
    // One entry for the renamed file, with the new capital C, shows that the old spelling is gone.
    EXPECT_EQ(allNames(t / "Data"), (std::vector<std::string>{"UT2004.user.C.ini", "UT2004.user.b.ini"}));
    EXPECT_FALSE(plat::renameFile(t / "Data\\none.ini", t / "Data\\x.ini"));

    ASSERT_TRUE(plat::deleteFile(t / "data\\ut2004.user.b.ini"));
    EXPECT_FALSE(fs::exists(t / "Data/UT2004.user.b.ini"));
    EXPECT_FALSE(plat::deleteFile(t / "Data\\UT2004.user.b.ini"));
    EXPECT_FALSE(plat::deleteFile(t / "Data"));

    ASSERT_TRUE(plat::makeFolder(t / "Data\\Sub"));
    EXPECT_TRUE(plat::folderExists(t / "data\\sub"));
    // The folder exists as Data/Sub, so making it again in capitals must fail and not create a
    // second one beside it.
    EXPECT_FALSE(plat::makeFolder(t / "DATA\\SUB"));
    // Only the last part of the path is made; its parent has to exist.
    EXPECT_FALSE(plat::makeFolder(t / "No\\Parent"));
}

// What a folder listing counts as a file: ordinary files and links to them,
// never folders, links to folders, dangling links or special files; the
// pattern "*" + a tail and a general pattern select alike.
TEST(ListFiles, EntryTypesAndPatterns)
{
    TempFolder t;
    // "ddemo4" has no dot and "c.demo4x" has a longer tail, so the two separate patterns that
    // differ only in the dot or in a wildcard.
    for (const char* name : {"a.demo4", "B.DEMO4", "c.demo4x", "ddemo4", "e.dem", "f.demo4.bak"})
        t.write(std::string("Demos/") + name, "x");
    t.mkdir("Demos/folder.demo4");
    fs::create_symlink(t / "Demos/a.demo4", t / "Demos/link.demo4");
    fs::create_symlink(t / "Demos/folder.demo4", t / "Demos/linkedfolder.demo4");
    fs::create_symlink(t / "Demos/gone", t / "Demos/dangling.demo4");
    ASSERT_EQ(::mkfifo((t / "Demos/pipe.demo4").c_str(), 0600), 0);

    using V = std::vector<std::string>;
    // For instance, "*.demo?" takes one character after "demo", so "a.demo4" fits and "c.demo4x"
    // does not, while "*.dem*" accepts both and also "e.dem", where the star stands for nothing.
    struct Case {
        std::string pattern;
        V names;
    } cases[] = {
        {"*.demo4", {"a.demo4", "B.DEMO4", "link.demo4"}},
        {"*.DEMO4", {"a.demo4", "B.DEMO4", "link.demo4"}},
        {"*demo4", {"a.demo4", "B.DEMO4", "ddemo4", "link.demo4"}},
        {"*.demo?", {"a.demo4", "B.DEMO4", "link.demo4"}},
        {"*.dem*", {"a.demo4", "B.DEMO4", "c.demo4x", "e.dem", "f.demo4.bak", "link.demo4"}},
        {"*", {"a.demo4", "B.DEMO4", "c.demo4x", "ddemo4", "e.dem", "f.demo4.bak", "link.demo4"}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(plat::listFiles(t / "Demos\\" + tc.pattern), tc.names) << tc.pattern;
}

// The order: by name without regard to case; names that are equal that
// way come in byte order, whatever order the folder holds them in.
TEST(ListFiles, OrderIgnoresCaseAndThenTakesBytes)
{
    TempFolder t;
    // The underscore lies between the capitals and the small letters in byte order. Its place
    // before "b" in "A_.ini" and "AB.ini" therefore holds only if names are compared in lower
    // case; in upper case "AB.ini" would come first.
    const std::vector<std::string> sorted = {"_x.ini", "a.ini",   "A_.ini", "a_.ini", "AB.ini",
                                             "ab.ini", "aB1.ini", "b.ini",  "Z.ini",  "zz.ini"};
    // The files are created in a different order from the expected one, so a listing that just
    // passed on the order of creation would fail.
    std::vector<std::string> shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[1], shuffled[6]);
    for (const auto& n : shuffled)
        t.write("Data/" + n, "x");
    EXPECT_EQ(plat::listFiles(t / "Data\\*.ini"), sorted);

    // Many names, several per case-blind key.
    std::vector<std::string> many;
    // Gives each of 200 numbers three spellings: i = 5 makes "Demo5.demo4", 205 makes
    // "demo5.demo4" and 405 makes "DEmo5.demo4". They are separate files only on a case-sensitive
    // file system.
    for (int i = 0; i < 600; ++i) {
        std::string n = "Demo" + std::to_string(i % 200) + ".demo4";
        if (i >= 200)
            n[i < 400 ? 0 : 1] = i < 400 ? 'd' : 'E';
        many.push_back(n);
        t.write("Many/" + n, "x");
    }
    // Works out the expected order on its own: lower-case forms first, then bytes on a tie, which
    // gives DEmo5, Demo5, demo5.
    std::sort(many.begin(), many.end(), [](const std::string& a, const std::string& b) {
        std::string la = a, lb = b;
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        for (char& c : la)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : lb)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return la != lb ? la < lb : a < b;
    });
    EXPECT_EQ(plat::listFiles(t / "Many\\*.demo4"), many);
}

} // namespace
