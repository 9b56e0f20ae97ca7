// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-uz2: compresses files into the .uz2 form of the redirect servers
// and expands .uz2 files. Each output is written to a temporary beside its
// place and takes its name only when it is complete.
#include "uz2/Uz2.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Streams each named file through uz2::Compressor or uz2::Expander and gives the result its final
// name only after success. main reads the arguments, works out every output name and calls convert
// once per file; a file that fails sets the exit status to 1 and the batch goes on. One Batch is
// shared by all files and draws a progress line on standard error. Code that prints a message
// calls endLine first, or the message would land on that line.
const char kHelp[] = "Usage: sorvane-uz2 compress [-o DIR] [--force] FILE...\n"
                     "       sorvane-uz2 expand [-o DIR] [--force] FILE.uz2...\n"
                     "\n"
                     "Compresses game packages into the .uz2 form that UT2003 and UT2004 redirect\n"
                     "servers serve, and expands .uz2 files back.\n"
                     "\n"
                     "  compress   writes FILE.uz2 for each FILE\n"
                     "  expand     writes each FILE.uz2 as FILE (the name without .uz2)\n"
                     "\n"
                     "Options:\n"
                     "  -o DIR     write the outputs into DIR instead of beside each input\n"
                     "  --force    replace an existing output (without it, an existing output is\n"
                     "             kept and the file is skipped with a message)\n"
                     "  --help     show this help\n"
                     "  --version  show the version\n"
                     "\n"
                     "Each output is written to a temporary file and takes its name when complete.\n"
                     "A batch that lasts more than a second shows its progress on standard error.\n"
                     "\n"
                     "Exit status: 0 when every file was written; 1 when a file could not be read or\n"
                     "written, is damaged (the message names the file and the byte offset; no output\n"
                     "is left) or its output exists; 2 for wrong arguments.\n";

// Files are read in pieces of this size, so a large package is not loaded whole by convert.
constexpr std::size_t kReadBytes = 64 * 1024;

std::string show(const fs::path& p)
{
    return p.string();
}

// Time is counted from the start of the batch, not of a file, so many small files that together
// take over a second also show progress.
struct Batch {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown{};
    bool progressShown = false;
    std::size_t total = 0;

    // The line "sorvane-uz2: N/TOTAL NAME PERCENT%" once the batch has lasted
    // a second, renewed at most ten times a second.
    void progress(std::size_t done, const fs::path& file, std::uint64_t read, std::uint64_t size)
    {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        // convert calls this after every read, so most calls must return early and cheaply.
        if (now - started < seconds(1) || now - shown < milliseconds(100))
            return;
        shown = now;
        std::string name = file.filename().string();
        // 45 bytes and three dots make 48, the width of the name column below, so a long name
        // doesn't push the percentage to the right.
        if (name.size() > 48)
            name = name.substr(0, 45) + "...";
        // A size of 0 must not be divided by; convert also passes 0 when the size can't be found.
        // Reading 32768 of 131072 bytes gives 25.
        const unsigned percent = size ? unsigned(read * 100 / size) : 100;
        // The carriage return goes back to the start of the line, and the fixed widths cover what
        // was drawn before. With "3/12" as the count the line is 71 characters long, within the 79
        // that endLine blanks.
        std::fprintf(stderr, "\rsorvane-uz2: %zu/%zu %-48s %3u%%", done + 1, total, name.c_str(), percent);
        std::fflush(stderr);
        progressShown = true;
    }
    void endLine()
    {
        // Nothing is written unless a line is on the screen, so calling this twice, or in a short
        // batch, adds no stray characters.
        if (progressShown) {
            std::fprintf(stderr, "\r%79s\r", "");
            std::fflush(stderr);
            progressShown = false;
        }
    }
};

// Runs one file through `Coder` (uz2::Compressor or uz2::Expander) into a
// temporary beside `out`, then renames it to `out`. False after a message.
template <class Coder>
bool convert(const fs::path& in, const fs::path& out, bool force, Batch& batch, std::size_t index)
{
    std::error_code ec;
    // The status of the link itself is asked for, so a symbolic link whose target is gone still
    // counts as an existing output.
    if (!force && fs::exists(fs::symlink_status(out, ec))) {
        batch.endLine();
        std::fprintf(stderr, "sorvane-uz2: %s: the output %s exists (use --force to replace it)\n", show(in).c_str(),
                     show(out).c_str());
        return false;
    }
    std::FILE* src = std::fopen(in.string().c_str(), "rb");
    if (!src) {
        batch.endLine();
        std::fprintf(stderr, "sorvane-uz2: %s: cannot be read: %s\n", show(in).c_str(), std::strerror(errno));
        return false;
    }
    // Lies in the folder of the output so that the rename stays within one file system. The random
    // number keeps two runs at work on the same file apart: a.u.uz2 might use .a.u.uz2.12345.tmp.
    const fs::path temp = out.parent_path() /
                          ("." + out.filename().string() + "." + std::to_string(std::random_device{}()) + ".tmp");
    std::FILE* dst = std::fopen(temp.string().c_str(), "wb");
    if (!dst) {
        batch.endLine();
        std::fprintf(stderr, "sorvane-uz2: %s: cannot be written: %s\n", show(temp).c_str(), std::strerror(errno));
        std::fclose(src);
        return false;
    }
    bool writeFailed = false;
    // The coder hands its output to this function, and false tells it that writing failed. The
    // flag is kept outside the coder because push also returns false for damaged input, and the
    // message has to tell the two apart.
    Coder coder([&](const char* d, std::size_t n) {
        if (std::fwrite(d, 1, n, dst) != n)
            writeFailed = true;
        return !writeFailed;
    });
    std::vector<char> buf(kReadBytes);
    // Needed for the percentage only, so a failure here doesn't stop the conversion.
    const std::uint64_t size = fs::file_size(in, ec);
    std::uint64_t read = 0;
    bool ok = true;
    bool readFailed = false;
    for (;;) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), src);
        read += n;
        batch.progress(index, in, read, ec ? 0 : size);
        if (n > 0 && !coder.push(buf.data(), n)) {
            ok = false;
            break;
        }
        // A short read means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes needs a second read, which returns 0.
        if (n < buf.size()) {
            readFailed = std::ferror(src) != 0;
            break;
        }
    }
    // Called only after all input went in without error. It has to come before dst is closed,
    // since the coder may still write its last bytes.
    if (ok && !readFailed)
        ok = coder.finish();
    std::fclose(src);
    // Buffered bytes may reach the disk only now, so a full disk can show itself first in this
    // result.
    const bool closed = std::fclose(dst) == 0;
    std::string why;
    // The order matters: a failed write also leaves ok false and would be reported as damage if
    // that were tested first.
    if (readFailed)
        why = "cannot be read";
    else if (writeFailed || !closed)
        why = "the output " + show(out) + " cannot be written";
    else if (!ok)
        why = "damaged at byte " + std::to_string(coder.error().offset) + ": " + coder.error().what;
    if (why.empty()) {
        fs::rename(temp, out, ec); // replaces an existing output (--force was checked above)
        if (ec)
            why = "cannot be renamed to " + show(out) + ": " + ec.message();
    }
    if (!why.empty()) {
        // Reuses ec, so the text of a failed rename had to be taken before this point.
        fs::remove(temp, ec);
        batch.endLine();
        std::fprintf(stderr, "sorvane-uz2: %s: %s\n", show(in).c_str(), why.c_str());
        return false;
    }
    return true;
}

int usage(const char* why)
{
    std::fprintf(stderr, "sorvane-uz2: %s\nTry 'sorvane-uz2 --help'.\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // A first pass over all arguments, so help and version win over mistakes elsewhere: "frob
    // --help" prints the help and exits with 0.
    for (const std::string& a : args) {
        if (a == "--") // the rest are files
            break;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("sorvane-uz2 %s\n", SORVANE_UZ2_VERSION);
            return 0;
        }
    }
    if (args.empty())
        return usage("a command is needed: compress or expand");
    // The command has to come first; "--force compress a.u" is refused as the unknown command
    // '--force'.
    const std::string command = args[0];
    if (command != "compress" && command != "expand")
        return usage(("unknown command '" + command + "'").c_str());
    const bool compress = command == "compress";

    fs::path outDir;
    bool force = false;
    std::vector<fs::path> files;
    bool onlyFiles = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!onlyFiles && a == "--") {
            onlyFiles = true;
        } else if (!onlyFiles && a == "-o") {
            if (i + 1 == args.size())
                return usage("-o needs a folder");
            outDir = args[++i];
        } else if (!onlyFiles && a == "--force") {
            force = true;
        } else if (!onlyFiles && a.size() > 1 && a[0] == '-') {
            return usage(("unknown option '" + a + "'").c_str());
        } else {
            files.emplace_back(a);
        }
    }
    if (files.empty())
        return usage("no file given");
    std::error_code ec;
    // The folder is not created. This is tested once, before any file is touched.
    if (!outDir.empty() && !fs::is_directory(outDir, ec)) {
        std::fprintf(stderr, "sorvane-uz2: %s: not a folder\n", show(outDir).c_str());
        return 1;
    }

    Batch batch;
    batch.total = files.size();
    int status = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path& in = files[i];
        std::string name = in.filename().string();
        if (compress) {
            name += ".uz2";
        } else {
            // The length test comes first because it keeps size() - 4 from wrapping round, and it
            // refuses a file named just ".uz2", which would leave an empty name. Mixed case such
            // as ".Uz2" is not accepted.
            if (name.size() <= 4 ||
                (name.compare(name.size() - 4, 4, ".uz2") != 0 && name.compare(name.size() - 4, 4, ".UZ2") != 0)) {
                batch.endLine();
                std::fprintf(stderr, "sorvane-uz2: %s: the name does not end in .uz2\n", show(in).c_str());
                status = 1;
                continue;
            }
            name.resize(name.size() - 4);
        }
        // maps/a.u becomes maps/a.u.uz2, or out/a.u.uz2 with "-o out". With -o, two inputs of the
        // same name from different folders meet at one output: the second is skipped, or replaces
        // the first under --force.
        const fs::path out = (outDir.empty() ? in.parent_path() : outDir) / name;
        const bool ok = compress ? convert<uz2::Compressor>(in, out, force, batch, i)
                                 : convert<uz2::Expander>(in, out, force, batch, i);
        if (!ok)
            status = 1;
    }
    batch.endLine();
    return status;
}
