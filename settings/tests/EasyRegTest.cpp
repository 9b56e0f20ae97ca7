// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/EasyReg.h"
#include "tests/support/EnvVar.h"
#include "tests/support/Files.h"
#include "tests/support/RegistrySandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sorv;
using sorv::testing::EnvVar;
using sorv::testing::readAll;
using sorv::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Checks the registry helpers from both sides: what they write is queried with raw plat calls or
// compared with the stored file, and what raw calls or a Wine hive supply is read back through
// them. Each test runs in its own EasyReg fixture, whose environment variables point into a
// temporary folder. A write needs a key that exists, so regCreateKey comes before the writes that
// should succeed.
const std::string kKey = std::string(kInstalledAppsKey) + "UT2004";

// The folder t must stay the first member: config and prefix build their paths from it, and
// members are initialised in the order they are declared.
struct EasyReg : ::testing::Test {
    TempDir t;
    EnvVar config{"XDG_CONFIG_HOME", t / "config"};
    EnvVar prefix{"WINEPREFIX", t / "wine"};
    sorv::testing::RegistrySandbox registry;

    // The result code is dropped, so a key that can't be opened shows only as the 0 that k starts
    // with. The caller closes the handle.
    static HKEY open(const std::string& path)
    {
        HKEY k = 0;
        plat::regOpenKeyEx(HKEY_LOCAL_MACHINE, path, kRegAccess, &k);
        return k;
    }
};

TEST_F(EasyReg, TextIsStoredWithItsTerminator)
{
    regCreateKey(kKey, HKEY_LOCAL_MACHINE);
    HKEY k = open(kKey);
    ASSERT_NE(k, 0);
    EXPECT_EQ(regWriteValue(k, "Folder", REG_SZ, std::string("C:\\UT2004")), 0);
    std::uint32_t type = 0, size = 0;
    // With a null data pointer the query gives only the type and the size in bytes.
    EXPECT_EQ(plat::regQueryValueEx(k, "Folder", &type, nullptr, &size), plat::REG_OK);
    EXPECT_EQ(type, REG_SZ);
    // The 9 characters of C:\UT2004 and the closing NUL make 10.
    EXPECT_EQ(size, 10u);

    EXPECT_EQ(regWriteValue(k, "Version", REG_DWORD, std::int32_t(3186)), 0);
    // Text is accepted for a REG_DWORD when all of it is a number; the letter o in "20o4" below
    // gets it refused.
    EXPECT_EQ(regWriteValue(k, "Year", REG_DWORD, std::string("2004")), 0);
    EXPECT_EQ(regWriteValue(k, "Bad", REG_DWORD, std::string("20o4")), 87);
    // The write reports 0 although nothing is stored, as the query for "Expand" below shows, so a
    // result of 0 alone doesn't prove that a value exists.
    EXPECT_EQ(regWriteValue(k, "Expand", plat::REG_TYPE_EXPAND_SZ, std::string("%x%")), 0);
    EXPECT_EQ(plat::regQueryValueEx(k, "Bad", &type, nullptr, &size), plat::REG_FILE_NOT_FOUND);
    EXPECT_EQ(plat::regQueryValueEx(k, "Expand", &type, nullptr, &size), plat::REG_FILE_NOT_FOUND);
    plat::regCloseKey(k);
}

TEST_F(EasyReg, ReadsTextAndIntegersOnly)
{
    regCreateKey(kKey, HKEY_LOCAL_MACHINE);
    regWriteKeyValue(HKEY_LOCAL_MACHINE, kKey, "Folder", std::string("C:\\UT2004"), REG_SZ);
    regWriteKeyValue(HKEY_LOCAL_MACHINE, kKey, "Version", std::int32_t(3186), REG_DWORD);
    HKEY k = open(kKey);
    // The value with its closing NUL, as the registry stores a string.
    const std::string expand("%ProgramFiles%\\UT2004", 22); // NOLINT(bugprone-string-constructor)
    // Set with the raw call because regWriteValue stores nothing for this type. The 22 bytes are
    // 21 characters and the NUL.
    plat::regSetValueEx(k, "Expand", plat::REG_TYPE_EXPAND_SZ, reinterpret_cast<const unsigned char*>(expand.data()),
                        std::uint32_t(expand.size()));
    // A string of zero bytes lacks even the terminator; it has to read as an empty text, not as a
    // missing value.
    plat::regSetValueEx(k, "Empty", REG_SZ, nullptr, 0);

    // An expected std::monostate means that no value was read, be it for an unsupported type, a
    // missing name or a missing key. The "folder" row shows that value names ignore case.
    struct Case {
        std::string path, name;
        RegValue expected;
    } cases[] = {
        {kKey, "Folder", std::string("C:\\UT2004")},
        {kKey, "folder", std::string("C:\\UT2004")},
        {kKey, "Version", std::int32_t(3186)},
        {kKey, "Empty", std::string()},
        {kKey, "Expand", std::monostate{}},
        {kKey, "Missing", std::monostate{}},
        {std::string(kInstalledAppsKey) + "UT2003", "Folder", std::monostate{}},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(regReadKeyValue(HKEY_LOCAL_MACHINE, tc.path, tc.name), tc.expected) << tc.name;

    // Reads that fail leave the value as it was.
    RegValue v = std::string("kept");
    // An unsupported type gives -1, while a missing name gives the registry's own code, so a
    // caller can tell them apart.
    EXPECT_EQ(regReadValue(k, "Expand", v), -1);
    EXPECT_EQ(regReadValue(k, "Missing", v), plat::REG_FILE_NOT_FOUND);
    EXPECT_EQ(v, RegValue(std::string("kept")));
    plat::regCloseKey(k);

    EXPECT_EQ(regValueText(std::int32_t(3186)), "3186");
    EXPECT_EQ(regValueText(std::string("x")), "x");
    EXPECT_EQ(regValueText(std::monostate{}), "");
}

TEST_F(EasyReg, WritesNeedAnExistingKeyAndLeaveOtherValues)
{
    const std::string other = std::string(kInstalledAppsKey) + "UnrealTournament";
    EXPECT_EQ(regWriteKeyValue(HKEY_LOCAL_MACHINE, other, "Folder", std::string("C:\\UT"), REG_SZ),
              plat::REG_INVALID_HANDLE);
#if !defined(_WIN32) // the registry stand-in's file
    // The refused write must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(plat::registryFile()));
#endif

    regCreateKey(other, HKEY_LOCAL_MACHINE);
    regWriteKeyValue(HKEY_LOCAL_MACHINE, other, "Other", std::string("stays"), REG_SZ);
    // The second round repeats each write on a key that is already filled: creating it again must
    // keep "Other", and rewritten values must neither double nor move.
    for (int round = 0; round < 2; ++round) {
        regCreateKey(other, HKEY_LOCAL_MACHINE);
        regWriteKeyValue(HKEY_LOCAL_MACHINE, other, "Folder", std::string("C:\\Program Files\\UnrealTournament"),
                         REG_SZ);
        regWriteKeyValue(HKEY_LOCAL_MACHINE, other, "Version", std::string("436"), REG_SZ);
        regWriteKeyValue(HKEY_LOCAL_MACHINE, other, "Year", std::string("1999"), REG_SZ);
    }
#if !defined(_WIN32)
    // Values stand in the order of their first write. Backslashes are doubled inside values but
    // single in the key's header.
    EXPECT_EQ(readAll(plat::registryFile()),
              "REGEDIT4\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Unreal Technology\\Installed Apps\\UnrealTournament]\n"
              "\"Other\"=\"stays\"\n"
              "\"Folder\"=\"C:\\\\Program Files\\\\UnrealTournament\"\n"
              "\"Version\"=\"436\"\n"
              "\"Year\"=\"1999\"\n");
#endif
}

TEST_F(EasyReg, WineMachineHive)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a Wine prefix's system.reg stands in for the registry on POSIX only";
#endif
    t.write("wine/system.reg", "WINE REGISTRY Version 2\n"
                               ";; All keys relative to \\\\Machine\n\n"
                               "#arch=win32\n\n"
                               "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UT2004] 1234567890\n"
                               "#time=1d6f3b2c4a5e6f0\n"
                               "\"Folder\"=\"C:\\\\UT2004\"\n"
                               "\"Version\"=dword:00000c72\n");
    // The hive doubles backslashes in key names too and leaves out the root key; the lookup has to
    // bridge both.
    EXPECT_EQ(regReadKeyValue(HKEY_LOCAL_MACHINE, kKey, "Folder"), RegValue(std::string("C:\\UT2004")));
    // Hexadecimal c72 is 12*256 + 7*16 + 2 = 3186.
    EXPECT_EQ(regReadKeyValue(HKEY_LOCAL_MACHINE, kKey, "Version"), RegValue(std::int32_t(3186)));
}

} // namespace
