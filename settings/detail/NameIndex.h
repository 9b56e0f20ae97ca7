// SPDX-License-Identifier: GPL-3.0-or-later
// Ids of names, looked up without regard to letter case: an open-addressing
// table of (hash, id) over names held elsewhere.
#pragma once

#include "settings/detail/NoCase.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sorv::detail {

class NameIndex {
public:
    static std::uint32_t hashOf(std::string_view name) { return hashNoCase(name); }
    // The id + 1 of the name equal to `name`, or 0; nameOf(id) gives the
    // name of an id.
    template <class NameOf> std::uint32_t find(std::string_view name, std::uint32_t hash, NameOf nameOf) const
    {
        if (slots_.empty())
            return 0;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.id1 == 0)
                return 0;
            if (s.hash == hash && sameNoCase(nameOf(s.id1 - 1), name))
                return s.id1;
        }
    }
    void insert(std::uint32_t hash, std::uint32_t id);
    void erase(std::uint32_t hash, std::uint32_t id);
    // The slot where a look-up of `hash` starts (null in an empty table).
    const void* slotOf(std::uint32_t hash) const
    {
        return slots_.empty() ? nullptr : &slots_[hash & (slots_.size() - 1)];
    }
    // Makes room for n names in all.
    void reserve(std::size_t n);
    // Empties the table and makes room for n names.
    void reset(std::size_t n);
    // Gives back room well beyond what the names use.
    void fit();
    // Gives back all room: the table is empty.
    void release();

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t id1 = 0; // id + 1; 0: empty
    };
    static std::size_t slotsFor(std::size_t n);
    void rehash(std::size_t slots);
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace sorv::detail
