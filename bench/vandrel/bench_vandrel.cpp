// A walk over a 300-package demo and a dump of a 100 MB demo, each beside a plain read of the
// same file.
#include "Vandrel.h"
#include "packreader/testing/DemoWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace vt = vandrel::testing;

namespace {

int VD_API quietHandler(const char *, const char *, unsigned int) { return 1; }

struct Files {
    fs::path dir;
    std::string folder;
    std::uintmax_t walkSize = 0, dumpSize = 0;

    Files()
    {
        std::string pattern = (fs::temp_directory_path() / "vandrel-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        folder = dir.string() + "/";

        std::vector<std::string> messages;
        for (int i = 0; i < 300; ++i)
            messages.push_back(vt::packageMessage({"Package" + std::to_string(i), "Package" + std::to_string(i) + ".u",
                                                   100000 + i, "5C1E7B2A4F7D11D9A0B1C2D3E4F5" + std::to_string(1000 + i),
                                                   1, 0}));
        messages.push_back(vt::welcomeMessage("DM-Rankin", 30));
        vt::writeDemo(dir / "walk.demo4", messages);
        walkSize = fs::file_size(dir / "walk.demo4");

        // 100 MB of frames, each packet holding a few messages in the two-byte form the dump reads.
        vt::Packet packet;
        for (int i = 0; i < 4; ++i)
            packet.messages.emplace_back("USES PKG=Package" + std::to_string(i) + " FNAME=Package" + std::to_string(i) +
                                             ".u SIZE=123456 GUID=5C1E7B2A4F7D11D9A0B1C2D3E4F50617 GEN=1 FLAGS=0",
                                         vt::LengthForm::TwoBytes);
        vt::DemoWriter writer;
        writer.add(packet);
        const std::vector<std::uint8_t> later = vt::buildPacket(packet, false);
        while (writer.bytes().size() < 100u * 1000u * 1000u)
            writer.addRawPacket(later);
        writer.write(dir / "dump.demo4");
        dumpSize = fs::file_size(dir / "dump.demo4");
        Vd_SetMessageHandler(quietHandler);
    }
    ~Files()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Files &files()
{
    static Files f;
    return f;
}

std::uintmax_t plainRead(const fs::path &path)
{
    static char buffer[64 * 1024];
    int fd = ::open(path.c_str(), O_RDONLY);
    std::uintmax_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
        total += static_cast<std::uintmax_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
    return total;
}

void BM_Walk300Packages(benchmark::State &state)
{
    Files &f = files();
    char guid[VD_GUID_CHARS + 1], package[VD_TEXT_CHARS + 1], fileName[VD_TEXT_CHARS + 1], level[VD_TEXT_CHARS + 1];
    PackInfo record{guid, package, 0, 0, 0, fileName, 0, level};
    for (auto _ : state) {
        int records = 0;
        for (int32_t r = FindFirstPack("walk.demo4", f.folder.c_str(), &record); r == VD_RECORD; r = FindNextPack(&record))
            ++records;
        FindClosePack();
        if (records != 300)
            state.SkipWithError("walk returned the wrong number of records");
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.walkSize));
}
BENCHMARK(BM_Walk300Packages)->Unit(benchmark::kMicrosecond);

void BM_PlainReadOfWalkDemo(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(f.dir / "walk.demo4"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.walkSize));
}
BENCHMARK(BM_PlainReadOfWalkDemo)->Unit(benchmark::kMicrosecond);

void BM_Dump100MB(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state) {
        if (Vd_GetFileInfo("dump.demo4", f.folder.c_str()) != VD_OK)
            state.SkipWithError("dump failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.dumpSize));
    state.counters["dump_bytes"] = static_cast<double>(fs::file_size(f.dir / "dump.demo4packs.txt"));
}
BENCHMARK(BM_Dump100MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainReadOfDumpDemo(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(f.dir / "dump.demo4"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.dumpSize));
}
BENCHMARK(BM_PlainReadOfDumpDemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
