// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/detail/NameIndex.h"

#include <utility>

namespace sorv::detail {

// At most 70% of the slots are used.
std::size_t NameIndex::slotsFor(std::size_t n)
{
    // Only powers of two come out, because each probe wraps with slots - 1 as a mask. For n = 11,
    // 112 >= 110 keeps 16 slots; for n = 12, 112 < 120 gives 32.
    std::size_t slots = 16;
    while (slots * 7 < n * 10)
        slots *= 2;
    return slots;
}

void NameIndex::rehash(std::size_t slots)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    const std::size_t mask = slots - 1;
    for (const Slot& s : old) {
        if (s.id1 == 0)
            continue;
        // The stored hash places each entry again, so no name is needed here.
        std::size_t i = s.hash & mask;
        while (slots_[i].id1 != 0)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void NameIndex::reserve(std::size_t n)
{
    const std::size_t slots = slotsFor(n);
    if (slots > slots_.size())
        rehash(slots);
}

void NameIndex::reset(std::size_t n)
{
    slots_.assign(slotsFor(n), Slot{});
    used_ = 0;
}

void NameIndex::fit()
{
    const std::size_t slots = slotsFor(used_);
    // The factor of two leaves some slack: with 11 names, 32 slots stay and 64 shrink to 16.
    if (slots_.size() > 2 * slots)
        rehash(slots);
}

void NameIndex::insert(std::uint32_t hash, std::uint32_t id)
{
    // Growing first leaves an empty slot, without which the probe loops would not end. Duplicates
    // are not looked for.
    if ((used_ + 1) * 10 > slots_.size() * 7)
        rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].id1 != 0)
        i = (i + 1) & mask;
    slots_[i] = {hash, id + 1};
    ++used_;
}

void NameIndex::erase(std::uint32_t hash, std::uint32_t id)
{
    if (slots_.empty())
        return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].id1 != id + 1) {
        if (slots_[i].id1 == 0)
            return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe sequence unbroken.
    for (std::size_t j = i;;) {
        j = (j + 1) & mask;
        if (slots_[j].id1 == 0)
            break;
        const std::size_t home = slots_[j].hash & mask;
        // An entry may stay only if its home lies cyclically after the gap i and up to j. With i =
        // 14, j = 1 and 16 slots, homes 15, 0 and 1 stay, while home 14 moves into the gap.
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --used_;
}

void NameIndex::release()
{
    std::vector<Slot>().swap(slots_);
    used_ = 0;
}

} // namespace sorv::detail
