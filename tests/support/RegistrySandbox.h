// SPDX-License-Identifier: GPL-3.0-or-later
// For its lifetime, the registry the program sees starts empty and is
// thrown away at the end. On Windows HKEY_LOCAL_MACHINE of this process is
// redirected to a fresh key of its own; on POSIX the registry stand-in is a
// file in $XDG_CONFIG_HOME, which each test sets to its own folder, so there
// is nothing to redirect. The header leaves the system's headers out.
#pragma once

#include <memory>

namespace sorv::testing {

class RegistrySandbox {
public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sorv::testing
