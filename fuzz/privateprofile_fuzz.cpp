// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the game-ini stand-in: on any file, a written value reads back, no
// other key's value and no other line changes, and a refused write (a bad
// name, a read-only or UTF-16 file) leaves the file as it was. No temporary
// file stays behind.
#include "platform/Platform.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Makes one ini write for each fuzzer input and compares the file and a set of reads before and
// after it. The input supplies a read-only flag, the section, key and value to write, up to twelve
// pairs of names to probe and, with what is left, the file's bytes. The probes are read before the
// write; afterwards a refused write must have changed nothing, and a successful one only the key
// it names. The file lies in one folder kept for the whole process and is rewritten for each
// input. A failed check aborts, so the fuzzer sees a crash.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "privateprofile_fuzz: %s\n", what);
        std::abort();
    }
}

// Owns a temporary folder with the one file in it. The destructor removes the file first, because
// rmdir needs an empty folder; after an abort it does not run and both stay on disk.
struct Workspace {
    std::string folder, file;
    Workspace()
    {
        struct stat st {};
        // On Linux /dev/shm is held in memory, which spares the disk the constant rewriting. /tmp
        // is used where it is missing or not writable.
        const char* base = (::stat("/dev/shm", &st) == 0 && ::access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/ini-fuzz-XXXXXX";
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real folder name afterwards.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        file = folder + "/Game.ini";
    }
    ~Workspace()
    {
        ::unlink(file.c_str());
        ::rmdir(folder.c_str());
    }
};

Workspace& workspace()
{
    // Created on the first call and reused by later inputs, so there is one folder per process.
    static Workspace w;
    return w;
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the file writable first, since an earlier input may have left it read-only. The stream
// closes on return, so the bytes are in the file before the caller changes its mode.
void writeAll(const std::string& path, const std::string& bytes)
{
    ::chmod(path.c_str(), 0644);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A folder that cannot be opened gives an empty list, which fails the caller's comparison with the
// one expected name.
std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
    }
    return names;
}

// The last entry is a marker and must stay last: nameFrom adds a real NUL byte for it, which a C
// string could not carry.
const char* const kParts[] = {"a", "A", "b",  "Core.System", "core.system", "",  " ", "\t", "=",    "[",
                              "]", ";", "\"", "'",           "\xE9",        "k", "K", "x",  "\r\n", "(NUL)"};

std::string nameFrom(FuzzedDataProvider& in)
{
    std::string out;
    const int n = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < n; ++i) {
        const std::size_t p = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kParts) - 1);
        if (p == std::size(kParts) - 1)
            out += '\0';
        else
            out += kParts[p];
    }
    return out;
}

// Counts the byte 1A as blank too, which std::isspace does not in the C locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string trimmed(std::string s)
{
    while (!s.empty() && isBlank(s.front()))
        s.erase(0, 1);
    while (!s.empty() && isBlank(s.back()))
        s.pop_back();
    return s;
}

// What a read of a written value gives: blanks trimmed, one pair of
// enclosing quotes removed.
std::string readForm(const std::string& value)
{
    std::string v = trimmed(value);
    // Trimming comes first, so blanks inside the quotes survive: a quoted " a " keeps both. The
    // size test stops a lone quote from counting as a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Blanks around a name and ASCII letter case do not matter, so " A" and "a" are the same name.
bool sameName(const std::string& a, const std::string& b)
{
    std::string x = trimmed(a), y = trimmed(b);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (low(x[i]) != low(y[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    Workspace& w = workspace();
    FuzzedDataProvider in(data, size);
    // True for one value in sixteen, and also when the data has run out, as the draw then gives 0.
    const bool readOnly = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    const std::string section = nameFrom(in), key = nameFrom(in), value = nameFrom(in);
    // Names probed before and after the write.
    std::vector<std::pair<std::string, std::string>> probes;
    const int n = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < n; ++i) {
        std::string s = nameFrom(in), k = nameFrom(in);
        probes.emplace_back(std::move(s), std::move(k));
    }
    const std::string before = in.ConsumeRemainingBytesAsString();
    writeAll(w.file, before);
    if (readOnly)
        ::chmod(w.file.c_str(), 0444);

    // Differs from an empty string, so a missing key can be told from an empty value. No name part
    // holds the byte 01, so the written value cannot equal it.
    const std::string def = "\x01?";
    // Filled before the write and in the order of probes, so old[i] belongs to probes[i].
    std::vector<std::string> old;
    for (const auto& [s, k] : probes)
        old.push_back(plat::getPrivateProfileString(s, k, def, w.file, 4096));

    plat::Result r = plat::writePrivateProfileString(section, key, value, w.file);
    const std::string after = readAll(w.file);
    // Stands before the branch on the result, so it covers refused and successful writes alike.
    check(folderNames(w.folder) == std::vector<std::string>{"Game.ini"}, "a temporary file stays behind");

    // A refusal must give a reason and leave the file the same byte for byte. The checks further
    // down suppose that a write took place.
    if (!r) {
        check(!r.error.empty(), "a refused write gives no reason");
        check(after == before, "a refused write changed the file");
        return 0;
    }
    check(!readOnly, "a read-only file was written");
    // These byte pairs are the UTF-16 byte order marks, little-endian and big-endian.
    check(!before.starts_with("\xFF\xFE") && !before.starts_with("\xFE\xFF"), "a UTF-16 file was written");
    check(plat::getPrivateProfileString(section, key, def, w.file, 4096) == readForm(value),
          "the written value does not read back");

    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& [s, k] = probes[i];
        // The written key may change, and its new value was checked above.
        if (sameName(s, section) && sameName(k, key))
            continue;
        if (s.find('\0') != std::string::npos || k.find('\0') != std::string::npos)
            continue; // a name cut at its NUL may be the written one
        check(plat::getPrivateProfileString(s, k, def, w.file, 4096) == old[i], "another key changed");
    }

    // One place of the file changed: what went away lies within one line.
    std::size_t p = 0;
    // p becomes the length of the common start and s that of the common end; what lies between
    // them is the change. From "a=1" to "a=2", p is 2, s is 0 and the removed text is "1".
    while (p < before.size() && p < after.size() && before[p] == after[p])
        ++p;
    std::size_t s = 0;
    // The limits keep the common end from overlapping the common start. From "aa" to "a", p is 1
    // and s must stay 0, so that the removed "a" is seen.
    while (s < before.size() - p && s < after.size() - p &&
           before[before.size() - 1 - s] == after[after.size() - 1 - s])
        ++s;
    // Empty when the write only inserted text, and then the check passes. A line break in it would
    // mean that the change reached past a single line.
    const std::string removed = before.substr(p, before.size() - p - s);
    check(removed.find_first_of("\r\n") == std::string::npos, "a line other than the key's changed");
    return 0;
}
