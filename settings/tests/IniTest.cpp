// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Ini.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

using sorv::CIni;
using sorv::testing::realDataAvailable;
using sorv::testing::realDataPath;
using sorv::testing::TempDir;

namespace {

// Checks reading and writing single values of an ini file through CIni, on files made in a
// temporary folder and, where available, on real game files. Each test binds an object with setIni
// before it reads or writes, and the same object can be bound again to another path. Reads fall
// back to the caller's default, while writes answer true or false and leave a reason in lastError.
// An object that was never bound is covered as well.
TEST(CIni, ReadsLikeTheSystemFunctionThroughABuffer)
{
    TempDir t;
    t.write("System/UT2004.ini", "[Core.System]\r\n"
                                 "Lead=   value\r\n"
                                 "Quoted=\"  blanks both ends  \"\r\n"
                                 "Long=" +
                                     std::string(300, 'x') + "\r\n");
    CIni ini;
    // The file was written with a forward slash and is named here with a backslash, the form used
    // in settings. Both must lead to the same file on POSIX too.
    ini.setIni(t / "System\\UT2004.ini");
    // Section and key names match without regard to case. The quotes come off before the leading
    // blanks are trimmed; in the other order the two blanks inside the quotes would survive. Of
    // the 300 characters of "Long" 255 are returned, and a default loses its leading blanks just
    // as a stored value does.
    struct Case {
        std::string section, key, def, expected;
    } cases[] = {
        {"Core.System", "Lead", "", "value"},
        // Blanks at the start go, those at the end stay.
        {"core.system", "QUOTED", "", "blanks both ends  "},
        {"Core.System", "Long", "", std::string(255, 'x')},
        {"Core.System", "PurgeCacheDays", "30", "30"},
        {"Core.System", "PurgeCacheDays", "  30", "30"},
        {"Missing", "Lead", "", ""},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(ini.getValue(tc.section, tc.key, tc.def), tc.expected) << tc.key;

    // A file that does not exist reads like a missing key.
    ini.setIni(t / "System\\Missing.ini");
    EXPECT_EQ(ini.getValue("Core.System", "Lead", "d"), "d");
}

TEST(CIni, WritesOneValue)
{
    TempDir t;
    const std::string before = "[Engine.GameInfo]\nGoreLevel=0\n\n[Core.System]\nPurgeCacheDays=30\nSavePath=../Save\n";
    t.write("UT2004.ini", before);
    CIni ini;
    ini.setIni(t / "UT2004.ini");
    EXPECT_TRUE(ini.setValue("Core.System", "PurgeCacheDays", "7"));
    EXPECT_EQ(ini.lastError(), "");
    // The whole text is compared, so the other lines, their order and the bare line feeds must
    // come through the write unchanged.
    EXPECT_EQ(t.read("UT2004.ini"),
              "[Engine.GameInfo]\nGoreLevel=0\n\n[Core.System]\nPurgeCacheDays=7\nSavePath=../Save\n");
    EXPECT_EQ(ini.getValue("Core.System", "PurgeCacheDays", ""), "7");

    // A failed write answers false and keeps the reason; the next good write clears it.
    struct Failure {
        std::string name;
        std::string path; // relative to the folder, settings' form
        std::string reason;
    };
    // A folder with the name of an ini file makes the write fail on its target, not on the way to
    // it.
    t.mkdir("Folder.ini");
    t.write("Plain", "a file where a folder is needed");
    const Failure failures[] = {
        {"missing folder", "Missing\\UT2004.ini", "No such file or directory"},
        {"a folder in the file's place", "Folder.ini", "Is a directory"},
        {"a file in the folder's place", "Plain\\UT2004.ini", "Not a directory"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        ini.setIni(t / f.path);
        EXPECT_FALSE(ini.setValue("Core.System", "PurgeCacheDays", "7"));
#if defined(_WIN32) // the system's own texts
        // The wording varies with the system, so it is enough that some reason is there.
        EXPECT_FALSE(ini.lastError().empty());
#else
        EXPECT_EQ(ini.lastError(), f.reason);
#endif
        // Binding back to the good file after each failure shows that a failed write does not
        // spoil the object. From the second round on, the value is already 8, and writing the same
        // value must still count as success.
        ini.setIni(t / "UT2004.ini");
        EXPECT_TRUE(ini.setValue("Core.System", "PurgeCacheDays", "8"));
        EXPECT_EQ(ini.lastError(), "");
    }

    // Bound to no file: the default, and nothing written.
    CIni unbound;
    EXPECT_EQ(unbound.getValue("Core.System", "PurgeCacheDays", "30"), "30");
    // True here means that nothing failed, not that a value was stored.
    EXPECT_TRUE(unbound.setValue("Core.System", "PurgeCacheDays", "1"));
}

TEST(CIni, RealUserAndMainIni)
{
    if (!realDataAvailable())
        GTEST_SKIP() << "the real game files are not available";
    struct Case {
        const char* file;
        std::string section, key, expected;
    } cases[] = {
        {"ut2004/System/User.ini", "DefaultPlayer", "Name", "Lumps"},
        {"ut99/System/User.ini", "defaultplayer", "name", "adrak0"},
        {"ut2004/System/UT2004.ini", "URL", "Protocol", "ut2004"},
        {"ut2004/System/UT2004.ini", "Core.System", "PurgeCacheDays", "30"},
        {"ut99/System/UnrealTournament.ini", "Core.System", "PurgeCacheDays", "0"},
    };
    for (const auto& tc : cases) {
        CIni ini;
        ini.setIni(realDataPath(tc.file));
        // No expected value is "?", so a key that was not found cannot pass as a match.
        EXPECT_EQ(ini.getValue(tc.section, tc.key, "?"), tc.expected) << tc.file;
    }
}

} // namespace
