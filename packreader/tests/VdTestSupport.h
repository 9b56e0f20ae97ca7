// SPDX-License-Identifier: MIT
// Shared helpers of the Vandrel tests: temporary folders, captured messages, walks.
#ifndef VANDREL_TESTS_SUPPORT_H
#define VANDREL_TESTS_SUPPORT_H

#include "Vandrel.h"
#include "packreader/testing/DemoWriter.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include "tests/portable/PortableSystem.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace vdtest {

namespace fs = std::filesystem;

// The shared temporary folder (tests/support) as these tests use it.
class TempDir {
public:
    const fs::path& path() const { return m_path; }
    // The folder as the library takes it: with a trailing separator.
    std::string folder() const { return m_path.string() + "/"; }

private:
    sorv::testing::TempDir m_dir{"vandrel-test"};
    fs::path m_path{m_dir.path()};
};

struct Captured {
    std::string text;
    std::string title;
    unsigned type;
    bool operator==(const Captured&) const = default;
};

inline std::vector<Captured>& capturedMessages()
{
    static std::vector<Captured> messages;
    return messages;
}

inline int VD_API captureHandler(const char* text, const char* title, unsigned int type)
{
    capturedMessages().push_back({text, title, type});
    return 1;
}

inline void PrintTo(const Captured& m, std::ostream* os)
{
    *os << "{\"" << m.text << "\", \"" << m.title << "\", 0x" << std::hex << m.type << std::dec << "}";
}

// Every test of this fixture sees the library's messages in capturedMessages().
class CapturingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capturedMessages().clear();
        Vd_SetMessageHandler(captureHandler);
    }
    void TearDown() override
    {
        FindClosePack();
        Vd_SetMessageHandler(nullptr);
    }
    TempDir m_dir;
};

// A PackInfo with its own buffers, filled with a marker so untouched fields show.
struct Record {
    char guid[VD_GUID_CHARS + 1];
    char package[VD_TEXT_CHARS + 1];
    char fileName[VD_TEXT_CHARS + 1];
    char level[VD_TEXT_CHARS + 1];
    PackInfo info;

    Record() : info{guid, package, 0, 0, 0, fileName, 0, level}
    {
        std::fill(std::begin(guid), std::end(guid), 0);
        std::fill(std::begin(package), std::end(package), 0);
        std::fill(std::begin(fileName), std::end(fileName), 0);
        std::fill(std::begin(level), std::end(level), 0);
    }
    Record(const Record&) = delete;
};

struct Entry {
    std::string package, fileName, guid;
    int32_t size = 0, generation = 0, flags = 0;
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "{" << e.package << ", " << e.fileName << ", " << e.guid << ", size " << e.size << ", gen " << e.generation
        << ", flags " << e.flags << "}";
}

inline Entry entryOf(const Record& r)
{
    return {r.package, r.fileName, r.guid, r.info.nFileSize, r.info.nGeneration, r.info.nFlags};
}

struct Walk {
    std::vector<Entry> entries; // one per result VD_RECORD
    int32_t last = VD_RECORD;   // the first result other than VD_RECORD
    std::string level;
    int32_t tickRate = 0;
};

// A whole walk: FindFirstPack, FindNextPack while 1, FindClosePack.
inline Walk walkDemo(const std::string& folder, const std::string& file, int maxCalls = 10000)
{
    Record r;
    Walk w;
    int32_t result = FindFirstPack(file.c_str(), folder.c_str(), &r.info);
    for (int i = 0; result == VD_RECORD && i < maxCalls; ++i) {
        w.entries.push_back(entryOf(r));
        result = FindNextPack(&r.info);
    }
    w.last = result;
    w.level = r.level;
    w.tickRate = r.info.nTickRate;
    FindClosePack();
    return w;
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

#if !defined(_WIN32) // a forked child
// What a call made in a child process returned and showed.
struct ChildRun {
    bool finished = false; // the child returned within its time (it was not stopped)
    int32_t result = 0;
    std::vector<Captured> messages;
};

// Runs `call` in a forked child, which sees the library's messages through captureHandler.
// An alarm stops the child after `seconds`, so a call that blocks fails instead of hanging.
// Limits the call sets (file size, signals) stay in the child.
inline ChildRun runInChild(const std::function<int32_t()>& call, unsigned seconds = 10)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        capturedMessages().clear();
        Vd_SetMessageHandler(captureHandler);
        const int32_t result = call();
        std::string out(reinterpret_cast<const char*>(&result), sizeof(result));
        auto put = [&out](const std::string& s) {
            const uint32_t n = static_cast<uint32_t>(s.size());
            out.append(reinterpret_cast<const char*>(&n), sizeof(n));
            out += s;
        };
        for (const Captured& m : capturedMessages()) {
            put(m.text);
            put(m.title);
            put(std::to_string(m.type));
        }
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                ::_exit(3);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string in;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof(buffer))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        in.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildRun run;
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && in.size() >= sizeof(int32_t);
    if (!run.finished)
        return run;
    std::memcpy(&run.result, in.data(), sizeof(int32_t));
    size_t at = sizeof(int32_t);
    auto get = [&in, &at]() {
        uint32_t n = 0;
        std::memcpy(&n, in.data() + at, sizeof(n));
        at += sizeof(n);
        std::string s = in.substr(at, n);
        at += n;
        return s;
    };
    while (at < in.size()) {
        Captured m;
        m.text = get();
        m.title = get();
        m.type = static_cast<unsigned>(std::stoul(get()));
        run.messages.push_back(m);
    }
    return run;
}
#endif

} // namespace vdtest

#endif
