// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to Vandrel as a demo file: a whole walk, the dump, and the decoder.
#include "Vandrel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int VD_API quietHandler(const char* text, const char* title, unsigned int)
{
    // Touch every byte so that an unterminated text shows.
    volatile size_t n = std::strlen(text) + std::strlen(title);
    (void)n;
    return 1;
}

struct Workspace {
    std::string folder;
    std::string demo;

    Workspace()
    {
        struct stat st;
        const char* base = (::stat("/dev/shm", &st) == 0 && ::access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vandrel-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern + "/";
        demo = folder + "input.demo4";
        Vd_SetMessageHandler(quietHandler);
    }
    ~Workspace()
    {
        ::unlink(demo.c_str());
        ::unlink((demo + "packs.txt").c_str());
        ::rmdir(folder.c_str());
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

void writeInput(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    while (size) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            std::abort();
        data += n;
        size -= static_cast<size_t>(n);
    }
    ::close(fd);
}

void checkText(const char* buffer, size_t capacity)
{
    if (::memchr(buffer, 0, capacity) == nullptr)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Workspace& w = workspace();
    writeInput(w.demo, data, size);

    // Heap buffers of exactly the documented sizes, so that any write past them is caught.
    char* guid = new char[VD_GUID_CHARS + 1]();
    char* package = new char[VD_TEXT_CHARS + 1]();
    char* fileName = new char[VD_TEXT_CHARS + 1]();
    char* level = new char[VD_TEXT_CHARS + 1]();
    PackInfo record{guid, package, 0, 0, 0, fileName, 0, level};
    int calls = 0;
    int32_t r = FindFirstPack("input.demo4", w.folder.c_str(), &record);
    for (; r == VD_RECORD; r = FindNextPack(&record)) {
        checkText(guid, VD_GUID_CHARS + 1);
        checkText(package, VD_TEXT_CHARS + 1);
        checkText(fileName, VD_TEXT_CHARS + 1);
        if (++calls > 100000)
            std::abort(); // a walk that does not end
    }
    // The input is an ordinary file that opens: the walk ends at its end or on a refusal.
    if (r != VD_WALK_END && r != VD_END_OF_FILE)
        std::abort();
    checkText(level, VD_TEXT_CHARS + 1);
    FindClosePack();
    delete[] guid;
    delete[] package;
    delete[] fileName;
    delete[] level;

    // The dump of any input is written (the workspace is writable and far from full).
    if (Vd_GetFileInfo("input.demo4", w.folder.c_str()) != VD_OK)
        std::abort();

    if (size > 0) {
        const int32_t shift = static_cast<int8_t>(data[0]);
        unsigned char* region = new unsigned char[size];
        std::memcpy(region, data, size);
        Vd_DecodeSinglePacket(region, static_cast<int32_t>(size), shift);
        Vd_DecodeSinglePacket(region + 1, static_cast<int32_t>(size - 1), -1);
        delete[] region;
    }
    return 0;
}
