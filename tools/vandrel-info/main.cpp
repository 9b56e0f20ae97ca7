// SPDX-License-Identifier: MIT
// vandrel-info: shows what a UT2003/UT2004 demo needs, through the Vandrel library.
#include "Vandrel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads one demo through the Vandrel library and prints its level, tick rate and packages, or has
// the library write its packet dump. main checks the arguments, installs captureMessage and then
// calls runDump or runList. Messages from the library gather in g_messages and are printed on
// standard error only when the run fails. Text from the demo goes through toUtf8 before it is
// measured or printed.
const char kHelp[] = "Usage: vandrel-info [--json | --dump] DEMO\n"
                     "\n"
                     "Shows what a UT2003 or UT2004 demo (.demo4, .dem) needs without starting the game:\n"
                     "its level, its tick rate and one line per package it uses (name, file name, size in\n"
                     "bytes, GUID, generation, flags), read by the Vandrel library.\n"
                     "\n"
                     "Options:\n"
                     "  --json   print the same as one JSON object:\n"
                     "           {\"demo\", \"level\", \"tickRate\", \"packages\": [{\"name\", \"fileName\",\n"
                     "           \"size\", \"guid\", \"generation\", \"flags\"}, ...]}\n"
                     "  --dump   write the packet dump beside the demo, to DEMO followed by \"packs.txt\":\n"
                     "           the words of every control message, one per line, each message followed\n"
                     "           by a line of hyphens\n"
                     "  --help   show this help\n"
                     "  --version  show the version\n"
                     "\n"
                     "Exit status: 0 on success; 1 when the library cannot read the demo (its message is\n"
                     "printed on standard error); 2 for wrong arguments.\n";

struct Captured {
    std::string text;
    std::string title;
    unsigned type;
};
// Global because the callback has no parameter through which a list could be passed.
std::vector<Captured> g_messages;

// Copies both texts, so nothing depends on how long the library keeps them. A null pointer becomes
// an empty text, as std::string can't be built from one.
int VD_API captureMessage(const char* text, const char* title, unsigned int type)
{
    g_messages.push_back({text ? text : "", title ? title : "", type});
    return 1;
}

void printMessages(bool bWarningsOnly)
{
    for (const Captured& m : g_messages) {
        if (bWarningsOnly && m.type != VD_MB_ICONWARNING)
            continue;
        std::string line = m.title + ": ";
        for (char ch : m.text) {
            if (ch == '\n' || ch == '\r') {
                // A run of line ends gives one space: for "Bad file\r\nStop" the first adds it and
                // the second finds it there, so the message prints as "Bad file Stop" on one line.
                if (!line.empty() && line.back() != ' ')
                    line += ' ';
            } else {
                line += ch;
            }
        }
        std::fprintf(stderr, "vandrel-info: %s\n", line.c_str());
    }
}

// Lets runList fail on a warning even when the walk through the packages came to its normal end.
bool hasWarning()
{
    return std::any_of(g_messages.begin(), g_messages.end(),
                       [](const Captured& m) { return m.type == VD_MB_ICONWARNING; });
}

struct Package {
    std::string name, fileName, guid;
    int32_t size, generation, flags;
};

// Text from the demo is bytes: UTF-8 when valid, otherwise Windows-1252. Both outputs show
// it through toUtf8.
bool isUtf8(const std::string& s)
{
    // Goes from lead byte to lead byte; extra is the number of bytes that must follow. C0 and C1
    // could only begin overlong forms and F5 upwards lies beyond Unicode, so these are refused.
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if ((c >> 4) == 0xE)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // Refuses a character cut off at the end, before the loop below would read past it. The
        // Windows-1252 text "caf" with the byte E9 fails here: E9 asks for two more bytes and
        // there are none.
        if (i + extra >= s.size() && extra)
            return false;
        // A following byte has 10 as its top two bits, which is 2 after the shift.
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += extra + 1;
    }
    return true;
}

// Three bytes are the longest form written, which covers code points up to FFFF and so all that
// toUtf8 passes in. E9 becomes C3 A9, and 20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string toUtf8(const std::string& s)
{
    // Text that is already UTF-8 comes back unchanged, so a second conversion does no harm;
    // jsonString relies on this for names that runList has converted before.
    if (isUtf8(s))
        return s;
    // Holds the code points for the bytes 80 to 9F only, indexed by the byte less 80. From A0 up a
    // Windows-1252 byte equals its code point and needs no table.
    static const unsigned short k1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                             0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    for (char ch : s) {
        unsigned c = static_cast<unsigned char>(ch);
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? k1252[c - 0x80] : c);
    }
    return out;
}

// Characters of a UTF-8 text: the bytes that start one.
int displayWidth(const std::string& s)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter
    // counts as 1.
    return static_cast<int>(
        std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// A UTF-8 text followed by spaces up to `width` characters.
std::string padded(const std::string& s, int width)
{
    // printf pads by bytes, which would shift the columns after a name with accented letters. The
    // max keeps a text wider than the column from giving a negative count, which would turn into a
    // huge size.
    return s + std::string(static_cast<size_t>(std::max(0, width - displayWidth(s))), ' ');
}

std::string jsonString(const std::string& raw)
{
    std::string s = toUtf8(raw);
    std::string out = "\"";
    for (char ch : s) {
        // Unsigned, because where char is signed the bytes above 7F would be negative and be taken
        // for control characters below.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// Splits a path into the folder (with its trailing separator) and the file name.
void splitPath(const std::string& path, std::string& folder, std::string& file)
{
    // "demos/a.dem" gives "demos/" and "a.dem"; a bare "a.dem" gives an empty folder. On Windows
    // the colon counts too, so "C:a.dem" splits after the drive.
    size_t pos = path.find_last_of(
#if defined(_WIN32)
        "/\\:"
#else
        "/"
#endif
    );
    folder = pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
    file = pos == std::string::npos ? path : path.substr(pos + 1);
}

int runDump(const std::string& demo)
{
    std::string folder, file;
    splitPath(demo, folder, file);
    int32_t result = Vd_GetFileInfo(file.c_str(), folder.c_str());
    if (result != VD_OK) {
        printMessages(false);
        return 1;
    }
    std::printf("Wrote %spacks.txt\n", demo.c_str());
    return 0;
}

int runList(const std::string& demo, bool bJson)
{
    std::string folder, file;
    splitPath(demo, folder, file);
    // The record below points into these four buffers, so they must live as long as the walk. Each
    // has one char more than the library's limit, for the ending zero.
    char szGuid[VD_GUID_CHARS + 1] = {};
    char szPackage[VD_TEXT_CHARS + 1] = {};
    char szFileName[VD_TEXT_CHARS + 1] = {};
    char szLevel[VD_TEXT_CHARS + 1] = {};
    PackInfo record{szGuid, szPackage, 0, 0, 0, szFileName, 0, szLevel};

    std::vector<Package> packages;
    int32_t result = FindFirstPack(file.c_str(), folder.c_str(), &record);
    while (result == VD_RECORD) {
        // Copied at once, since the next call reuses the same record and buffers.
        packages.push_back({toUtf8(szPackage), toUtf8(szFileName), toUtf8(szGuid), record.nFileSize, record.nGeneration,
                            record.nFlags});
        result = FindNextPack(&record);
    }
    // Reached however the walk ended, so it is also closed after an error.
    FindClosePack();
    // Nothing has gone to standard output so far, so a failed run leaves no half-written list or
    // JSON there.
    if (result < VD_WALK_END || hasWarning()) {
        printMessages(false);
        return 1;
    }
    // Level and tick rate belong to the demo, not to a package, and are read from the record once
    // the walk is over.
    const std::string level = toUtf8(szLevel);

    if (bJson) {
        std::printf("{\n  \"demo\": %s,\n  \"level\": %s,\n  \"tickRate\": %d,\n  \"packages\": [",
                    jsonString(demo).c_str(), jsonString(level).c_str(), record.nTickRate);
        for (size_t i = 0; i < packages.size(); ++i) {
            const Package& p = packages[i];
            std::printf("%s\n    {\"name\": %s, \"fileName\": %s, \"size\": %d, \"guid\": %s, "
                        "\"generation\": %d, \"flags\": %d}",
                        i ? "," : "", jsonString(p.name).c_str(), jsonString(p.fileName).c_str(), p.size,
                        jsonString(p.guid).c_str(), p.generation, p.flags);
        }
        // Without packages the bracket closes on the same line, as "packages": [].
        std::printf("%s]\n}\n", packages.empty() ? "" : "\n  ");
        return 0;
    }

    std::printf("Level:     %s\n", level.c_str());
    std::printf("Tick rate: %d\n", record.nTickRate);
    std::printf("Packages:  %zu\n", packages.size());
    if (packages.empty())
        return 0;
    // 4 is the length of the headings NAME, FILE and GUID, the least each column needs.
    int wName = 4, wFile = 4, wGuid = 4;
    for (const Package& p : packages) {
        wName = std::max(wName, displayWidth(p.name));
        wFile = std::max(wFile, displayWidth(p.fileName));
        wGuid = std::max(wGuid, displayWidth(p.guid));
    }
    // The number columns are 10 wide, enough for the heading GENERATION and for 2147483647. The
    // rows below must keep the same widths and gaps.
    std::printf("\n%s  %s  %10s  %s  %10s  %10s\n", padded("NAME", wName).c_str(), padded("FILE", wFile).c_str(),
                "SIZE", padded("GUID", wGuid).c_str(), "GENERATION", "FLAGS");
    for (const Package& p : packages)
        std::printf("%s  %s  %10d  %s  %10d  %10d\n", padded(p.name, wName).c_str(), padded(p.fileName, wFile).c_str(),
                    p.size, padded(p.guid, wGuid).c_str(), p.generation, p.flags);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bool bJson = false, bDump = false;
    std::string demo;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("vandrel-info " VANDREL_INFO_VERSION "\n", stdout);
            return 0;
        }
        if (arg == "--json") {
            bJson = true;
        } else if (arg == "--dump") {
            bDump = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // The whole help follows the message on standard error, so standard output stays empty
            // for a script that reads it.
            std::fprintf(stderr, "vandrel-info: unknown option %s\n\n%s", arg.c_str(), kHelp);
            return 2;
        } else if (demo.empty()) {
            demo = arg;
        } else {
            std::fprintf(stderr, "vandrel-info: one demo at a time\n\n%s", kHelp);
            return 2;
        }
    }
    // The two options ask for different kinds of output, so giving both is refused rather than
    // letting one win.
    if (demo.empty() || (bJson && bDump)) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    // Has to come before the first call that reads the demo; otherwise g_messages would miss its
    // messages and hasWarning would find nothing.
    Vd_SetMessageHandler(captureMessage);
    return bDump ? runDump(demo) : runList(demo, bJson);
}
