// Test helpers that work alike on POSIX and on Windows: temporary folders,
// environment variables, the root check, the test program's own path, the
// number of open files and loading a library by file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>
#endif

namespace portable {

// A new empty folder in the system's temporary folder, named `prefix` and a
// unique suffix. Throws when none can be made.
inline std::string makeTempFolder(const std::string& prefix)
{
#if defined(_WIN32)
    char base[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n > MAX_PATH)
        throw std::runtime_error("no temporary folder");
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string path = std::string(base, n) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount() % 100000) + "-" + std::to_string(counter++);
        if (CreateDirectoryA(path.c_str(), nullptr))
            return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("cannot create a temporary folder");
#else
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return tmpl;
#endif
}

// Sets an environment variable for this process and the programs it starts.
inline void setEnv(const char* name, const char* value)
{
#if defined(_WIN32)
    _putenv_s(name, value);
    SetEnvironmentVariableA(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void unsetEnv(const char* name)
{
#if defined(_WIN32)
    _putenv_s(name, "");
    SetEnvironmentVariableA(name, nullptr);
#else
    ::unsetenv(name);
#endif
}

// True when permission bits do not bind this process (root on POSIX). The
// read-only attribute of Windows binds every user.
inline bool runningAsRoot()
{
#if defined(_WIN32)
    return false;
#else
    return ::geteuid() == 0;
#endif
}

// The full path of the running test program.
inline std::string executablePath()
{
#if defined(_WIN32)
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    return std::string(buf, n);
#else
    return std::filesystem::canonical("/proc/self/exe").string();
#endif
}

// The number of files (handles on Windows) this process holds open.
inline std::size_t openFileCount()
{
#if defined(_WIN32)
    // Every handle value that the system knows of in this process.
    std::size_t count = 0;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
#else
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator();
         ++it)
        ++n;
    return n;
#endif
}

// A library loaded by its file path, and its functions by name.
class Library {
public:
    explicit Library(const std::string& path)
    {
#if defined(_WIN32)
        handle_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!handle_)
            error_ = path + ": error " + std::to_string(GetLastError());
#else
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            error_ = ::dlerror();
#endif
    }
    ~Library()
    {
#if defined(_WIN32)
        if (handle_)
            FreeLibrary(static_cast<HMODULE>(handle_));
#else
        if (handle_)
            ::dlclose(handle_);
#endif
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    void* symbol(const char* name) const
    {
        if (!handle_)
            return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return ::dlsym(handle_, name);
#endif
    }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The file name of a shared library on this system.
inline std::string sharedLibraryName(const std::string& base)
{
#if defined(_WIN32)
    return base + ".dll";
#else
    return "lib" + base + ".so";
#endif
}

} // namespace portable
