#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

const char* const kGameIni =
    "; comment=not a key\r\n"
    "[Engine.Engine]\r\n"
    "RenderDevice=D3DDrv.D3DRenderDevice\r\n"
    "  Spaced Key  =   spaced value   \r\n"
    "Quoted=\"  inner blanks  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Equals=a=b\r\n"
    "Empty=\r\n"
    "\r\n"
    "[URL]\r\n"
    "Protocol=unreal\r\n"
    "[engine.engine]\r\n"
    "Later=from the second block\r\n"
    "RenderDevice=second\r\n";

TEST(PrivateProfileRead, WindowsContract)
{
    TempFolder t;
    const std::string ini = t.write("System/UT2004.ini", kGameIni);
    t.write("System/Long.ini", "[S]\nk=" + std::string(300, 'v') + "\n");
    struct Case {
        std::string section, key, def, expected;
        int size = 256;
    } cases[] = {
        {"Engine.Engine", "RenderDevice", "", "D3DDrv.D3DRenderDevice"},
        {"ENGINE.ENGINE", "renderdevice", "", "D3DDrv.D3DRenderDevice"},
        {" Engine.Engine ", " RenderDevice ", "", "D3DDrv.D3DRenderDevice"},
        {"Engine.Engine", "spaced key", "", "spaced value"},
        {"Engine.Engine", "Quoted", "", "  inner blanks  "},
        {"Engine.Engine", "Single", "", "x"},
        {"Engine.Engine", "Half", "", "\"open"},
        {"Engine.Engine", "Equals", "", "a=b"},
        {"Engine.Engine", "Empty", "default", ""},
        {"Engine.Engine", "Later", "", "from the second block"},
        {"URL", "Protocol", "", "unreal"},
        {"URL", "Missing", "30", "30"},
        {"URL", "Missing", "30  ", "30"},
        {"Missing", "Protocol", "d", "d"},
        {"", "; comment", "d", "d"},
        {"Engine.Engine", "RenderDevice", "", "D3D", 4},
        {"Engine.Engine", "RenderDevice", "", "", 0},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(plat::getPrivateProfileString(tc.section, tc.key, tc.def, ini, tc.size), tc.expected)
            << tc.section << "/" << tc.key;

    EXPECT_EQ(plat::getPrivateProfileString("S", "k", "", t / "system\\long.ini"), std::string(255, 'v'));
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Protocol", "none", t / "System\\Missing.ini"), "none");
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Protocol", "none", ""), "none");
}

TEST(PrivateProfileWrite, ChangesOneKeyAndKeepsEveryOtherByte)
{
    struct Case {
        const char* what;
        std::string before, section, key, value, after;
    } cases[] = {
        {"existing key", "[A]\r\nk=old\r\nm=1\r\n", "a", "K", "new", "[A]\r\nk=new\r\nm=1\r\n"},
        {"key spelling and blanks kept", "[A]\r\n  Key  = old  \r\n", "A", "key", "v", "[A]\r\n  Key  =v\r\n"},
        {"first of repeated keys", "[A]\n+P=a\n+P=b\n", "A", "+p", "c", "[A]\n+P=c\n+P=b\n"},
        {"new key after the section's last key", "[A]\nk=1\n; note\n\n[B]\nx=2\n", "A", "new", "v",
         "[A]\nk=1\nnew=v\n; note\n\n[B]\nx=2\n"},
        {"new key in an empty section", "[A]\n[B]\n", "A", "new", "v", "[A]\nnew=v\n[B]\n"},
        {"new section at the end", "[A]\nk=1\n", "B", "x", "2", "[A]\nk=1\n\n[B]\nx=2\n"},
        {"new section after a blank line", "[A]\nk=1\n\n", "B", "x", "2", "[A]\nk=1\n\n[B]\nx=2\n"},
        {"no line end at the end", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2"},
        {"new section, no line end at the end", "[A]\nk=1", "B", "x", "2", "[A]\nk=1\n\n[B]\nx=2\n"},
        {"CR-only file", "[A]\rk=1\r", "A", "j", "2", "[A]\rk=1\rj=2\r"},
        {"key found in a repeated section", "[A]\nx=1\n[B]\n[a]\nk=1\n", "A", "k", "2", "[A]\nx=1\n[B]\n[a]\nk=2\n"},
        {"new key goes to the first of repeated sections", "[A]\nx=1\n[B]\n[a]\nk=1\n", "A", "new", "v",
         "[A]\nx=1\nnew=v\n[B]\n[a]\nk=1\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "2", "\xEF\xBB\xBF[A]\nk=2\n"},
        {"bytes that are not text kept", "[A]\nk=\xE9t\xE9\nn=\xff\n", "A", "k", "\xC3\xA9", "[A]\nk=\xC3\xA9\nn=\xff\n"},
        {"empty file", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
    };
    for (const auto& tc : cases) {
        TempFolder t;
        t.write("f.ini", tc.before);
        ASSERT_TRUE(plat::writePrivateProfileString(tc.section, tc.key, tc.value, t / "F.INI")) << tc.what;
        EXPECT_EQ(t.read("f.ini"), tc.after) << tc.what;
        EXPECT_EQ(plat::getPrivateProfileString(tc.section, tc.key, "?", t / "f.ini"), tc.value) << tc.what;
    }
}

TEST(PrivateProfileWrite, CreatesAFileAndRefusesLineBreaks)
{
    TempFolder t;
    ASSERT_TRUE(plat::writePrivateProfileString("Core.System", "PurgeCacheDays", "30", t / "New.ini"));
    EXPECT_EQ(t.read("New.ini"), "[Core.System]\r\nPurgeCacheDays=30\r\n");

    struct Case {
        std::string section, key, value;
    } refused[] = {
        {"Core.System", "PurgeCacheDays", "30\r\n[Injected]"},
        {"Core.System", "Purge\nCacheDays", "30"},
        {"Core\rSystem", "PurgeCacheDays", "30"},
        {"Core.System", "", "30"},
        {"Core.System", "a=b", "30"},
        {"Core]System", "k", "30"},
    };
    for (const auto& tc : refused)
        EXPECT_FALSE(plat::writePrivateProfileString(tc.section, tc.key, tc.value, t / "New.ini")) << tc.key;
    EXPECT_EQ(t.read("New.ini"), "[Core.System]\r\nPurgeCacheDays=30\r\n");

    auto r = plat::writePrivateProfileString("A", "k", "v", t / "Missing\\x.ini");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, "No such file or directory");
}

TEST(PrivateProfileWrite, RealGameFiles)
{
    if (!sorvtest::haveRealData())
        GTEST_SKIP() << "the real game files are not available";
    struct Case {
        const char* file;
        std::string oldLine, section, key, value;
    } cases[] = {
        {"ut2004/System/UT2004.ini", "\nPurgeCacheDays=30\n", "core.system", "purgecachedays", "7"},
        {"ut99/System/UnrealTournament.ini", "\nPurgeCacheDays=0\n", "Core.System", "PurgeCacheDays", "14"},
        {"ut2004/System/User.ini", "\nName=Lumps\n", "DefaultPlayer", "Name", "Someone Else"},
    };
    for (const auto& tc : cases) {
        TempFolder t;
        const std::string original = TempFolder::readAll(sorvtest::realData(tc.file));
        const std::string path = t.write("game.ini", original);

        ASSERT_TRUE(plat::writePrivateProfileString(tc.section, tc.key, tc.value, path)) << tc.file;
        std::string expected = original;
        auto at = expected.find(tc.oldLine);
        ASSERT_NE(at, std::string::npos) << tc.file;
        expected.replace(at, tc.oldLine.size(), "\n" + tc.oldLine.substr(1, tc.oldLine.find('=')) + tc.value + "\n");
        EXPECT_EQ(t.read("game.ini"), expected) << tc.file;
        EXPECT_EQ(plat::getPrivateProfileString(tc.section, tc.key, "", path), tc.value);

        // A new section lands at the end, with the file's LF line ends.
        ASSERT_TRUE(plat::writePrivateProfileString("Sorvane.Test", "Key", "1", path));
        std::string tail = expected.back() == '\n' ? "" : "\n";
        if (!(expected + tail).ends_with("\n\n"))
            tail += "\n"; // a blank line before the new section
        EXPECT_EQ(t.read("game.ini"), expected + tail + "[Sorvane.Test]\nKey=1\n");
        EXPECT_EQ(t.read("game.ini").find('\r'), std::string::npos);
    }
}

} // namespace
