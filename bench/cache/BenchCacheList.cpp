// Listing a big cache index on the Cache tab: loadCacheList (a fresh index,
// the read, one row per entry) beside the read into an index alone and a
// plain read of the same file.
#include "cache/Cache.h"
#include "forms/Dialogs.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kEntries = 100000;

// A game folder whose Cache\Cache.ini holds kEntries entries as the game
// writes them: a 32-digit hex key and a package file name, LF line ends.
struct GameFolder {
    std::filesystem::path root;
    std::string index;

    GameFolder()
    {
        char tmpl[] = "/tmp/sorvane-bench-cache-XXXXXX";
        root = ::mkdtemp(tmpl);
        std::filesystem::create_directories(root / "Cache");
        index = (root / "Cache" / "Cache.ini").string();
        std::ofstream out(index, std::ios::binary);
        out << "[Cache]\n";
        char key[40];
        for (int i = 0; i < kEntries; ++i) {
            std::snprintf(key, sizeof key, "%08X%08X%08X%08X", unsigned(i) * 2654435761u, unsigned(i),
                          unsigned(i) ^ 0x5A5A5A5Au, unsigned(i) * 40503u);
            out << key << "=Package" << i << (i % 3 == 0 ? ".u" : i % 3 == 1 ? ".utx" : ".ut2") << '\n';
        }
    }
    ~GameFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const GameFolder& gameFolder()
{
    static GameFolder g;
    return g;
}

void BM_LoadCacheList(benchmark::State& state)
{
    const GameFolder& g = gameFolder();
    forms::ScriptedDialogs dialogs;
    sorv::App app(dialogs);
    app.settings.setValue(sorv::kSecPaths, "UPath", g.root.string() + "\\");
    forms::Form form("FSorvane");
    forms::Control& list = form.add(forms::Kind::List, "lstCache").multi(forms::MultiSelect::Extended);
    for (auto _ : state) {
        sorv::loadCacheList(app, list);
        benchmark::DoNotOptimize(list.listCount());
    }
    if (list.listCount() != kEntries)
        state.SkipWithError("the list does not hold every entry");
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(g.index)));
}
BENCHMARK(BM_LoadCacheList)->Unit(benchmark::kMillisecond);

// The read into a fresh index alone, the bulk of a listing.
void BM_ReadIndexOnly(benchmark::State& state)
{
    const GameFolder& g = gameFolder();
    const std::string folder = g.root.string() + "\\Cache\\";
    for (auto _ : state) {
        sorv::CCfgIO index;
        benchmark::DoNotOptimize(index.readCfg("Cache.ini", folder));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReadIndexOnly)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    const GameFolder& g = gameFolder();
    for (auto _ : state) {
        auto bytes = plat::readFile(g.index);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(g.index)));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
