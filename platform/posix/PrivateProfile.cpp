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

namespace {

// Supplies the whole-file read and whole-file replace that the shared profile code works with. A
// lookup reads the bytes itself and hands them on, while a write passes both functions along as
// callbacks. A missing file counts as success with no bytes, which keeps it distinct from an empty
// file and from a failed read, whose Result carries the error text.
Result readBytes(const std::string& native, std::optional<std::string>& bytes)
{
    std::string out;
    if (const int err = readNative(native, out); err == ENOENT)
        bytes.reset();
    else if (err != 0)
        return Result::failure(errorText(err));
    else
        bytes = std::move(out);
    return Result::success();
}

Result replaceBytes(const std::string& native, const std::string& bytes)
{
    if (const int err = writeNativeAtomic(native, bytes))
        return Result::failure(errorText(err));
    return Result::success();
}

} // namespace

std::string getPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path, int bufferSize)
{
    std::optional<std::string> bytes;
    // An empty path skips the read and leaves bytes unset, the same state a missing file gives.
    if (!path.empty() && !readBytes(toNative(path), bytes))
        return profile::unreadableDefault(def, bufferSize);
    return profile::lookUp(std::move(bytes), section, key, def, bufferSize);
}

Result writePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                                 const std::string& path)
{
    return profile::write(section, key, value, path, readBytes, replaceBytes);
}

} // namespace plat
