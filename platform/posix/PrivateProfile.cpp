// The private-profile functions of Windows, over the file's bytes: a read
// looks one value up; a write splices one key into the file and leaves every
// other byte, line ends included, as it was.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <cerrno>
#include <string_view>

namespace plat {

using namespace posix;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

struct Line {
    std::size_t begin; // first byte of the line
    std::size_t end;   // one past its last byte, line end excluded
    std::size_t next;  // first byte of the following line
};

// Lines end at CR LF, at a lone LF or at a lone CR.
std::vector<Line> splitLines(std::string_view s)
{
    std::vector<Line> lines;
    std::size_t i = 0;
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

enum class Kind { Other, Header, Key };

struct Entry {
    Kind kind = Kind::Other;
    std::string_view name;        // section name or key, blanks trimmed
    std::size_t valueBegin = 0;   // offset of the byte after "="
};

Entry classify(std::string_view file, const Line& line)
{
    std::string_view text = file.substr(line.begin, line.end - line.begin);
    if (line.begin == 0 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::string_view t = trimBlanks(text);
    Entry e;
    if (t.empty() || t.front() == ';')
        return e;
    if (t.front() == '[') {
        auto close = t.rfind(']');
        if (close != std::string_view::npos) {
            e.kind = Kind::Header;
            e.name = trimBlanks(t.substr(1, close - 1));
        }
        return e;
    }
    auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return e;
    std::string_view key = trimBlanks(text.substr(0, eq));
    if (key.empty())
        return e;
    e.kind = Kind::Key;
    e.name = key;
    e.valueBegin = std::size_t(text.data() - file.data()) + eq + 1;
    return e;
}

struct Lookup {
    bool sectionFound = false;
    std::size_t insertAfter = 0; // line after which a new key of the section goes
    bool keyFound = false;
    std::size_t keyLine = 0;
    std::size_t valueBegin = 0;
};

// The first occurrence of the key among the sections of that name.
Lookup find(std::string_view file, const std::vector<Line>& lines, std::string_view section,
            std::string_view key)
{
    Lookup r;
    bool inSection = false, inFirstSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Entry e = classify(file, lines[i]);
        if (e.kind == Kind::Header) {
            inSection = equalsNoCase(e.name, section);
            inFirstSection = inSection && !r.sectionFound;
            if (inFirstSection) {
                r.sectionFound = true;
                r.insertAfter = i;
            }
        } else if (e.kind == Kind::Key && inSection) {
            if (inFirstSection)
                r.insertAfter = i;
            if (equalsNoCase(e.name, key)) {
                r.keyFound = true;
                r.keyLine = i;
                r.valueBegin = e.valueBegin;
                return r;
            }
        }
    }
    return r;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& path,
                                    int bufferSize)
{
    if (bufferSize <= 0)
        return {};
    const std::size_t limit = std::size_t(bufferSize) - 1;
    std::string file;
    if (!path.empty() && readNative(toNative(path), file) == 0) {
        auto lines = splitLines(file);
        Lookup r = find(file, lines, trimBlanks(section), trimBlanks(key));
        if (r.keyFound) {
            const Line& l = lines[r.keyLine];
            std::string_view v = trimBlanks(std::string_view(file).substr(r.valueBegin, l.end - r.valueBegin));
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v.substr(0, limit));
        }
    }
    std::string_view d = def;
    while (!d.empty() && isBlank(d.back()))
        d.remove_suffix(1);
    return std::string(d.substr(0, limit));
}

Result writePrivateProfileString(const std::string& section, const std::string& key,
                                 const std::string& value, const std::string& path)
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

    const std::string native = toNative(path);
    std::string file;
    if (int err = readNative(native, file); err != 0 && err != ENOENT)
        return Result::failure(errnoText(err));

    const std::string eol = lineEndOf(file);
    auto lines = splitLines(file);
    Lookup r = find(file, lines, sec, k);
    std::string out;
    if (r.keyFound) {
        const Line& l = lines[r.keyLine];
        out = file.substr(0, r.valueBegin) + value + file.substr(l.end);
    } else if (r.sectionFound) {
        const Line& l = lines[r.insertAfter];
        std::string keyLine = std::string(k) + "=" + value;
        if (l.next == l.end) // the last line of a file without a closing line end
            out = file.substr(0, l.end) + eol + keyLine + file.substr(l.end);
        else
            out = file.substr(0, l.next) + keyLine + eol + file.substr(l.next);
    } else {
        out = file;
        if (!out.empty()) {
            if (out.back() != '\n' && out.back() != '\r')
                out += eol;
            const Line& last = lines.back();
            if (last.end > last.begin)
                out += eol; // a blank line before the new section
        }
        out += "[" + std::string(sec) + "]" + eol + std::string(k) + "=" + value + eol;
    }
    if (int err = writeNativeAtomic(native, out))
        return Result::failure(errorText(err));
    return Result::success();
}

} // namespace plat
