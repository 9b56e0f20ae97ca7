// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a demo folder of 5,000 demos: plat::listFiles with the Demo tab's
// pattern and fillDemoList into the list beside a plain readdir of the
// same folder. The folder also holds other files and a subfolder.
#include "app/App.h"
#include "demo/Demo.h"
#include "forms/Dialogs.h"
#include "platform/Platform.h"
#include "settings/Schema.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDemos = 5000;

struct DemoFolder {
    std::filesystem::path game;  // the game folder
    std::filesystem::path demos; // game/Demos

    DemoFolder()
    {
        char tmpl[] = "/tmp/sorvane-bench-demos-XXXXXX";
        game = ::mkdtemp(tmpl);
        demos = game / "Demos";
        std::filesystem::create_directories(demos / "Old.demo4");
        static const char* const maps[] = {"DM-Rankin", "ctf-FaceClassic", "DM-Deck17", "BR-Colossus", "ONS-Torlan"};
        char name[128];
        for (int i = 0; i < kDemos; ++i) {
            std::snprintf(name, sizeof name, "%s-%04d-%02d-%02d_%02d-%02d-%04d.%s", maps[i % 5], 2004 + i % 3,
                          1 + i % 12, 1 + i % 28, i % 24, i % 60, i, i % 9 == 0 ? "DEMO4" : "demo4");
            std::ofstream(demos / name) << "x";
        }
        for (int i = 0; i < 200; ++i)
            std::ofstream(demos / ("notes" + std::to_string(i) + ".txt")) << "x";
    }
    ~DemoFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(game, ec);
    }
    static const DemoFolder& get()
    {
        static DemoFolder f;
        return f;
    }
};

void BM_ListDemoFiles(benchmark::State& state)
{
    const DemoFolder& f = DemoFolder::get();
    const std::string pattern = f.demos.string() + "\\*.demo4";
    for (auto _ : state) {
        auto names = plat::listFiles(pattern);
        if (names.size() != std::size_t(kDemos))
            state.SkipWithError("the listing does not hold every demo");
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * kDemos);
}
BENCHMARK(BM_ListDemoFiles)->Unit(benchmark::kMillisecond);

// The Demo tab's loading step: the listing, the demo names into lstDemos
// and the selection of the first.
void BM_FillDemoList(benchmark::State& state)
{
    const DemoFolder& f = DemoFolder::get();
    forms::ScriptedDialogs dialogs;
    sorv::App app(dialogs);
    app.settings.setValue(sorv::kSecPaths, "UPath", f.game.string() + "\\");
    app.settings.setValue(sorv::kSecPaths, "UDemos", "Demos\\");
    app.id.demoExtension = "demo4";
    forms::Form form("FSorvane");
    forms::Control& list = form.add(forms::Kind::List, "lstDemos");
    for (auto _ : state) {
        sorv::fillDemoList(app, list);
        benchmark::DoNotOptimize(list.listCount());
    }
    if (list.listCount() != kDemos)
        state.SkipWithError("the list does not hold every demo");
    state.SetItemsProcessed(state.iterations() * kDemos);
}
BENCHMARK(BM_FillDemoList)->Unit(benchmark::kMillisecond);

// The anchor: every name of the folder read with readdir.
void BM_ReaddirDemoFolder(benchmark::State& state)
{
    const DemoFolder& f = DemoFolder::get();
    const std::string folder = f.demos.string();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* d = ::opendir(folder.c_str());
        while (const dirent* e = ::readdir(d))
            names.emplace_back(e->d_name);
        ::closedir(d);
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * kDemos);
}
BENCHMARK(BM_ReaddirDemoFolder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
