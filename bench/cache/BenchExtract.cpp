// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction of N cache entries into a game folder whose System folder
// already holds 2,000 files, each beside what a user would do by hand with
// the same files: a copy beside `cp -p` of them followed by one `sync`, a
// move (the delete box ticked) beside `mv` of them within one file system.
// Every run starts from a cache written afresh and flushed, outside the
// timing.
#include "bench/support/CacheIni.h"
#include "cache/Cache.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kResident = 2000;         // files the target folder holds before a run
constexpr std::size_t kPackage = 16384; // bytes of each package

struct ExtractionScene {
    fs::path game;
    int entries;

    explicit ExtractionScene(int n) : entries(n)
    {
        char tmpl[] = "/tmp/sorvane-bench-extract-XXXXXX";
        game = ::mkdtemp(tmpl);
        fs::create_directories(game / "System");
        for (int i = 0; i < kResident; ++i)
            std::ofstream(game / "System" / ("Resident" + std::to_string(i) + ".int"), std::ios::binary) << "r";
    }
    ~ExtractionScene()
    {
        std::error_code ec;
        fs::remove_all(game, ec);
    }
    static std::string key(int i) { return bench::GeneratedCacheIni::keyOf(i); }
    static std::string file(int i) { return "Package" + std::to_string(i) + ".u"; }

    // Removes the targets of an earlier run, then writes the cache folder
    // (or, for the shell anchors, a folder of the same files under their
    // target names) and flushes the disk.
    void fill(bool staged)
    {
        std::error_code ec;
        for (int i = 0; i < entries; ++i)
            fs::remove(game / "System" / file(i), ec);
        fs::remove_all(game / "Cache", ec);
        fs::remove_all(game / "Staged", ec);
        const fs::path from = game / (staged ? "Staged" : "Cache");
        fs::create_directories(from);
        const std::string package(kPackage, 'p');
        std::ofstream index;
        if (!staged) {
            index.open(from / "Cache.ini", std::ios::binary);
            index << "[Cache]\r\n";
        }
        for (int i = 0; i < entries; ++i) {
            std::ofstream(from / (staged ? file(i) : key(i) + ".uxx"), std::ios::binary) << package;
            if (!staged)
                index << key(i) << '=' << file(i) << "\r\n";
        }
        index.close();
        ::sync();
    }

    bool allPlaced() const
    {
        for (int i = 0; i < entries; ++i)
            if (fs::file_size(game / "System" / file(i)) != kPackage)
                return false;
        return true;
    }
};

// Runs a program with these arguments; true when it exits with 0.
bool run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void extraction(benchmark::State& state, bool del)
{
    ExtractionScene scene(int(state.range(0)));
    forms::ScriptedDialogs dialogs;
    sorv::App app(dialogs);
    app.settings.setValue(sorv::kSecPaths, "UPath", scene.game.string() + "\\");
    app.settings.setValue(sorv::kSecExtensions, "u", "System\\");
    forms::Form form("FSorvane");
    forms::Control& list = form.add(forms::Kind::List, "lstCache").multi(forms::MultiSelect::Extended);
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill(false);
        sorv::loadCacheList(app, list);
        for (int row = 0; row < list.listCount(); ++row)
            list.setSelected(row, true);
        state.ResumeTiming();
        sorv::extractSelected(app, list, del);
        state.PauseTiming();
        if (!dialogs.messages().empty())
            state.SkipWithError("the run showed a message");
        if (list.listCount() != (del ? 0 : scene.entries) || !scene.allPlaced())
            state.SkipWithError("the run did not place every package");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * scene.entries);
}

void BM_ExtractCopy(benchmark::State& state)
{
    extraction(state, false);
}

void BM_ExtractMove(benchmark::State& state)
{
    extraction(state, true);
}

// `cp -p` of the same files into the same folder, then one `sync`.
void BM_CpThenSync(benchmark::State& state)
{
    ExtractionScene scene(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill(true);
        std::vector<std::string> args{"cp", "-p", "-t", (scene.game / "System").string()};
        for (int i = 0; i < scene.entries; ++i)
            args.push_back((scene.game / "Staged" / ExtractionScene::file(i)).string());
        state.ResumeTiming();
        if (!run(args) || !run({"sync"}))
            state.SkipWithError("cp or sync failed");
    }
    state.SetItemsProcessed(state.iterations() * scene.entries);
}

// `mv` of the same files into the same folder, on the same file system.
void BM_Mv(benchmark::State& state)
{
    ExtractionScene scene(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill(true);
        std::vector<std::string> args{"mv", "-t", (scene.game / "System").string()};
        for (int i = 0; i < scene.entries; ++i)
            args.push_back((scene.game / "Staged" / ExtractionScene::file(i)).string());
        state.ResumeTiming();
        if (!run(args))
            state.SkipWithError("mv failed");
    }
    state.SetItemsProcessed(state.iterations() * scene.entries);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
}

BENCHMARK(BM_ExtractCopy)->Apply(sizes);
BENCHMARK(BM_CpThenSync)->Apply(sizes);
BENCHMARK(BM_ExtractMove)->Apply(sizes);
BENCHMARK(BM_Mv)->Apply(sizes);

} // namespace
