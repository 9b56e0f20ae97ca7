// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a big cache index on the Cache tab: loadCacheList (a fresh index,
// the read, one row per entry) beside the read into an index alone and a
// plain read of the same file; an extraction with delete of 10,000 entries
// beside the copies of the same files alone.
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

// A game folder whose cache holds kExtracted small packages, all named in
// Cache.ini; made again before every run, outside the timing.
constexpr int kExtracted = 10000;

struct ExtractionScene {
    std::filesystem::path game;
    ExtractionScene()
    {
        char tmpl[] = "/tmp/sorvane-bench-extract-XXXXXX";
        game = ::mkdtemp(tmpl);
        std::filesystem::create_directories(game / "System");
    }
    ~ExtractionScene()
    {
        std::error_code ec;
        std::filesystem::remove_all(game, ec);
    }
    std::string key(int i) const { return GeneratedCacheIni::keyOf(i); }
    std::string file(int i) const { return "Package" + std::to_string(i) + ".u"; }
    void fill() const
    {
        std::error_code ec;
        std::filesystem::remove_all(game / "Cache", ec);
        std::filesystem::create_directories(game / "Cache");
        const std::string package(4096, 'p');
        std::ofstream index(game / "Cache" / "Cache.ini", std::ios::binary);
        index << "[Cache]\r\n";
        for (int i = 0; i < kExtracted; ++i) {
            std::ofstream(game / "Cache" / (key(i) + ".uxx"), std::ios::binary) << package;
            index << key(i) << '=' << file(i) << "\r\n";
        }
    }
};

void BM_ExtractWithDelete(benchmark::State& state)
{
    ExtractionScene scene;
    forms::ScriptedDialogs dialogs;
    sorv::App app(dialogs);
    app.settings.setValue(sorv::kSecPaths, "UPath", scene.game.string() + "\\");
    app.settings.setValue(sorv::kSecExtensions, "u", "System\\");
    forms::Form form("FSorvane");
    forms::Control& list = form.add(forms::Kind::List, "lstCache").multi(forms::MultiSelect::Extended);
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill();
        sorv::loadCacheList(app, list);
        for (int row = 0; row < list.listCount(); ++row)
            list.setSelected(row, true);
        state.ResumeTiming();
        sorv::extractSelected(app, list, true);
        if (list.listCount() != 0)
            state.SkipWithError("entries are left in the index");
    }
    state.SetItemsProcessed(state.iterations() * kExtracted);
}
BENCHMARK(BM_ExtractWithDelete)->Unit(benchmark::kMillisecond)->Iterations(1);

// The anchor: the same files copied to the same targets, nothing else.
void BM_ExtractCopiesAlone(benchmark::State& state)
{
    ExtractionScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill();
        const std::string cache = scene.game.string() + "/Cache/";
        const std::string system = scene.game.string() + "/System/";
        state.ResumeTiming();
        for (int i = 0; i < kExtracted; ++i)
            if (!plat::copyFile(cache + scene.key(i) + ".uxx", system + scene.file(i)))
                state.SkipWithError("a copy failed");
    }
    state.SetItemsProcessed(state.iterations() * kExtracted);
}
BENCHMARK(BM_ExtractCopiesAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
