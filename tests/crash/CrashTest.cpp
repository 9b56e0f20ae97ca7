// SPDX-License-Identifier: GPL-3.0-or-later
// Kill -9 of every write path: a child process writes in a loop (or runs a
// whole extraction with "Delete cache file after extracting") and is killed
// with SIGKILL at a random moment. After each kill the file holds the whole
// old or the whole new content, no package exists only in a deleted cache
// file, and once the next write has run no temporary of the killed one is
// left beside its target.
#include "app/App.h"
#include "cache/tests/CacheScenario.h"
#include "settings/CfgIO.h"
#include "settings/Ini.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::testing;
namespace fs = std::filesystem;

namespace {

// Kills per write path: a few hundred in all.
constexpr int kKills = 100;
constexpr int kExtractionKills = 60;

// The seed of this run, printed so that a failing run can be repeated with
// SORVANE_CRASH_SEED.
unsigned seed()
{
    static const unsigned s = [] {
        if (const char* env = std::getenv("SORVANE_CRASH_SEED"))
            return unsigned(std::strtoul(env, nullptr, 10));
        return unsigned(std::random_device{}());
    }();
    return s;
}

// Runs `work` in a child process. The child writes one byte to the pipe
// when it reaches the part to be interrupted; the parent then waits a random
// time below `window` and kills it. Returns true when the kill came before
// the child ended by itself.
bool runAndKill(const std::function<void(int readyFd)>& work, std::chrono::microseconds window, std::mt19937& rng)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        work(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    char byte = 0;
    const bool ready = ::read(fds[0], &byte, 1) == 1;
    ::close(fds[0]);
    if (ready) {
        std::uniform_int_distribution<long> delay(0, long(window.count()));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void signalReady(int fd)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(fd, &byte, 1);
    ::close(fd);
}

// The temporaries of atomic writes below `folder`: hidden names ending in ".tmp".
std::vector<std::string> temporaries(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name[0] == '.' && name.ends_with(".tmp"))
            out.push_back(e.path().string());
    }
    return out;
}

std::string settingsText(int generation)
{
    CCfgIO store;
    store.setValue("Sorv.Default", "UGame", "UT2004");
    store.setValue("Sorv.Paths", "UParms", "-generation " + std::to_string(generation));
    // Large enough that a write takes more than one system call.
    for (int i = 0; i < 400; ++i)
        store.setValue("Sorv.Filler", "Key" + std::to_string(i), std::string(100, char('a' + generation % 26)));
    return store.serialize();
}

} // namespace

TEST(CrashKill, SettingsFileWrite)
{
    Sandbox box;
    const std::string folder = box.tool() + "/";
    const std::string file = box.tool() + "/Sorv2004.ini";
    std::vector<std::string> versions = {settingsText(0), settingsText(1), settingsText(2)};
    box.write("tool/Sorv2004.ini", versions[0]);
    std::mt19937 rng(seed());
    SCOPED_TRACE("SORVANE_CRASH_SEED=" + std::to_string(seed()));

    int leftTemporaries = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        runAndKill(
            [&](int ready) {
                CCfgIO a, b;
                a.parse(versions[1]);
                b.parse(versions[2]);
                if (!a.writeCfg("Sorv2004.ini", folder))
                    return;
                signalReady(ready);
                for (int i = 0;; ++i)
                    if (!(i % 2 ? a : b).writeCfg("Sorv2004.ini", folder))
                        return;
            },
            std::chrono::milliseconds(3), rng);

        const std::string now = box.read("tool/Sorv2004.ini");
        ASSERT_TRUE(now == versions[0] || now == versions[1] || now == versions[2])
            << "a torn settings file of " << now.size() << " bytes";
        leftTemporaries += int(!temporaries(box.tool()).empty());

        // The next write removes what the killed one left.
        CCfgIO next;
        next.parse(versions[0]);
        ASSERT_TRUE(next.writeCfg("Sorv2004.ini", folder));
        ASSERT_EQ(box.read("tool/Sorv2004.ini"), versions[0]);
        ASSERT_EQ(temporaries(box.tool()), std::vector<std::string>{});
    }
    std::cout << "settings file: " << kKills << " kills, " << leftTemporaries << " left a temporary\n";
}

TEST(CrashKill, GameIniValueWrite)
{
    Sandbox box;
    const std::string head = "[Engine.Engine]\r\nRenderDevice=D3DDrv.D3DRenderDevice\r\n\r\n"
                             "[Core.System]\r\nPurgeCacheDays=";
    std::string tail = "\r\nSavePath=../Save\r\n\r\n[Engine.GameInfo]\r\n";
    for (int i = 0; i < 800; ++i)
        tail += "Line" + std::to_string(i) + "=" + std::string(60, 'v') + "\r\n";
    auto withValue = [&](const std::string& v) { return head + v + tail; };
    box.write("game/System/UT2004.ini", withValue("30"));
    const std::string settingsPath = box.game() + "\\System\\UT2004.ini";
    std::mt19937 rng(seed() + 1);
    SCOPED_TRACE("SORVANE_CRASH_SEED=" + std::to_string(seed()));

    const std::set<std::string> whole = {withValue("30"), withValue("111"), withValue("2222")};
    int leftTemporaries = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        runAndKill(
            [&](int ready) {
                CIni ini;
                ini.setIni(settingsPath);
                ini.setValue("Core.System", "PurgeCacheDays", "111");
                signalReady(ready);
                for (int i = 0;; ++i)
                    ini.setValue("Core.System", "PurgeCacheDays", i % 2 ? "111" : "2222");
            },
            std::chrono::milliseconds(3), rng);

        const std::string now = box.read("game/System/UT2004.ini");
        ASSERT_TRUE(whole.count(now)) << "a torn game ini of " << now.size() << " bytes";
        leftTemporaries += int(!temporaries(box.game()).empty());

        CIni next;
        next.setIni(settingsPath);
        ASSERT_TRUE(next.setValue("Core.System", "PurgeCacheDays", "30")) << next.lastError();
        ASSERT_EQ(box.read("game/System/UT2004.ini"), withValue("30"));
        ASSERT_EQ(temporaries(box.game()), std::vector<std::string>{});
    }
    std::cout << "game ini: " << kKills << " kills, " << leftTemporaries << " left a temporary\n";
}

namespace {

// A game folder with `n` cached packages of several extensions.
struct KilledExtraction : CacheScenario {
    std::vector<Entry> entries;
    std::vector<std::string> targets; // below the game folder

    explicit KilledExtraction(int n)
    {
        static const std::pair<const char*, const char*> kinds[] = {
            {".u", "System/"}, {".ut2", "Maps/"}, {".utx", "Textures/"}, {".uax", "Sounds/"}};
        for (int i = 0; i < n; ++i) {
            const auto& [ext, folder] = kinds[i % 4];
            const std::string name = "Pack" + std::to_string(i) + ext;
            entries.push_back({"GUID" + std::to_string(1000 + i) + "-1", name});
            targets.push_back(std::string(folder) + name);
        }
        writeIndex(cacheIni(entries));
        for (const Entry& e : entries)
            box.write("game/Cache/" + e.key + ".uxx", package(e.key));
    }

    static std::string package(const std::string& key) { return key + ":" + std::string(16 * 1024, 'p'); }

    // Starts a run on the sandbox and extracts every row with the delete box ticked.
    void extractAll(const std::function<void()>& beforeClick = {})
    {
        start();
        std::vector<int> all;
        for (int r = 0; r < list().listCount(); ++r)
            all.push_back(r);
        select(all);
        setDelete(true);
        if (beforeClick)
            beforeClick();
        ctl("btnCache", 0).click();
    }

    // The target of an entry, below the game folder.
    std::string targetOf(const std::string& key) const
    {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].key == key)
                return targets[i];
        return {};
    }

    // What any kill may leave: Cache.ini whole; each entry it names with its
    // cache file, or (renamed into place before the index was written) with
    // its package whole at its target; each package in its cache file or
    // whole at its target.
    void expectNothingLost()
    {
        const std::string index = this->index();
        bool wholeVersion = false;
        for (std::size_t k = 0; k <= entries.size() && !wholeVersion; ++k)
            wholeVersion = index == cacheIni(std::vector<Entry>(entries.begin() + long(k), entries.end()));
        EXPECT_TRUE(wholeVersion) << "a torn Cache.ini:\n" << index;
        for (const Entry& e : entriesOf(index)) {
            if (cacheFile(e.key)) {
                EXPECT_EQ(box.read("game/Cache/" + e.key + ".uxx"), package(e.key));
            } else {
                ASSERT_TRUE(inGame(targetOf(e.key))) << "Cache.ini names " << e.file << ", which exists nowhere";
                EXPECT_EQ(game(targetOf(e.key)), package(e.key)) << "a torn " << targetOf(e.key);
            }
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const bool cached = cacheFile(entries[i].key);
            const bool placed = inGame(targets[i]);
            EXPECT_TRUE(cached || placed) << entries[i].file << " exists nowhere";
            if (placed) {
                EXPECT_EQ(game(targets[i]), package(entries[i].key)) << "a torn " << targets[i];
            }
        }
    }
};

} // namespace

TEST(CrashKill, CacheIndexDuringAnExtractionWithDelete)
{
    constexpr int kEntries = 16;
    std::mt19937 rng(seed() + 2);
    SCOPED_TRACE("SORVANE_CRASH_SEED=" + std::to_string(seed()));

    // How long a whole run takes here: the kills land within it.
    std::chrono::microseconds window{};
    {
        KilledExtraction s(kEntries);
        std::chrono::steady_clock::time_point began;
        s.extractAll([&] { began = std::chrono::steady_clock::now(); });
        window = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        ASSERT_TRUE(s.messages().empty());
        ASSERT_TRUE(s.rows().empty());
    }

    int interrupted = 0;
    for (int kill = 0; kill < kExtractionKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        KilledExtraction s(kEntries);
        interrupted += runAndKill([&](int ready) { s.extractAll([&] { signalReady(ready); }); }, window * 11 / 10, rng);
        s.expectNothingLost();
        if (::testing::Test::HasFatalFailure())
            return;

        // The next run finishes the move and leaves no temporary; an entry
        // whose file was renamed into place is dropped through the
        // missing-file question.
        std::size_t questions = 0;
        for (const Entry& e : entriesOf(s.index()))
            if (!s.cacheFile(e.key)) {
                s.dialogs.answer(forms::mb::Yes);
                ++questions;
            }
        s.dialogs.forget();
        s.extractAll();
        EXPECT_EQ(s.messages().size(), questions);
        for (const auto& shown : s.messages())
            EXPECT_NE(shown.text.find("specified in the cache doesn't exists"), std::string::npos) << shown.text;
        EXPECT_EQ(s.index(), cacheIni({}));
        for (std::size_t i = 0; i < s.entries.size(); ++i)
            EXPECT_EQ(s.game(s.targets[i]), KilledExtraction::package(s.entries[i].key));
        EXPECT_EQ(temporaries(s.box.game()), std::vector<std::string>{});
        if (::testing::Test::HasFailure())
            return;
    }
    std::cout << "extraction: " << kExtractionKills << " kills, " << interrupted << " before the run ended\n";
}
