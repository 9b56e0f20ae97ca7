// SPDX-License-Identifier: GPL-3.0-or-later
// The private-profile functions of Windows, over the file's bytes.
#include "platform/PrivateProfile.h"
#include "platform/Text.h"

#include <string_view>
#include <utility>
#include <vector>

namespace plat::profile {

namespace {

// The blanks the profile functions trim: white space and the DOS end-of-file
// character.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A name or value ends at a NUL byte, as a C string does.
std::string_view untilNul(std::string_view s)
{
    auto z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

struct Line {
    std::size_t begin; // first byte of the line
    std::size_t end;   // one past its last byte, line end excluded
    std::size_t next;  // first byte of the following line
};

// Lines end at CR LF, at a lone LF or at a lone CR.
std::vector<Line> splitLines(std::string_view s, std::size_t from)
{
    std::vector<Line> lines;
    std::size_t i = from;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && s[j] != '\r' && s[j] != '\n')
            ++j;
        std::size_t next = j;
        if (next < s.size())
            next += (s[next] == '\r' && next + 1 < s.size() && s[next + 1] == '\n') ? 2 : 1;
        lines.push_back({i, j, next});
        i = next;
    }
    return lines;
}

// The line end the file uses: its first one, CR LF when it has none.
std::string lineEndOf(std::string_view s)
{
    auto p = s.find_first_of("\r\n");
    if (p == std::string_view::npos)
        return "\r\n";
    if (s[p] == '\n')
        return "\n";
    return (p + 1 < s.size() && s[p + 1] == '\n') ? "\r\n" : "\r";
}

// Every line that is neither blank nor a section header is a key: the text
// before its first "=" (the whole line when it has none: a key without a
// value), blanks trimmed. A line starting with ";" is a key too, one that
// callers do not ask for.
enum class Kind { Blank, Header, Key };

struct Entry {
    Kind kind = Kind::Blank;
    std::string_view name;      // section or key name, blanks trimmed, up to a NUL
    bool hasValue = false;      // a key line with "="
    bool comment = false;       // a key line starting with ";"
    std::size_t nameEnd = 0;    // offset one past the trimmed key name
    std::size_t valueBegin = 0; // offset of the byte after "="
};

Entry classify(std::string_view file, const Line& line)
{
    std::string_view text = file.substr(line.begin, line.end - line.begin);
    std::string_view t = trimBlanks(text);
    Entry e;
    if (t.empty())
        return e;
    if (t.front() == '[') {
        auto close = t.rfind(']');
        if (close != std::string_view::npos) {
            e.kind = Kind::Header;
            e.name = untilNul(trimBlanks(t.substr(1, close - 1)));
            return e;
        }
    }
    e.kind = Kind::Key;
    e.comment = t.front() == ';';
    auto eq = t.find('=');
    std::string_view name = eq == std::string_view::npos ? t : trimBlanks(t.substr(0, eq));
    e.nameEnd = std::size_t(t.data() - file.data()) + name.size();
    e.name = untilNul(name);
    if (eq != std::string_view::npos) {
        e.hasValue = true;
        e.valueBegin = std::size_t(t.data() - file.data()) + eq + 1;
    }
    return e;
}

constexpr std::size_t kAtStart = std::size_t(-1);

struct Lookup {
    bool sectionFound = false;
    std::size_t insertAfter = kAtStart; // line after which a new key of the section goes
    bool keyFound = false;
    std::size_t keyLine = 0;
    Entry key;
};

// The key in the first section of that name; later sections of the same
// name are never looked at. Lines before the first header form a section
// with the empty name.
Lookup find(std::string_view file, const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Lookup r;
    bool inSection = section.empty();
    r.sectionFound = inSection;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Entry e = classify(file, lines[i]);
        if (e.kind == Kind::Header) {
            if (r.sectionFound && inSection)
                break; // the end of the first section of that name
            inSection = !r.sectionFound && equalsNoCase(e.name, section);
            if (inSection) {
                r.sectionFound = true;
                r.insertAfter = i;
            }
        } else if (e.kind == Kind::Key && inSection) {
            if (equalsNoCase(e.name, key)) {
                r.keyFound = true;
                r.keyLine = i;
                r.key = e;
                return r;
            }
            if (!e.comment)
                r.insertAfter = i;
        }
    }
    return r;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A value as the caller's buffer receives it: one pair of enclosing quotes
// removed, at most `bufferSize - 1` characters. A quoted value that just
// fits loses its last character along with the closing quote.
std::string copyEntry(std::string_view value, std::size_t bufferSize)
{
    bool quoted = false;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        quoted = true;
        value.remove_prefix(1);
    }
    std::string out(value.substr(0, bufferSize - 1));
    if (quoted && bufferSize >= value.size() && !out.empty())
        out.pop_back();
    return out;
}

enum class Encoding { Bytes, Utf16Le, Utf16Be };

Encoding encodingOf(std::string_view file)
{
    if (file.starts_with("\xFF\xFE"))
        return Encoding::Utf16Le;
    if (file.starts_with("\xFE\xFF"))
        return Encoding::Utf16Be;
    return Encoding::Bytes;
}

// UTF-16 text (after its byte-order mark) in Windows-1252 bytes; characters
// the code page lacks become "?", each half of a surrogate pair one.
std::string utf16ToAnsi(std::string_view file, bool bigEndian)
{
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    auto unitAt = [&](std::size_t i) {
        const unsigned a = static_cast<unsigned char>(file[i]);
        const unsigned b = static_cast<unsigned char>(file[i + 1]);
        return char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    out.reserve(file.size() / 2);
    for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
        const char16_t u = unitAt(i);
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char c = '?';
        for (int k = 0; k < 32; ++k)
            if (high[k] == u)
                c = char(0x80 + k);
        out += c;
    }
    return out;
}

// The file's text as the profile functions parse it, and where it begins
// (after a UTF-8 byte-order mark).
struct Parsed {
    std::string text;
    std::size_t start = 0;
};

Parsed parsedForm(std::string file)
{
    Parsed p;
    switch (encodingOf(file)) {
    case Encoding::Utf16Le: p.text = utf16ToAnsi(file, false); break;
    case Encoding::Utf16Be: p.text = utf16ToAnsi(file, true); break;
    case Encoding::Bytes:
        p.text = std::move(file);
        if (p.text.starts_with("\xEF\xBB\xBF"))
            p.start = 3;
        break;
    }
    return p;
}

// `def` up to a NUL, without its closing spaces.
std::string_view defaultOf(const std::string& def)
{
    std::string_view d = untilNul(def);
    while (!d.empty() && d.back() == ' ')
        d.remove_suffix(1);
    return d;
}

} // namespace

std::string lookUp(std::optional<std::string> bytes, const std::string& section, const std::string& key,
                   const std::string& def, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    const std::size_t size = std::size_t(bufferSize);
    if (bytes) {
        const Parsed file = parsedForm(std::move(*bytes));
        auto lines = splitLines(file.text, file.start);
        Lookup r = find(file.text, lines, trimBlanks(untilNul(section)), trimBlanks(untilNul(key)));
        if (r.keyFound && r.key.hasValue) {
            const Line& l = lines[r.keyLine];
            std::string_view v = std::string_view(file.text).substr(r.key.valueBegin, l.end - r.key.valueBegin);
            return copyEntry(untilNul(trimBlanks(v)), size);
        }
    }
    return copyEntry(defaultOf(def), size);
}

std::string unreadableDefault(const std::string& def, int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    return std::string(defaultOf(def).substr(0, std::size_t(bufferSize) - 1));
}

namespace {

// Refuses a write that cannot go into a file.
Result checkWrite(const std::string& section, const std::string& key, const std::string& value, const std::string& path)
{
    // A line break in any of the three would add lines of its own to the file.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return Result::failure("a line break cannot be written into an ini file");
    std::string_view sec = trimBlanks(section), k = trimBlanks(key);
    if (k.empty() || k.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';')
        return Result::failure("invalid key name \"" + key + "\"");
    if (sec.find(']') != std::string_view::npos)
        return Result::failure("invalid section name \"" + section + "\"");
    if (path.empty())
        return Result::failure("no file given");
    return Result::success();
}

// Sets the key in the file's bytes (empty for a missing file); fails, with
// `file` unchanged, for UTF-16 text.
Result splice(std::string& file, const std::string& section, const std::string& key, const std::string& value)
{
    if (encodingOf(file) != Encoding::Bytes)
        return Result::failure("File is UTF-16 text, which is not written");
    const std::string_view sec = trimBlanks(section), k = trimBlanks(key);
    std::string_view v = value; // leading blanks of a value are not written
    while (!v.empty() && isBlank(v.front()))
        v.remove_prefix(1);
    const std::size_t start = file.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::string eol = lineEndOf(file);
    auto lines = splitLines(file, start);
    Lookup r = find(file, lines, sec, k);
    std::string out;
    if (r.keyFound && r.key.hasValue) {
        out = file.substr(0, r.key.valueBegin) + std::string(v) + file.substr(lines[r.keyLine].end);
    } else if (r.keyFound) {
        // A key line without "=" gains one.
        out = file.substr(0, r.key.nameEnd) + "=" + std::string(v) + file.substr(lines[r.keyLine].end);
    } else if (r.sectionFound) {
        const std::string keyLine = std::string(k) + "=" + std::string(v);
        if (r.insertAfter == kAtStart) {
            out = file.substr(0, start) + keyLine + eol + file.substr(start);
        } else {
            const Line& l = lines[r.insertAfter];
            if (l.next == l.end) // the last line of a file without a closing line end
                out = file.substr(0, l.end) + eol + keyLine + file.substr(l.end);
            else
                out = file.substr(0, l.next) + keyLine + eol + file.substr(l.next);
        }
    } else {
        out = file;
        if (!lines.empty()) {
            if (out.back() != '\n' && out.back() != '\r')
                out += eol;
            const Line& last = lines.back();
            if (last.end > last.begin)
                out += eol; // a blank line before the new section
        }
        out += "[" + std::string(sec) + "]" + eol + std::string(k) + "=" + std::string(v) + eol;
    }
    file = std::move(out);
    return Result::success();
}

} // namespace

Result write(const std::string& section, const std::string& key, const std::string& value, const std::string& path,
             ReadWhole read, ReplaceWhole replace)
{
    if (Result refused = checkWrite(section, key, value, path); !refused)
        return refused;
    const std::string native = toNative(path);
    std::optional<std::string> file;
    if (Result failed = read(native, file); !failed)
        return failed;
    if (!file)
        file.emplace();
    if (Result refused = splice(*file, section, key, value); !refused)
        return refused;
    return replace(native, *file);
}

} // namespace plat::profile
