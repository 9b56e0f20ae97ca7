// SPDX-License-Identifier: GPL-3.0-or-later
// The .uz2 library against a reader and a writer written here from the
// format's notes alone: chunks of a 32-bit compressed size, a 32-bit
// uncompressed size and one zlib stream, 32768 bytes each but the last.
#include "uz2/Uz2.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the library against referenceWrite() and referenceRead(), which call zlib directly and
// share no code with it. The size tests send sample() data through streamCompress() and
// streamExpand() in pieces of several lengths, pairing each with the opposite reference, so a
// mistake made alike in both library directions still shows. The damage test builds broken files
// from reference chunks and looks at the reported offset and message. The last test has the sink
// refuse output.
void putDword(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

std::uint32_t dwordAt(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    // The cast to unsigned char matters where char is signed: a byte such as 0x80 would otherwise
    // widen with its upper bits set and spoil the higher bytes of v.
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(s[at + std::size_t(i)])) << (8 * i);
    return v;
}

// The independent writer: zlib's compress() over each 32768-byte piece.
std::string referenceWrite(const std::string& plain)
{
    std::string out;
    // 40000 bytes give two chunks, of 32768 and 7232; empty input gives an empty file.
    for (std::size_t at = 0; at < plain.size(); at += 32768) {
        const std::size_t n = std::min<std::size_t>(32768, plain.size() - at);
        std::vector<unsigned char> packed(compressBound(uLong(n)));
        uLongf size = uLongf(packed.size());
        // Unqualified, this is zlib's compress(), not the library's, which lives in namespace uz2.
        EXPECT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(plain.data() + at), uLong(n)), Z_OK);
        putDword(out, std::uint32_t(size));
        putDword(out, std::uint32_t(n));
        out.append(reinterpret_cast<const char*>(packed.data()), size);
    }
    return out;
}

// The independent reader: nothing when any rule of the notes is broken.
std::optional<std::string> referenceRead(const std::string& file)
{
    std::string out;
    std::size_t at = 0;
    bool shortSeen = false;
    while (at < file.size()) {
        // Must come before the dwordAt() calls, which read eight bytes unchecked; it also keeps
        // the subtraction in the next test from wrapping below zero.
        if (file.size() - at < 8 || shortSeen)
            return std::nullopt;
        const std::uint32_t packed = dwordAt(file, at), plain = dwordAt(file, at + 4);
        if (packed > 33096 || plain > 32768 || file.size() - at - 8 < packed)
            return std::nullopt;
        std::vector<unsigned char> buf(32768);
        uLongf size = uLongf(buf.size());
        if (uncompress(buf.data(), &size, reinterpret_cast<const Bytef*>(file.data() + at + 8), packed) != Z_OK ||
            size != plain)
            return std::nullopt;
        out.append(reinterpret_cast<const char*>(buf.data()), size);
        shortSeen = plain < 32768;
        at += 8 + packed;
    }
    return out;
}

// Bytes that compress somewhat, as packages do: runs and noise.
std::string sample(std::size_t size, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size);
    // A run is cut to the space left, so the result has exactly the size asked for. A run of
    // length 0 adds nothing and the loop simply draws again.
    while (s.size() < size) {
        if (rng() % 3 == 0)
            s.append(std::min<std::size_t>(size - s.size(), rng() % 200), char(rng()));
        else
            s += char(rng());
    }
    return s;
}

// The library's streaming forms, fed in pieces of `piece` bytes.
std::string streamCompress(const std::string& plain, std::size_t piece)
{
    std::string out;
    uz2::Compressor c([&](const char* d, std::size_t n) {
        EXPECT_LE(n, uz2::kChunkHeaderBytes + uz2::kMaxCompressedBytes);
        out.append(d, n);
        return true;
    });
    // piece must be above 0 or the loop would not advance. For empty input push() is not called at
    // all, and finish() alone has to succeed.
    for (std::size_t at = 0; at < plain.size(); at += piece)
        EXPECT_TRUE(c.push(plain.data() + at, std::min(piece, plain.size() - at)));
    EXPECT_TRUE(c.finish());
    return out;
}

// Stops at the first push() that fails and calls finish() only if none did. Output gathered before
// a failure is dropped, so callers see either the whole text or nothing.
std::optional<std::string> streamExpand(const std::string& packed, std::size_t piece, uz2::Error* error = nullptr)
{
    std::string out;
    uz2::Expander e([&](const char* d, std::size_t n) {
        EXPECT_LE(n, uz2::kChunkBytes);
        out.append(d, n);
        return true;
    });
    bool ok = true;
    for (std::size_t at = 0; ok && at < packed.size(); at += piece)
        ok = e.push(packed.data() + at, std::min(piece, packed.size() - at));
    if (ok)
        ok = e.finish();
    if (!ok) {
        if (error)
            *error = e.error();
        return std::nullopt;
    }
    return out;
}

class Uz2Sizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Uz2Sizes, RoundTripsAgainstTheIndependentReaderAndWriter)
{
    const std::string plain = sample(GetParam());
    // The first length passes the whole plain text in one push. 4099 does not divide the chunk
    // size, so the cuts fall at shifting places, and 1 splits each header over eight pushes.
    for (std::size_t piece : {std::size_t(1) << 20, std::size_t(4099), std::size_t(1)}) {
        if (piece == 1 && plain.size() > 70000)
            continue; // byte by byte only for the small sizes
        SCOPED_TRACE("piece " + std::to_string(piece));
        const std::string ours = streamCompress(plain, piece);
        // The chunk layout: full chunks, then the rest; nothing for no bytes.
        const std::size_t chunks = (plain.size() + 32767) / 32768;
        std::size_t at = 0;
        for (std::size_t i = 0; i < chunks; ++i) {
            ASSERT_LE(at + 8, ours.size());
            // For 32769 bytes, chunks is 2 and the stated sizes must be 32768 and 32769 - 32768 =
            // 1.
            EXPECT_EQ(dwordAt(ours, at + 4), i + 1 < chunks ? 32768u : plain.size() - 32768 * i);
            at += 8 + dwordAt(ours, at);
        }
        // Catches anything written after the last expected chunk, such as an empty one.
        EXPECT_EQ(at, ours.size());
        EXPECT_EQ(referenceRead(ours), plain);
        EXPECT_EQ(streamExpand(referenceWrite(plain), piece), plain);
    }
    std::string whole;
    ASSERT_TRUE(uz2::compress(plain, whole));
    std::string back;
    ASSERT_TRUE(uz2::expand(whole, back));
    EXPECT_EQ(back, plain);
}

// The sizes sit on the chunk edges: no chunk, one short chunk, one exactly full with none after
// it, a full one plus a single byte, and 32 full ones.
INSTANTIATE_TEST_SUITE_P(Sizes, Uz2Sizes,
                         ::testing::Values(std::size_t(0), std::size_t(1), std::size_t(32768), std::size_t(32769),
                                           std::size_t(1) << 20));

// Does not compare packedSize with the body's length, so a test can write a header that lies.
std::string chunk(std::uint32_t packedSize, std::uint32_t plainSize, const std::string& body)
{
    std::string out;
    putDword(out, packedSize);
    putDword(out, plainSize);
    return out + body;
}

TEST(Uz2Damaged, EachBrokenRuleFailsWithTheOffsetOfItsChunk)
{
    const std::string full = referenceWrite(sample(32768, 1)); // one full chunk
    const std::string tail = referenceWrite(sample(100, 2));   // one short chunk
    const std::string two = full + tail;
    // Most cases put the damage behind a sound full chunk, so an offset left at 0 or counted from
    // the wrong place would be noticed.
    const std::uint64_t second = full.size();
    std::string inflatesShorter = tail;
    // Index 4 is the low byte of the uncompressed size, which follows the four bytes of the
    // compressed size. 100 fits in that byte, so changing it alone restates the size.
    inflatesShorter[4] = char(101); // states 101 bytes, inflates to 100
    std::string inflatesLonger = tail;
    inflatesLonger[4] = char(99);
    std::string garbled = tail;
    // Index 10 is past the eight header bytes and zlib's own two-byte header, so the damage lands
    // in the deflate data.
    garbled[10] = char(garbled[10] ^ 0x55);
    struct Case {
        const char* name;
        std::string file;
        std::uint64_t offset;
        const char* says;
    };
    // The string of three header bytes is given its length because it contains zeros, at which a
    // plain literal would be cut.
    const Case cases[] = {
        {"compressed size above 33096", full + chunk(33097, 10, std::string(33097, 'x')), second, "33096"},
        {"uncompressed size above 32768", full + chunk(10, 32769, std::string(10, 'x')), second, "32768"},
        {"ends inside a chunk header", full + std::string("\x10\x00\x00", 3), second, "header"},
        {"ends inside a chunk", two.substr(0, two.size() - 3), second, "ends inside a chunk"},
        {"inflates to fewer bytes than stated", full + inflatesShorter, second, "inflates to 100"},
        {"inflates to more bytes than stated", full + inflatesLonger, second, "inflates to 100"},
        {"not a zlib stream", full + garbled, second, "zlib"},
        {"a chunk after a short one", tail + full, tail.size(), "follows"},
        {"no data for its bytes", chunk(0, 5, ""), 0, "no data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(referenceRead(c.file).has_value()); // the independent reader agrees it is damaged
        // The same error must come out whether the file arrives in one push or byte by byte.
        for (std::size_t piece : {std::size_t(1) << 20, std::size_t(1)}) {
            uz2::Error error;
            EXPECT_FALSE(streamExpand(c.file, piece, &error).has_value());
            EXPECT_EQ(error.offset, c.offset);
            EXPECT_NE(error.what.find(c.says), std::string::npos) << error.what;
        }
        // Starts non-empty to show that a failed expand() clears what the caller had there.
        std::string out = "left";
        EXPECT_FALSE(uz2::expand(c.file, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(Uz2Sink, ARefusingSinkStopsTheRun)
{
    const std::string plain = sample(100000);
    int calls = 0;
    // 100000 bytes make four chunks, and the sink refuses the second. The count must stay at 2, so
    // no further chunk is offered after a refusal.
    uz2::Compressor c([&](const char*, std::size_t) { return ++calls < 2; });
    EXPECT_FALSE(c.push(plain.data(), plain.size()) && c.finish());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(c.push("x", 1));

    const std::string packed = referenceWrite(plain);
    uz2::Expander e([&](const char*, std::size_t) { return false; });
    EXPECT_FALSE(e.push(packed.data(), packed.size()));
    // The expander reports the start of the refused chunk, here the first one.
    EXPECT_EQ(e.error().offset, 0u);
}

} // namespace
