// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 backend on the system's own functions: run under Windows or Wine.
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/tests/TestFolder.h"
#include "tests/portable/PortableSystem.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

using sorvtest::ScopedEnv;
using sorvtest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Folders and hidden files are listed too, so a temporary file left behind by a writer shows up in
// a comparison. The order is by bytes: capitals come before small letters and a leading dot before
// both, and expected lists must be written in that order.
std::vector<std::string> allNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Changes the read-only bit and writes the remaining attributes back as they were.
void setReadOnly(const std::string& path, bool on)
{
    DWORD a = GetFileAttributesA(path.c_str());
    SetFileAttributesA(path.c_str(), on ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~DWORD(FILE_ATTRIBUTE_READONLY)));
}

// Turns the slashes of both parts into backslashes, so the result can be compared as text with a
// path from the backend and handed to cmd.exe.
std::string win(const TempFolder& t, const std::string& rel)
{
    std::string p = t.path() + "\\" + rel;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

TEST(Win32Listing, OrdinaryFilesMatchedOnTheirLongNamesSortedByName)
{
    TempFolder t;
    // Six of these eight files are ordinary once hidden.ini and system.ini get their attributes
    // below. x.inix is the trap: the system's own search also compares 8.3 short names, and a
    // short name with the extension .INI would match "*.ini".
    for (const char* n : {"b.ini", "A.ini", "c.INI", "x.inix", "User.ini.bak", "hidden.ini", "system.ini", "Zed.ini"})
        t.write(n, "x");
    t.mkdir("folder.ini");
    SetFileAttributesA(win(t, "hidden.ini").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(win(t, "system.ini").c_str(), FILE_ATTRIBUTE_SYSTEM);

    // The order ignores case: Zed.ini comes last, whereas a sort by bytes would put it before
    // b.ini.
    EXPECT_EQ(plat::listFiles(win(t, "*.ini")), (std::vector<std::string>{"A.ini", "b.ini", "c.INI", "Zed.ini"}));
    EXPECT_EQ(plat::listFiles(win(t, "?.ini")), (std::vector<std::string>{"A.ini", "b.ini", "c.INI"}));
    EXPECT_EQ(plat::listFiles(t.path() + "/*.inix"), std::vector<std::string>{"x.inix"});
    // The six are A.ini, b.ini, c.INI, User.ini.bak, x.inix and Zed.ini; the folder, the hidden
    // file and the system file are not counted.
    EXPECT_EQ(plat::listFiles(win(t, "*.*")).size(), 6u);
    EXPECT_TRUE(plat::listFiles(win(t, "missing\\*.ini")).empty());
    // The name comes back as the disk spells it, not as it was asked for. The next two checks show
    // that a pattern is taken literally here and that a folder is no match.
    EXPECT_EQ(plat::findFileNoCase(t.path(), "ZED.INI"), std::vector<std::string>{"Zed.ini"});
    EXPECT_TRUE(plat::findFileNoCase(t.path(), "*.ini").empty());
    EXPECT_TRUE(plat::findFileNoCase(t.path(), "folder.ini").empty());
}

TEST(Win32Files, ExistenceAndTimes)
{
    TempFolder t;
    const std::string file = t.write("System/User.ini", "x");
    t.mkdir("Folder");
    EXPECT_TRUE(plat::fileExists(win(t, "system\\USER.INI")));
    EXPECT_FALSE(plat::fileExists(win(t, "Folder")));
    EXPECT_FALSE(plat::fileExists(win(t, "System\\Other.ini")));
    EXPECT_FALSE(plat::fileExists(""));
    EXPECT_TRUE(plat::folderExists(win(t, "Folder")));
    EXPECT_FALSE(plat::folderExists(win(t, "System\\User.ini")));

    // A file held open against reading by another handle cannot be opened.
    HANDLE locked = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Share mode 0 makes a second open fail as long as this handle lives. fileExists therefore has
    // to answer whether the file can be opened, not merely whether its name is there.
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(plat::fileExists(file));
    CloseHandle(locked);

    // 2004-03-16 12:00:00 UTC.
    HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The union splits the 64-bit count into the two 32-bit halves a FILETIME is made of.
    ULARGE_INTEGER when;
    // A FILETIME counts steps of 100 ns from 1601, and 11644473600 seconds lie between 1601 and
    // 1970. The sum, 12723912000 seconds, times ten million steps gives 127239120000000000, which
    // needs the 64-bit ULL arithmetic.
    when.QuadPart = (1079438400ULL + 11644473600ULL) * 10000000ULL;
    FILETIME ft{when.LowPart, when.HighPart};
    // The two null pointers leave the creation and access times alone; the last argument is the
    // modification time.
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    EXPECT_EQ(plat::fileModificationTime(file), std::optional<std::time_t>(1079438400));
    // A missing file gives an empty optional rather than a time of 0, which would be a valid date.
    EXPECT_FALSE(plat::fileModificationTime(win(t, "none.ini")));
}

TEST(Win32Files, AtomicWriteReplacesAndRefusesReadOnlyFiles)
{
    TempFolder t;
    const std::string cfg = t.write("Sorv2004.ini", "old");
    // The target is named in another case. The write has to replace the existing file and keep its
    // spelling on disk, as the next two checks show.
    ASSERT_TRUE(plat::writeFileAtomic(win(t, "sorv2004.INI"), "new\r\ncontent"));
    EXPECT_EQ(t.read("Sorv2004.ini"), "new\r\ncontent");
    EXPECT_EQ(allNames(t.path()), std::vector<std::string>{"Sorv2004.ini"});

    const std::string pkg = t.write("Core.u", "installed");
    t.write("ABC.uxx", "cached");
    // From here on the three writers (whole file, copy, single profile value) must refuse in the
    // same words, which callers can show as they are.
    setReadOnly(cfg, true);
    setReadOnly(pkg, true);
    auto whole = plat::writeFileAtomic(cfg, "x");
    EXPECT_FALSE(whole);
    EXPECT_EQ(whole.error, "File is read-only");
    auto copy = plat::copyFile(win(t, "ABC.uxx"), pkg);
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.error, "File is read-only");
    auto one = plat::writePrivateProfileString("A", "k", "2", cfg);
    EXPECT_FALSE(one);
    EXPECT_EQ(one.error, "File is read-only");
    EXPECT_EQ(t.read("Sorv2004.ini"), "new\r\ncontent");
    EXPECT_EQ(t.read("Core.u"), "installed");
    // A refused write leaves no temporary file behind either: the folder holds exactly the three
    // files the test made.
    EXPECT_EQ(allNames(t.path()), (std::vector<std::string>{"ABC.uxx", "Core.u", "Sorv2004.ini"}));
    // Windows does not delete a file that carries the read-only attribute, so it is cleared before
    // the temporary folder goes away.
    setReadOnly(cfg, false);
    setReadOnly(pkg, false);

    t.mkdir("folder.ini");
    // A folder is no target for a write, even when its name looks like a file's.
    EXPECT_FALSE(plat::writeFileAtomic(win(t, "folder.ini"), "x"));
    auto missing = plat::writeFileAtomic(win(t, "no\\such\\x.ini"), "x");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.error.empty());
}

TEST(Win32Files, StaleTemporariesOfEndedWritersAreRemoved)
{
    TempFolder t;
    t.write("Sorv2004.ini", "old");
    const std::string dead = "4000000"; // no such process
    // This process is running, so a temporary file carrying its id may belong to a write still in
    // progress.
    const std::string own = std::to_string(GetCurrentProcessId());
    // Each name misses the pattern of a stale temporary in one point: the process is alive, the
    // target is another file, the "-number" part is absent, or the leading dot is absent. Deleting
    // any of them would be too eager.
    std::vector<std::string> kept = {".Sorv2004.ini." + own + "-9999.tmp", ".Other.ini." + dead + "-1.tmp",
                                     ".Sorv2004.ini." + dead + ".tmp", "Sorv2004.ini." + dead + "-1.tmp"};
    for (const auto& n : kept)
        t.write(n, "partial");
    // These two fit the pattern fully: dot, target name, id of an ended process, dash, number,
    // ".tmp". The number itself does not matter, 0 and 17 are both removed.
    t.write(".Sorv2004.ini." + dead + "-0.tmp", "partial");
    t.write(".Sorv2004.ini." + dead + "-17.tmp", "partial");
    // The clean-up is a side effect of a successful write to the same target; nothing else in this
    // test triggers it.
    ASSERT_TRUE(plat::writeFileAtomic(win(t, "Sorv2004.ini"), "new"));
    kept.push_back("Sorv2004.ini");
    std::sort(kept.begin(), kept.end());
    // Comparing the whole listing proves both halves at once: the two stale files are gone and the
    // four near misses are still there.
    EXPECT_EQ(allNames(t.path()), kept);
}

TEST(Win32Files, CopyRenameDeleteMakeFolder)
{
    TempFolder t;
    const std::string src = t.write("Cache/ABC.uxx", "package bytes");
    t.write("Maps/Old.ut2", "old map");
    // Source and target are both named in the wrong case, and the target exists: the copy
    // overwrites it and keeps the name Old.ut2.
    ASSERT_TRUE(plat::copyFile(win(t, "cache\\abc.UXX"), win(t, "maps\\old.ut2")));
    EXPECT_EQ(t.read("Maps/Old.ut2"), "package bytes");
    // A copy takes over the modification time of its source instead of the time of copying.
    EXPECT_EQ(plat::fileModificationTime(win(t, "Maps\\Old.ut2")), plat::fileModificationTime(src));
    EXPECT_EQ(allNames(t.path() + "/Maps"), std::vector<std::string>{"Old.ut2"});
    EXPECT_FALSE(plat::copyFile(win(t, "Cache\\none.uxx"), win(t, "Maps\\x.ut2")));
    EXPECT_FALSE(plat::copyFile(win(t, "Cache\\ABC.uxx"), win(t, "Maps")));

    t.write("Data/a.ini", "a");
    t.write("Data/b.ini", "b");
    // A rename does not overwrite: B.INI is the existing b.ini in another case, so the name is
    // taken.
    EXPECT_FALSE(plat::renameFile(win(t, "Data\\a.ini"), win(t, "Data\\B.INI")));
    EXPECT_EQ(t.read("Data/b.ini"), "b");
    // Here the name found in another case is the file itself, so a change of case alone has to go
    // through.
    ASSERT_TRUE(plat::renameFile(win(t, "Data\\a.ini"), win(t, "Data\\A.ini")));
    EXPECT_EQ(allNames(t.path() + "/Data"), (std::vector<std::string>{"A.ini", "b.ini"}));
    ASSERT_TRUE(plat::renameFile(win(t, "Data\\A.ini"), win(t, "Data\\c.ini")));
    EXPECT_EQ(t.read("Data/c.ini"), "a");

    EXPECT_TRUE(plat::deleteFile(win(t, "Data\\c.ini")));
    // Deleting a file that is no longer there is a failure, not a silent success, and a folder is
    // refused as well. makeFolder is equally strict about a folder that exists.
    EXPECT_FALSE(plat::deleteFile(win(t, "Data\\c.ini")));
    EXPECT_FALSE(plat::deleteFile(win(t, "Data")));
    EXPECT_TRUE(plat::makeFolder(win(t, "New")));
    EXPECT_FALSE(plat::makeFolder(win(t, "New")));
    EXPECT_TRUE(plat::folderExists(win(t, "New")));

    std::string why;
    EXPECT_FALSE(plat::readFile(win(t, "none.bin"), &why));
    EXPECT_FALSE(why.empty());
    // The length 6 is given because the text holds a zero byte, which would otherwise end it after
    // "a". Reading must return the zero, the line end and the byte 0xFF untouched.
    t.write("a.bin", std::string("a\0b\r\n\xff", 6));
    EXPECT_EQ(plat::readFile(win(t, "A.BIN")).value_or(""), std::string("a\0b\r\n\xff", 6));
}

// Reads go to GetPrivateProfileStringA, writes to the shared writer: a file
// written by one is read by the other, every other byte kept.
TEST(Win32PrivateProfile, SystemReadsWhatTheWriterWrites)
{
    TempFolder t;
    // The comment, the blank line and the Engine section are there to show that a write changes
    // nothing but its own value.
    const std::string before =
        "; game\r\n[Engine.Engine]\r\nRenderDevice=D3DDrv.D3DRenderDevice\r\n\r\n[URL]\r\nPort=7777\r\n";
    const std::string ini = t.write("System/UT2004.ini", before);
    // Section and key are found without regard to case, and the file keeps its own spelling: the
    // line becomes "Port=7778", not "PORT=7778".
    ASSERT_TRUE(plat::writePrivateProfileString("url", "PORT", "7778", win(t, "system\\ut2004.ini")));
    // The section does not exist yet, so it is appended at the end after an empty line.
    ASSERT_TRUE(plat::writePrivateProfileString("Core.System", "PurgeCacheDays", "30", ini));
    EXPECT_EQ(t.read("System/UT2004.ini"),
              "; game\r\n[Engine.Engine]\r\nRenderDevice=D3DDrv.D3DRenderDevice\r\n\r\n[URL]\r\nPort=7778\r\n"
              "\r\n[Core.System]\r\nPurgeCacheDays=30\r\n");
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Port", "", ini), "7778");
    EXPECT_EQ(plat::getPrivateProfileString("core.system", "purgecachedays", "", ini), "30");
    // The blanks at the end of the default are cut, as the system's function does it.
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Missing", "30  ", ini), "30");
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Port", "d", win(t, "System\\None.ini")), "d");
    // A line break in a value would add lines of its own to the file, here a new section [X]. The
    // write is refused and the old value stays.
    EXPECT_FALSE(plat::writePrivateProfileString("URL", "Port", "1\r\n[X]", ini));
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Port", "", ini), "7778");

    // A relative path names the current folder, not the Windows folder.
    const std::string cwd = plat::currentFolder();
    ASSERT_TRUE(SetCurrentDirectoryA((t.path() + "\\System").c_str()));
    EXPECT_EQ(plat::getPrivateProfileString("URL", "Port", "", "UT2004.ini"), "7778");
    // Windows does not remove a folder that is a process's current one, so the old folder has to
    // be restored before the temporary one is deleted.
    SetCurrentDirectoryA(cwd.c_str());
}

// Gives each test a registry key of its own and removes it afterwards. The key's name joins the
// process id and the test's name, so runs side by side do not meet in the same key.
class Win32Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = "SOFTWARE\\Sorvane Tests\\" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override
    {
        // substr(9) drops "SOFTWARE\", eight letters and the separator, to build the path below
        // Wow6432Node. Both places are cleared; a key that is not there merely makes the call
        // return an error, which is ignored.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Wow6432Node\\" + path_.substr(9)).c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_.c_str());
    }
    std::string path_;
};

TEST_F(Win32Registry, TypedValuesInThe32BitView)
{
    plat::RegKey key = 0;
    ASSERT_EQ(plat::regCreateKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, path_, 0x3F, &key), plat::REG_OK)
        << plat::registryLastError();
    const std::string folder = "C:\\UT2004";
    // The 10 bytes are the nine characters of the path and the closing zero, which belongs to the
    // data of a REG_SZ value.
    ASSERT_EQ(plat::regSetValueEx(key, "Folder", plat::REG_TYPE_SZ,
                                  reinterpret_cast<const unsigned char*>(folder.c_str()), 10),
              plat::REG_OK);
    const std::uint32_t year = 2004;
    ASSERT_EQ(plat::regSetValueEx(key, "Year", plat::REG_TYPE_DWORD, reinterpret_cast<const unsigned char*>(&year), 4),
              plat::REG_OK);
    EXPECT_EQ(plat::registryLastError(), "");
    plat::regCloseKey(key);

    // The key is opened anew, so the values are read back through a fresh handle instead of the
    // one that wrote them.
    ASSERT_EQ(plat::regOpenKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, path_, 0x3F, &key), plat::REG_OK);
    std::uint32_t type = 0, size = 0;
    // Without a buffer the call reports just type and size, which is how a caller learns how much
    // room it needs. The name is given in another case on purpose.
    ASSERT_EQ(plat::regQueryValueEx(key, "folder", &type, nullptr, &size), plat::REG_OK);
    EXPECT_EQ(type, plat::REG_TYPE_SZ);
    EXPECT_EQ(size, 10u);
    std::string data(size, '\0');
    ASSERT_EQ(plat::regQueryValueEx(key, "Folder", &type, reinterpret_cast<unsigned char*>(data.data()), &size),
              plat::REG_OK);
    EXPECT_EQ(data, std::string("C:\\UT2004\0", 10));
    std::uint32_t read = 0;
    // The size goes in as the room available and comes out as the bytes used, so it must be set
    // again; it still holds 10 from the string.
    size = 4;
    ASSERT_EQ(plat::regQueryValueEx(key, "Year", &type, reinterpret_cast<unsigned char*>(&read), &size), plat::REG_OK);
    EXPECT_EQ(type, plat::REG_TYPE_DWORD);
    EXPECT_EQ(read, 2004u);
    EXPECT_EQ(plat::regQueryValueEx(key, "None", &type, nullptr, &size), plat::REG_FILE_NOT_FOUND);
    plat::regCloseKey(key);

    // The key lies where 32-bit programs see HKEY_LOCAL_MACHINE\SOFTWARE.
    HKEY raw = nullptr;
    // KEY_WOW64_64KEY asks for the 64-bit view, in which the 32-bit programs' part has to be
    // spelled out as Wow6432Node.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Wow6432Node\\" + path_.substr(9)).c_str(), 0,
                            KEY_READ | KEY_WOW64_64KEY, &raw),
              ERROR_SUCCESS);
    if (raw)
        RegCloseKey(raw);
    EXPECT_EQ(plat::regOpenKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, path_ + "\\Missing", 0x3F, &key),
              plat::REG_FILE_NOT_FOUND);
    // The variable still held the handle closed above, so 0 shows that a failed open resets it.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(plat::registryFile(), "");
}

// The game's entries written inside a sandbox stay out of the machine's registry.
TEST(Win32RegistrySandbox, KeepsTheMachinesKeysOut)
{
    const std::string path = "SOFTWARE\\Sorvane Sandbox Check\\" + std::to_string(GetCurrentProcessId());
    {
        // The sandbox lasts until the end of this block. Inside it, create, write, reopen and
        // query have to work as usual.
        portable::RegistrySandbox sandbox;
        plat::RegKey key = 0;
        ASSERT_EQ(plat::regCreateKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, path, 0x3F, &key), plat::REG_OK);
        ASSERT_EQ(
            plat::regSetValueEx(key, "Folder", plat::REG_TYPE_SZ, reinterpret_cast<const unsigned char*>("C:\\UT"), 6),
            plat::REG_OK);
        plat::regCloseKey(key);
        ASSERT_EQ(plat::regOpenKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, path, 0x3F, &key), plat::REG_OK);
        std::uint32_t type = 0, size = 0;
        EXPECT_EQ(plat::regQueryValueEx(key, "Folder", &type, nullptr, &size), plat::REG_OK);
        EXPECT_EQ(size, 6u);
        plat::regCloseKey(key);
    }
    plat::RegKey key = 0;
    // Once the sandbox is gone the same path finds nothing. The second check asks the system
    // directly, without the backend, and in the 64-bit view.
    EXPECT_EQ(plat::regOpenKeyEx(plat::HKEY_LOCAL_MACHINE_ROOT, path, 0x3F, &key), plat::REG_FILE_NOT_FOUND);
    HKEY raw = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw), ERROR_SUCCESS);
}

TEST(Win32ShortPath, ShortFormOrTheFullPath)
{
    TempFolder t;
    t.mkdir("Sorvane Long Folder Name");
    const std::string longPath = win(t, "Sorvane Long Folder Name");
    const std::string shortForm = plat::shortPath(longPath);
    EXPECT_TRUE(plat::folderExists(shortForm)) << shortForm;
    char expected[MAX_PATH * 4];
    // On success the returned length leaves out the closing zero, so the string is built from
    // exactly that many characters. Comparing with the system's answer also works on a volume that
    // keeps no short names.
    DWORD n = GetShortPathNameA(longPath.c_str(), expected, sizeof expected);
    EXPECT_EQ(shortForm, std::string(expected, n));
    // The system has no short form for a path that does not exist; the path then comes back
    // unchanged.
    EXPECT_EQ(plat::shortPath(win(t, "missing folder")), win(t, "missing folder"));
}

TEST(Win32Shell, ResultsAboveThirtyTwoMeanStarted)
{
    TempFolder t;
    std::string why;
    // The results follow ShellExecute: a value above 32 means started, a value up to 32 is an
    // error code.
    EXPECT_EQ(plat::shellOpen(win(t, "missing.exe"), "", &why), SE_ERR_FNF);
    EXPECT_NE(why.find("missing.exe"), std::string::npos) << why;
    EXPECT_LE(plat::shellOpen(win(t, "no\\such\\folder\\game.exe"), "", &why), 32);
    EXPECT_EQ(plat::shellOpen("", "", &why), SE_ERR_FNF);

    const std::string mark = win(t, "started.txt");
    // The inner quotes keep the path in one piece when it contains blanks.
    EXPECT_GT(plat::shellOpen("cmd.exe", "/c echo started> \"" + mark + "\"", &why), 32) << why;
    EXPECT_EQ(why, "");
    // shellOpen reports the start, not the end, of the program, so the file may appear a little
    // later.
    EXPECT_TRUE(sorvtest::waitForFile(mark));
    EXPECT_FALSE(plat::startsThroughWine("C:\\UT2004\\System\\UT2004.exe"));
    EXPECT_EQ(plat::toWindowsForm("C:/UT2004/System"), "C:\\UT2004\\System");
}

// A file that is not a program: the reason names its path where the
// system's message has a place for a name, and holds no insert sequence.
TEST(Win32Shell, AFileThatIsNoProgramIsNamedInTheReason)
{
    TempFolder t;
    const std::string exe = win(t, "notpe.exe");
    const std::string dll = win(t, "notpe.dll");
    t.write("notpe.exe", "this is text, not a program\r\n");
    t.write("notpe.dll", "this is text, not a library\r\n");
    std::string why;
    EXPECT_LE(plat::shellOpen(exe, "", &why), 32);
    plat::Library l;
    EXPECT_FALSE(l.load(dll));
    for (const auto& [reason, path] : {std::pair{why, exe}, std::pair{l.error(), dll}}) {
        SCOPED_TRACE(reason);
        // The reason opens with the path, a colon and a blank.
        EXPECT_EQ(reason.rfind(path + ": ", 0), 0u);
        // A percent sign left in the text would be an insert such as %1 that was not filled in.
        EXPECT_EQ(reason.find('%'), std::string::npos);
        // The search starts after the opening "path: ", path.size() + 2 characters in, so that
        // mention is not counted twice.
        EXPECT_NE(reason.find(path, path.size() + 2), std::string::npos); // the message's own mention
    }
}

TEST(Win32Program, FoldersAndVersion)
{
    const std::string exe = portable::executablePath();
    const std::string exeFolder = exe.substr(0, exe.find_last_of('\\'));
    EXPECT_EQ(plat::executableFolder(), exeFolder);
    {
        ScopedEnv home("SORVANE_HOME", nullptr);
        EXPECT_EQ(plat::programFolder(), exeFolder); // the build folder is writable
    }
    TempFolder t;
    {
        ScopedEnv home("SORVANE_HOME", t.path() + "\\");
        // The closing separator given in the variable is not part of the folder returned.
        EXPECT_EQ(plat::programFolder(), t.path());
    }
    {
        ScopedEnv appdata("APPDATA", t.path());
        EXPECT_EQ(plat::userConfigFolder(), t.path() + "\\Sorvane2004");
        // Asking for the folder also creates it.
        EXPECT_TRUE(plat::folderExists(t.path() + "\\Sorvane2004"));
    }
    {
        // The log lies in the local application data, one line per call.
        ScopedEnv local("LOCALAPPDATA", t.path() + "\\local");
        CreateDirectoryA((t.path() + "\\local").c_str(), nullptr);
        EXPECT_EQ(plat::logFilePath(), t.path() + "\\local\\Sorvane2004\\sorvane.log");
        plat::logLine("game start: C:\\UT2004\\System\\UT2004.exe");
        const auto text = plat::readFile(plat::logFilePath());
        ASSERT_TRUE(text.has_value());
        // The blank before the text and the line feed after it show that the message follows
        // something else on its line and ends that line.
        EXPECT_NE(text->find(" game start: C:\\UT2004\\System\\UT2004.exe\n"), std::string::npos);
    }
    const plat::Version v = plat::programVersion();
    // The three numbers are fixed here and have to change together with the program's version.
    EXPECT_EQ(v.major, 0);
    EXPECT_EQ(v.minor, 4);
    EXPECT_EQ(v.revision, 23);
}

TEST(Win32Library, LoadsByAbsolutePathAndBindsByName)
{
    EXPECT_EQ(plat::sharedLibraryFileName("Vandrel"), "Vandrel.dll");
    // The native separators are needed below, where the folder is cut off at the last backslash.
    const std::string lib = fs::path(PLATFORM_TESTLIB).make_preferred().string();
    plat::Library l;
    ASSERT_TRUE(l.load(lib)) << l.error();
    using Add = int (*)(int, int);
    auto add = reinterpret_cast<Add>(l.symbol("PlatformTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // A name the library does not export gives null, so callers have to test a symbol before
    // calling it.
    EXPECT_EQ(l.symbol("Missing"), nullptr);

    // A bare name is taken from the current folder.
    const std::string cwd = plat::currentFolder();
    const std::string folder = lib.substr(0, lib.find_last_of('\\'));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    plat::Library bare;
    EXPECT_TRUE(bare.load(lib.substr(lib.find_last_of('\\') + 1))) << bare.error();
    // Changing the current folder affects the whole process, and tests that follow rely on the old
    // one.
    SetCurrentDirectoryA(cwd.c_str());

    plat::Library missing;
    EXPECT_FALSE(missing.load(folder + "\\None.dll"));
    EXPECT_NE(missing.error().find("None.dll"), std::string::npos) << missing.error();
}

} // namespace
