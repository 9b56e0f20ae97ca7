// Test helpers that work alike on POSIX and on Windows: temporary folders,
// environment variables and the root check. Only the C and C++ libraries
// are included (no system header that would bring its own names along);
// PortableSystem.h has the helpers that need the system's interface.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace portable {

// A new empty folder in the system's temporary folder, named `prefix` and a
// unique suffix. Throws when none can be made.
inline std::string makeTempFolder(const std::string& prefix)
{
#if defined(_WIN32)
    static unsigned counter = 0;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const unsigned long long seed = static_cast<unsigned long long>(
        std::filesystem::file_time_type::clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = prefix + "-" + std::to_string(_getpid()) + "-" + std::to_string(seed % 1000000) + "-" +
                                 std::to_string(counter++);
        std::error_code ec;
        if (std::filesystem::create_directory(base / name, ec))
            return (base / name).string();
        if (ec)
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
#else
    ::setenv(name, value, 1);
#endif
}

inline void unsetEnv(const char* name)
{
#if defined(_WIN32)
    _putenv_s(name, ""); // an empty value removes the variable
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
