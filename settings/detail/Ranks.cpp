// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/detail/Ranks.h"

namespace sorv::detail {

void Ranks::append(bool live)
{
    const std::size_t i = tree_.size(); // the new entry's 1-based index
    const std::size_t low = i & (0 - i);
    // tree_[i] covers the entries i - low + 1 .. i.
    tree_.push_back(std::int32_t((live ? 1 : 0) + liveBefore(i - 1) - liveBefore(i - low)));
}

void Ranks::remove(std::size_t idx)
{
    for (std::size_t i = idx + 1; i < tree_.size(); i += i & (0 - i))
        --tree_[i];
}

std::size_t Ranks::liveBefore(std::size_t count) const
{
    std::size_t sum = 0;
    for (std::size_t i = count; i > 0; i -= i & (0 - i))
        sum += std::size_t(tree_[i]);
    return sum;
}

std::size_t Ranks::select(std::size_t pos) const
{
    const std::size_t n = tree_.size() - 1;
    std::size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    std::size_t idx = 0;
    for (; step > 0; step /= 2) {
        if (idx + step <= n && std::size_t(tree_[idx + step]) < pos) {
            idx += step;
            pos -= std::size_t(tree_[idx]);
        }
    }
    return idx; // entries 1 .. idx hold fewer than pos live ones: entry idx + 1 is it
}

} // namespace sorv::detail
