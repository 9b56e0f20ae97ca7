// SPDX-License-Identifier: GPL-3.0-or-later
// A disk that fills up during an extraction. This program puts its own
// write and copy_file_range in front of the C library's: once armed, the
// files below the sandbox's game folder take only so many bytes more, then
// every further write into them fails with "No space left on device", as on
// a full disk. Folders can still be made, as on a disk whose last blocks
// went to file data.
#include "cache/tests/CacheScenario.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace sorv;
using namespace sorv::testing;
namespace fs = std::filesystem;

namespace {

struct FullDisk {
    std::string below; // native folder whose files are on the "disk"; "" when not armed
    std::int64_t left = 0;
};
FullDisk gDisk;

// True when the open file lies below the armed folder.
bool onTheDisk(int fd)
{
    if (gDisk.below.empty())
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    return std::string_view(path, std::size_t(n)).starts_with(gDisk.below);
}

// How much of `want` bytes the disk takes; -1 with ENOSPC when none.
ssize_t room(std::size_t want)
{
    if (gDisk.left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::int64_t take = std::min<std::int64_t>(gDisk.left, std::int64_t(want));
    gDisk.left -= take;
    return ssize_t(take);
}

struct Arm {
    Arm(const std::string& folder, std::int64_t bytes) { gDisk = {folder, bytes}; }
    ~Arm() { gDisk = {}; }
};

} // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count)
{
    using Fn = ssize_t (*)(int, const void*, size_t);
    static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "write"));
    if (count > 0 && onTheDisk(fd)) {
        const ssize_t take = room(count);
        if (take < 0)
            return -1;
        count = std::size_t(take);
    }
    return real(fd, buf, count);
}

extern "C" ssize_t copy_file_range(int in, off64_t* inOff, int out, off64_t* outOff, size_t len, unsigned flags)
{
    using Fn = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
    static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "copy_file_range"));
    if (len > 0 && onTheDisk(out)) {
        if (gDisk.left <= 0) {
            errno = ENOSPC;
            return -1;
        }
        len = std::size_t(std::min<std::int64_t>(gDisk.left, std::int64_t(len)));
        const ssize_t n = real(in, inOff, out, outOff, len, flags);
        if (n > 0)
            gDisk.left -= n;
        return n;
    }
    return real(in, inOff, out, outOff, len, flags);
}

namespace {

// Five packages of 16 KiB for five folders, only System/ there before.
struct FillingDisk : CacheScenario {
    std::vector<Entry> entries = {
        {"K0", "Pack0.u"}, {"K1", "Pack1.ut2"}, {"K2", "Pack2.utx"}, {"K3", "Pack3.uax"}, {"K4", "Pack4.u"}};
    std::vector<std::string> targets = {"System/Pack0.u", "Maps/Pack1.ut2", "Textures/Pack2.utx", "Sounds/Pack3.uax",
                                        "System/Pack4.u"};
    static std::string package(const std::string& key) { return key + std::string(16 * 1024, 'p'); }

    FillingDisk()
    {
        writeIndex(cacheIni(entries));
        for (const Entry& e : entries)
            box.write("game/Cache/" + e.key + ".uxx", package(e.key));
    }
};

std::vector<std::string> temporariesBelow(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().ends_with(".tmp"))
            out.push_back(e.path().string());
    return out;
}

} // namespace

TEST(FullDisk, AnExtractionStopsAtTheFirstFullDiskWithOneMessageAndLeavesTheRestUntouched)
{
    struct Case {
        const char* name;
        bool del;
    };
    for (const Case c : {Case{"copy", false}}) {
        SCOPED_TRACE(c.name);
        FillingDisk s;
        s.start();
        const std::string indexBefore = s.index();
        {
            // Room for two packages and half of the third.
            Arm full(s.box.game(), 2 * std::int64_t(FillingDisk::package("K0").size()) + 8000);
            s.extract({0, 1, 2, 3, 4}, c.del);
        }

        const auto shown = s.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].style, forms::mb::OkOnly | forms::mb::Exclamation);
        EXPECT_NE(shown[0].text.find("to '" + s.box.below("game/Textures/Pack2.utx") + "':\r\nNo space left on device"),
                  std::string::npos)
            << shown[0].text;
        EXPECT_NE(shown[0].text.find("2 entries were extracted"), std::string::npos) << shown[0].text;

        EXPECT_EQ(s.game("System/Pack0.u"), FillingDisk::package("K0"));
        EXPECT_EQ(s.game("Maps/Pack1.ut2"), FillingDisk::package("K1"));
        // No folder for an entry that is not written, nothing after the failure.
        EXPECT_FALSE(s.inGame("Textures"));
        EXPECT_FALSE(s.inGame("Sounds"));
        EXPECT_FALSE(s.inGame("System/Pack4.u"));
        EXPECT_EQ(temporariesBelow(s.box.game()), std::vector<std::string>{});
        for (const Entry& e : s.entries)
            EXPECT_EQ(s.box.read("game/Cache/" + e.key + ".uxx"), FillingDisk::package(e.key));
        EXPECT_EQ(s.index(), indexBefore);
        // The progress window ended at the failing entry.
        ASSERT_EQ(s.dialogs.progressRuns().size(), 1u);
        EXPECT_EQ(s.dialogs.progressRuns()[0].steps.size(), 3u);
        EXPECT_TRUE(s.dialogs.progressRuns()[0].ended);
    }
}

// A move within one file system renames: it needs no room, but the index
// written after it does. One message; every package is in place and the
// index on disk still names them (the next run drops them through its
// missing-file question), so nothing is lost.
TEST(FullDisk, AMoveRunOnAFullDiskShowsOneMessageAndLosesNothing)
{
    FillingDisk s;
    s.start();
    const std::string indexBefore = s.index();
    {
        Arm full(s.box.game(), 0);
        s.extract({0, 1, 2, 3, 4}, true);
    }
    const auto shown = s.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("Unable to write the cache index '" + s.box.below("game/Cache/Cache.ini") +
                                      "':\r\nNo space left on device",
                                  0),
              0u)
        << shown[0].text;
    for (std::size_t i = 0; i < s.entries.size(); ++i)
        EXPECT_EQ(s.game(s.targets[i]), FillingDisk::package(s.entries[i].key)) << s.targets[i];
    EXPECT_EQ(s.index(), indexBefore);
    EXPECT_EQ(temporariesBelow(s.box.game()), std::vector<std::string>{});
}
