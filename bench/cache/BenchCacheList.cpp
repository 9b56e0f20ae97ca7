// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a big cache index on the Cache tab: loadCacheList (a fresh index,
// the read, one row per entry) beside the read into an index alone and a
// plain read of the same file.
#include "bench/support/CacheIni.h"
#include "cache/Cache.h"
#include "forms/Dialogs.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using bench::GeneratedCacheIni;
constexpr int kEntries = GeneratedCacheIni::kEntries;

void BM_LoadCacheList(benchmark::State& state)
{
    const GeneratedCacheIni& g = GeneratedCacheIni::get();
    forms::ScriptedDialogs dialogs;
    sorv::App app(dialogs);
    app.settings.setValue(sorv::kSecPaths, "UPath", g.game.string() + "\\");
    forms::Form form("FSorvane");
    forms::Control& list = form.add(forms::Kind::List, "lstCache").multi(forms::MultiSelect::Extended);
    for (auto _ : state) {
        sorv::loadCacheList(app, list);
        benchmark::DoNotOptimize(list.listCount());
    }
    if (list.listCount() != kEntries)
        state.SkipWithError("the list does not hold every entry");
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(g.file.string())));
}
BENCHMARK(BM_LoadCacheList)->Unit(benchmark::kMillisecond);

// The read into a fresh index alone, the bulk of a listing.
void BM_ReadIndexOnly(benchmark::State& state)
{
    const GeneratedCacheIni& g = GeneratedCacheIni::get();
    const std::string folder = g.game.string() + "\\Cache\\";
    for (auto _ : state) {
        sorv::CCfgIO index;
        benchmark::DoNotOptimize(index.readCfg("Cache.ini", folder));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReadIndexOnly)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    const GeneratedCacheIni& g = GeneratedCacheIni::get();
    for (auto _ : state) {
        auto bytes = plat::readFile(g.file.string());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(g.file.string())));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
