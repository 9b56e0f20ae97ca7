// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <sys/wait.h>

using sorvtest::ScopedEnv;
using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(SplitCommandLine, WindowsRules)
{
    using V = std::vector<std::string>;
    struct Case {
        std::string text;
        V args;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {"-ini=C:\\UT2004\\System\\UT2004.ini -userini=C:\\UT2004\\System\\User.ini",
         {"-ini=C:\\UT2004\\System\\UT2004.ini", "-userini=C:\\UT2004\\System\\User.ini"}},
        {"\"C:\\Program Files\\UT2004\" x", {"C:\\Program Files\\UT2004", "x"}},
        {"-userini=\"D:\\My Games\\User.ini\"", {"-userini=D:\\My Games\\User.ini"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"\" x", {"", "x"}},
        // Backslashes are literal unless a quote follows them.
        {"a\\\\b\\c", {"a\\\\b\\c"}},
        {"a\\\"b", {"a\"b"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"C:\\Path\\\" x", {"C:\\Path\" x"}},
        // Runs of quotes: every third is literal; a pair ends the quoted part.
        {"\"a\"\"b\" c", {"a\"b c"}},
        {"\"\"\"a\"\"\"", {"\"a\""}},
        {"x\"\"\"y", {"x\"y"}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(plat::splitCommandLine(tc.text), tc.args) << tc.text;
}

bool noChildLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A folder on PATH with stand-ins for the desktop opener and Wine that
// record the arguments they were started with.
struct Shell : ::testing::Test {
    TempFolder t;
    ScopedEnv path{"PATH", t / "bin"};
    ScopedEnv log{"SORV_STUB_LOG", t / "log"};
    ScopedEnv prefix{"WINEPREFIX", t / "wine"};

    Shell()
    {
        t.mkdir("bin");
        t.mkdir("wine/drive_c/Data");
        t.mkdir("wine/dosdevices");
        fs::create_directory_symlink("../drive_c", t / "wine/dosdevices/c:");
    }

    void installStub(const std::string& name)
    {
        std::string p = t.write("bin/" + name, "#!/bin/sh\n"
                                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$SORV_STUB_LOG\"\n"
                                               ": > \"$SORV_STUB_LOG.done\"\n");
        fs::permissions(p, fs::perms::owner_all);
    }

    // The arguments the stand-in received, one per line.
    std::vector<std::string> recorded()
    {
        if (!sorvtest::waitForFile(t / "log.done"))
            return {"<nothing started>"};
        std::vector<std::string> lines;
        std::istringstream in(t.read("log"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        fs::remove(t / "log");
        fs::remove(t / "log.done");
        return lines;
    }
};

using V = std::vector<std::string>;

TEST_F(Shell, LinksAndDocumentsGoToTheDesktopOpener)
{
    installStub("xdg-open");
    t.write("wine/drive_c/Data/UT2004.user.My Profile.ini", "[x]\n");
    const std::string doc = t / "wine/dosdevices/c:/Data/UT2004.user.My Profile.ini";
    struct Case {
        std::string file, params;
        V args;
    } cases[] = {
        {"http://www.example.org/page?a=1&b=2", "", {"http://www.example.org/page?a=1&b=2"}},
        {"mailto:someone@example.org?subject=Sorvane2004", "", {"mailto:someone@example.org?subject=Sorvane2004"}},
        // The text editor gets the whole parameter text as one file.
        {"notepad", "C:\\data\\ut2004.user.my profile.ini", {doc}},
        {"NOTEPAD.EXE", "\"C:\\Data\\UT2004.user.My Profile.ini\"", {doc}},
        // A document or folder opens in the desktop's application for it.
        {"C:\\Data\\UT2004.user.My Profile.ini", "ignored", {doc}},
        {"C:\\DATA", "", {t / "wine/dosdevices/c:/Data"}},
    };
    for (const auto& tc : cases) {
        std::string error = "unset";
        EXPECT_GT(plat::shellOpen(tc.file, tc.params, &error), 32) << tc.file << ": " << error;
        EXPECT_EQ(recorded(), tc.args) << tc.file;
        EXPECT_TRUE(noChildLeft());
    }
}

TEST_F(Shell, ProgramsStartDirectlyWithSplitParameters)
{
    // No shell sees the parameters: its special characters stay in the names.
    const std::string params = "\"" + (t / "a b.txt") + "\" " + (t / "x;y") + " " + (t / "$HOME") + " " + (t / "`q`");
    std::string error;
    EXPECT_GT(plat::shellOpen("/usr/bin/touch", params, &error), 32) << error;
    for (const char* name : {"a b.txt", "x;y", "$HOME", "`q`"})
        EXPECT_TRUE(sorvtest::waitForFile(t / name)) << name;
    EXPECT_TRUE(noChildLeft());

    // A bare name is found on the PATH.
    ScopedEnv withSystem("PATH", (t / "bin") + ":/usr/bin:/bin");
    EXPECT_GT(plat::shellOpen("touch", "\"" + (t / "bare.txt") + "\"", &error), 32) << error;
    EXPECT_TRUE(sorvtest::waitForFile(t / "bare.txt"));
    EXPECT_TRUE(noChildLeft());
}

TEST_F(Shell, WindowsProgramsGoThroughWine)
{
    installStub("wine");
    t.write("wine/drive_c/UT2004/System/UT2004.exe", "MZ");
    const std::string native = t.write("System/Native.exe", "MZ");
    EXPECT_TRUE(plat::startsThroughWine("C:\\UT2004\\System\\UT2004.exe"));
    EXPECT_FALSE(plat::startsThroughWine("/usr/bin/touch"));
    std::string error;
    int r = plat::shellOpen("c:\\ut2004\\system\\ut2004.EXE",
                            "-ini=C:\\UT2004\\System\\UT2004.ini -userini=\"C:\\Program Files\\x.ini\"", &error);
    EXPECT_GT(r, 32) << error;
    EXPECT_EQ(recorded(), (V{"c:\\ut2004\\system\\ut2004.EXE", "-ini=C:\\UT2004\\System\\UT2004.ini",
                             "-userini=C:\\Program Files\\x.ini"}));
    EXPECT_TRUE(noChildLeft());
    // A program addressed by its native path is given to Wine by that path.
    EXPECT_GT(plat::shellOpen(t / "system\\native.exe", "", &error), 32) << error;
    EXPECT_EQ(recorded(), V{native});
}

TEST_F(Shell, FailuresAreReportedAtOnce)
{
    t.write("wine/drive_c/UT2004/System/UT2004.exe", "MZ");
    std::string text = t.write("garbage.bin", "neither a program nor a script");
    fs::permissions(text, fs::perms::owner_all);
    std::string locked = t.write("Tools/ut2004-bin", "\x7f"
                                                     "ELF and the rest");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::string file, params;
        int code;
        std::string errorPart;
    } cases[] = {
        {t / "System\\Missing.exe", "", 3, "No such file or directory"},
        {"C:\\UT2004\\System\\Missing.exe", "", 2, "No such file or directory"},
        {"NoSuchProgramAnywhere", "", 2, "No such file or directory"},
        // Without Wine on the PATH a Windows program cannot start.
        {"C:\\UT2004\\System\\UT2004.exe", "", 31, "wine"},
        // A program without its execute permission.
        {t / "tools\\UT2004-bin", "", 5, "Permission denied"},
        // The exec itself fails: learnt before shellOpen returns.
        {text, "", 11, "Exec format error"},
        // Without the desktop opener there is nothing to open links with.
        {"https://example.org", "", 31, "xdg-open"},
        {"notepad", "C:\\Data\\x.ini", 31, "xdg-open"},
        {"", "", 2, ""},
    };
    for (const auto& tc : cases) {
        std::string error;
        EXPECT_EQ(plat::shellOpen(tc.file, tc.params, &error), tc.code) << tc.file;
        EXPECT_NE(error.find(tc.errorPart), std::string::npos) << tc.file << ": " << error;
        EXPECT_TRUE(noChildLeft());
    }
}

} // namespace
