// SPDX-License-Identifier: GPL-3.0-or-later
// Single values of the game's Windows ini files, read and written through
// the platform's private-profile functions; nothing is held in memory.
#pragma once

#include <string>

namespace sorv {

class CIni {
public:
    void setIni(const std::string& sNewFilename) { path_ = sNewFilename; }
    const std::string& path() const { return path_; }

    // The value (leading blanks removed, at most 255 characters) or sDefault.
    std::string getValue(const std::string& sSection, const std::string& sKey, const std::string& sDefault) const;
    // Writes one value; false when the write failed, with the system's
    // reason in lastError() (which is empty after a successful write). An
    // object bound to no file writes nothing and answers true.
    bool setValue(const std::string& sSection, const std::string& sKey, const std::string& sValue);
    const std::string& lastError() const { return lastError_; }

private:
    std::string path_;
    std::string lastError_;
};

} // namespace sorv
