#include "settings/Ini.h"

#include "platform/Platform.h"

namespace sorv {

std::string CIni::getValue(const std::string& sSection, const std::string& sKey,
                           const std::string& sDefault) const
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
    if (path_.empty())
        return true;
    plat::Result r = plat::writePrivateProfileString(sSection, sKey, sValue, path_);
    lastError_ = r ? std::string() : r.error;
    return true;
}

} // namespace sorv
