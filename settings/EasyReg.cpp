// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/EasyReg.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace sorv {

namespace {

// Moves single registry values between RegValue and the platform's registry calls. regWriteValue
// and regReadValue convert on a key that is already open; regWriteKeyValue and regReadKeyValue
// open the key by path, hand the handle to them and close it again. Texts are stored with a
// closing NUL and integers as four little-endian bytes, and reading undoes both. Status codes
// travel back to the caller, except from regReadKeyValue, which returns just the value.
constexpr long kInvalidParameter = 87;

// The value as a 32-bit integer: the integer itself, or a text in decimal.
bool toInt32(const RegValue& value, std::int32_t& out)
{
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        out = *i;
        return true;
    }
    const auto* s = std::get_if<std::string>(&value);
    if (!s || s->empty())
        return false;
    // strtoll reports overflow through errno but does not reset it, so a stale error would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(s->c_str(), &end, 10);
    // Signed and unsigned 32-bit texts both pass, and the cast below keeps the bits: "-1" and
    // "4294967295" both end as -1. "12x" is refused because end stops at the 'x'.
    if (errno != 0 || *end != '\0' || n < INT32_MIN || n > UINT32_MAX)
        return false;
    out = std::int32_t(std::uint32_t(n));
    return true;
}

} // namespace

std::string regValueText(const RegValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<std::int32_t>(&v))
        return std::to_string(*i);
    return {};
}

long regWriteValue(HKEY key, const std::string& name, std::uint32_t type, const RegValue& value)
{
    if (type == REG_SZ) {
        std::string data = regValueText(value);
        // The NUL counts in data.size(), so "UT" is stored as three bytes.
        data += '\0';
        return plat::regSetValueEx(key, name, REG_SZ, reinterpret_cast<const unsigned char*>(data.data()),
                                   std::uint32_t(data.size()));
    }
    if (type == REG_DWORD) {
        std::int32_t n = 0;
        if (!toInt32(value, n))
            return kInvalidParameter;
        const std::uint32_t u = std::uint32_t(n);
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>((u >> 8) & 0xFF),
            static_cast<unsigned char>((u >> 16) & 0xFF), static_cast<unsigned char>((u >> 24) & 0xFF)};
        return plat::regSetValueEx(key, name, REG_DWORD, bytes, 4);
    }
    return 0;
}

long regReadValue(HKEY key, const std::string& name, RegValue& value)
{
    std::uint32_t type = 0, size = 0;
    // Without a buffer this query yields the type and the byte count, which choose the branch and
    // size the buffer below.
    long status = plat::regQueryValueEx(key, name, &type, nullptr, &size);
    if (status != plat::REG_OK)
        return status;
    if (type == REG_SZ) {
        if (size == 0) {
            value = std::string();
            return status;
        }
        std::vector<unsigned char> buf(size, 0);
        status = plat::regQueryValueEx(key, name, &type, buf.data(), &size);
        if (status == plat::REG_OK) {
            std::string text(buf.begin(), buf.end());
            // The stored bytes may or may not include a closing NUL; the text ends at the first
            // one found.
            auto nul = text.find('\0');
            value = nul == std::string::npos ? text : text.substr(0, nul);
        } else {
            value = std::string();
        }
        return status;
    }
    if (type == REG_DWORD) {
        unsigned char bytes[4] = {0, 0, 0, 0};
        // size holds the first query's answer until here; the second call needs the capacity of
        // bytes instead.
        size = sizeof bytes;
        status = plat::regQueryValueEx(key, name, &type, bytes, &size);
        // The lowest byte comes first: 01 02 00 00 reads as 0x0201, which is 513.
        if (status == plat::REG_OK)
            value = std::int32_t(std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                 (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24));
        return status;
    }
    return -1;
}

void regCreateKey(const std::string& path, HKEY root)
{
    HKEY key = 0;
    if (plat::regCreateKeyEx(root, path, kRegAccess, &key) == plat::REG_OK)
        plat::regCloseKey(key);
}

long regWriteKeyValue(HKEY root, const std::string& path, const std::string& name, const RegValue& value,
                      std::uint32_t type)
{
    HKEY key = 0;
    plat::regOpenKeyEx(root, path, kRegAccess, &key);
    // A key that could not be opened makes the write fail on the invalid handle.
    long status = regWriteValue(key, name, type, value);
    if (key)
        plat::regCloseKey(key);
    return status;
}

RegValue regReadKeyValue(HKEY root, const std::string& path, const std::string& name)
{
    HKEY key = 0;
    RegValue value;
    plat::regOpenKeyEx(root, path, kRegAccess, &key);
    // When the first query fails, value keeps its initial empty state, which regValueText turns
    // into "".
    regReadValue(key, name, value);
    if (key)
        plat::regCloseKey(key);
    return value;
}

} // namespace sorv
