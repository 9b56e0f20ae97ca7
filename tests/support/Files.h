// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a test: a temporary folder that goes with everything in it,
// whole-file reads and the real game files of tests/data. Part of the
// low-level test support (sorvane_testbase): only the C++ library, no layer
// of the program, so that every test program can use it on POSIX and on
// Windows alike.
#pragma once

#include <chrono>
#include <string>

namespace sorv::testing {

// A fresh empty folder in the system's temporary folder, named `prefix`
// and a unique suffix; removed with everything in it at the end, entries a
// test made read-only included.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "sorvane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, native, without a closing separator.
    const std::string& path() const { return path_; }
    // path() + "/" + rel.
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Writes `bytes` to `rel` ("/"-separated, parents created) and returns
    // the file's path; throws when it cannot.
    std::string write(const std::string& rel, const std::string& bytes) const;
    // The bytes of `rel`; throws when it cannot be read.
    std::string read(const std::string& rel) const;
    // Makes the folder `rel` (parents too) and returns its path.
    std::string mkdir(const std::string& rel) const;

private:
    std::string path_;
};

// The bytes of a file; "" when it cannot be read.
std::string readAll(const std::string& file);

// Waits until `file` exists (a started program writes it); false when it
// has not appeared within `limit`.
bool waitForFile(const std::string& file, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The real game files of tests/data (`rel` below it, "/"-separated). They
// are part of the repository, so realDataAvailable() is true in any clone.
bool realDataAvailable();
std::string realDataPath(const std::string& rel);

} // namespace sorv::testing
