// SPDX-License-Identifier: GPL-3.0-or-later
// The first run's game search on a home folder of 100,000 files: files in
// the home folder itself and in documents, Wine prefixes of winetricks and
// Lutris, Steam with a second library of many compatibility prefixes, and
// one UT2004 in that library. The search lists a fixed set of folders one
// level deep, so the files the home holds cost only the listings of the
// folders that hold them.
#include "app/GameSearch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;

class BigHome {
public:
    static const BigHome& get()
    {
        static BigHome home;
        return home;
    }
    ~BigHome()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    sorv::SearchPlaces places;
    int files = 0;

private:
    BigHome()
    {
        std::string tmpl = (fs::temp_directory_path() / "sorvane-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create a temporary folder");
        root = tmpl;
        const fs::path home = root / "home";
        const fs::path lib = root / "games/SteamLibrary";

        file(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
             "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + (home / ".local/share/Steam").string() +
                 "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + lib.string() + "\"\n\t}\n}\n");
        fs::create_directories(home / ".steam");
        fs::create_directory_symlink(home / ".local/share/Steam", home / ".steam/steam");
        file(lib / "steamapps/common/Unreal Tournament 2004/System/UT2004.ini", "[Engine.Engine]\n");
        file(lib / "steamapps/common/Unreal Tournament 2004/System/UT2004.exe", "MZ");

        // 300 compatibility prefixes of other games, 40 files each.
        for (int p = 0; p < 300; ++p)
            for (int f = 0; f < 40; ++f)
                file(lib / "steamapps/compatdata" / std::to_string(200000 + p) / "pfx/drive_c/windows" /
                     ("f" + std::to_string(f)));
        // 60 winetricks prefixes and 40 Lutris games, 100 files each.
        for (int p = 0; p < 60; ++p)
            for (int f = 0; f < 100; ++f)
                file(home / ".local/share/wineprefixes" / ("pfx" + std::to_string(p)) / "drive_c/windows" /
                     ("f" + std::to_string(f)));
        for (int p = 0; p < 40; ++p)
            for (int f = 0; f < 100; ++f)
                file(home / "Games" / ("game" + std::to_string(p)) / "drive_c/Program Files" /
                     ("f" + std::to_string(f)));
        // The rest in the home folder itself and in documents.
        for (int f = 0; files < kFiles; ++f)
            file((f % 2 ? home / "Documents" : home) / ("note-" + std::to_string(f) + ".txt"));

        places.home = home.string();
        places.dataHome = (home / ".local/share").string();
        places.configHome = (home / ".config").string();
        places.systemRoot = (root / "sys").string();
    }

    void file(const fs::path& p, const std::string& bytes = "")
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        ++files;
    }
};

void BM_FindGameFolders(benchmark::State& state)
{
    const BigHome& home = BigHome::get();
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<std::string> folders = sorv::findGameFolders("UT2004", home.places);
        found = folders.size();
        benchmark::DoNotOptimize(folders.data());
    }
    if (found != 1)
        state.SkipWithError("the search does not find the one installation");
    state.counters["files"] = home.files;
}
BENCHMARK(BM_FindGameFolders)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
