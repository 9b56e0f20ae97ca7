// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Log.h"

#include "platform/Platform.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace plat {

namespace {

bool verbose = false;
// Held from the echo to the closing of the file, so that one thread's size check, rename and
// append never mix with another's.
std::mutex logMutex;

std::string timestamp()
{
    const std::tm t = localTime(std::time(nullptr));
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// Measures by seeking to the end; a file that cannot be opened or measured counts as 0.
std::uint64_t sizeOf(const std::string& native)
{
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return 0;
    std::uint64_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long at = std::ftell(f);
        size = at > 0 ? std::uint64_t(at) : 0;
    }
    std::fclose(f);
    return size;
}

} // namespace

std::string logFilePath()
{
    return logFolder() + (isWindows() ? "\\" : "/") + "sorvane.log";
}

void setLogVerbose(bool on)
{
    verbose = on;
}

bool logVerbose()
{
    return verbose;
}

void logLine(const std::string& text)
{
    std::string line = timestamp() + " ";
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would turn into "?".
    for (char c : text)
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    line += '\n';

    const std::lock_guard<std::mutex> lock(logMutex);
    if (verbose) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    const std::string file = logFilePath();
    // With 1048500 bytes in the file, a 76-byte line still fits; a 77-byte one renames it first.
    if (sizeOf(file) + line.size() > kLogLimit) {
        const std::string older = file + ".1";
        // On Windows rename refuses an existing target.
        std::remove(older.c_str());
        std::rename(file.c_str(), older.c_str());
    }
    if (std::FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

} // namespace plat
