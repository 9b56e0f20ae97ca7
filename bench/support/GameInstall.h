// SPDX-License-Identifier: GPL-3.0-or-later
// A game installation of real size for the benchmarks: 20,000 files over
// the game's folders (System, Maps, Textures, Sounds, Music, StaticMeshes,
// Animations, Cache), a main ini whose Paths= lines name them, and a
// Cache.ini. Named packages are real package files (pkgfile's builder);
// the rest are one-byte stand-ins. Removed at the end.
#pragma once

#include "pkgfile/testing/PackageBuilder.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

struct GameInstall {
    static constexpr int kFiles = 20000;

    std::filesystem::path game;
    // The folders and their share of the files, with the extension used.
    struct Folder {
        const char* name;
        const char* ext;
        int files;
    };
    mutable int replaced_[8] = {};
    static constexpr Folder kFolders[] = {
        {"System", "u", 4000},  {"Maps", "ut2", 3000},         {"Textures", "utx", 4000},   {"Sounds", "uax", 2500},
        {"Music", "umx", 1000}, {"StaticMeshes", "usx", 2500}, {"Animations", "ukx", 1500}, {"Cache", "uxx", 1500},
    };

    GameInstall()
    {
        char tmpl[] = "/tmp/sorvane-bench-install-XXXXXX";
        game = ::mkdtemp(tmpl);
        for (const Folder& f : kFolders) {
            std::filesystem::create_directories(game / f.name);
            for (int i = 0; i < f.files; ++i)
                std::ofstream(game / f.name / (std::string("Filler") + f.name + std::to_string(i) + "." + f.ext))
                    << "x";
        }
        std::ofstream ini(game / "System" / "UT2004.ini", std::ios::binary);
        ini << "[Core.System]\r\nPurgeCacheDays=30\r\nCachePath=../Cache\r\nCacheExt=.uxx\r\n";
        for (const Folder& f : kFolders)
            if (std::string(f.name) != "Cache")
                ini << "Paths=../" << f.name << "/*." << f.ext << "\r\n";
    }
    ~GameInstall()
    {
        std::error_code ec;
        std::filesystem::remove_all(game, ec);
    }
    GameInstall(const GameInstall&) = delete;
    GameInstall& operator=(const GameInstall&) = delete;

    std::string folder() const { return game.string() + "/"; }
    std::string ini() const { return (game / "System" / "UT2004.ini").string(); }

    // Replaces a filler file of the folder (so the count stays) with a
    // package file of that name.
    void putPackage(int folderIndex, const std::string& fileName, const pkg::testing::PackageBuilder& b,
                    std::size_t padding) const
    {
        const Folder& f = kFolders[folderIndex];
        const int k = replaced_[std::size_t(folderIndex)]++;
        std::filesystem::remove(game / f.name / (std::string("Filler") + f.name + std::to_string(k) + "." + f.ext));
        b.write((game / f.name / fileName).string(), padding);
    }

    // One listing of every game folder: every name read with readdir.
    std::size_t listEveryFolder() const
    {
        std::size_t n = 0;
        for (const Folder& f : kFolders) {
            std::vector<std::string> names;
            DIR* d = ::opendir((game / f.name).c_str());
            if (!d)
                continue;
            while (const dirent* e = ::readdir(d))
                names.emplace_back(e->d_name);
            ::closedir(d);
            n += names.size();
        }
        return n;
    }
};

// The whole file read, as a plain read of a package would.
inline std::size_t readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size();
}

} // namespace bench
