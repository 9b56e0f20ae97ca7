// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on a big cache index: CCfgIO::readCfg beside inih
// (its INIReader, which keeps every entry for look-ups, and its bare parser)
// and a plain read of the same bytes, at 100,000 to 1,000,000 entries; and
// the removals of a cache extraction with delete.
#include "bench/support/CacheIni.h"
#include "platform/Platform.h"
#include "settings/CfgIO.h"

#include <benchmark/benchmark.h>

#if SORVANE_HAVE_INIH
#include <INIReader.h>
#include <ini.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::GeneratedCacheIni;
// Benchmarks for reading, looking up, removing from and serialising a big Cache.ini, with other
// readers of the same file as yardsticks. The file comes from GeneratedCacheIni::get, which writes
// it on the first request for a size, so each benchmark calls it before its timed loop. The read
// and parse benchmarks that take a size count entries through perEntry, and the ones fixed to this
// size report bytes. The removal benchmarks use their index up, so each iteration reads a new one
// with the clock paused.
constexpr int kEntries = GeneratedCacheIni::kEntries;

// Per-entry time, shown beside the time per read.
void perEntry(benchmark::State& state, int entries)
{
    // The rate flag multiplies by the iterations and divides by the time, and kInvert turns
    // entries per second into seconds per entry: 100,000 entries read in 20 ms show as 200 ns.
    state.counters["per_entry"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * entries);
}

void sizes(benchmark::internal::Benchmark* b)
{
    // Each size has its own generated file, kept until the program ends, so the benchmarks that
    // share this list also read the same files.
    for (int n : {100000, 200000, 500000, 1000000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

void BM_ReadCfg(benchmark::State& state)
{
    const int n = int(state.range(0));
    const GeneratedCacheIni& f = GeneratedCacheIni::get(n);
    const std::string folder = f.folder();
    for (auto _ : state) {
        // Built inside the loop, so the time of a read includes making the index and freeing it
        // again at the end of the iteration.
        sorv::CCfgIO index;
        bool ok = index.readCfg("Cache.ini", folder);
        // A read that stops early would look fast, so the entry count must match the generated one
        // or the run is marked as failed.
        if (!ok || index.sectionLen("Cache") != n)
            state.SkipWithError("the cache index was not read whole");
        benchmark::DoNotOptimize(index);
    }
    perEntry(state, n);
}
BENCHMARK(BM_ReadCfg)->Apply(sizes);

#if SORVANE_HAVE_INIH
// inih's INIReader: the file parsed into a map of every entry.
void BM_InihReader(benchmark::State& state)
{
    const int n = int(state.range(0));
    const GeneratedCacheIni& f = GeneratedCacheIni::get(n);
    const std::string path = f.file.string();
    for (auto _ : state) {
        INIReader reader(path);
        // ParseError() is 0 only after a clean parse. Finding the key of the last entry shows that
        // the reader got to the end of the file; this one look-up is part of the measured time.
        if (reader.ParseError() != 0 || reader.Get("Cache", GeneratedCacheIni::keyOf(n - 1), "").empty())
            state.SkipWithError("inih did not read the file whole");
        benchmark::DoNotOptimize(reader);
    }
    perEntry(state, n);
}
BENCHMARK(BM_InihReader)->Apply(sizes);

// inih's bare parser: every line split, nothing kept.
void BM_InihParse(benchmark::State& state)
{
    const int n = int(state.range(0));
    const GeneratedCacheIni& f = GeneratedCacheIni::get(n);
    const std::string path = f.file.string();
    for (auto _ : state) {
        int count = 0;
        // The callback captures nothing, so it converts to the C function pointer ini_parse takes,
        // and the counter travels through the user pointer. Returning 1 tells inih that the line
        // was accepted; 0 would count as an error.
        int err = ini_parse(
            path.c_str(),
            [](void* user, const char*, const char*, const char*) {
                ++*static_cast<int*>(user);
                return 1;
            },
            &count);
        if (err != 0 || count != n)
            state.SkipWithError("inih did not parse the file whole");
    }
    perEntry(state, n);
}
BENCHMARK(BM_InihParse)->Apply(sizes);
#endif

void BM_PlainRead(benchmark::State& state)
{
    const int n = int(state.range(0));
    const GeneratedCacheIni& f = GeneratedCacheIni::get(n);
    const std::string path = f.file.string();
    for (auto _ : state) {
        // The floor for the readers above: the bytes are fetched and nothing is parsed.
        auto bytes = plat::readFile(path);
        benchmark::DoNotOptimize(bytes);
    }
    perEntry(state, n);
}
BENCHMARK(BM_PlainRead)->Apply(sizes);

// 50,000 removals from a 100,000-entry index, as an extraction with delete
// of every other row makes them: the key read at the row's position, then
// removed, the later rows moving up.
void BM_ValueDelEveryOtherRow(benchmark::State& state)
{
    const GeneratedCacheIni& f = GeneratedCacheIni::get(kEntries);
    const std::string folder = f.folder();
    for (auto _ : state) {
        // Removing entries changes the index, so every iteration needs a full one; reading it is
        // kept out of the time.
        state.PauseTiming();
        sorv::CCfgIO index;
        index.readCfg("Cache.ini", folder);
        state.ResumeTiming();
        int removed = 0;
        for (int row = 0; row < kEntries; row += 2) {
            // Positions are 1-based and close up after each removal. Row 0 is at position 1; row
            // 2, after one removal, is at 2 - 1 + 1 = 2; row 4, after two, is at 3.
            const int pos = row - removed + 1;
            const std::string key = index.fieldGetIdx("Cache", pos);
            benchmark::DoNotOptimize(index.getValueIdx("Cache", pos));
            if (index.valueDel("Cache", key))
                ++removed;
        }
        // Exactly 50,000 entries must have gone and 50,000 must be left.
        if (removed != kEntries / 2 || index.sectionLen("Cache") != kEntries - removed)
            state.SkipWithError("the removals went wrong");
        // Left alone, the index would be freed at the end of the iteration with the clock running.
        // Moving it into a local of an inner block frees its entries while the clock is stopped.
        state.PauseTiming();
        {
            sorv::CCfgIO gone(std::move(index));
        } // freed outside the timing
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kEntries / 2));
}
BENCHMARK(BM_ValueDelEveryOtherRow)->Unit(benchmark::kMillisecond);

// 50,000 removals by name in random order from a 100,000-entry index.
void BM_ValueDelRandom(benchmark::State& state)
{
    const GeneratedCacheIni& f = GeneratedCacheIni::get(kEntries);
    const std::string folder = f.folder();
    std::vector<std::string> keys;
    for (int i = 0; i < kEntries; ++i)
        keys.push_back(GeneratedCacheIni::keyOf(i));
    // The fixed seed gives the same order on every run of a build, so results can be compared.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(16));
    // The first half of the shuffled keys is a random choice of 50,000. The keys are unique, so
    // each removal must find its entry.
    keys.resize(kEntries / 2);
    for (auto _ : state) {
        state.PauseTiming();
        sorv::CCfgIO index;
        index.readCfg("Cache.ini", folder);
        state.ResumeTiming();
        for (const auto& k : keys)
            if (!index.valueDel("Cache", k))
                state.SkipWithError("a key was not found");
        state.PauseTiming();
        {
            sorv::CCfgIO gone(std::move(index));
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(keys.size()));
}
BENCHMARK(BM_ValueDelRandom)->Unit(benchmark::kMillisecond);

// The written form of a 100,000-entry index.
void BM_Serialize(benchmark::State& state)
{
    // Serialising does not use the index up, so one read before the loop serves all iterations.
    const GeneratedCacheIni& f = GeneratedCacheIni::get(kEntries);
    sorv::CCfgIO index;
    index.readCfg("Cache.ini", f.folder());
    for (auto _ : state) {
        std::string out = index.serialize();
        benchmark::DoNotOptimize(out);
    }
    perEntry(state, kEntries);
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

// The same work as BM_ReadCfg at 100,000 entries, but reported in bytes per second, to stand
// beside BM_PlainReadCacheIni.
void BM_ReadCfgCacheIni(benchmark::State& state)
{
    const GeneratedCacheIni& f = GeneratedCacheIni::get();
    const std::string folder = f.folder();
    for (auto _ : state) {
        sorv::CCfgIO index;
        bool ok = index.readCfg("Cache.ini", folder);
        if (!ok || index.sectionLen("Cache") != kEntries)
            state.SkipWithError("the cache index was not read whole");
        benchmark::DoNotOptimize(index);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(f.file)));
}
BENCHMARK(BM_ReadCfgCacheIni)->Unit(benchmark::kMillisecond);

void BM_PlainReadCacheIni(benchmark::State& state)
{
    const GeneratedCacheIni& f = GeneratedCacheIni::get();
    for (auto _ : state) {
        std::ifstream in(f.file, std::ios::binary);
        std::ostringstream bytes;
        // The stream gathers the file in its own buffer and str() then makes a string of it, so
        // this yardstick includes that extra copy.
        bytes << in.rdbuf();
        std::string text = bytes.str();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(f.file)));
}
BENCHMARK(BM_PlainReadCacheIni)->Unit(benchmark::kMillisecond);

// Looking every entry up by name once the index is read.
void BM_LookupEveryEntry(benchmark::State& state)
{
    const GeneratedCacheIni& f = GeneratedCacheIni::get();
    sorv::CCfgIO index;
    index.readCfg("Cache.ini", f.folder());
    // The keys are collected before the loop, so only the look-ups by name are timed, in the order
    // of the index.
    std::vector<std::string> keys;
    for (int i = 1; i <= index.sectionLen("Cache"); ++i)
        keys.push_back(index.fieldGetIdx("Cache", i));
    for (auto _ : state)
        for (const auto& k : keys)
            benchmark::DoNotOptimize(index.getValue("cache", k));
    state.SetItemsProcessed(state.iterations() * std::int64_t(keys.size()));
}
BENCHMARK(BM_LookupEveryEntry)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
