// SPDX-License-Identifier: GPL-3.0-or-later
// A short queue of work whose memory is being fetched: each item is put in
// after asking for the memory it will touch, and taken out N items later,
// in the order the items came, by when that memory is likely in the cache.
#pragma once

#include <cstddef>

namespace sorv::detail {

// Asks for the memory at p to be brought into the cache (p may be null).
inline void prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

template <class T, std::size_t N> class LookAhead {
public:
    bool full() const { return count_ == N; }
    bool empty() const { return count_ == 0; }
    void push(const T& item)
    {
        items_[(head_ + count_) % N] = item;
        ++count_;
    }
    // The oldest item, taken out.
    const T& pop()
    {
        const T& item = items_[head_];
        head_ = (head_ + 1) % N;
        --count_;
        return item;
    }

private:
    T items_[N];
    std::size_t head_ = 0, count_ = 0;
};

} // namespace sorv::detail
