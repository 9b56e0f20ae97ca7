// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of Steam's app manifests, Lutris's game files, a Wine
// prefix's dosdevices and the header of a native program, on real files in
// a temporary folder.
#include "platform/GameStores.h"
#include "platform/tests/TestFolder.h"

#include <fstream>

using namespace sorvtest;

namespace {

// Hands made-up store files, Wine prefixes and program headers to the plat readers and compares
// the values they extract. The text readers get their input as strings, while the lookups by
// folder get real files, which write puts in place after making the parent folders. Its stream is
// a temporary that closes at the end of the statement, so the bytes are there before the next call
// reads them. elfHeader builds the headers for the program check, so that one property at a time
// can be varied. A value that is not found is expected back as an empty string, not as an error.
void write(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The first 20 bytes of an ELF header: class, byte order and machine.
std::string elfHeader(unsigned char elfClass, unsigned char data, unsigned machine)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of "ELF" is one.
    std::string h = std::string("\x7f") + "ELF";
    h += char(elfClass);
    h += char(data);
    // Four magic bytes, class, byte order and these ten make 16; the type and the machine then
    // fill bytes 16 to 19.
    h += std::string(10, '\1');  // version, ABI, padding
    h += std::string("\2\0", 2); // type: executable
    // With data 1 the low byte comes first, so machine 183 is stored as B7 00; otherwise the high
    // byte comes first and it is 00 B7.
    h += data == 1 ? std::string{char(machine & 0xFF), char(machine >> 8)}
                   : std::string{char(machine >> 8), char(machine & 0xFF)};
    // Pads the 20 bytes to 64, the size of a 64-bit ELF header.
    return h + std::string(44, '\0');
}

} // namespace

TEST(SteamApp, ManifestValuesOfTheAppStateBlockOnly)
{
    // The nested block holds an "installdir" of its own ahead of the right one. A reader that took
    // the first match without minding the depth of the braces would return "wrong".
    const plat::SteamApp app = plat::readSteamApp(
        "\"AppState\"\n{\n\t\"appid\"\t\t\"13230\"\n\t\"name\"\t\t\"Unreal "
        "Tournament 2004\"\n\t\"UserConfig\"\n\t{\n\t\t\"installdir\"\t\t\"wrong\"\n\t}"
        "\n\t\"installdir\"\t\t\"Unreal Tournament 2004\"\n}\n");
    EXPECT_EQ(app.appId, "13230");
    EXPECT_EQ(app.installDir, "Unreal Tournament 2004");
    // No installdir, a non-numeric id, an empty file.
    EXPECT_EQ(plat::readSteamApp("\"AppState\"\n{\n\t\"appid\"\t\"13230\"\n}\n").installDir, "");
    // An id has to be a number; other text is dropped and not passed on.
    EXPECT_EQ(plat::readSteamApp("\"AppState\"\n{\n\t\"appid\"\t\"../x\"\n}\n").appId, "");
    EXPECT_EQ(plat::readSteamApp("").appId, "");
}

TEST(SteamApp, TheManifestThatNamesTheFolderGivesTheAppId)
{
    TempFolder t;
    const fs::path lib = t.path();
    // One folder name is the beginning of the other, so names must be compared whole. The second
    // manifest spells its folder in small letters and must still match.
    write(lib / "steamapps/appmanifest_13240.acf",
          "\"AppState\"{\"appid\" \"13240\" \"installdir\" \"Unreal Tournament\"}");
    write(lib / "steamapps/appmanifest_13230.acf",
          "\"AppState\"{\"appid\" \"13230\" \"installdir\" \"unreal tournament 2004\"}");
    // A manifest that names no folder must not match a lookup.
    write(lib / "steamapps/appmanifest_1.acf", "\"AppState\"{\"appid\" \"1\"}"); // without installdir
    EXPECT_EQ(plat::steamAppIdFor(lib.string(), "Unreal Tournament 2004"), "13230");
    EXPECT_EQ(plat::steamAppIdFor(lib.string(), "Unreal Tournament"), "13240");
    EXPECT_EQ(plat::steamAppIdFor(lib.string(), "Other"), "");
    EXPECT_EQ(plat::steamAppIdFor((lib / "missing").string(), "Unreal Tournament"), "");
}

TEST(Lutris, GameFileValuesAndTheWineBuildsProgram)
{
    // "version" appears under both wine and system, so the section decides which one counts. The
    // quotes around the prefix are not part of the value.
    const plat::LutrisGame g = plat::readLutrisGame("game:\n  exe: /g/ut/drive_c/UT2004/System/UT2004.exe\n"
                                                    "  prefix: '/g/ut'\n  working_dir: /x\nname: x\n"
                                                    "wine:\n  version: lutris-GE-Proton8-26-x86_64\n"
                                                    "system:\n  version: not-wine\n");
    EXPECT_EQ(g.exe, "/g/ut/drive_c/UT2004/System/UT2004.exe");
    EXPECT_EQ(g.prefix, "/g/ut");
    EXPECT_EQ(g.wineVersion, "lutris-GE-Proton8-26-x86_64");
    // Double quotes, a blank inside the value and CRLF line ends; neither quote nor carriage
    // return may stay in the result.
    EXPECT_EQ(plat::readLutrisGame("game:\r\n  prefix: \"/p q\"\r\n").prefix, "/p q");
    EXPECT_EQ(plat::readLutrisGame("wine:\n  version: x\n").prefix, "");

    EXPECT_EQ(plat::lutrisWineProgram("/d", "lutris-7.2"), "/d/lutris/runners/wine/lutris-7.2/bin/wine");
    // The version becomes a single folder name in the path. Names that are empty, are dots or hold
    // a slash of either kind would lead to another folder, so they give no program.
    for (const char* unsafe : {"", ".", "..", "../../bin", "a/b", "a\\b"})
        EXPECT_EQ(plat::lutrisWineProgram("/d", unsafe), "") << unsafe;
}

TEST(WinePrefix, WindowsFormThroughDosdevices)
{
    TempFolder t;
    // The temporary folder may itself be reached through a link. Resolving it first keeps the
    // expected Z: path equal to the resolved one.
    const fs::path root = fs::canonical(t.path());
    const fs::path prefix = root / "pfx";
    fs::create_directories(prefix / "drive_c/UT2004/System");
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(root / "disk/games");
    // A relative link target counts from the folder that holds the link, so "../drive_c" is the
    // prefix's own drive_c.
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
    fs::create_directory_symlink(root / "disk", prefix / "dosdevices/d:");
    fs::create_directory_symlink("/", prefix / "dosdevices/z:");
    struct Case {
        fs::path native;
        std::string windows;
    };
    // Every path here also lies below "/", which is Z:, so the closer drive must win: drive_c
    // gives C: and disk gives D:. A drive's top folder keeps its backslash, as in "C:\".
    const Case cases[] = {
        {prefix / "drive_c/UT2004/System/UT2004.ini", "C:\\UT2004\\System\\UT2004.ini"},
        {prefix / "drive_c/UT2004/System/New.ini", "C:\\UT2004\\System\\New.ini"}, // not made yet
        {prefix / "drive_c", "C:\\"},
        {root / "disk/games", "D:\\games"},
        {root / "tool/Data/x.ini", "Z:" +
                                       [&] {
                                           // Only the separators change, so "/tmp/x.ini" would
                                           // become "Z:\tmp\x.ini".
                                           std::string s = (root / "tool/Data/x.ini").string();
                                           std::replace(s.begin(), s.end(), '/', '\\');
                                           return s;
                                       }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::prefixWindowsPath(prefix.string(), c.native.string()), c.windows) << c.native;
    // A path already in Windows form comes back unchanged.
    EXPECT_EQ(plat::prefixWindowsPath(prefix.string(), "C:\\As\\Given"), "C:\\As\\Given");

    // A prefix without dosdevices: C: for its drive_c, Z: for the rest.
    fs::remove_all(prefix / "dosdevices");
    EXPECT_EQ(plat::prefixWindowsPath(prefix.string(), (prefix / "drive_c/UT2004").string()), "C:\\UT2004");
    EXPECT_EQ(plat::prefixWindowsPath(prefix.string(), "/"), "Z:\\");
    // No prefix at all: everything on Z:.
    EXPECT_EQ(plat::prefixWindowsPath((root / "none").string(), (prefix / "drive_c").string()).substr(0, 3), "Z:\\");
}

TEST(NativeProgram, ElfHeaderAndMachineOfThisProcessor)
{
    TempFolder t;
    const fs::path dir = t.path();
#if defined(__x86_64__)
    const unsigned here = 62;
    const unsigned other = 183;
#elif defined(__aarch64__)
    const unsigned here = 183;
    const unsigned other = 62;
#else
    GTEST_SKIP() << "the cases name x86-64 and AArch64 machines";
    // Code after the skip never runs but must still compile, so the two names need some value.
    const unsigned here = 0, other = 0;
#endif
    struct Case {
        std::string name, bytes;
        bool native;
    };
    // The rows after the first are refused for a different machine, the other byte order, a
    // different kind of file, or a header that ends too early; "short" stops after the byte order
    // and so never names a machine.
    const Case cases[] = {
        {"here", elfHeader(2, 1, here), true},
        {"other-machine", elfHeader(2, 1, other), false},
        {"big-endian", elfHeader(2, 2, here), false},
        {"script", "#!/bin/sh\necho hi\n", false},
        {"windows", "MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff\0\0\xb8\0\0\0\0\0", false},
        {"short",
         "\x7f"
         "ELF\2\1",
         false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        write(dir / c.name, c.bytes);
        EXPECT_EQ(plat::isNativeProgram((dir / c.name).string()), c.native) << c.name;
    }
#if defined(__x86_64__)
    write(dir / "i386", elfHeader(1, 1, 3)); // 32-bit x86 runs here too
    EXPECT_TRUE(plat::isNativeProgram((dir / "i386").string()));
#endif
    EXPECT_FALSE(plat::isNativeProgram((dir / "missing").string()));
    // A folder can exist and be opened, yet it is no program.
    EXPECT_FALSE(plat::isNativeProgram(dir.string()));
    // The test program itself is one.
    EXPECT_TRUE(plat::isNativeProgram(fs::canonical("/proc/self/exe").string()));
}
