// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Files.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace sorv::testing {

TempDir::TempDir(const std::string& prefix)
{
    // create_directory makes the folder only when no such entry exists, so
    // a name another process took is never shared.
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    // The counter keeps seeds apart within one process even when the device and the clock both
    // give the same value twice.
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^
                           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           counter++);
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = base / (prefix + "-" + std::to_string(random() % 1000000000000ULL));
        std::error_code ec;
        // The result is false both for a taken name and for an error, and either leads to another
        // random name. An unusable base folder therefore fails all 100 attempts and ends in the
        // throw below.
        if (fs::create_directory(p, ec)) {
            path_ = p.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder in " + base.string());
}

TempDir::~TempDir()
{
    // Entries a test made read-only must become writable to be removed. On
    // Windows a file that another process has just closed can refuse its
    // removal for a moment, so the removal is tried a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::error_code ec;
        // Each entry gets its permissions before increment() descends into it, so a folder that a
        // test locked can be opened. A failed walk only ends the loop; the removal is still tried.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::error_code ignored;
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        // The walk yields the entries below the root but not the root itself, which needs its own
        // bits before its entries can be removed.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
        // This overwrites the result of remove_all: what counts is that the folder is gone.
        if (!fs::exists(path_, ec) && !ec)
            return;
        // The waits double: 50, 100, 200, 400 and 800 ms. After the fifth attempt the folder is
        // left behind without an error.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 << attempt));
    }
}

std::string TempDir::write(const std::string& rel, const std::string& bytes) const
{
    const fs::path p = fs::path(path_) / fs::path(rel).make_preferred();
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    // close() flushes the buffer, so a late write failure shows in the stream only now. A failed
    // open is caught here too.
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    return p.string();
}

std::string TempDir::read(const std::string& rel) const
{
    std::ifstream in(fs::path(path_) / fs::path(rel).make_preferred(), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + rel);
    std::ostringstream s;
    // An empty file sets the fail bit of s, not of in, and still gives "".
    s << in.rdbuf();
    return s.str();
}

std::string TempDir::mkdir(const std::string& rel) const
{
    fs::create_directories(fs::path(path_) / fs::path(rel).make_preferred());
    return *this / rel;
}

std::string readAll(const std::string& file)
{
    std::ifstream in(fs::path(file), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only existence is tested, so a writer must rename a finished file into place if the caller is to
// read all of it. The file is looked for before the clock, so a zero limit still checks once.
bool waitForFile(const std::string& file, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool realDataAvailable()
{
    return fs::is_directory(SORVANE_REALDATA);
}

std::string realDataPath(const std::string& rel)
{
    return (fs::path(SORVANE_REALDATA) / rel).string();
}

} // namespace sorv::testing
