// SPDX-License-Identifier: GPL-3.0-or-later
// The details of a demo that names 300 packages, on an installation of
// 20,000 files: half of the packages installed (real package files whose
// GUID the demo names), half missing. showDemoDetails walks the demo,
// looks every package up in the game's folders and reads each installed
// one's GUID. The anchor: the walk alone through the library plus one
// listing of every game folder with readdir.
#include "app/App.h"
#include "bench/support/GameInstall.h"
#include "demo/Demo.h"
#include "forms/Dialogs.h"
#include "packreader/Vandrel.h"
#include "packreader/testing/DemoWriter.h"
#include "settings/Schema.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int kPackages = 300;

struct DetailsFixture {
    bench::GameInstall install;
    std::string demos; // native folder of the demo, ending in "/"

    DetailsFixture()
    {
        std::filesystem::create_directories(install.game / "Demos");
        demos = (install.game / "Demos").string() + "/";
        // The demo's search folders, in the Demo tab's order of the fixture.
        const int folders[] = {0, 2, 1, 5, 3, 6};
        std::vector<std::string> messages;
        for (int i = 0; i < kPackages; ++i) {
            const int folder = folders[i % 6];
            const std::string name = "Pack" + std::to_string(i);
            const std::string file = name + "." + bench::GameInstall::kFolders[folder].ext;
            pkg::testing::PackageBuilder b(128, std::uint32_t(1000 + i));
            b.uses("Core");
            if (i % 2 == 0)
                install.putPackage(folder, file, b, 1024);
            messages.push_back(vandrel::testing::packageMessage({name, file, 100000 + i, b.guidText(), 1, 0}));
        }
        messages.push_back(vandrel::testing::welcomeMessage("DM-Rankin", 30));
        vandrel::testing::writeDemo(install.game / "Demos" / "walk.demo4", messages);
    }
    static DetailsFixture& get()
    {
        static DetailsFixture f;
        return f;
    }
};

int VD_API quiet(const char*, const char*, unsigned int)
{
    return 0;
}

void BM_DemoDetails300Packages(benchmark::State& state)
{
    DetailsFixture& f = DetailsFixture::get();
    forms::ScriptedDialogs dialogs;
    sorv::App app(dialogs);
    app.settings.setValue(sorv::kSecPaths, "UPath", f.install.folder());
    app.settings.setValue(sorv::kSecPaths, "UDemos", "Demos\\");
    app.id.demoExtension = "demo4";
    app.main = std::make_unique<forms::Form>("FSorvane");
    forms::Control& frame = app.main->add(forms::Kind::Frame, "frmMain", 2);
    sorv::declareDemoPage(*app.main, frame, app.states());
    forms::Control& packs = sorv::demoState(app).page.lstPacks;
    for (auto _ : state) {
        sorv::showDemoDetails(app, packs, "walk");
        if (packs.listCount() != kPackages / 2)
            state.SkipWithError("the package list does not hold the missing packages");
    }
    state.SetItemsProcessed(state.iterations() * kPackages);
}
BENCHMARK(BM_DemoDetails300Packages)->Unit(benchmark::kMillisecond);

// The anchor: the walk through the library and one listing of every folder.
void BM_WalkAndListingOfEveryFolder(benchmark::State& state)
{
    DetailsFixture& f = DetailsFixture::get();
    Vd_SetMessageHandler(quiet);
    for (auto _ : state) {
        std::array<char, VD_GUID_CHARS + 1> guid{};
        std::array<char, VD_TEXT_CHARS + 1> package{}, fileName{}, level{};
        PackInfo info{};
        info.szGuid = guid.data();
        info.szPackage = package.data();
        info.szFileName = fileName.data();
        info.szLevel = level.data();
        int records = 0;
        for (int r = FindFirstPack("walk.demo4", f.demos.c_str(), &info); r == 1; r = FindNextPack(&info))
            ++records;
        FindClosePack();
        if (records != kPackages)
            state.SkipWithError("the walk does not return every package");
        benchmark::DoNotOptimize(f.install.listEveryFolder());
    }
    state.SetItemsProcessed(state.iterations() * kPackages);
}
BENCHMARK(BM_WalkAndListingOfEveryFolder)->Unit(benchmark::kMillisecond);

} // namespace
