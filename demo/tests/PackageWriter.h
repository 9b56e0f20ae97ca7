// SPDX-License-Identifier: GPL-3.0-or-later
// Writes package files with a crafted header, from the package format's
// facts: the tag 0x9E2A83C1, file and licensee versions, flags, the three
// table counts and offsets, then the GUID (file version 68 on) or the
// heritage table's count and offset (before 68), all little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sorv::testing {

struct Guid {
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
};

// The GUID of its text form: four DWORDs of eight hex digits each.
inline Guid guidFromText(const std::string& text)
{
    auto part = [&](int i) { return std::uint32_t(std::stoul(text.substr(std::size_t(i) * 8, 8), nullptr, 16)); };
    return Guid{part(0), part(1), part(2), part(3)};
}

inline void putDword(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

inline void putGuid(std::string& out, const Guid& g)
{
    putDword(out, g.a);
    putDword(out, g.b);
    putDword(out, g.c);
    putDword(out, g.d);
}

// The bytes of a package: from version 68 on `guid` in the header; before,
// a heritage table after the header whose last entry is `guid`, preceded
// by `olderHeritage`. `tail` bytes of filler follow.
inline std::string packageBytes(std::uint16_t fileVersion, const Guid& guid,
                                const std::vector<Guid>& olderHeritage = {}, std::size_t tail = 64,
                                std::uint32_t tag = 0x9E2A83C1)
{
    std::string out;
    putDword(out, tag);
    out += char(fileVersion & 0xFF);
    out += char(fileVersion >> 8);
    out += char(29); // licensee version
    out += char(0);
    putDword(out, 0x00000001); // package flags
    const std::uint32_t tables[] = {12, 200, 3, 400, 5, 600};
    for (std::uint32_t v : tables)
        putDword(out, v);
    if (fileVersion >= 68) {
        putGuid(out, guid);
        out += std::string(tail, '\x5A');
        return out;
    }
    const std::uint32_t count = std::uint32_t(olderHeritage.size() + 1);
    const std::uint32_t offset = 44 + std::uint32_t(tail); // the table after the filler
    putDword(out, count);
    putDword(out, offset);
    out += std::string(tail, '\x5A');
    for (const Guid& g : olderHeritage)
        putGuid(out, g);
    putGuid(out, guid);
    return out;
}

} // namespace sorv::testing
