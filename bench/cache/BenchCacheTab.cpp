// SPDX-License-Identifier: GPL-3.0-or-later
// The Cache tab's first switch in a fresh process, over a Cache.ini of 10k,
// 100k and 1M entries: from the click of the tab's button to the list
// filled (the headless forms), beside inih's parse of the same file keeping
// every file name, also in a fresh process. Each measurement is a child
// process of its own (this program started again with --child); it reports
// the time and how much its resident memory grew. The counter
// `growth_B_per_entry` is that growth less the growth of the same switch
// over an empty index and less the file's own size, per entry.
#include "app/App.h"
#include "bench/support/CacheIni.h"
#include "entry/Program.h"
#include "forms/Dialogs.h"

#include <benchmark/benchmark.h>
#include <ini.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

long residentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

using Clock = std::chrono::steady_clock;

int keepName(void* user, const char* section, const char* name, const char* value)
{
    auto* names = static_cast<std::vector<std::string>*>(user);
    if (name && std::string_view(section) == "Cache")
        names->emplace_back(value);
    return 1;
}

// The child: one measurement, "nanoseconds growth-bytes rows" on stdout.
int child(const std::string& what, const std::string& root)
{
    const fs::path game = fs::path(root) / "game";
    if (what == "inih") {
        const long before = residentBytes();
        const auto t0 = Clock::now();
        std::vector<std::string> names;
        const int r = ini_parse((game / "Cache" / "Cache.ini").c_str(), keepName, &names);
        const auto t1 = Clock::now();
        std::printf("%lld %ld %zu\n", static_cast<long long>((t1 - t0).count()), residentBytes() - before,
                    r == 0 ? names.size() : 0);
        return 0;
    }
    ::setenv("SORVANE_HOME", (fs::path(root) / "tool").c_str(), 1);
    forms::ScriptedDialogs dialogs;
    sorv::App app(dialogs);
    sorv::startProgram(app);
    const long before = residentBytes();
    const auto t0 = Clock::now();
    app.main->ctl("optTab", 1).click();
    const auto t1 = Clock::now();
    std::printf("%lld %ld %d\n", static_cast<long long>((t1 - t0).count()), residentBytes() - before,
                app.main->ctl("lstCache").listCount());
    return 0;
}

// A game folder with a Cache.ini of n entries and a tool folder whose
// settings point at it, for the whole run of this program.
struct Install {
    fs::path root;
    std::uintmax_t indexBytes = 0;
    explicit Install(int n)
    {
        const bench::GeneratedCacheIni& g = bench::GeneratedCacheIni::get(n);
        root = g.game.parent_path() / (g.game.filename().string() + "-install");
        fs::create_directories(root / "game" / "Cache");
        fs::create_directories(root / "game" / "System");
        fs::create_directories(root / "tool");
        fs::copy_file(g.file, root / "game" / "Cache" / "Cache.ini", fs::copy_options::overwrite_existing);
        indexBytes = fs::file_size(g.file);
        std::ofstream(root / "game" / "System" / "User.ini", std::ios::binary) << "[DefaultPlayer]\r\nName=Player\r\n";
        std::ofstream(root / "game" / "System" / "UT2004.ini", std::ios::binary)
            << "[Core.System]\r\nPurgeCacheDays=30\r\n";
        std::ofstream(root / "tool" / "Sorv2004.ini", std::ios::binary)
            << "[Sorv.Default]\r\nUGame=UT2004\r\n\r\n[Sorv.Paths]\r\nUPath=" << (root / "game").string()
            << "\\\r\nUExec=System\\UT2004.exe\r\nSorvPath=" << (root / "tool").string()
            << "\\\r\nUDemos=Demos\\\r\n\r\n[Sorv.Cache.Extensions]\r\nu=System\\\r\nut2=Maps\\\r\nutx=Textures\\\r\n";
    }
    ~Install()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static const Install& get(int n)
    {
        static std::map<int, std::unique_ptr<Install>> all;
        auto& i = all[n];
        if (!i)
            i = std::make_unique<Install>(n);
        return *i;
    }
};

std::string self()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Runs one child; false when it failed.
bool measure(const std::string& what, const Install& install, double& seconds, long& growth, long& rows)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string program = self();
    std::vector<std::string> args{program, "--child", what, install.root.string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    long long ns = 0;
    if (std::sscanf(out.c_str(), "%lld %ld %ld", &ns, &growth, &rows) != 3)
        return false;
    seconds = double(ns) / 1e9;
    return true;
}

void run(benchmark::State& state, const char* what)
{
    const int n = int(state.range(0));
    const Install& install = Install::get(n);
    double growthSum = 0;
    for (auto _ : state) {
        double seconds = 0;
        long growth = 0, rows = 0;
        if (!measure(what, install, seconds, growth, rows) || rows != n) {
            state.SkipWithError("the child did not list every entry");
            return;
        }
        state.SetIterationTime(seconds);
        growthSum += double(growth);
    }
    const double growth = growthSum / double(state.iterations());
    // What the same switch costs over an empty index: code paged in for its
    // first run, the page's other controls.
    double seconds = 0;
    long fixed = 0, rows = 0;
    if (!measure(what, Install::get(0), seconds, fixed, rows))
        fixed = 0;
    state.counters["rss_growth_MB"] = growth / (1 << 20);
    state.counters["growth_B_per_entry"] = (growth - double(fixed) - double(install.indexBytes)) / n;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_CacheTabFirstSwitch(benchmark::State& state)
{
    run(state, "tab");
}

void BM_InihFreshProcess(benchmark::State& state)
{
    run(state, "inih");
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_CacheTabFirstSwitch)->Apply(sizes);
BENCHMARK(BM_InihFreshProcess)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--child")
        return child(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
