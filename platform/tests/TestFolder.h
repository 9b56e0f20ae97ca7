// Small fixtures for the platform and settings tests: a temporary folder
// with file helpers, scoped environment variables and the real game files.
#pragma once

#include "tests/portable/Portable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace sorvtest {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        path_ = portable::makeTempFolder("sorvane");
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Writes `bytes` to `rel` (parents created).
    std::string write(const std::string& rel, const std::string& bytes) const
    {
        fs::path p = fs::path(path_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        return p.string();
    }
    std::string read(const std::string& rel) const { return readAll(path_ + "/" + rel); }
    std::string mkdir(const std::string& rel) const
    {
        fs::create_directories(fs::path(path_) / rel);
        return path_ + "/" + rel;
    }

    static std::string readAll(const std::string& native)
    {
        std::ifstream in(native, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_;
};

// Sets (or with nullptr unsets) an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            portable::setEnv(name, value);
        else
            portable::unsetEnv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (old_)
            portable::setEnv(name_.c_str(), old_->c_str());
        else
            portable::unsetEnv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

inline std::string realData(const std::string& rel)
{
    return std::string(SORVANE_REALDATA) + "/" + rel;
}

inline bool haveRealData()
{
    return fs::is_directory(SORVANE_REALDATA);
}

// Waits for a file that a started program writes (it runs detached).
inline bool waitForFile(const std::string& native, std::chrono::seconds limit = std::chrono::seconds(20))
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(native))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace sorvtest
