// SPDX-License-Identifier: GPL-3.0-or-later
// The root check, alike on POSIX and on Windows. Temporary folders and
// environment variables come from tests/support (Files.h, EnvVar.h);
// PortableSystem.h has the helpers that need the system's interface.
#pragma once

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace portable {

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

// True when a file without permission bits cannot be opened by this
// process: POSIX and not root. On Windows the bits are only the read-only
// attribute.
inline bool permissionBitsBind()
{
#if defined(_WIN32)
    return false;
#else
    return ::geteuid() != 0;
#endif
}

} // namespace portable
