// SPDX-License-Identifier: GPL-3.0-or-later
// The private-profile functions over the file's bytes: the file is read
// whole, and a write replaces it atomically.
#include "platform/PrivateProfile.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <cerrno>
#include <optional>

namespace plat {

using namespace posix;

std::string getPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path, int bufferSize)
{
    std::optional<std::string> bytes;
    if (!path.empty()) {
        bytes.emplace();
        if (const int err = readNative(toNative(path), *bytes); err == ENOENT)
            bytes.reset();
        else if (err != 0)
            return profile::unreadableDefault(def, bufferSize);
    }
    return profile::lookUp(std::move(bytes), section, key, def, bufferSize);
}

Result writePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                                 const std::string& path)
{
    if (Result refused = profile::checkWrite(section, key, value, path); !refused)
        return refused;
    const std::string native = toNative(path);
    std::string file;
    if (const int err = readNative(native, file); err != 0 && err != ENOENT)
        return Result::failure(errnoText(err));
    if (Result refused = profile::splice(file, section, key, value); !refused)
        return refused;
    if (const int err = writeNativeAtomic(native, file))
        return Result::failure(errorText(err));
    return Result::success();
}

} // namespace plat
