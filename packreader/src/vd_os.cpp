// File access by handle and the default message output, per operating system.
#include "vd_internal.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vandrel::detail {

#if defined(_WIN32)

namespace {

// Keeps a handle to a file on disk only: a pipe or a device (NUL, CON, COM1) is refused.
bool acceptDiskFile(HANDLE h, FileHandle *phFile)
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

}  // namespace

bool openForReading(const char *szPath, FileHandle *phFile)
{
    HANDLE h = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return acceptDiskFile(h, phFile);
}

bool createForWriting(const char *szPath, FileHandle *phFile)
{
    HANDLE h = CreateFileA(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return acceptDiskFile(h, phFile);
}

int32_t readBytes(FileHandle hFile, void *pBuffer, int32_t dwCount)
{
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        DWORD dwRead = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(hFile.value), static_cast<char *>(pBuffer) + dwDone,
                      static_cast<DWORD>(dwCount - dwDone), &dwRead, nullptr) ||
            dwRead == 0)
            break;
        dwDone += static_cast<int32_t>(dwRead);
    }
    return dwDone;
}

bool writeBytes(FileHandle hFile, const void *pBuffer, int32_t dwCount)
{
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        DWORD dwWritten = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(hFile.value),
                       static_cast<const char *>(pBuffer) + dwDone,
                       static_cast<DWORD>(dwCount - dwDone), &dwWritten, nullptr) ||
            dwWritten == 0)
            return false;
        dwDone += static_cast<int32_t>(dwWritten);
    }
    return true;
}

void closeFile(FileHandle *phFile)
{
    if (phFile->valid())
        CloseHandle(reinterpret_cast<HANDLE>(phFile->value));
    phFile->value = -1;
}

#else

namespace {

// Opens an ordinary file only: a folder, a FIFO or a device is refused like a missing file.
// A path that names something else is refused before it is opened, and the open itself does
// not wait (a FIFO whose other end is not open cannot hold the call).
bool openOrdinary(const char *szPath, int iFlags, FileHandle *phFile)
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
    const int iStatus = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || iStatus < 0 ||
        ::fcntl(fd, F_SETFL, iStatus & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    phFile->value = fd;
    return true;
}

} // namespace

bool openForReading(const char *szPath, FileHandle *phFile)
{
    return openOrdinary(szPath, O_RDONLY, phFile);
}

bool createForWriting(const char *szPath, FileHandle *phFile)
{
    return openOrdinary(szPath, O_WRONLY | O_CREAT | O_TRUNC, phFile);
}

int32_t readBytes(FileHandle hFile, void *pBuffer, int32_t dwCount)
{
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        ssize_t n = ::read(static_cast<int>(hFile.value), static_cast<char *>(pBuffer) + dwDone,
                           static_cast<size_t>(dwCount - dwDone));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        dwDone += static_cast<int32_t>(n);
    }
    return dwDone;
}

bool writeBytes(FileHandle hFile, const void *pBuffer, int32_t dwCount)
{
    int32_t dwDone = 0;
    while (dwDone < dwCount) {
        ssize_t n = ::write(static_cast<int>(hFile.value),
                            static_cast<const char *>(pBuffer) + dwDone,
                            static_cast<size_t>(dwCount - dwDone));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        dwDone += static_cast<int32_t>(n);
    }
    return true;
}

void closeFile(FileHandle *phFile)
{
    if (phFile->valid())
        ::close(static_cast<int>(phFile->value));
    phFile->value = -1;
}

#endif

}  // namespace vandrel::detail
