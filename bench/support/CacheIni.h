// A big Cache.ini for the benchmarks, as the game writes it: one section, a
// 32-digit hex key and a package file name per line, LF line ends. It lies
// in Cache/ of a temporary game folder removed at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

struct GeneratedCacheIni {
    static constexpr int kEntries = 100000;

    std::filesystem::path game; // the game folder
    std::filesystem::path file; // game/Cache/Cache.ini

    GeneratedCacheIni()
    {
        char tmpl[] = "/tmp/sorvane-bench-XXXXXX";
        game = ::mkdtemp(tmpl);
        std::filesystem::create_directories(game / "Cache");
        file = game / "Cache" / "Cache.ini";
        std::ofstream out(file, std::ios::binary);
        out << "[Cache]\n";
        char key[40];
        for (int i = 0; i < kEntries; ++i) {
            std::snprintf(key, sizeof key, "%08X%08X%08X%08X", unsigned(i) * 2654435761u, unsigned(i),
                          unsigned(i) ^ 0x5A5A5A5Au, unsigned(i) * 40503u);
            out << key << "=Package" << i << (i % 3 == 0 ? ".u" : i % 3 == 1 ? ".utx" : ".ut2") << '\n';
        }
        out << '\n';
    }
    ~GeneratedCacheIni()
    {
        std::error_code ec;
        std::filesystem::remove_all(game, ec);
    }
    GeneratedCacheIni(const GeneratedCacheIni&) = delete;
    GeneratedCacheIni& operator=(const GeneratedCacheIni&) = delete;

    // One file for the whole run of a benchmark program.
    static const GeneratedCacheIni& get()
    {
        static GeneratedCacheIni f;
        return f;
    }
};

} // namespace bench
