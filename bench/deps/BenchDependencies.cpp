// SPDX-License-Identifier: GPL-3.0-or-later
// The dependencies of a map with 200 imports (150 packages, 50 objects
// inside them) on an installation of 20,000 files: 110 of the packages
// installed, 25 in the cache, 15 missing, each found one needing Core and
// Engine in turn. The anchor: one listing of every game folder with
// readdir, and a plain read of every package file the resolver opens.
#include "bench/support/GameInstall.h"
#include "pkgfile/Dependencies.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

namespace {

using pkg::testing::PackageBuilder;

constexpr int kPackages = 150, kObjects = 50, kInstalled = 110, kInCache = 25;
constexpr std::size_t kPadding = 32 * 1024; // export data between the header and the tables

struct Fixture {
    bench::GameInstall install;
    std::string map;
    std::vector<std::string> opened; // every package file the resolver reads
    std::size_t dependencies = 0;

    Fixture()
    {
        PackageBuilder m(128, 1);
        std::vector<std::int32_t> refs;
        for (int i = 0; i < kPackages; ++i)
            refs.push_back(m.uses("Pack" + std::to_string(i)));
        for (int i = 0; i < kObjects; ++i)
            m.object(refs[std::size_t(i)], "Texture", "Thing" + std::to_string(i));
        map = install.folder() + "Maps/DM-Bench.ut2";
        m.write(map, kPadding);

        PackageBuilder leaf(128, 2);
        install.putPackage(0, "Core.u", leaf, kPadding);
        PackageBuilder engine(128, 3);
        engine.uses("Core");
        install.putPackage(0, "Engine.u", engine, kPadding);
        std::ofstream cacheIni(install.game / "Cache" / "Cache.ini", std::ios::binary);
        cacheIni << "[Cache]\r\n";
        // Folders with package extensions on the Paths: all but Cache.
        const int pathFolders = 7;
        for (int i = 0; i < kInstalled + kInCache; ++i) {
            PackageBuilder b(128, std::uint32_t(100 + i));
            b.object(b.uses("Core"), "Class", "Object");
            b.uses("Engine");
            const std::string name = "Pack" + std::to_string(i);
            if (i < kInstalled) {
                const int folder = i % pathFolders;
                install.putPackage(folder, name + "." + bench::GameInstall::kFolders[folder].ext, b, kPadding);
            } else {
                const std::string key = b.guidText() + "-1";
                install.putPackage(7, key + ".uxx", b, kPadding);
                cacheIni << key << "=" << name << ".u\r\n";
            }
        }
        cacheIni.close();

        pkg::Resolver r(install.folder(), install.ini());
        std::vector<pkg::Dependency> deps;
        std::string error;
        if (!r.resolve({map}, deps, &error))
            throw std::runtime_error(error);
        dependencies = deps.size();
        opened.push_back(map);
        for (const pkg::Dependency& d : deps)
            if (d.status == pkg::Status::Installed)
                opened.push_back(plat::toNative(d.where));
            else if (d.status == pkg::Status::InCache)
                opened.push_back(plat::toNative(r.cacheFile(d.where)));
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
};

void BM_DependenciesOfAMap(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        pkg::Resolver r(f.install.folder(), f.install.ini());
        std::vector<pkg::Dependency> deps;
        std::string error;
        if (!r.resolve({f.map}, deps, &error) || deps.size() != f.dependencies)
            state.SkipWithError("the dependencies differ");
        benchmark::DoNotOptimize(deps);
    }
    state.counters["dependencies"] = double(f.dependencies);
    state.counters["files_read"] = double(f.opened.size());
}
BENCHMARK(BM_DependenciesOfAMap)->Unit(benchmark::kMillisecond);

// The anchor: one listing of every game folder and a plain read of each
// package file the resolver opens.
void BM_ListingAndReadsOfDependencies(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    for (auto _ : state) {
        std::size_t n = f.install.listEveryFolder();
        for (const std::string& file : f.opened)
            n += bench::readWhole(file);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListingAndReadsOfDependencies)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
