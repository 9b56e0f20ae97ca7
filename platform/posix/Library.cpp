// SPDX-License-Identifier: GPL-3.0-or-later
// Shared libraries loaded by file name.
#include "platform/Platform.h"

#include <utility>

#include <dlfcn.h>

namespace plat {

Library::~Library()
{
    if (handle_)
        ::dlclose(handle_);
}

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_))
{
}

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        if (handle_)
            ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Library::load(const std::string& path)
{
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
    std::string native = toNative(path);
    // A name without a folder would make the loader search the system's
    // folders; a library is always taken from the place it was asked for.
    if (native.find('/') == std::string::npos)
        native = "./" + native;
    handle_ = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? why : "cannot load " + native;
        return false;
    }
    error_.clear();
    return true;
}

void* Library::symbol(const char* name) const
{
    if (!handle_)
        return nullptr;
    return ::dlsym(handle_, name);
}

std::string sharedLibraryFileName(const std::string& baseName)
{
    return "lib" + baseName + ".so";
}

} // namespace plat
