// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Text.h"

#include <algorithm>

namespace forms {

// Checks, decodes and tidies the forms' byte strings for display. displayText runs isValidUtf8
// over the whole string first and picks one decoding for all of it, so a single malformed sequence
// sends every byte through the Windows-1252 path. The caption and caret helpers stand apart and
// keep no state.
bool isValidUtf8(const std::string& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        // C0 and C1 are left out because they could only start overlong forms of values below
        // 0x80.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + std::size_t(len) > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((s[i + std::size_t(k)] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + std::size_t(k)] & 0x3F);
        }
        // The lead byte alone can't rule these out: E0 80 80 decodes to 0, which is overlong, and
        // F4 90 80 80 to 0x110000, past the last code point.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF)
            return false;
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return false;
        i += std::size_t(len);
    }
    return true;
}

} // namespace forms

namespace forms {

namespace {

// Indexed by byte minus 0x80, so it must keep 32 entries in byte order.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::u16string displayText(const std::string& bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (!isValidUtf8(bytes)) {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(s[i] >= 0x80 && s[i] <= 0x9F ? kCp1252High[s[i] - 0x80] : char16_t(s[i]));
        return out;
    }
    // Lead bytes and lengths go unchecked here because the validation above has already proved
    // that s[i + k] stays inside the string.
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        char32_t cp = c;
        std::size_t len = 1;
        if (c >= 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            len = 2;
        }
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string stripMnemonic(const std::string& caption)
{
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            out.push_back(caption[i]);
            continue;
        }
        // Skipping the second marker keeps it from being read as a new one: "&&&x" gives "&x".
        if (i + 1 < caption.size() && caption[i + 1] == '&') {
            out.push_back('&');
            ++i;
        }
    }
    return out;
}

int caretAfterReplace(int oldLength, int oldCaret, int newLength)
{
    // Old length 5 with the caret at 3 is 2 from the end, so a new length of 8 puts it at 6.
    const int fromEnd = oldLength - std::clamp(oldCaret, 0, oldLength);
    return std::clamp(newLength - fromEnd, 0, std::max(newLength, 0));
}

} // namespace forms
