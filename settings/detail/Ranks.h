// SPDX-License-Identifier: GPL-3.0-or-later
// Positions over a sequence of entries some of which are removed: a Fenwick
// tree of live counts, so that the n-th live entry and the live count
// before an entry are found in logarithmic time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorv::detail {

class Ranks {
public:
    bool active() const { return !tree_.empty(); }
    // Over n entries; live(i) tells whether entry i (0-based) is live.
    template <class Live> void build(std::size_t n, Live live)
    {
        tree_.assign(n + 1, 0);
        for (std::size_t i = 1; i <= n; ++i) {
            tree_[i] += live(i - 1) ? 1 : 0;
            const std::size_t up = i + (i & (0 - i));
            if (up <= n)
                tree_[up] += tree_[i];
        }
    }
    void clear() { tree_.clear(); }
    void append(bool live);                          // a new last entry
    void remove(std::size_t idx);                    // entry idx is removed
    std::size_t liveBefore(std::size_t count) const; // live among the first count entries
    std::size_t select(std::size_t pos) const;       // index of the pos-th (1-based) live entry

private:
    std::vector<std::int32_t> tree_; // 1-based; tree_[0] unused
};

} // namespace sorv::detail
