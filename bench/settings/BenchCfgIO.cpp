// Reading a big cache index: CCfgIO::readCfg against a plain read of the
// same bytes into a string.
#include "settings/CfgIO.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kEntries = 100000;

// A Cache.ini like the game writes it: one section, a 32-digit hex key and
// a package file name per line, LF line ends.
struct CacheFile {
    std::filesystem::path folder;
    std::filesystem::path file;

    CacheFile()
    {
        char tmpl[] = "/tmp/sorvane-bench-XXXXXX";
        folder = ::mkdtemp(tmpl);
        file = folder / "Cache.ini";
        std::ofstream out(file, std::ios::binary);
        out << "[Cache]\n";
        char key[40];
        for (int i = 0; i < kEntries; ++i) {
            std::snprintf(key, sizeof key, "%08X%08X%08X%08X", unsigned(i) * 2654435761u, unsigned(i),
                          unsigned(i) ^ 0x5A5A5A5Au, unsigned(i) * 40503u);
            out << key << "=Package" << i << (i % 3 == 0 ? ".u" : i % 3 == 1 ? ".utx" : ".ut2") << '\n';
        }
        out << '\n';
    }
    ~CacheFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const CacheFile& cacheFile()
{
    static CacheFile f;
    return f;
}

void BM_ReadCfgCacheIni(benchmark::State& state)
{
    const CacheFile& f = cacheFile();
    const std::string folder = f.folder.string() + "/";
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
    const CacheFile& f = cacheFile();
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
    const CacheFile& f = cacheFile();
    sorv::CCfgIO index;
    index.readCfg("Cache.ini", f.folder.string() + "/");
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
