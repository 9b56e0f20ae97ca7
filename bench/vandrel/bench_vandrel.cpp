// SPDX-License-Identifier: GPL-3.0-or-later
// A walk over a 300-package demo beside a plain read of the same file, and a dump of a 100 MB
// demo beside the same reads and writes without decoding.
#include "Vandrel.h"
#include "packreader/testing/DemoWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace vt = vandrel::testing;

namespace {

// Swallows every message and answers 1. Files installs it so that a message raised during a timed
// run prints nothing from here.
int VD_API quietHandler(const char*, const char*, unsigned int)
{
    return 1;
}

// Owns one temporary directory and writes the three demos into it once. The file sizes are taken
// after writing, because the benchmarks multiply them by the iteration count to report throughput.
struct Files {
    fs::path dir;
    // The directory as text with a closing slash, handed to the library beside a bare file name;
    // dir serves the path joins made here.
    std::string folder;
    std::uintmax_t walkSize = 0, walk3000Size = 0, dumpSize = 0;

    Files()
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string. The
        // result is a directory of its own for each run, and two runs at once do not share files.
        std::string pattern = (fs::temp_directory_path() / "vandrel-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        folder = dir.string() + "/";

        for (int count : {300, 3000}) {
            std::vector<std::string> messages;
            // The 28 fixed GUID characters plus 1000 + i give 32: i = 0 ends in 1000, i = 2999 in
            // 3999. Starting at 1000 keeps the suffix at four digits; a count above 9000 would
            // make it five.
            for (int i = 0; i < count; ++i)
                messages.push_back(
                    vt::packageMessage({"Package" + std::to_string(i), "Package" + std::to_string(i) + ".u", 100000 + i,
                                        "5C1E7B2A4F7D11D9A0B1C2D3E4F5" + std::to_string(1000 + i), 1, 0}));
            // One message more than there are packages, yet the walks expect exactly 300 or 3000
            // records, so this one must not come back as a record.
            messages.push_back(vt::welcomeMessage("DM-Rankin", 30));
            const std::string name = count == 300 ? "walk.demo4" : "walk3000.demo4";
            vt::writeDemo(dir / name, messages);
            (count == 300 ? walkSize : walk3000Size) = fs::file_size(dir / name);
        }

        // 100 MB of frames, each packet holding a few messages in the two-byte form the dump reads.
        vt::Packet packet;
        for (int i = 0; i < 4; ++i)
            packet.messages.emplace_back("USES PKG=Package" + std::to_string(i) + " FNAME=Package" + std::to_string(i) +
                                             ".u SIZE=123456 GUID=5C1E7B2A4F7D11D9A0B1C2D3E4F50617 GEN=1 FLAGS=0",
                                         vt::LengthForm::TwoBytes);
        vt::DemoWriter writer;
        writer.add(packet);
        // Encoded once and then appended as raw bytes, so filling the file does not encode the
        // same packet again on each turn.
        const std::vector<std::uint8_t> later = vt::buildPacket(packet, false);
        // The size is tested before each append, so the demo holds whole packets only and ends at
        // or slightly past 100,000,000 bytes. That is why dumpSize is read from the file instead
        // of assumed.
        while (writer.bytes().size() < 100u * 1000u * 1000u)
            writer.addRawPacket(later);
        writer.write(dir / "dump.demo4");
        dumpSize = fs::file_size(dir / "dump.demo4");
        Vd_SetMessageHandler(quietHandler);
    }
    // The error_code overload reports failure without throwing, which matters in a destructor. The
    // dump and the anchor output lie in the same directory and go with it.
    ~Files()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on the first call and destroyed at program exit. Each benchmark calls this before its
// loop, which keeps the writing of the demos out of the measured time and installs the quiet
// handler before the library is used.
Files& files()
{
    static Files f;
    return f;
}

std::uintmax_t plainRead(const fs::path& path)
{
    // Static to keep 64 KB off the stack; all calls share it, so this function is for one thread
    // at a time.
    static char buffer[64 * 1024];
    int fd = ::open(path.c_str(), O_RDONLY);
    std::uintmax_t total = 0;
    // read gives 0 at the end of the file and -1 on an error, and either ends the loop.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
        total += static_cast<std::uintmax_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
    return total;
}

void BM_Walk300Packages(benchmark::State& state)
{
    Files& f = files();
    // The extra character is room for the terminating zero. The record only points at these
    // arrays, so they must live as long as it is in use.
    char guid[VD_GUID_CHARS + 1], package[VD_TEXT_CHARS + 1], fileName[VD_TEXT_CHARS + 1], level[VD_TEXT_CHARS + 1];
    PackInfo record{guid, package, 0, 0, 0, fileName, 0, level};
    for (auto _ : state) {
        int records = 0;
        for (int32_t r = FindFirstPack("walk.demo4", f.folder.c_str(), &record); r == VD_RECORD;
             r = FindNextPack(&record))
            ++records;
        // Takes no handle: the walk's state is held by the library, so each iteration closes its
        // walk before the next FindFirstPack. The closing is part of the measured time.
        FindClosePack();
        // Keeps a walk that stops early from being reported as a fast one.
        if (records != 300)
            state.SkipWithError("walk returned the wrong number of records");
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.walkSize));
}
BENCHMARK(BM_Walk300Packages)->Unit(benchmark::kMicrosecond);

void BM_PlainReadOfWalkDemo(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(f.dir / "walk.demo4"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.walkSize));
}
BENCHMARK(BM_PlainReadOfWalkDemo)->Unit(benchmark::kMicrosecond);

// Ten times the packages of the 300 walk, to show how the time grows: a cost proportional to the
// input leaves the bytes per second about equal, while a steeper one lowers them.
void BM_Walk3000Packages(benchmark::State& state)
{
    Files& f = files();
    char guid[VD_GUID_CHARS + 1], package[VD_TEXT_CHARS + 1], fileName[VD_TEXT_CHARS + 1], level[VD_TEXT_CHARS + 1];
    PackInfo record{guid, package, 0, 0, 0, fileName, 0, level};
    for (auto _ : state) {
        int records = 0;
        for (int32_t r = FindFirstPack("walk3000.demo4", f.folder.c_str(), &record); r == VD_RECORD;
             r = FindNextPack(&record))
            ++records;
        FindClosePack();
        if (records != 3000)
            state.SkipWithError("walk returned the wrong number of records");
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.walk3000Size));
}
BENCHMARK(BM_Walk3000Packages)->Unit(benchmark::kMicrosecond);

void BM_PlainReadOfWalk3000Demo(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(f.dir / "walk3000.demo4"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.walk3000Size));
}
BENCHMARK(BM_PlainReadOfWalk3000Demo)->Unit(benchmark::kMicrosecond);

void BM_Dump100MB(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state) {
        if (Vd_GetFileInfo("dump.demo4", f.folder.c_str()) != VD_OK)
            state.SkipWithError("dump failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.dumpSize));
    // The output's name is the demo's full name with "packs.txt" appended.
    state.counters["dump_bytes"] = static_cast<double>(fs::file_size(f.dir / "dump.demo4packs.txt"));
}
BENCHMARK(BM_Dump100MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainReadOfDumpDemo(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(f.dir / "dump.demo4"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.dumpSize));
}
BENCHMARK(BM_PlainReadOfDumpDemo)->Unit(benchmark::kMillisecond);

// The file work of a dump without the decoding: the demo read in 64 KB pieces, as many bytes
// as the dump holds written in 256 KB pieces to a new file beside it, which then takes the
// place of the previous output (names swapped, the old file removed). The writes follow the
// reads at the rate the dump's output grows.
void readsAndWrites(const fs::path& demo, const fs::path& output, std::uintmax_t demoSize, std::uintmax_t outputSize)
{
    constexpr std::size_t kRead = 64 * 1024, kWrite = 256 * 1024;
    static char readBuffer[kRead], writeBuffer[kWrite];
    int in = ::open(demo.c_str(), O_RDONLY);
    const std::string temp = (output.parent_path() / "~vdanchor").string();
    // O_EXCL makes the open fail if the name exists, so each call has to free the temporary name
    // before it returns.
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    std::uintmax_t read = 0, written = 0;
    for (ssize_t n; (n = ::read(in, readBuffer, kRead)) > 0;) {
        read += static_cast<std::uintmax_t>(n);
        // Multiplying first keeps the fraction. With a demo of 100,000,000 bytes and an output of
        // 50,000,000, eight full reads give 524,288 * 1/2 = 262,144, exactly one write piece.
        const std::uintmax_t due = read * outputSize / demoSize;
        for (; written + kWrite <= due; written += kWrite)
            (void)!::write(out, writeBuffer, kWrite);
    }
    // Writes what the proportional steps left over. For an output of 600,000 bytes, two full
    // pieces make 524,288 and the last write is cut to 75,712.
    for (; written < outputSize; written += kWrite)
        (void)!::write(out, writeBuffer, std::min<std::uintmax_t>(kWrite, outputSize - written));
    ::close(in);
    ::close(out);
    // An exchange needs both names to exist, so the first call, with no output yet, takes the
    // plain rename. After an exchange the temporary name holds the old output, which is then
    // removed.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, output.c_str(), RENAME_EXCHANGE) == 0)
        ::unlink(temp.c_str());
    else
        ::rename(temp.c_str(), output.c_str());
}

void BM_ReadsAndWritesOfDump(benchmark::State& state)
{
    Files& f = files();
    const fs::path dump = f.dir / "dump.demo4packs.txt";
    // Needed when this benchmark is run without the dump benchmark before it: the dump's size sets
    // how much to write.
    if (!fs::exists(dump))
        Vd_GetFileInfo("dump.demo4", f.folder.c_str());
    const std::uintmax_t dumpSize = fs::file_size(dump);
    const fs::path output = f.dir / "anchor.txt";
    for (auto _ : state)
        readsAndWrites(f.dir / "dump.demo4", output, f.dumpSize, dumpSize);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.dumpSize));
    state.counters["dump_bytes"] = static_cast<double>(fs::file_size(output));
}
BENCHMARK(BM_ReadsAndWritesOfDump)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
