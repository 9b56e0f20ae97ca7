// SPDX-License-Identifier: GPL-3.0-or-later
// The .uz2 form of the redirect servers' packages: a run of chunks to the
// end of the file, each a 32-bit compressed size (at most 33096), a 32-bit
// uncompressed size (at most 32768) and that many bytes of one zlib stream.
// Every chunk but the last holds 32768 uncompressed bytes. Both directions
// stream through fixed buffers: bytes go in by push() in pieces of any size
// and come out through the sink in pieces of at most one chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace uz2 {

inline constexpr std::size_t kChunkBytes = 32768;         // uncompressed bytes of a full chunk
inline constexpr std::size_t kMaxCompressedBytes = 33096; // compressed bytes of a chunk, at most
inline constexpr std::size_t kChunkHeaderBytes = 8;

// Receives output bytes; false stops the run (push and finish then fail
// with the sink's refusal).
using Sink = std::function<bool(const char* data, std::size_t size)>;

// Why a run failed: what went wrong, and at which input byte (for the
// expansion, the start of the chunk header or chunk that is wrong).
struct Error {
    std::string what;
    std::uint64_t offset = 0;
};

// Plain bytes in, .uz2 bytes out.
class Compressor {
public:
    explicit Compressor(Sink sink, int level = -1); // zlib's level; -1 its default, as compress() uses
    ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool push(const char* data, std::size_t size);
    // Writes the last chunk (none when no byte came in at all).
    bool finish();
    const Error& error() const { return error_; }

private:
    bool flushChunk();

    Sink sink_;
    int level_;
    std::size_t filled_ = 0;
    std::uint64_t consumed_ = 0;
    unsigned char* in_;  // kChunkBytes
    unsigned char* out_; // kChunkHeaderBytes + kMaxCompressedBytes
    Error error_;
    bool failed_ = false;
};

// .uz2 bytes in, plain bytes out. A damaged input (a size above its limit,
// a chunk that is not one zlib stream, a chunk inflating to another size
// than stated, a full-size chunk missing before another, the input ending
// inside a chunk header or chunk) fails with the offset of that chunk.
class Expander {
public:
    explicit Expander(Sink sink);
    ~Expander();
    Expander(const Expander&) = delete;
    Expander& operator=(const Expander&) = delete;

    bool push(const char* data, std::size_t size);
    // Fails when the input ended inside a chunk.
    bool finish();
    const Error& error() const { return error_; }
    // Plain bytes written so far.
    std::uint64_t expanded() const { return expanded_; }

private:
    bool fail(std::string what, std::uint64_t offset);
    bool chunkDone();

    Sink sink_;
    unsigned char header_[kChunkHeaderBytes];
    std::size_t headerFilled_ = 0;
    std::uint32_t compressed_ = 0, uncompressed_ = 0;
    std::size_t bodyFilled_ = 0;
    std::uint64_t consumed_ = 0, chunkStart_ = 0, expanded_ = 0;
    bool lastWasShort_ = false;
    unsigned char* in_;  // kMaxCompressedBytes
    unsigned char* out_; // kChunkBytes
    Error error_;
    bool failed_ = false;
};

// Whole-buffer forms, for callers that hold the bytes. `error` receives the
// reason of a failure; the result is then empty.
bool compress(const std::string& plain, std::string& out, Error* error = nullptr);
bool expand(const std::string& packed, std::string& out, Error* error = nullptr);

} // namespace uz2
