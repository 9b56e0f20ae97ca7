// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a real X server (Xvfb), each beside its anchor:
// - start-up: from the start of the process to the main window mapped,
//   beside a bare Qt window of the same size, and beside that window with
//   one label of text;
// - the Cache tab over 100,000 entries in the real window (the list filled
//   and painted), beside inih reading the same Cache.ini.
#include "app/App.h"
#include "app/MainWindow.h"
#include "bench/gui/XServer.h"
#include "bench/support/CacheIni.h"
#include "entry/Program.h"
#include "gui/qt/QtDialogs.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <ini.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

bench::XServer* gServer = nullptr;
fs::path gRoot;              // temporary folder of the run
fs::path gBin;               // the folder of this program, the program and the anchor
int gWidth = 0, gHeight = 0; // the main window's size once seen

fs::path selfFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return fs::current_path();
    buf[n] = 0;
    return fs::path(buf).parent_path();
}

// A sample installation made by scripts/make-sample into root/name.
fs::path makeSample(const std::string& name)
{
    const fs::path dest = gRoot / name;
    const std::string cmd = "SORVANE_BIN='" + gBin.string() + "' '" SORVANE_SOURCE_DIR "/scripts/make-sample' '" +
                            dest.string() + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return {};
    return dest;
}

std::vector<std::string> childEnvironment(const fs::path& tool, const fs::path& home)
{
    return {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (gRoot / "config").string(),
        "XDG_CACHE_HOME=" + (gRoot / "cache").string(),
        "XDG_RUNTIME_DIR=" + (gRoot / "run").string(),
        "WINEPREFIX=" + (gRoot / "wine").string(),
        "SORVANE_HOME=" + tool.string(),
        "DISPLAY=" + gServer->display(),
        "QT_QPA_PLATFORM=xcb",
        // No session bus: nothing is started to provide one.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (gRoot / "run" / "no-bus").string(),
    };
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<char*> a, e;
    for (const auto& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    for (const auto& s : env)
        e.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Starts `argv` and times it from the start of the process to its first
// top-level window mapped; the process is then ended.
void timeToMap(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& tool,
               const fs::path& home)
{
    bench::MapWatch watch(gServer->display());
    if (!watch.ok()) {
        state.SkipWithError("cannot reach the X server");
        return;
    }
    const auto env = childEnvironment(tool, home);
    long rssKb = 0;
    for (auto _ : state) {
        watch.drain();
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = spawn(argv, env);
        if (pid < 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        const auto m = watch.waitForMap(pid, std::chrono::seconds(20));
        if (m.seen) {
            state.SetIterationTime(std::chrono::duration<double>(m.at - start).count());
            rssKb = bench::residentKb(pid);
            gWidth = gWidth ? gWidth : m.width;
            gHeight = gHeight ? gHeight : m.height;
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (!m.seen) {
            state.SkipWithError("no window was mapped");
            return;
        }
    }
    state.counters["rss_MB"] = double(rssKb) / 1024.0;
}

// The home folder of a run: "home", or with `userIcons` "home-icons", a
// home whose ~/.local/share/icons holds a hicolor theme without an icon
// cache, as programs installed for one user leave it on many desktops.
fs::path homeFor(bool userIcons)
{
    if (!userIcons)
        return gRoot / "home";
    const fs::path home = gRoot / "home-icons";
    const fs::path theme = home / ".local/share/icons/hicolor";
    std::error_code ec;
    fs::create_directories(theme / "48x48/apps", ec);
    fs::copy_file("/usr/share/icons/hicolor/index.theme", theme / "index.theme", fs::copy_options::skip_existing, ec);
    return home;
}

// The start-up runs come in short repetitions, shuffled among those of the
// anchors (see main), so a change in the machine's load falls on both.
constexpr double kStartupMinTime = 0.4;
constexpr int kStartupRepetitions = 5;

// Arg 0: a plain home folder; 1: a home with a user icon folder.
void BM_StartupToMainWindowMapped(benchmark::State& state)
{
    static const fs::path sample = makeSample("start");
    if (sample.empty()) {
        state.SkipWithError("scripts/make-sample failed");
        return;
    }
    // SORVANE_BENCH_PROGRAM names another build of the program to time.
    const char* other = std::getenv("SORVANE_BENCH_PROGRAM");
    timeToMap(state, {other && *other ? std::string(other) : (gBin / "Sorvane2004").string()}, sample / "tool",
              homeFor(state.range(0) != 0));
}
BENCHMARK(BM_StartupToMainWindowMapped)
    ->ArgName("user_icons")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kStartupMinTime)
    ->Repetitions(kStartupRepetitions);

void BM_BareQtWindowMapped(benchmark::State& state)
{
    const std::string size = std::to_string(gWidth ? gWidth : 385) + "x" + std::to_string(gHeight ? gHeight : 427);
    state.SetLabel(size);
    timeToMap(state, {(gBin / "bare-qt-window").string(), size}, gRoot / "home", homeFor(state.range(0) != 0));
}
BENCHMARK(BM_BareQtWindowMapped)
    ->ArgName("user_icons")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kStartupMinTime)
    ->Repetitions(kStartupRepetitions);

// The same bare window with one label of text: the floor of any window
// that draws text, fontconfig and FreeType included. Shown beside the
// anchor, not in its place.
void BM_BareQtWindowWithLabelMapped(benchmark::State& state)
{
    const std::string size = std::to_string(gWidth ? gWidth : 385) + "x" + std::to_string(gHeight ? gHeight : 427);
    state.SetLabel(size);
    timeToMap(state, {(gBin / "bare-qt-window").string(), size, "label"}, gRoot / "home", homeFor(false));
}
BENCHMARK(BM_BareQtWindowWithLabelMapped)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kStartupMinTime)
    ->Repetitions(kStartupRepetitions);

// The Cache tab shown over a 100,000-entry Cache.ini in the real window:
// the tab's loading steps, then the window painted.
void BM_CacheTab100k(benchmark::State& state)
{
    static const fs::path sample = makeSample("cache");
    if (sample.empty()) {
        state.SkipWithError("scripts/make-sample failed");
        return;
    }
    fs::copy_file(bench::GeneratedCacheIni::get().file, sample / "game" / "Cache" / "Cache.ini",
                  fs::copy_options::overwrite_existing);
    ::setenv("SORVANE_HOME", (sample / "tool").c_str(), 1);
    sorvqt::QtDialogs dialogs;
    {
        sorv::App app(dialogs);
        sorv::startProgram(app);
        sorvqt::FormWindow* win = dialogs.mainWindow();
        for (int i = 0; i < 200 && !(win->windowHandle() && win->windowHandle()->isExposed()); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            ::usleep(5000);
        }
        const long before = bench::residentKb(::getpid());
        forms::Control& list = app.main->ctl("lstCache");
        for (auto _ : state) {
            sorv::swapTabs(app, 1);
            win->repaint();
            QApplication::processEvents();
        }
        if (list.listCount() != bench::GeneratedCacheIni::kEntries)
            state.SkipWithError("the list is not full");
        state.counters["rss_growth_MB"] = double(bench::residentKb(::getpid()) - before) / 1024.0;
        state.SetItemsProcessed(state.iterations() * bench::GeneratedCacheIni::kEntries);
        dialogs.closeAll();
    }
}
BENCHMARK(BM_CacheTab100k)->Unit(benchmark::kMillisecond);

int keepName(void* user, const char* section, const char* name, const char* value)
{
    auto* names = static_cast<std::vector<std::string>*>(user);
    if (name && std::string_view(section) == "Cache")
        names->emplace_back(value);
    return 1;
}

void BM_InihCacheIni100k(benchmark::State& state)
{
    const auto& file = bench::GeneratedCacheIni::get().file;
    std::size_t n = 0;
    for (auto _ : state) {
        std::vector<std::string> names;
        if (ini_parse(file.c_str(), keepName, &names) != 0)
            state.SkipWithError("inih failed");
        n = names.size();
        benchmark::DoNotOptimize(names);
    }
    if (n != std::size_t(bench::GeneratedCacheIni::kEntries))
        state.SkipWithError("inih did not read every entry");
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_InihCacheIni100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    char tmpl[] = "/tmp/sorvane-bench-gui-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    gRoot = tmpl;
    for (const char* d : {"home", "config", "cache", "run", "wine"})
        fs::create_directories(gRoot / d);
    ::chmod((gRoot / "run").c_str(), 0700);
    gBin = selfFolder();

    bench::XServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "bench_gui: Xvfb could not be started\n");
        fs::remove_all(gRoot);
        return 1;
    }
    gServer = &server;
    for (const auto& kv : childEnvironment(gRoot / "home", gRoot / "home")) {
        const auto eq = kv.find('=');
        if (kv.compare(0, eq, "PATH") != 0)
            ::setenv(kv.substr(0, eq).c_str(), kv.c_str() + eq + 1, 1);
    }

    int rc = 0;
    {
        QApplication qapp(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setQuitOnLastWindowClosed(false);
        // The repetitions of the benchmarks run in a random order, unless
        // the command line says otherwise.
        std::vector<char*> args(argv, argv + argc);
        bool interleaving = false;
        for (char* a : args)
            interleaving = interleaving || std::string_view(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
        static char shuffle[] = "--benchmark_enable_random_interleaving=true";
        if (!interleaving)
            args.insert(args.begin() + 1, shuffle);
        int count = int(args.size());
        args.push_back(nullptr);
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data()))
            rc = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ec;
    fs::remove_all(gRoot, ec);
    return rc;
}
