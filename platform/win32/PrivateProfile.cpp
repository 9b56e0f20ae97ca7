// SPDX-License-Identifier: GPL-3.0-or-later
// Private-profile reads through GetPrivateProfileStringA. A write splices
// the key into the file's bytes, which keeps every other byte as it was,
// and replaces the file atomically.
#include "platform/PrivateProfile.h"
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <cstring>
#include <vector>

namespace plat {

using namespace win32;

std::string getPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& path, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    if (path.empty()) {
        std::string d = def.substr(0, std::size_t(bufferSize) - 1);
        while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
            d.pop_back();
        return d;
    }
    std::vector<char> buf(std::size_t(bufferSize) + 1, '\0');
    // A path without a folder would be looked up in the Windows folder.
    const std::string full = fullPath(toNative(path));
    if (ordinaryOrMissing(full) != 0)
        return profile::unreadableDefault(def, bufferSize);
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buf.data(), DWORD(bufferSize),
                                       full.c_str());
    return std::string(buf.data(), std::strlen(buf.data()) < n ? std::strlen(buf.data()) : n);
}

Result writePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                                 const std::string& path)
{
    auto read = [](const std::string& native, std::optional<std::string>& bytes) {
        std::string out;
        if (const DWORD err = readWhole(native, out); err == ERROR_FILE_NOT_FOUND)
            bytes.reset();
        else if (err != 0)
            return Result::failure(resultText(err, native));
        else
            bytes = std::move(out);
        return Result::success();
    };
    auto replace = [](const std::string& native, const std::string& bytes) {
        if (const DWORD err = writeWholeAtomic(native, bytes))
            return Result::failure(resultText(err, native));
        return Result::success();
    };
    return profile::write(section, key, value, path, read, replace);
}

} // namespace plat
