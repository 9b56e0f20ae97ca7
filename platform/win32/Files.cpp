// SPDX-License-Identifier: GPL-3.0-or-later
// File operations through the Win32 file functions: existence, times, copy,
// rename, delete, folders, whole reads and atomic writes.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace plat {
namespace win32 {
namespace {

// Makes temporary names differ within the process; atomic so that two threads cannot draw the same
// number.
std::atomic<unsigned> tempCounter{0};

constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// False for a missing path and for a folder, where this attribute does not stop writes to what is
// inside.
bool readOnly(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder part, ready to have a name appended. "C:" gets no backslash, since "C:\" would mean
// the root and not the current folder of that drive. An empty part stays empty, which keeps the
// name relative.
std::string folderPrefix(const std::string& path)
{
    std::string dir = parentOf(path);
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':')
        dir += '\\';
    return dir;
}

// True only when the process is known to be gone. If it cannot be opened for another reason, such
// as denied access, it counts as running and its temporaries are kept.
bool processEnded(DWORD pid)
{
    if (pid == GetCurrentProcessId())
        return false;
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    // A process object is signalled once the process ends, and can still be opened while someone
    // holds a handle to it. The zero timeout asks without waiting.
    const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

// The process that wrote `name` when it is a temporary of an atomic write
// whose name part begins with `lead` (".<name>.", without regard to case):
// 0 for any other name.
DWORD temporaryWriter(std::string_view name, std::string_view lead)
{
    // The 4 is the length of ".tmp"; at least one character must be left between the lead and that
    // ending.
    if (name.size() <= lead.size() + 4 || !equalsNoCase(name.substr(0, lead.size()), lead) ||
        !equalsNoCase(name.substr(name.size() - 4), ".tmp"))
        return 0;
    // With the lead ".UT2004.ini.", the name ".UT2004.ini.1234-5.tmp" leaves "1234-5" here and
    // gives 1234.
    std::string_view rest = name.substr(lead.size(), name.size() - lead.size() - 4);
    auto dash = rest.find('-');
    // Both numbers must be there, and the first may have at most ten digits, the length of the
    // largest DWORD, 4294967295.
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() || dash > 10)
        return 0;
    bool digits = true;
    for (char c : rest)
        digits = digits && (c == '-' || (c >= '0' && c <= '9'));
    if (!digits || rest.find('-', dash + 1) != std::string_view::npos)
        return 0;
    return DWORD(std::strtoul(std::string(rest.substr(0, dash)).c_str(), nullptr, 10));
}

// Removes `.<name>.<pid>-<n>.tmp` beside `path` left by a process that has ended.
void removeStaleTemporariesOf(const std::string& path)
{
    const std::string dir = folderPrefix(path);
    // Must be built just as in temporaryName, including the cut to 200 characters, or the
    // leftovers of long names would not be found.
    const std::string lead = "." + lastNameOf(path).substr(0, 200) + ".";
    WIN32_FIND_DATAA d{};
    HANDLE h = FindFirstFileA((dir + lead + "*.tmp").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD pid = temporaryWriter(d.cFileName, lead);
        // The wildcard is a first sieve and temporaryWriter decides. This process's own
        // temporaries stay, since another thread may be writing one.
        if (pid != 0 && processEnded(pid))
            DeleteFileA((dir + d.cFileName).c_str());
    } while (FindNextFileA(h, &d));
    FindClose(h);
}

// The temporary stands in the target's own folder, so the final move is a rename on one volume.
// The cut to 200 keeps the name within the usual limit of 255: two dots, 200 characters, two
// numbers of up to ten digits, a dash and ".tmp" make 227.
std::string temporaryName(const std::string& path)
{
    return folderPrefix(path) + "." + lastNameOf(path).substr(0, 200) + "." + std::to_string(GetCurrentProcessId()) +
           "-" + std::to_string(tempCounter++) + ".tmp";
}

// Gives 0 or the system's error code. WriteFile takes a 32-bit count and may write less than
// asked, so the loop goes on from what was really written.
DWORD writeAll(HANDLE h, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : DWORD(bytes.size());
        DWORD done = 0;
        if (!WriteFile(h, bytes.data(), chunk, &done, nullptr))
            return GetLastError();
        // Success without progress would otherwise repeat forever.
        if (done == 0)
            return ERROR_WRITE_FAULT;
        bytes.remove_prefix(done);
    }
    return 0;
}

// Moves a finished temporary over the target; removes it on failure.
DWORD putInPlace(const std::string& temp, const std::string& target)
{
    if (MoveFileExA(temp.c_str(), target.c_str(), kReplace))
        return 0;
    // Taken before DeleteFileA, which may set another error.
    const DWORD err = GetLastError();
    DeleteFileA(temp.c_str());
    return err;
}

} // namespace

// Gives 0 for a disk file and also for a path that cannot be opened, such as a missing one, so a
// caller that needs the file must still find out whether it is there. Other kinds give a code.
DWORD ordinaryOrMissing(const std::string& path)
{
    // Has to come first: without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened below, and
    // would pass as missing.
    if (isFolder(path))
        return ERROR_ACCESS_DENIED;
    // Access 0 is enough to ask for the type and does not ask to read or write the contents.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A pipe whose every instance is in use is still a pipe.
        return GetLastError() == ERROR_PIPE_BUSY ? kNotOrdinary : 0;
    }
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? 0 : kNotOrdinary;
}

// On success `err` is 0; otherwise the handle is INVALID_HANDLE_VALUE and `err` holds the reason.
// The caller closes the handle.
HANDLE openOrdinaryForReading(const std::string& path, DWORD& err, DWORD share)
{
    err = ordinaryOrMissing(path);
    if (err)
        return INVALID_HANDLE_VALUE;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        err = GetLastError();
        return h;
    }
    // The check by name and this open are two steps, and the name may stand for something else by
    // now. This one looks at the very handle that will be read.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        err = kNotOrdinary;
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

DWORD readWhole(const std::string& path, std::string& out)
{
    DWORD openErr = 0;
    HANDLE h = openOrdinaryForReading(path, openErr, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (h == INVALID_HANDLE_VALUE)
        return openErr;
    // A failed open leaves `out` as it was, while a read that fails midway leaves the part read so
    // far.
    out.clear();
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            const DWORD err = GetLastError();
            CloseHandle(h);
            return err;
        }
        if (n == 0)
            break;
        out.append(buf, n);
    }
    CloseHandle(h);
    return 0;
}

// Readers of `path` see the old contents or the new ones, not a mixture: the bytes go to a
// temporary, are flushed, and then take the target's name in one move. On any failure the target
// is left alone and the temporary is deleted.
DWORD writeWholeAtomic(const std::string& path, std::string_view bytes)
{
    // Asked first so that the caller gets this precise reason instead of the general refusal of
    // the move at the end.
    if (readOnly(path))
        return ERROR_FILE_READ_ONLY;
    if (const DWORD err = ordinaryOrMissing(path))
        return err;
    removeStaleTemporariesOf(path);
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    // CREATE_NEW refuses a name that is taken, and each attempt draws the next counter value. Any
    // other error ends the search at once, as another name would not help.
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = temporaryName(path);
        h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return GetLastError();
    }
    if (h == INVALID_HANDLE_VALUE)
        return ERROR_FILE_EXISTS;
    DWORD err = writeAll(h, bytes);
    // Flushed before the move, so that the target's name does not come to stand for data that has
    // not reached the disk.
    if (!err && !FlushFileBuffers(h))
        err = GetLastError();
    // Must come before the move or the delete: the handle was opened without sharing, which blocks
    // both.
    CloseHandle(h);
    if (err) {
        DeleteFileA(temp.c_str());
        return err;
    }
    return putInPlace(temp, path);
}

} // namespace win32

using namespace win32;

bool fileExists(const std::string& path)
{
    if (path.empty())
        return false;
    // A folder, a pipe or a device is refused; a file locked against reading fails too.
    DWORD err = 0;
    HANDLE h = openOrdinaryForReading(toNative(path), err, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

bool folderExists(const std::string& path)
{
    return !path.empty() && isFolder(toNative(path));
}

std::optional<std::time_t> fileModificationTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Works for folders as well, since it asks for attributes and does not open the path for
    // reading.
    if (!GetFileAttributesExA(toNative(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    ULARGE_INTEGER t;
    t.LowPart = data.ftLastWriteTime.dwLowDateTime;
    t.HighPart = data.ftLastWriteTime.dwHighDateTime;
    // 100-ns intervals since 1601-01-01 to seconds since 1970-01-01.
    constexpr unsigned long long kEpochDifference = 11644473600ULL;
    // The count 116444736000000000 divides to 11644473600 seconds, which gives 0, the start of
    // 1970.
    return std::time_t(t.QuadPart / 10000000ULL - kEpochDifference);
}

std::tm localTime(std::time_t t)
{
    std::tm out{};
    // The Microsoft function takes the result first and the time second, the reverse of the C
    // standard's localtime_s.
    localtime_s(&out, &t);
    return out;
}

Result copyFile(const std::string& from, const std::string& to)
{
    const std::string src = toNative(from), dst = toNative(to);
    if (const DWORD err = ordinaryOrMissing(src))
        return Result::failure(resultText(err, src));
    // ordinaryOrMissing lets a missing source pass, so it is caught here with the system's own
    // reason. A missing target is fine.
    if (GetFileAttributesA(src.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Result::failure(lastErrorText(src));
    if (const DWORD err = ordinaryOrMissing(dst))
        return Result::failure(resultText(err, dst));
    if (readOnly(dst))
        return Result::failure(resultText(ERROR_FILE_READ_ONLY));
    removeStaleTemporariesOf(dst);
    // The copy goes to a temporary beside the target and replaces it whole.
    const std::string temp = temporaryName(dst);
    // TRUE refuses to overwrite, so a file that already has the temporary's name is not lost.
    if (!CopyFileA(src.c_str(), temp.c_str(), TRUE))
        return Result::failure(lastErrorText(src));
    // A copy of a read-only source is read-only too: the attribute goes on
    // after the move, so that the move itself is allowed.
    const DWORD attrs = GetFileAttributesA(temp.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(temp.c_str(), attrs & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (DWORD err = putInPlace(temp, dst))
        return Result::failure(errorText(err, dst));
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(dst.c_str(), attrs);
    return Result::success();
}

Result renameFile(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing target is refused.
    const std::string src = toNative(from), dst = toNative(to);
    // Full paths let two spellings of one place, such as "a.ini" and ".\A.ini", be recognised as
    // differing in case alone. Identical paths take the plain move further down.
    const std::string fullSrc = fullPath(src), fullDst = fullPath(dst);
    if (fullSrc != fullDst && equalsNoCase(fullSrc, fullDst)) {
        // Only the letter case changes: the name goes through a temporary
        // one, so that the new spelling is taken on every file system.
        const std::string temp = temporaryName(dst);
        if (!MoveFileExA(src.c_str(), temp.c_str(), MOVEFILE_WRITE_THROUGH))
            return Result::failure(lastErrorText(src));
        if (!MoveFileExA(temp.c_str(), dst.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD err = GetLastError();
            // Gives the file its old name back, so that a failed second step does not leave it
            // under the temporary one. The error was saved first, as this call may change it.
            MoveFileExA(temp.c_str(), src.c_str(), MOVEFILE_WRITE_THROUGH);
            return Result::failure(errorText(err, src));
        }
        return Result::success();
    }
    if (!MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_WRITE_THROUGH))
        return Result::failure(lastErrorText(src));
    return Result::success();
}

Result deleteFile(const std::string& path)
{
    const std::string native = toNative(path);
    if (isFolder(native))
        return Result::failure(errorText(ERROR_ACCESS_DENIED, native));
    if (!DeleteFileA(native.c_str()))
        return Result::failure(lastErrorText(native));
    return Result::success();
}

Result makeFolder(const std::string& path)
{
    const std::string native = toNative(path);
    // Makes one level: a missing parent or a name that already exists is a failure.
    if (!CreateDirectoryA(native.c_str(), nullptr))
        return Result::failure(lastErrorText(native));
    return Result::success();
}

std::optional<std::string> readFile(const std::string& path, std::string* error)
{
    const std::string native = toNative(path);
    std::string out;
    if (DWORD err = readWhole(native, out)) {
        if (error)
            *error = resultText(err, native);
        return std::nullopt;
    }
    // An empty file gives an empty string, which differs from the nullopt of a failure.
    return out;
}

// Clears a whole folder, where removeStaleTemporariesOf clears the leftovers of one target. Gives
// the number of files deleted, 0 also when the folder cannot be listed.
int removeStaleTemporaries(const std::string& folder)
{
    std::string dir = toNative(folder);
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':')
        dir += '\\';
    WIN32_FIND_DATAA d{};
    HANDLE h = FindFirstFileA((dir + ".*.tmp").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int removed = 0;
    do {
        // The name part of a temporary is its target's name: the last dot
        // before "<pid>-<n>.tmp" ends it.
        const std::string_view name = d.cFileName;
        // The length check keeps the subtraction below from wrapping round. `continue` goes to the
        // loop's condition, so a skipped entry still moves on to the next.
        if (name.size() < 8 || name[0] != '.' || (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // The search starts just before ".tmp": in ".UT2004.ini.1234-5.tmp", 22 characters long,
        // it begins at 17 and finds the dot at 11, so the lead is ".UT2004.ini.". A dot at index 0
        // or 1 would leave no target name.
        const auto dot = name.rfind('.', name.size() - 5);
        if (dot == std::string_view::npos || dot < 2)
            continue;
        const DWORD pid = temporaryWriter(name, name.substr(0, dot + 1));
        if (pid != 0 && processEnded(pid) && DeleteFileA((dir + d.cFileName).c_str()))
            ++removed;
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return removed;
}

Result writeFileAtomic(const std::string& path, const std::string& bytes)
{
    const std::string native = toNative(path);
    if (DWORD err = writeWholeAtomic(native, bytes))
        return Result::failure(resultText(err, native));
    return Result::success();
}

std::string shortPath(const std::string& path)
{
    const std::string native = toNative(path);
    char buf[MAX_PATH * 4];
    DWORD n = GetShortPathNameA(native.c_str(), buf, sizeof buf);
    // 0 is a failure, for instance a path that does not exist; a value of the buffer's size or
    // more means that the name did not fit. Both fall back to the long full path.
    if (n == 0 || n >= sizeof buf)
        return fullPath(native);
    // A volume without short names gives the long name back; the caller
    // quotes the path either way.
    return std::string(buf, n);
}

} // namespace plat
