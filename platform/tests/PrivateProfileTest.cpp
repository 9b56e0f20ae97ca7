// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Pins down how settings files in the INI format are read and changed, byte for byte, mostly
// through tables of cases that each give a file's text, a request and the expected result. Reading
// decides which line answers for a section and key; writing has to pick that same line, so the
// table of edits also reads each value back. Files are made in temporary folders and often
// addressed in another letter case or with backslashes, which puts the path lookup to use as well.
const char* const kGameIni = "; comment=not a key\r\n"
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
        // An empty section name asks for the lines before the first header. That is how ";
        // comment" can be found as a key: its line has an "=" like any other.
        std::string section, key, def, expected;
        // The size counts a closing NUL as the Windows functions do, so 4 leaves room for the
        // three characters "D3D" and 0 for none.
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
        {"Engine.Engine", "Later", "none", "none"}, // only the first section of a name counts
        {"URL", "Protocol", "", "unreal"},
        {"URL", "Missing", "30", "30"},
        {"URL", "Missing", "30  ", "30"},
        {"Missing", "Protocol", "d", "d"},
        {"", "; comment", "d", "not a key"}, // a comment line is a key nobody asks for
        {"Engine.Engine", "RenderDevice", "", "D3D", 4},
        {"Engine.Engine", "RenderDevice", "", "", 0},
    };
    // A key that is present with nothing after "=" gives an empty text and not the default; the
    // default is for a key or section that is not found. It loses its closing blanks too, so "30
    // " comes back as "30".
    for (const auto& tc : cases)
        EXPECT_EQ(plat::getPrivateProfileString(tc.section, tc.key, tc.def, ini, tc.size), tc.expected)
            << tc.section << "/" << tc.key;

    // The value has 300 characters. Without a size the call returns 255 of them, the same as with
    // a size of 256.
    EXPECT_EQ(plat::getPrivateProfileString("S", "k", "", t / "system\\long.ini"), std::string(255, 'v'));
    // A file that is not there, or an empty path, is no error for the reader: it gives the
    // default.
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Protocol", "none", t / "System\\Missing.ini"), "none");
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Protocol", "none", ""), "none");
}

// Files the game's other tools read through the Windows functions: the
// stand-in finds what they find.
TEST(PrivateProfileRead, LinesAsTheWindowsFunctionsSeeThem)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        // Texts with an embedded NUL carry the s suffix, which keeps their full length; as a plain
        // literal they would end at the first NUL.
        std::string file, section, key, def, expected;
    } cases[] = {
        {"a bare key hides a later one", "[A]\r\nk\r\nk=v\r\n", "A", "k", "d", "d"},
        {"a bare key reads as the default", "[A]\r\nk\r\nk=v\r\n", "A", "k", "", ""},
        {"bare key with blanks", "[A]\r\n  k \r\n", "A", "K", "30", "30"},
        {"only the first section of a name", "[A]\nx=1\n[B]\n[a]\nk=2\n", "A", "k", "d", "d"},
        {"the first section wins over a later one", "[a]\nk=1\n[A]\nk=2\n", "A", "k", "d", "1"},
        {"empty key name", "[A]\r\n=v\r\n", "A", "", "d", "v"},
        {"empty key name, blank key asked", "[A]\r\n  =  v\r\n", "A", " ", "d", "v"},
        {"empty key name, empty value", "[A]\r\n  =  \r\n", "A", "", "d", ""},
        {"a NUL ends a value", "[A]\nk=v\0w\n"s, "A", "k", "d", "v"},
        {"a NUL ends a section name", "[A\0B]\nk=1\n"s, "A", "k", "d", "1"},
        {"a NUL ends a key name", "[A]\n k\0z =3\n"s, "A", "k", "d", "3"},
        {"keys before the first header", "top=1\n[A]\n[]\ntop=2\n", "", "top", "d", "1"},
        {"'[' without ']' is a key line", "[C]\n[D\nd=1\n", "C", "d", "x", "1"},
        {"the last ']' closes the name", "[F]]\nf=1\n[C]junk\nc=2\n", "F]", "f", "x", "1"},
        {"text after ']'", "[F]]\nf=1\n[C]junk\nc=2\n", "c", "c", "x", "2"},
        {"white space and ^Z are blanks", "\t[E]\x1a\ne=\t\"q\"\v\n", "E", "e", "", "q"},
        {"a no-break space is not", "[A]\nk=\xa0v\xa0\n\xa0j=2\n", "A", "k", "", "\xa0v\xa0"},
        {"a no-break space is part of a key", "[A]\nk=\xa0v\xa0\n\xa0j=2\n", "A", "j", "d", "d"},
        {"a lone quote stays", "[A]\nq=\"\0\"\n"s, "A", "q", "", "\""},
        {"the default loses its quotes", "[A]\n", "A", "none", "\"quoted\"  ", "quoted"},
        {"a quoted value that just fits loses a character", "[A]\nk=\"" + std::string(255, 'x') + "\"\n", "A", "k", "",
         std::string(254, 'x')},
        {"a quoted value too long is cut after its opening quote", "[A]\nk=\"" + std::string(256, 'x') + "\"\n", "A",
         "k", "", std::string(255, 'x')},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "", "1"},
        {"UTF-8 byte-order mark before a key", "\xEF\xBB\xBFk=1\r\n", "", "k", "", "1"},
        {"UTF-16 LE", "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE9\0\xAC\x20\x2D\x4E=\0\x3D\xD8\x00\xDE\r\0\n\0"s, "a", "K", "",
         "\xE9\x80?=??"},
        {"UTF-16 BE", "\xFE\xFF\0[\0A\0]\0\n\0k\0=\0v\0\n"s, "A", "k", "", "v"},
    };
    for (const auto& tc : cases) {
        // A new folder for each case, so that no file of an earlier one can answer.
        TempFolder t;
        const std::string path = t.write("game.ini", tc.file);
        EXPECT_EQ(plat::getPrivateProfileString(tc.section, tc.key, tc.def, path), tc.expected) << tc.what;
    }
}

TEST(PrivateProfileWrite, Utf16FilesAreNotWritten)
{
    using namespace std::string_literals;
    TempFolder t;
    // The literal is split before the "1" because "\01" would be read as one octal escape and not
    // as a NUL followed by the digit.
    const std::string utf16 = "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0"
                              "1\0\r\0\n\0"s;
    const std::string path = t.write("User.ini", utf16);
    // Both ways to write are tried: changing a key that exists and adding one that does not.
    for (const char* key : {"k", "new"}) {
        auto r = plat::writePrivateProfileString("A", key, "2", path);
        EXPECT_FALSE(r) << key;
        EXPECT_EQ(r.error, "File is UTF-16 text, which is not written");
    }
    // A refused write leaves the file as it was, and the value can still be read.
    EXPECT_EQ(t.read("User.ini"), utf16);
    EXPECT_EQ(plat::getPrivateProfileString("A", "k", "", path), "1");
}

// Each case compares the whole file after one write, so a changed byte anywhere else fails it. A
// new key goes right after the section's last key line, ahead of closing comments and blank lines.
// A new section is set off by one blank line, and none is added where the file already ends in
// one. Added lines take the line end the file uses, be it CRLF, LF or CR alone, and an empty file
// gets CRLF.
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
        {"a key of a repeated section goes to the first", "[A]\nx=1\n[B]\n[a]\nk=1\n", "A", "k", "2",
         "[A]\nx=1\nk=2\n[B]\n[a]\nk=1\n"},
        {"a key line without '=' gains one", "[A]\r\n  k  \r\nk=old\r\n", "A", "K", "v", "[A]\r\n  k=v\r\nk=old\r\n"},
        {"blanks at the start of the value are not written", "[A]\nk=1\n", "A", "k", " \t v ", "[A]\nk=v \n"},
        {"keys before the first header: the empty section", "k=1\n[A]\n", "", "j", "2", "k=1\nj=2\n[A]\n"},
        {"empty section without keys", "\xEF\xBB\xBF[A]\n", "", "j", "2", "\xEF\xBB\xBFj=2\n[A]\n"},
        {"a NUL ends a section name", std::string("[A\0B]\nk=1\n", 10), "a", "k", "2",
         std::string("[A\0B]\nk=2\n", 10)},
        {"'[' without ']' is a key line", "[A]\n[B\nk=1\n", "A", "k", "2", "[A]\n[B\nk=2\n"},
        {"new key goes to the first of repeated sections", "[A]\nx=1\n[B]\n[a]\nk=1\n", "A", "new", "v",
         "[A]\nx=1\nnew=v\n[B]\n[a]\nk=1\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "2", "\xEF\xBB\xBF[A]\nk=2\n"},
        {"bytes that are not text kept", "[A]\nk=\xE9t\xE9\nn=\xff\n", "A", "k", "\xC3\xA9",
         "[A]\nk=\xC3\xA9\nn=\xff\n"},
        {"empty file", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
    };
    for (const auto& tc : cases) {
        TempFolder t;
        t.write("f.ini", tc.before);
        // The file was made as "f.ini" and is addressed as "F.INI". Were the letter case to
        // matter, a second file would appear and the first would stay unchanged.
        ASSERT_TRUE(plat::writePrivateProfileString(tc.section, tc.key, tc.value, t / "F.INI")) << tc.what;
        EXPECT_EQ(t.read("f.ini"), tc.after) << tc.what;
        // The reader drops blanks on both sides, the writer only those in front. The value " \t v
        // " is stored as "k=v " and read back as "v", so both ends are cut here before comparing.
        std::string expected = tc.value;
        expected.erase(0, expected.find_first_not_of(" \t"));
        expected.erase(expected.find_last_not_of(" \t") + 1);
        // The default "?" is no value of the table, so a key that was not found cannot pass for
        // one that was.
        EXPECT_EQ(plat::getPrivateProfileString(tc.section, tc.key, "?", t / "f.ini"), expected) << tc.what;
    }
}

// A file that does not exist is created with CRLF line ends, but its folder is not.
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
    // None of the refused writes may have touched the file.
    EXPECT_EQ(t.read("New.ini"), "[Core.System]\r\nPurgeCacheDays=30\r\n");

    auto r = plat::writePrivateProfileString("A", "k", "v", t / "Missing\\x.ini");
    EXPECT_FALSE(r);
#if defined(_WIN32)
    EXPECT_FALSE(r.error.empty()); // the system's own wording
#else
    EXPECT_EQ(r.error, "No such file or directory");
#endif
}

// Repeats the edit on large files as the games leave them. The text is copied into a temporary
// folder first, so the originals are only read.
TEST(PrivateProfileWrite, RealGameFiles)
{
    if (!sorvtest::haveRealData())
        GTEST_SKIP() << "the real game files are not available";
    struct Case {
        const char* file;
        // The old line carries the line end before it and its own, so the search matches a whole
        // line and not the tail of a longer key.
        std::string oldLine, section, key, value;
    } cases[] = {
        {"ut2004/System/UT2004.ini", "\nPurgeCacheDays=30\n", "core.system", "purgecachedays", "7"},
        {"ut99/System/UnrealTournament.ini", "\nPurgeCacheDays=0\n", "Core.System", "PurgeCacheDays", "14"},
        {"ut2004/System/User.ini", "\nName=Lumps\n", "DefaultPlayer", "Name", "Someone Else"},
    };
    for (const auto& tc : cases) {
        TempFolder t;
        const std::string original = sorvtest::readAll(sorvtest::realData(tc.file));
        const std::string path = t.write("game.ini", original);

        ASSERT_TRUE(plat::writePrivateProfileString(tc.section, tc.key, tc.value, path)) << tc.file;
        std::string expected = original;
        auto at = expected.find(tc.oldLine);
        ASSERT_NE(at, std::string::npos) << tc.file;
        // Keeps the key as the file spells it, whatever case the request uses. In
        // "\nPurgeCacheDays=30\n" the "=" is at index 15, so substr(1, 15) takes
        // "PurgeCacheDays=", and the new value and a line end follow.
        expected.replace(at, tc.oldLine.size(), "\n" + tc.oldLine.substr(1, tc.oldLine.find('=')) + tc.value + "\n");
        EXPECT_EQ(t.read("game.ini"), expected) << tc.file;
        EXPECT_EQ(plat::getPrivateProfileString(tc.section, tc.key, "", path), tc.value);

        // A new section lands at the end, with the file's LF line ends.
        ASSERT_TRUE(plat::writePrivateProfileString("Sorvane.Test", "Key", "1", path));
        // Works out what must stand between the old text and the new header. A file ending in "x"
        // gets two line ends, one ending in "x\n" gets one, and one that already ends in a blank
        // line gets none.
        std::string tail = expected.back() == '\n' ? "" : "\n";
        if (!(expected + tail).ends_with("\n\n"))
            tail += "\n"; // a blank line before the new section
        EXPECT_EQ(t.read("game.ini"), expected + tail + "[Sorvane.Test]\nKey=1\n");
        // A single CR would mean that the new section was written with CRLF into a file that uses
        // LF.
        EXPECT_EQ(t.read("game.ini").find('\r'), std::string::npos);
    }
}

} // namespace
