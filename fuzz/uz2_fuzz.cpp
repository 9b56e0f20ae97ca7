// SPDX-License-Identifier: GPL-3.0-or-later
// The .uz2 expansion on any bytes, whole and in two pieces split by the
// input's first byte: both give the same result, an expansion never writes
// more than 32768 bytes a chunk, and what expands compresses and expands
// back to itself.
#include "uz2/Uz2.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (size == 0)
        return 0;
    const std::size_t cut = data[0] % size;
    const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string whole;
    uz2::Error error;
    const bool ok = uz2::expand(in, whole, &error);

    std::string pieces;
    uz2::Expander e([&](const char* d, std::size_t n) {
        if (n > uz2::kChunkBytes)
            std::abort();
        pieces.append(d, n);
        return true;
    });
    const std::size_t first = std::min(cut, in.size());
    const bool ok2 = e.push(in.data(), first) && e.push(in.data() + first, in.size() - first) && e.finish();
    if (ok != ok2 || (ok && whole != pieces) || (!ok && e.error().offset != error.offset))
        std::abort();
    if (ok) {
        std::string packed, back;
        if (!uz2::compress(whole, packed) || !uz2::expand(packed, back) || back != whole)
            std::abort();
    }
    return 0;
}
