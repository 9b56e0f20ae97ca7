// SPDX-License-Identifier: GPL-3.0-or-later
// Names compared and hashed without regard to ASCII letter case, eight
// bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sorv::detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Eight bytes with the ASCII capitals made small, every other byte as it is.
inline std::uint64_t lower8(std::uint64_t w)
{
    const std::uint64_t low7 = w & (0x7F * kOnes);
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;   // bit 7 where the byte >= 'A'
    const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes; // bit 7 where the byte > 'Z'
    const std::uint64_t capital = atLeastA & ~aboveZ & ~w & (0x80 * kOnes);
    return w | (capital >> 2);
}

inline std::uint64_t load8(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The last n (< 8) bytes, zero-filled.
inline std::uint64_t loadTail(const char* p, std::size_t n)
{
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

inline bool sameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    std::size_t n = a.size();
    for (; n >= 8; n -= 8, p += 8, q += 8)
        if (lower8(load8(p)) != lower8(load8(q)))
            return false;
    return n == 0 || lower8(loadTail(p, n)) == lower8(loadTail(q, n));
}

// A multiply-and-fold over the lower-cased bytes: names equal without
// regard to case hash alike.
inline std::uint32_t hashNoCase(std::string_view name)
{
    const char* p = name.data();
    std::size_t n = name.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; n -= 8, p += 8) {
        h = (h ^ lower8(load8(p))) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (n > 0) {
        h = (h ^ lower8(loadTail(p, n))) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return std::uint32_t(h >> 32);
}

} // namespace sorv::detail
