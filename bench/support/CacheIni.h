// SPDX-License-Identifier: GPL-3.0-or-later
// A big Cache.ini for the benchmarks, as the game writes it: one section, a
// 32-digit hex key and a package file name per line, LF line ends. It lies
// in Cache/ of a temporary game folder removed at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace bench {

struct GeneratedCacheIni {
    static constexpr int kEntries = 100000;

    std::filesystem::path game; // the game folder
    std::filesystem::path file; // game/Cache/Cache.ini
    int entries = 0;

    explicit GeneratedCacheIni(int n = kEntries) : entries(n)
    {
        char tmpl[] = "/tmp/sorvane-bench-XXXXXX";
        game = ::mkdtemp(tmpl);
        std::filesystem::create_directories(game / "Cache");
        file = game / "Cache" / "Cache.ini";
        std::ofstream out(file, std::ios::binary);
        out << "[Cache]\n";
        for (int i = 0; i < n; ++i)
            out << keyOf(i) << "=Package" << i << (i % 3 == 0 ? ".u" : i % 3 == 1 ? ".utx" : ".ut2") << '\n';
        out << '\n';
    }
    ~GeneratedCacheIni()
    {
        std::error_code ec;
        std::filesystem::remove_all(game, ec);
    }
    GeneratedCacheIni(const GeneratedCacheIni&) = delete;
    GeneratedCacheIni& operator=(const GeneratedCacheIni&) = delete;

    // The key of entry i (0-based), unique per i.
    static std::string keyOf(int i)
    {
        char key[40];
        std::snprintf(key, sizeof key, "%08X%08X%08X%08X", unsigned(i) * 2654435761u, unsigned(i),
                      unsigned(i) ^ 0x5A5A5A5Au, unsigned(i) * 40503u);
        return key;
    }

    std::string folder() const { return file.parent_path().string() + "/"; }

    // One file per size for the whole run of a benchmark program.
    static const GeneratedCacheIni& get(int n = kEntries)
    {
        static std::map<int, std::unique_ptr<GeneratedCacheIni>> files;
        auto& f = files[n];
        if (!f)
            f = std::make_unique<GeneratedCacheIni>(n);
        return *f;
    }
};

} // namespace bench
