// SPDX-License-Identifier: GPL-3.0-or-later
// Letter case of ASCII letters, as the file names and ini names of the
// games are compared: the texts are bytes, not decoded characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

inline std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

inline bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The name is one of the device names Windows keeps in every folder: CON,
// PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9 (any letter case), alone or
// before a dot, blanks between the two ignored ("nul.txt", "Com1 .log").
inline bool isWindowsDeviceName(std::string_view name)
{
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    if (base.size() == 3)
        return equalsNoCase(base, "CON") || equalsNoCase(base, "PRN") || equalsNoCase(base, "AUX") ||
               equalsNoCase(base, "NUL");
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9')
        return equalsNoCase(base.substr(0, 3), "COM") || equalsNoCase(base.substr(0, 3), "LPT");
    return false;
}

// Why a file name from a listing or a dialog cannot be carried by the
// settings' Windows path form (a separator, a drive colon, a character
// Windows forbids in names, a control character, "." or "..") or cannot
// name a file on Windows (a closing blank or dot, which Windows drops, or
// a device name); empty when it can. Such a name could lead to another
// file than the one listed.
inline std::string_view nameUnfitReason(std::string_view name)
{
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it names a folder, not a file";
    for (unsigned char c : name) {
        if (c == '\\' || c == '/')
            return "it holds a path separator";
        if (c == ':')
            return "it holds a drive colon";
        if (c < 0x20 || c == 0x7F)
            return "it holds a control character";
        if (c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            return "it holds a character Windows forbids in file names";
    }
    if (name.back() == ' ' || name.back() == '.')
        return "it ends in a blank or a dot, which Windows drops";
    if (isWindowsDeviceName(name))
        return "it is a device name on Windows";
    return {};
}

inline bool nameFits(std::string_view name)
{
    return nameUnfitReason(name).empty();
}

// `name` matches `pattern`, whose `*` stands for any run of characters and
// `?` for one, without regard to the letter case of ASCII letters.
inline bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    // Iterative match with one backtrack point: the last `*` seen.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace plat
