// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

using sorvtest::ScopedEnv;
using sorvtest::TempFolder;

namespace {

constexpr std::uint32_t kAccess = 0x3F;
const std::string kUT2004 = "SOFTWARE\\Unreal Technology\\Installed Apps\\UT2004";

struct Registry : ::testing::Test {
    // Must come before config and prefix, whose values are built from it.
    TempFolder t;
    ScopedEnv config{"XDG_CONFIG_HOME", t / "config"};
    ScopedEnv prefix{"WINEPREFIX", t / "wine"};

    // Sends exactly the bytes of data. The terminating NUL of a text value is therefore part of it
    // only when the caller puts it there, which is why the literals below end in \0 with the s
    // suffix.
    static long set(plat::RegKey k, const std::string& name, std::uint32_t type, const std::string& data)
    {
        return plat::regSetValueEx(k, name, type, reinterpret_cast<const unsigned char*>(data.data()),
                                   std::uint32_t(data.size()));
    }

    struct Read {
        long status;
        std::uint32_t type;
        std::string data;
    };
    // Asks twice, as Windows callers do: the first call has no buffer and only learns the size,
    // the second fetches the bytes. If the first fails, its status is returned with empty data.
    static Read get(plat::RegKey k, const std::string& name)
    {
        Read r{0, 0, {}};
        std::uint32_t size = 0;
        r.status = plat::regQueryValueEx(k, name, &r.type, nullptr, &size);
        if (r.status != plat::REG_OK)
            return r;
        // The spare byte keeps data() usable for a value of size 0, and the 0xEE filling makes
        // bytes that were never written show up in a comparison.
        std::vector<unsigned char> buf(size + 1, 0xEE);
        r.status = plat::regQueryValueEx(k, name, &r.type, buf.data(), &size);
        r.data.assign(buf.begin(), buf.begin() + size);
        return r;
    }

    plat::RegKey open(const std::string& path)
    {
        plat::RegKey k = 0;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a key.
        EXPECT_EQ(plat::regOpenKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, path, kAccess, &k), plat::REG_OK) << path;
        return k;
    }
};

TEST_F(Registry, OwnFileKeepsTypedValues)
{
    plat::RegKey k = 0;
    ASSERT_EQ(plat::regCreateKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, kUT2004, kAccess, &k), plat::REG_OK);
    ASSERT_NE(k, 0);
    using namespace std::string_literals;
    EXPECT_EQ(set(k, "Folder", plat::REG_TYPE_SZ, "C:\\UT2004\0"s), plat::REG_OK);
    // A DWORD is given low byte first: 72 0c 00 00 is the number 0x00000c72, which the file shows
    // as dword:00000c72.
    EXPECT_EQ(set(k, "Version", plat::REG_TYPE_DWORD, "\x72\x0c\0\0"s), plat::REG_OK);
    EXPECT_EQ(set(k, "Expand", plat::REG_TYPE_EXPAND_SZ, "%A%\0"s), plat::REG_OK);
    EXPECT_EQ(set(k, "Bin", 3, "\x01\x02\xff"s), plat::REG_OK);
    EXPECT_EQ(set(k, "Odd \"name\"\\", plat::REG_TYPE_SZ, "two\r\nlines\0"s), plat::REG_OK);
    EXPECT_EQ(set(k, "", plat::REG_TYPE_SZ, "default\0"s), plat::REG_OK);
    EXPECT_EQ(set(k, "folder", plat::REG_TYPE_SZ, "C:\\UT 2004\0"s), plat::REG_OK); // replaces in place
    EXPECT_EQ(plat::regCloseKey(k), plat::REG_OK);
    // A closed handle is dead, so closing it again must report that and not succeed.
    EXPECT_EQ(plat::regCloseKey(k), plat::REG_INVALID_HANDLE);
    EXPECT_EQ(plat::registryLastError(), "");

    EXPECT_EQ(plat::registryFile(), t / "config/sorvane2004/registry.reg");
    // Backslashes and quotes are escaped in names and in text. The value with a line break cannot
    // stay on one quoted line and is written as hex(1) bytes instead. The nameless value appears
    // as @, and the later write to "folder" keeps the first spelling.
    EXPECT_EQ(t.read("config/sorvane2004/registry.reg"),
              "REGEDIT4\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Unreal Technology\\Installed Apps\\UT2004]\n"
              "\"Folder\"=\"C:\\\\UT 2004\"\n"
              "\"Version\"=dword:00000c72\n"
              "\"Expand\"=hex(2):25,41,25,00\n"
              "\"Bin\"=hex:01,02,ff\n"
              "\"Odd \\\"name\\\"\\\\\"=hex(1):74,77,6f,0d,0a,6c,69,6e,65,73,00\n"
              "@=\"default\"\n");

    // Read back from the file, names in any letter case.
    plat::RegKey r = open("software\\unreal technology\\installed apps\\ut2004\\");
    struct Case {
        std::string name;
        std::uint32_t type;
        std::string data;
    } cases[] = {
        {"FOLDER", plat::REG_TYPE_SZ, "C:\\UT 2004\0"s},          {"Version", plat::REG_TYPE_DWORD, "\x72\x0c\0\0"s},
        {"Expand", plat::REG_TYPE_EXPAND_SZ, "%A%\0"s},           {"bin", 3, "\x01\x02\xff"s},
        {"Odd \"name\"\\", plat::REG_TYPE_SZ, "two\r\nlines\0"s}, {"", plat::REG_TYPE_SZ, "default\0"s},
    };
    for (const auto& tc : cases) {
        Read v = get(r, tc.name);
        EXPECT_EQ(v.status, plat::REG_OK) << tc.name;
        EXPECT_EQ(v.type, tc.type) << tc.name;
        EXPECT_EQ(v.data, tc.data) << tc.name;
    }
    unsigned char small[4];
    std::uint32_t size = sizeof small;
    EXPECT_EQ(plat::regQueryValueEx(r, "Folder", nullptr, small, &size), plat::REG_MORE_DATA);
    // Reports the size needed: the ten characters of C:\UT 2004 and the NUL.
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(get(r, "Missing").status, plat::REG_FILE_NOT_FOUND);
    plat::regCloseKey(r);

    // A key exists when a key below it does; others do not.
    plat::regCloseKey(open("SOFTWARE\\Unreal Technology"));
    // Starts non-zero so that the 0 below proves the failed open cleared it. "SOFTWARE\Unreal" is
    // only the beginning of a longer key name, so matching must go by whole path parts, not by
    // leading text.
    plat::RegKey none = 1234;
    EXPECT_EQ(plat::regOpenKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, "SOFTWARE\\Unreal", kAccess, &none),
              plat::REG_FILE_NOT_FOUND);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(get(99999, "Folder").status, plat::REG_INVALID_HANDLE);
    EXPECT_EQ(set(99999, "Folder", plat::REG_TYPE_SZ, "x"), plat::REG_INVALID_HANDLE);
}

TEST_F(Registry, ReadsFallBackToWinesMachineHive)
{
    // Wine's format differs from the own file: backslashes in key names are doubled, the root is
    // left out, a number follows the bracket, and # lines stand between the values. The Bin value
    // also runs over two lines, joined by the backslash at the first line's end.
    const std::string systemReg =
        "WINE REGISTRY Version 2\n"
        ";; All keys relative to \\\\Machine\n"
        "\n"
        "#arch=win32\n"
        "\n"
        "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UT2004] 1234567890\n"
        "#time=1d6f3b2c4a5e6f0\n"
        "\"Folder\"=\"C:\\\\UT2004\"\n"
        "\"Version\"=dword:00000c72\n"
        "\"Odd\"=\"say \\\"hi\\\"\\\\\"\n"
        "\n"
        "[Software\\\\Wow6432Node\\\\Unreal Technology\\\\Installed Apps\\\\UT2003] 1234567890\n"
        "\"Folder\"=\"D:\\\\Games\\\\UT2003\"\n"
        "\"Path\"=str(2):\"%ProgramFiles%\\\\UT2003\"\n"
        "\"Bin\"=hex:01,02,\\\n"
        "  03,04\n";
    t.write("wine/system.reg", systemReg);
    using namespace std::string_literals;

    plat::RegKey k = open(kUT2004);
    EXPECT_EQ(get(k, "Folder").data, "C:\\UT2004\0"s);
    Read version = get(k, "version");
    EXPECT_EQ(version.type, plat::REG_TYPE_DWORD);
    EXPECT_EQ(version.data, "\x72\x0c\0\0"s);
    EXPECT_EQ(get(k, "Odd").data, "say \"hi\"\\\0"s);

    // A write goes to the own file; its value hides Wine's, the others still show.
    EXPECT_EQ(set(k, "Folder", plat::REG_TYPE_SZ, "E:\\UT2004\0"s), plat::REG_OK);
    EXPECT_EQ(get(k, "Folder").data, "E:\\UT2004\0"s);
    EXPECT_EQ(get(k, "Version").data, "\x72\x0c\0\0"s);
    plat::regCloseKey(k);
    // Wine's own file must stay byte for byte as it was, even though the key was found there.
    EXPECT_EQ(t.read("wine/system.reg"), systemReg);

    // The 32-bit view of a 64-bit prefix.
    plat::RegKey w = open("SOFTWARE\\Unreal Technology\\Installed Apps\\UT2003");
    // The value is stored only below Wow6432Node, yet it is found under the plain path.
    EXPECT_EQ(get(w, "Folder").data, "D:\\Games\\UT2003\0"s);
    Read path = get(w, "Path");
    // Wine's str(2) form must come back with the expandable type, its %ProgramFiles% left
    // unexpanded.
    EXPECT_EQ(path.type, plat::REG_TYPE_EXPAND_SZ);
    EXPECT_EQ(path.data, "%ProgramFiles%\\UT2003\0"s);
    EXPECT_EQ(get(w, "Bin").data, "\x01\x02\x03\x04"s);
    plat::regCloseKey(w);
}

TEST_F(Registry, FailedWriteNamesTheFileAndTheReason)
{
    // The configuration folder's place is taken by a file.
    t.write("blocked/sorvane2004", "not a folder");
    ScopedEnv blocked("XDG_CONFIG_HOME", t / "blocked");
    // Non-zero at first, so the check for 0 shows that a failed create clears the key.
    plat::RegKey k = 77;
    EXPECT_NE(plat::regCreateKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, kUT2004, kAccess, &k), plat::REG_OK);
    EXPECT_EQ(k, 0);
    const std::string why = plat::registryLastError();
    EXPECT_NE(why.find(t / "blocked/sorvane2004/registry.reg"), std::string::npos) << why;
    // The system's text for a path that leads through a plain file, here sorvane2004.
    EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
}

} // namespace
