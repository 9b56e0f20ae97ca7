// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers that need the system's interface, alike on POSIX and on
// Windows: the test program's own path, the number of open files and
// loading a library by file name.
#pragma once

#include <cstddef>
#include <cstdint>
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
#endif

namespace portable {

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

    bool loaded() const
    {
        return handle_ != nullptr;
    }
    const std::string& error() const
    {
        return error_;
    }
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

#if defined(_WIN32)
// For its lifetime, HKEY_LOCAL_MACHINE of this process is a fresh empty key
// (below HKEY_CURRENT_USER\Software\Sorvane Tests), removed at the end: a
// test that writes the game's installation entries leaves the machine's
// registry, and every other test's, as it was.
class RegistrySandbox {
public:
    RegistrySandbox()
    {
        static unsigned counter = 0;
        path_ = "Software\\Sorvane Tests\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key_, nullptr) != ERROR_SUCCESS ||
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_) != ERROR_SUCCESS)
            throw std::runtime_error("cannot make a registry sandbox");
    }
    ~RegistrySandbox()
    {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

private:
    std::string path_;
    HKEY key_ = nullptr;
};
#endif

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
