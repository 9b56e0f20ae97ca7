// SPDX-License-Identifier: GPL-3.0-or-later
// The .uz2 library's compress and expand of an 8 MB package, beside zlib's
// own compress() and uncompress() over the same 32768-byte chunks.
#include "uz2/Uz2.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Times four loops over one shared 8 MB input: the library's compressor and expander, each paired
// with a loop that calls zlib directly. The input and its compressed form are built on first use
// and then kept, so their cost stays out of the timed loops. Both expanding benchmarks read the
// same library-made stream. Rates count uncompressed bytes in both directions, which keeps each
// pair comparable.
constexpr std::size_t kPackageBytes = 8 << 20;

// Bytes that compress about as packages do: runs, repeated words and noise.
const std::string& package()
{
    static const std::string bytes = [] {
        // The fixed seed gives the same bytes in every run of a build, so results can be compared
        // between runs.
        std::mt19937 rng(11);
        std::string s;
        s.reserve(kPackageBytes);
        static const char* const kWords[] = {"Engine", "Texture", "StaticMesh", "Core", "Package", "Sound"};
        while (s.size() < kPackageBytes) {
            switch (rng() % 4) {
            case 0: s.append(rng() % 64, char(rng())); break;
            case 1: s += kWords[rng() % 6]; break;
            // Cases 2 and 3 both land here, so about half the steps add a single byte below 64.
            default: s += char(rng() % 64); break;
            }
        }
        // The last append can overshoot, by up to 62 bytes when a 63-byte run starts one byte
        // short of the end.
        s.resize(kPackageBytes);
        return s;
    }();
    return bytes;
}

const std::string& packed()
{
    static const std::string bytes = [] {
        std::string out;
        uz2::compress(package(), out);
        return out;
    }();
    return bytes;
}

void BM_Uz2Compress(benchmark::State& state)
{
    const std::string& plain = package();
    std::string out;
    out.reserve(plain.size());
    for (auto _ : state) {
        // Clearing keeps the reserved capacity in practice, so the iterations don't pay for
        // growing the string.
        out.clear();
        uz2::Compressor c([&](const char* d, std::size_t n) {
            out.append(d, n);
            return true;
        });
        c.push(plain.data(), plain.size());
        c.finish();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * plain.size()));
}
BENCHMARK(BM_Uz2Compress)->Unit(benchmark::kMillisecond);

void BM_ZlibCompressChunks(benchmark::State& state)
{
    const std::string& plain = package();
    // compressBound gives the worst-case output size, so even a chunk that doesn't shrink fits.
    std::vector<unsigned char> buf(compressBound(uz2::kChunkBytes));
    std::string out;
    out.reserve(plain.size());
    for (auto _ : state) {
        out.clear();
        for (std::size_t at = 0; at < plain.size(); at += uz2::kChunkBytes) {
            // compress() takes the buffer's capacity here and overwrites it with the compressed
            // length, so it must be reset for each chunk.
            uLongf size = uLongf(buf.size());
            compress(buf.data(), &size, reinterpret_cast<const Bytef*>(plain.data() + at),
                     uLong(std::min(uz2::kChunkBytes, plain.size() - at)));
            out.append(reinterpret_cast<const char*>(buf.data()), size);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * plain.size()));
}
BENCHMARK(BM_ZlibCompressChunks)->Unit(benchmark::kMillisecond);

void BM_Uz2Expand(benchmark::State& state)
{
    const std::string& file = packed();
    std::string out;
    out.reserve(kPackageBytes);
    for (auto _ : state) {
        out.clear();
        uz2::Expander e([&](const char* d, std::size_t n) {
            out.append(d, n);
            return true;
        });
        e.push(file.data(), file.size());
        e.finish();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_Uz2Expand)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressChunks(benchmark::State& state)
{
    const std::string& file = packed();
    std::vector<unsigned char> buf(uz2::kChunkBytes);
    std::string out;
    out.reserve(kPackageBytes);
    for (auto _ : state) {
        out.clear();
        std::size_t at = 0;
        // Each chunk has an 8-byte header whose first four bytes hold the compressed size; the
        // other four are skipped. With a size of 1000 at offset 0, the data starts at 8 and the
        // next header at 1008.
        while (at + 8 <= file.size()) {
            auto dword = [&](std::size_t i) {
                // Little-endian: bytes 34 12 00 00 give 0x1234. Without the unsigned char cast, a
                // byte of 0x80 or more could sign-extend over the higher bytes.
                return std::uint32_t(static_cast<unsigned char>(file[i])) |
                       std::uint32_t(static_cast<unsigned char>(file[i + 1])) << 8 |
                       std::uint32_t(static_cast<unsigned char>(file[i + 2])) << 16 |
                       std::uint32_t(static_cast<unsigned char>(file[i + 3])) << 24;
            };
            const std::uint32_t size = dword(at);
            uLongf plain = uLongf(buf.size());
            uncompress(buf.data(), &plain, reinterpret_cast<const Bytef*>(file.data() + at + 8), size);
            out.append(reinterpret_cast<const char*>(buf.data()), plain);
            at += 8 + size;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_ZlibUncompressChunks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
