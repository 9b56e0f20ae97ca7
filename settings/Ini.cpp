// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Ini.h"

#include "platform/Platform.h"

namespace sorv {

std::string CIni::getValue(const std::string& sSection, const std::string& sKey, const std::string& sDefault) const
{
    if (path_.empty())
        return sDefault;
    // The value as a 256-character buffer gives it: at most 255 characters,
    // with the blanks at its start trimmed away.
    std::string v = plat::getPrivateProfileString(sSection, sKey, sDefault, path_, 256);
    std::size_t b = 0;
    while (b < v.size() && v[b] == ' ')
        ++b;
    return v.substr(b);
}

bool CIni::setValue(const std::string& sSection, const std::string& sKey, const std::string& sValue)
{
    lastError_.clear();
    if (path_.empty())
        return true; // bound to no file: nothing to write
    plat::Result r = plat::writePrivateProfileString(sSection, sKey, sValue, path_);
    if (!r)
        lastError_ = r.error.empty() ? std::string("the write failed") : r.error;
    return bool(r);
}

} // namespace sorv
