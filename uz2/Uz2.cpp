// SPDX-License-Identifier: GPL-3.0-or-later
#include "uz2/Uz2.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace uz2 {

namespace {

// Streams bytes into and out of .uz2 chunks. Compressor gathers plain bytes in in_ until a further
// byte needs room, then flushChunk() packs them behind an eight-byte header in out_ and hands both
// to the sink. Expander goes the other way: push() alternates between filling header_ and in_, and
// chunkDone() inflates, checks and passes on a finished body. Both need finish() after the last
// push(), as only there does a part-filled chunk count as the end. The first failure sets failed_,
// and from then on push() and finish() return false and leave the error as it was.
void putDword(unsigned char* at, std::uint32_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t dwordAt(const unsigned char* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// The left side is zlib's compressBound() for a full chunk: 32768 + 8 + 2 + 13 = 32791. So
// compress2() cannot run out of room in flushChunk().
static_assert(kChunkBytes + kChunkBytes / 4096 + kChunkBytes / 16384 + 13 <= kMaxCompressedBytes,
              "a compressed chunk always fits the limit");

} // namespace

// ------------------------------------------------------------------ compress

Compressor::Compressor(Sink sink, int level)
    : sink_(std::move(sink)), level_(level), in_(new unsigned char[kChunkBytes]),
      out_(new unsigned char[kChunkHeaderBytes + kMaxCompressedBytes])
{
}

Compressor::~Compressor()
{
    delete[] in_;
    delete[] out_;
}

bool Compressor::flushChunk()
{
    uLongf packed = kMaxCompressedBytes;
    const int rc = compress2(out_ + kChunkHeaderBytes, &packed, in_, uLong(filled_), level_);
    if (rc != Z_OK) {
        failed_ = true;
        // consumed_ already counts the buffered bytes, so taking filled_ off gives the chunk's
        // first plain byte: 65536 - 32768 = 32768 for the second chunk.
        error_ = {rc == Z_MEM_ERROR ? "out of memory" : "zlib failed to compress", consumed_ - filled_};
        return false;
    }
    // The header can be filled in only now that packed is known; the body was written eight bytes
    // in so that one sink call carries both.
    putDword(out_, std::uint32_t(packed));
    putDword(out_ + 4, std::uint32_t(filled_));
    filled_ = 0;
    if (!sink_(reinterpret_cast<const char*>(out_), kChunkHeaderBytes + packed)) {
        failed_ = true;
        error_ = {"the output could not be written", consumed_};
        return false;
    }
    return true;
}

bool Compressor::push(const char* data, std::size_t size)
{
    if (failed_)
        return false;
    while (size > 0) {
        // A full buffer waits for one more byte before it is flushed, so 32768 bytes go out in
        // finish() and 40000 as 32768 here and 7232 there. Without the flush, take would be 0 and
        // the loop would not end.
        if (filled_ == kChunkBytes && !flushChunk())
            return false;
        const std::size_t take = std::min(size, kChunkBytes - filled_);
        std::memcpy(in_ + filled_, data, take);
        filled_ += take;
        consumed_ += take;
        data += take;
        size -= take;
    }
    return true;
}

bool Compressor::finish()
{
    if (failed_)
        return false;
    if (filled_ > 0)
        return flushChunk();
    return true;
}

// ------------------------------------------------------------------ expand

Expander::Expander(Sink sink)
    : sink_(std::move(sink)), in_(new unsigned char[kMaxCompressedBytes]), out_(new unsigned char[kChunkBytes])
{
}

Expander::~Expander()
{
    delete[] in_;
    delete[] out_;
}

bool Expander::fail(std::string what, std::uint64_t offset)
{
    failed_ = true;
    error_ = {std::move(what), offset};
    return false;
}

bool Expander::chunkDone()
{
    uLongf plain = kChunkBytes;
    const int rc = uncompress(out_, &plain, in_, uLong(compressed_));
    if (rc == Z_BUF_ERROR || rc == Z_DATA_ERROR)
        return fail("the chunk is not one whole zlib stream of at most 32768 bytes", chunkStart_);
    if (rc != Z_OK)
        return fail(rc == Z_MEM_ERROR ? "out of memory" : "the chunk is not a whole zlib stream", chunkStart_);
    // The output room is a full chunk, not the stated size, so a stream that is too long is
    // reported with its real length.
    if (plain != uncompressed_)
        return fail("the chunk inflates to " + std::to_string(plain) + " bytes, not its stated " +
                        std::to_string(uncompressed_),
                    chunkStart_);
    expanded_ += plain;
    // push() reads the next byte as a header only when headerFilled_ is back at 0.
    headerFilled_ = 0;
    bodyFilled_ = 0;
    if (plain > 0 && !sink_(reinterpret_cast<const char*>(out_), plain))
        return fail("the output could not be written", chunkStart_);
    return true;
}

bool Expander::push(const char* data, std::size_t size)
{
    if (failed_)
        return false;
    while (size > 0) {
        if (headerFilled_ < kChunkHeaderBytes) {
            if (headerFilled_ == 0) {
                chunkStart_ = consumed_;
                // A short chunk is fine as the last one, so the rule can be checked only when
                // another header begins.
                if (lastWasShort_)
                    return fail("a chunk follows one of fewer than 32768 bytes", chunkStart_);
            }
            const std::size_t take = std::min(size, kChunkHeaderBytes - headerFilled_);
            std::memcpy(header_ + headerFilled_, data, take);
            headerFilled_ += take;
            consumed_ += take;
            data += take;
            size -= take;
            if (headerFilled_ < kChunkHeaderBytes)
                break;
            compressed_ = dwordAt(header_);
            uncompressed_ = dwordAt(header_ + 4);
            // Both limits are checked before a body byte is copied, because in_ holds 33096 bytes
            // and the memcpy below relies on compressed_ staying within that.
            if (compressed_ > kMaxCompressedBytes)
                return fail("compressed size " + std::to_string(compressed_) + " above the limit of 33096",
                            chunkStart_);
            if (uncompressed_ > kChunkBytes)
                return fail("uncompressed size " + std::to_string(uncompressed_) + " above the limit of 32768",
                            chunkStart_);
            lastWasShort_ = uncompressed_ < kChunkBytes;
            if (compressed_ == 0 && uncompressed_ == 0) {
                headerFilled_ = 0; // an empty chunk: nothing to inflate
                continue;
            }
            // The body branch needs at least one byte to reach chunkDone(), so a header that
            // promises output from no data is refused here.
            if (compressed_ == 0)
                return fail("the chunk holds no data for its " + std::to_string(uncompressed_) + " bytes", chunkStart_);
            continue;
        }
        // Stops at the end of this chunk; bytes left over go round the loop as the next header.
        const std::size_t take = std::min(size, std::size_t(compressed_) - bodyFilled_);
        std::memcpy(in_ + bodyFilled_, data, take);
        bodyFilled_ += take;
        consumed_ += take;
        data += take;
        size -= take;
        if (bodyFilled_ == compressed_ && !chunkDone())
            return false;
    }
    return true;
}

bool Expander::finish()
{
    if (failed_)
        return false;
    if (headerFilled_ > 0 && headerFilled_ < kChunkHeaderBytes)
        return fail("the file ends inside a chunk header", chunkStart_);
    // A complete header still standing means its body is unfinished, since chunkDone() and the
    // empty chunk both reset the count to 0.
    if (headerFilled_ == kChunkHeaderBytes)
        return fail("the file ends inside a chunk (" + std::to_string(bodyFilled_) + " of " +
                        std::to_string(compressed_) + " bytes)",
                    chunkStart_);
    return true;
}

// ------------------------------------------------------------------ whole buffers

bool compress(const std::string& plain, std::string& out, Error* error)
{
    out.clear();
    Compressor c([&out](const char* d, std::size_t n) {
        out.append(d, n);
        return true;
    });
    if (c.push(plain.data(), plain.size()) && c.finish())
        return true;
    if (error)
        *error = c.error();
    // Chunks that were done before the failure have already been appended.
    out.clear();
    return false;
}

bool expand(const std::string& packed, std::string& out, Error* error)
{
    out.clear();
    Expander e([&out](const char* d, std::size_t n) {
        out.append(d, n);
        return true;
    });
    if (e.push(packed.data(), packed.size()) && e.finish())
        return true;
    if (error)
        *error = e.error();
    out.clear();
    return false;
}

} // namespace uz2
