// SPDX-License-Identifier: GPL-3.0-or-later
// The only interface to the operating system. Everything above this layer
// passes paths in the Windows form of the settings file (backslashes, an
// optional drive letter); the backend converts them at this boundary.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// Outcome of an operation that can fail. `error` is the system's
// description of the failure ("Permission denied", ...) when `ok` is false.
struct Result {
    bool ok = true;
    std::string error;
    bool noSpace = false; // the failure is a full disk (or a used-up quota)
    explicit operator bool() const { return ok; }
    static Result success() { return {}; }
    static Result failure(std::string why) { return {false, std::move(why)}; }
};

// ---------------------------------------------------------------- paths

// The two forms of a path. Above this layer a path travels in the settings'
// form: backslashes, maybe a drive letter ("C:\UT2004\System\User.ini"),
// as the settings file keeps it; every function here takes that form. The
// native form is the system's own ("/home/me/.wine/dosdevices/c:/UT2004/...";
// on Windows the two agree); the two functions below make one of the other,
// and above this layer the native form serves messages and command lines.
using SettingsPath = std::string;
using NativePath = std::string;

// The native path for a path in the settings' form. Backslashes become the
// native separator, `X:\...` maps to the Wine prefix's dosdevices/x: folder
// ($WINEPREFIX, else ~/.wine), and every component that does not exist under
// its exact name is matched without regard to letter case. Components that
// match nothing are kept as given, so the result can name a file to create.
NativePath toNative(const SettingsPath& path);

// The Windows form of a path for a program started through Wine: a drive
// path stays as given; an absolute native path becomes `Z:\...`.
SettingsPath toWindowsForm(const std::string& path);

// ---------------------------------------------------------------- files

// Names (without folder) of the ordinary files that match `pattern`, a
// folder followed by a name with the wildcards `*` and `?` (matched without
// regard to case). Folders and hidden files (a name beginning with "." on
// POSIX) are left out. Order: by name without regard to case, as NTFS lists
// them, whatever the file system. A missing folder gives an empty list.
std::vector<std::string> listFiles(const SettingsPath& pattern);

// Names of the ordinary files in `folder` whose name equals `name` without
// regard to case: a literal lookup, wildcards in `name` have no meaning.
std::vector<std::string> findFileNoCase(const SettingsPath& folder, const std::string& name);

// True when the path names a file that can be opened for reading (not a
// folder, not missing, not unreadable).
bool fileExists(const SettingsPath& path);

// True when the path names a folder.
bool folderExists(const SettingsPath& path);

// Last-modification time of the file, or nothing when it cannot be read.
std::optional<std::time_t> fileModificationTime(const SettingsPath& path);

// Local broken-down time of `t` (the desktop's time zone).
std::tm localTime(std::time_t t);

// copyFile and writeFileAtomic never replace a read-only file (one without
// any write permission bit, whoever runs the program): they fail with the
// reason "File is read-only". Both write to a temporary `.<name>.<pid>-<n>.tmp`
// beside the target and first remove such temporaries whose process has ended.
Result copyFile(const std::string& from, const std::string& to);   // replaces `to`
Result renameFile(const std::string& from, const std::string& to); // refuses an existing `to`
Result deleteFile(const std::string& path);
Result makeFolder(const std::string& path); // fails when it exists

// Whole-file read. Nothing when the file cannot be read; `error` then holds
// the system's reason.
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr);

// The short (8.3) form of an existing path for a command line; the full
// path where the system has no short form (POSIX, or a volume without short
// names, or a failed conversion).
std::string shortPath(const std::string& path);

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`; on failure the old file is untouched and the temporary removed.
Result writeFileAtomic(const std::string& path, const std::string& bytes);

// ------------------------------------------------- folders and the user

// Names (without folder) of the folders in `folder` (settings' form or
// native), symbolic links to folders included. Hidden ones (a name
// beginning with ".") are left out. Order: by name without regard to case.
// A missing folder gives an empty list.
std::vector<std::string> listFolders(const std::string& folder);

// The folder exists and this user may make files in it (on Windows: it
// exists and is not read-only).
bool folderWritable(const std::string& path);

// The native path names a folder under its exact names: no letter-case
// matching, so a missing folder costs no listing of its parent.
bool nativeFolderExists(const std::string& nativePath);

// At most `count` bytes of the file from byte `offset` on: fewer at the end
// of the file, none beyond it. Nothing when the file cannot be opened or
// read (a folder, missing, unreadable); `error` then holds the reason.
std::optional<std::string> readFileBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                                         std::string* error = nullptr);

// A file opened once for reading at any offset into the caller's buffer:
// no allocation per read. The file's size is taken when it is opened.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens the file (settings' form or native); false when it cannot be
    // opened or is a folder, with the system's reason in `error`.
    bool open(const std::string& path, std::string* error = nullptr);
    bool isOpen() const { return handle_ != invalid(); }
    std::uint64_t size() const { return size_; }
    // Reads up to `count` bytes at `offset` into `out`: the number read,
    // fewer at the end of the file, 0 beyond it; -1 on a read error, with
    // the system's reason in `error`.
    std::int64_t readAt(std::uint64_t offset, char* out, std::size_t count, std::string* error = nullptr) const;
    void close();

private:
    static std::intptr_t invalid() { return -1; }
    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
};

// The native absolute path of an existing file or folder with every
// symbolic link resolved: two paths to the same place give the same text.
// "" when the path does not exist.
std::string resolvedPath(const std::string& path);

// The user's home folder ($HOME, else the password database's entry).
std::string userHomeFolder();

// The value of an environment variable; "" when it is unset.
std::string environmentValue(const std::string& name);

// ------------------------------------------------------- program identity

// The program's own folder (where its settings live), without a closing
// separator except for a root: $SORVANE_HOME when set; else, for a portable
// copy, the executable's folder; else the user configuration folder. On
// POSIX a portable copy is a writable folder holding a file named
// "portable" (the build tree has one); an installed program that finds an
// older Sorv2004.ini beside itself and none in the user's folder copies it
// and its Data folder there once and logs it. On Windows every copy whose
// folder is writable is a portable one (the unzipped zip).
std::string programFolder();

// The folder of the executable itself (where the library Vandrel lies).
std::string executableFolder();

// The user configuration folder: $XDG_CONFIG_HOME/sorvane2004, else
// ~/.config/sorvane2004. Created on first use.
std::string userConfigFolder();

// True in the Windows build, false in the POSIX one: for the places that
// only one kind of system has (program folders, Wine prefixes).
bool isWindows();

struct Version {
    int major = 0, minor = 0, revision = 0;
};
Version programVersion();

// The process's current folder (the start folder of the file dialogs).
std::string currentFolder();

// ---------------------------------------------------------------- shell

// Opens a file, address or program as the Windows shell would; the result
// follows the shell's convention (above 32 is success, 2 file not found,
// 3 path not found, 5 access denied, 11 bad format, 31 no association).
// URLs and "mailto:" go to the desktop's opener, as do documents and
// folders; "notepad" opens `params` (one argument) in the desktop's default
// editor; a program (a bare name is looked up on the PATH) is started
// directly, never through a shell, detached, its parameter text split by
// the Windows command-line rules (a `.exe` through `wine` when that is on
// the PATH; a drive path is handed to Wine in its Windows form). A program
// that is missing, not executable or that fails to start is reported before
// the call returns. `error`, when given, receives the reason of a failure.
int shellOpen(const std::string& file, const std::string& params, std::string* error = nullptr);

// True when `program` (settings' form) would be started through Wine.
bool startsThroughWine(const std::string& program);

// A program to start: argv[0] its native path, the working folder ("" for
// the folder of argv[0]) and variables added to the environment it gets.
struct ProgramStart {
    std::vector<std::string> argv;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> environment;
};

// Starts the program detached, as shellOpen starts one; the result follows
// the shell's convention (above 32 is success). A program that is missing,
// not executable, or whose folder cannot be entered is reported before the
// call returns, the reason in `error`.
int startProgram(const ProgramStart& start, std::string* error = nullptr);

// Runs the program and waits until it ends (at most `timeoutSeconds`; it is
// then stopped). `output` holds what it wrote to its standard output and
// error; `error` why it could not be started or did not end.
struct ProgramRun {
    bool started = false;
    int exitCode = -1;
    std::string output;
    std::string error;
};
ProgramRun runProgram(const ProgramStart& start, int timeoutSeconds = 120);

// The full path of a program name on the PATH; "" when it is not there.
std::string findProgram(const std::string& name);

// Splits a parameter text by the Windows command-line rules.
std::vector<std::string> splitCommandLine(const std::string& params);

// ------------------------------------------------------ dynamic libraries

class Library {
public:
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;

    // Loads the library file `path` (native path or settings' form). A
    // name without a folder is taken from the current folder: the system's
    // library folders are never searched.
    bool load(const std::string& path);
    bool loaded() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The platform's file name of a shared library: "libVandrel.so" for
// "Vandrel" on POSIX, "Vandrel.dll" on Windows.
std::string sharedLibraryFileName(const std::string& baseName);

// ----------------------------------------------- private-profile ini files

// Windows' GetPrivateProfileString contract: section and key matched
// without regard to case, in the first section of that name only (lines
// before the first header form the section ""); `def` for anything absent
// and for a key line without "=", which hides later lines of that key; the
// value trimmed of blanks at both ends and of one pair of enclosing quotes;
// at most `bufferSize - 1` characters. A NUL byte ends a name or a value.
// A UTF-8 byte-order mark is skipped; a file starting with a UTF-16 one is
// read as UTF-16 text, converted to Windows-1252 ("?" for what it lacks).
std::string getPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path, int bufferSize = 256);

// Windows' WritePrivateProfileString contract: sets one key of the first
// section of that name, creating the file, the section (at the end) and the
// key (after the last key of its section) when missing; a key line without
// "=" becomes key=value; blanks at the start of the value are not written;
// a UTF-16 file is not written (the reason says so); every other byte of the file, its line ends included, stays
// as it was. Written atomically. A failure gives `ok` false and the reason
// in `error` ("File is read-only", "Permission denied", ...); the file is
// then left as it was.
Result writePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                                 const std::string& path);

// ---------------------------------------------------------------- registry

// A stand-in with the Win32 registry's shape for HKEY_LOCAL_MACHINE: a
// `.reg`-format file in the user configuration folder; reads of a key or
// value it lacks fall back to the Wine prefix's system.reg (never written),
// also under Software\Wow6432Node as 32-bit programs see it. Names are
// matched without regard to case; access rights are not checked.
using RegKey = std::intptr_t;                           // 0 is no key
constexpr RegKey HKEY_LOCAL_MACHINE_ROOT = -2147483646; // 0x80000002
constexpr long REG_OK = 0;
constexpr long REG_FILE_NOT_FOUND = 2;
constexpr long REG_ACCESS_DENIED = 5;
constexpr long REG_INVALID_HANDLE = 6;
constexpr long REG_MORE_DATA = 234;
constexpr std::uint32_t REG_TYPE_SZ = 1;
constexpr std::uint32_t REG_TYPE_EXPAND_SZ = 2;
constexpr std::uint32_t REG_TYPE_DWORD = 4;

long regCreateKeyEx(RegKey root, const std::string& path, std::uint32_t access, RegKey* out);
long regOpenKeyEx(RegKey root, const std::string& path, std::uint32_t access, RegKey* out);
// `data` null asks for type and size only. `size` in: buffer size, out: data size.
long regQueryValueEx(RegKey key, const std::string& name, std::uint32_t* type, unsigned char* data,
                     std::uint32_t* size);
long regSetValueEx(RegKey key, const std::string& name, std::uint32_t type, const unsigned char* data,
                   std::uint32_t size);
long regCloseKey(RegKey key);

// The file the registry stand-in writes, and the reason of its last failed
// write (empty after a successful one).
std::string registryFile();
std::string registryLastError();

} // namespace plat
