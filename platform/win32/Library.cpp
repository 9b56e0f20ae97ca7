// SPDX-License-Identifier: GPL-3.0-or-later
// Shared libraries loaded by file name, always from an absolute path.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <utility>

namespace plat {

using namespace win32;

Library::~Library()
{
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
}

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_))
{
}

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        if (handle_)
            FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Library::load(const std::string& path)
{
    if (handle_) {
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
    // An absolute path keeps the loader from searching the system's folders;
    // the library's own dependencies are looked up beside it first.
    const std::string full = fullPath(toNative(path));
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle_ = LoadLibraryExA(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD err = GetLastError();
    SetErrorMode(oldMode);
    if (!handle_) {
        error_ = full + ": " + errorText(err, full);
        return false;
    }
    error_.clear();
    return true;
}

void* Library::symbol(const char* name) const
{
    if (!handle_)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string sharedLibraryFileName(const std::string& baseName)
{
    return baseName + ".dll";
}

} // namespace plat
