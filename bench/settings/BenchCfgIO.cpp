// Reading a big cache index: CCfgIO::readCfg against a plain read of the
// same bytes into a string.
#include "bench/support/CacheIni.h"
#include "settings/CfgIO.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using bench::GeneratedCacheIni;
constexpr int kEntries = GeneratedCacheIni::kEntries;

void BM_ReadCfgCacheIni(benchmark::State& state)
{
    const GeneratedCacheIni& f = GeneratedCacheIni::get();
    const std::string folder = f.file.parent_path().string() + "/";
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
    index.readCfg("Cache.ini", f.file.parent_path().string() + "/");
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
