// SPDX-License-Identifier: MIT
// File access by handle and the default message output, per operating system.
#include "vd_internal.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vandrel::detail {

namespace {

// "~vd" and six letters or digits taken from n.
void temporaryName(char* szOut, unsigned n)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    *szOut++ = '~';
    *szOut++ = 'v';
    *szOut++ = 'd';
    for (int i = 0; i < 6; ++i, n >>= 5)
        *szOut++ = kDigits[n & 31u];
    *szOut = 0;
}

} // namespace

#if defined(_WIN32)

namespace {

// Keeps a handle to a file on disk only: a pipe or a device (NUL, CON, COM1) is refused.
bool acceptDiskFile(HANDLE h, FileHandle* phFile)
{
    if (h == INVALID_HANDLE_VALUE)
        return false;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return false;
    }
    phFile->value = reinterpret_cast<intptr_t>(h);
    return true;
}

} // namespace

bool openForReading(const char* szPath, FileHandle* phFile)
{
    HANDLE h = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    return acceptDiskFile(h, phFile);
}

bool createForWriting(const char* szPath, FileHandle* phFile)
{
    HANDLE h = CreateFileA(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return acceptDiskFile(h, phFile);
}

int32_t readBytes(FileHandle hFile, void* pBuffer, int32_t dwCount)
{
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        DWORD dwRead = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(hFile.value), static_cast<char*>(pBuffer) + dwDone,
                      static_cast<DWORD>(dwCount - dwDone), &dwRead, nullptr) ||
            dwRead == 0)
            break;
        dwDone += static_cast<int32_t>(dwRead);
    }
    return dwDone;
}

int32_t readSome(FileHandle hFile, void* pBuffer, int32_t dwCount)
{
    DWORD dwRead = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(hFile.value), pBuffer, static_cast<DWORD>(dwCount), &dwRead, nullptr))
        return 0;
    return static_cast<int32_t>(dwRead);
}

bool writeBytes(FileHandle hFile, const void* pBuffer, int32_t dwCount)
{
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        DWORD dwWritten = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(hFile.value), static_cast<const char*>(pBuffer) + dwDone,
                       static_cast<DWORD>(dwCount - dwDone), &dwWritten, nullptr) ||
            dwWritten == 0)
            return false;
        dwDone += static_cast<int32_t>(dwWritten);
    }
    return true;
}

void closeFile(FileHandle* phFile)
{
    if (phFile->valid())
        CloseHandle(reinterpret_cast<HANDLE>(phFile->value));
    phFile->value = -1;
}

namespace {

// Length of the folder part of a path, with its last separator ("\\", "/" or the ":" of a
// drive).
int32_t folderLength(const char* szPath)
{
    int32_t dwFolder = 0;
    for (int32_t i = 0; szPath[i]; ++i) {
        if (szPath[i] == '\\' || szPath[i] == '/' || szPath[i] == ':')
            dwFolder = i + 1;
    }
    return dwFolder;
}

unsigned g_nTemporaries = 0;

} // namespace

bool createTemporaryBeside(const char* szTarget, char* szTemp, FileHandle* phFile)
{
    const int32_t dwFolder = folderLength(szTarget);
    szTemp[0] = 0;
    if (dwFolder > kPathBuffer - 10)
        return false;
    for (int32_t i = 0; i < dwFolder; ++i)
        szTemp[i] = szTarget[i];
    const unsigned nSeed = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^ GetTickCount();
    for (int iAttempt = 0; iAttempt < 64; ++iAttempt) {
        temporaryName(szTemp + dwFolder, nSeed + 0x9E3779B9u * g_nTemporaries++);
        HANDLE h = CreateFileA(szTemp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            if (acceptDiskFile(h, phFile))
                return true;
            DeleteFileA(szTemp);
            break;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    szTemp[0] = 0;
    return false;
}

bool replaceable(const char* szPath)
{
    const DWORD dwAttributes = GetFileAttributesA(szPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD dwError = GetLastError();
        return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
    }
    return (dwAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool replaceWith(const char* szTarget, const char* szTemp)
{
    return MoveFileExA(szTemp, szTarget, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool placeIfAbsent(const char* szTarget, const char* szTemp)
{
    return MoveFileExA(szTemp, szTarget, 0) != 0;
}

void removeFile(const char* szPath)
{
    DeleteFileA(szPath);
}

#else

namespace {

// Opens an ordinary file only: a folder, a FIFO or a device is refused like a missing file.
// A path that names something else is refused before it is opened, and the open itself does
// not wait (a FIFO whose other end is not open cannot hold the call). O_NONBLOCK stays set:
// reads and writes of an ordinary file do not heed it, and one that reports it would block
// clears it (mayWait).
bool openOrdinary(const char* szPath, int iFlags, FileHandle* phFile)
{
    struct stat st;
    if (::stat(szPath, &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    int fd;
    do {
        fd = ::open(szPath, iFlags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    phFile->value = fd;
    return true;
}

// After a read or write of an ordinary file that reported it would block: clears O_NONBLOCK
// so that the call may wait. False when it was clear already or cannot be cleared.
bool mayWait(int fd)
{
    const int iStatus = ::fcntl(fd, F_GETFL);
    return iStatus >= 0 && (iStatus & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, iStatus & ~O_NONBLOCK) == 0;
}

} // namespace

bool openForReading(const char* szPath, FileHandle* phFile)
{
    return openOrdinary(szPath, O_RDONLY, phFile);
}

bool createForWriting(const char* szPath, FileHandle* phFile)
{
    return openOrdinary(szPath, O_WRONLY | O_CREAT | O_TRUNC, phFile);
}

int32_t readSome(FileHandle hFile, void* pBuffer, int32_t dwCount)
{
    const int fd = static_cast<int>(hFile.value);
    for (;;) {
        const ssize_t n = ::read(fd, pBuffer, static_cast<size_t>(dwCount));
        if (n >= 0)
            return static_cast<int32_t>(n);
        if (errno != EINTR && !((errno == EAGAIN || errno == EWOULDBLOCK) && mayWait(fd)))
            return 0;
    }
}

int32_t readBytes(FileHandle hFile, void* pBuffer, int32_t dwCount)
{
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        const int32_t n = readSome(hFile, static_cast<char*>(pBuffer) + dwDone, dwCount - dwDone);
        if (n <= 0)
            break;
        dwDone += n;
    }
    return dwDone;
}

bool writeBytes(FileHandle hFile, const void* pBuffer, int32_t dwCount)
{
    const int fd = static_cast<int>(hFile.value);
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        ssize_t n = ::write(fd, static_cast<const char*>(pBuffer) + dwDone, static_cast<size_t>(dwCount - dwDone));
        if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && mayWait(fd))))
            continue;
        if (n <= 0)
            return false;
        dwDone += static_cast<int32_t>(n);
    }
    return true;
}

void closeFile(FileHandle* phFile)
{
    if (phFile->valid())
        ::close(static_cast<int>(phFile->value));
    phFile->value = -1;
}

namespace {

// Length of the folder part of a path, with its last "/".
int32_t folderLength(const char* szPath)
{
    int32_t dwFolder = 0;
    for (int32_t i = 0; szPath[i]; ++i) {
        if (szPath[i] == '/')
            dwFolder = i + 1;
    }
    return dwFolder;
}

unsigned g_nTemporaries = 0;

} // namespace

bool createTemporaryBeside(const char* szTarget, char* szTemp, FileHandle* phFile)
{
    const int32_t dwFolder = folderLength(szTarget);
    szTemp[0] = 0;
    if (dwFolder > kPathBuffer - 10)
        return false;
    for (int32_t i = 0; i < dwFolder; ++i)
        szTemp[i] = szTarget[i];
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const unsigned nSeed = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(ts.tv_nsec);
    for (int iAttempt = 0; iAttempt < 64; ++iAttempt) {
        temporaryName(szTemp + dwFolder, nSeed + 0x9E3779B9u * g_nTemporaries++);
        const int fd = ::open(szTemp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            phFile->value = fd;
            return true;
        }
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    szTemp[0] = 0;
    return false;
}

bool replaceable(const char* szPath)
{
    struct stat st;
    if (::stat(szPath, &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && ::access(szPath, W_OK) == 0;
}

bool replaceWith(const char* szTarget, const char* szTemp)
{
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    // Swapping the two names and then removing the old file does not make the file system
    // flush the new file first, as a rename over an existing file can.
    if (::renameat2(AT_FDCWD, szTemp, AT_FDCWD, szTarget, RENAME_EXCHANGE) == 0) {
        if (::unlink(szTemp) == 0)
            return true;
        // Something other than a file took the old name meanwhile: it goes back.
        ::renameat2(AT_FDCWD, szTemp, AT_FDCWD, szTarget, RENAME_EXCHANGE);
        return false;
    }
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    return ::rename(szTemp, szTarget) == 0;
}

bool placeIfAbsent(const char* szTarget, const char* szTemp)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, szTemp, AT_FDCWD, szTarget, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::link(szTemp, szTarget) != 0)
        return false;
    ::unlink(szTemp);
    return true;
}

void removeFile(const char* szPath)
{
    ::unlink(szPath);
}

#endif

} // namespace vandrel::detail
