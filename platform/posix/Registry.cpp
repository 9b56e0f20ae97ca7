// SPDX-License-Identifier: GPL-3.0-or-later
// The registry stand-in: HKEY_LOCAL_MACHINE kept in a `.reg`-format text
// file of the user configuration folder. Reads of a key or value that file
// lacks fall back to the Wine prefix's system.reg, which is never written.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace plat {

using namespace posix;

namespace {

// Emulates registry calls over two text hives: an own file that is read and written, and the Wine
// prefix's file that is only read. A handle from create or open stands for a normalised key path,
// which later calls look up again in the hives. Each create, open, query or set parses the own
// file afresh, while the Wine hive stays cached until its file changes. The public calls take
// registryMutex, which guards the handles, the cache and the last error; the helpers rely on their
// caller holding it.
constexpr long kCannotRead = 1012;  // ERROR_CANTREAD
constexpr long kCannotWrite = 1013; // ERROR_CANTWRITE
// Returned when a data pointer and its size do not fit together.
constexpr long kInvalidParameter = 87;

struct Value {
    // Empty for the key's default value, written as "@" in the text form.
    std::string name;
    std::uint32_t type = 0;
    // Raw bytes as callers get them: parsed strings include their closing zero, and a parsed dword
    // is four bytes, lowest first.
    std::string data;
};

struct Key {
    std::string path; // below the root, single backslashes, spelling as first given
    std::vector<Value> values;

    Value* value(std::string_view name)
    {
        // A linear search without regard to case. The pointer it returns is good only until a
        // value is added to this key.
        for (auto& v : values)
            if (equalsNoCase(v.name, name))
                return &v;
        return nullptr;
    }
};

struct Hive {
    std::vector<Key> keys;

    Key* find(std::string_view path)
    {
        for (auto& k : keys)
            if (equalsNoCase(k.path, path))
                return &k;
        return nullptr;
    }

    // A key exists when it is listed or when a key below it is.
    bool contains(std::string_view path) const
    {
        if (path.empty())
            return true;
        // The added backslash keeps the match on whole components: "software\ab" is found through
        // "Software\AB\C" but not through "Software\ABC".
        std::string prefix = lowerAscii(path) + "\\";
        for (const auto& k : keys) {
            std::string lk = lowerAscii(k.path);
            if (lk == prefix.substr(0, prefix.size() - 1) || lk.compare(0, prefix.size(), prefix) == 0)
                return true;
        }
        return false;
    }

    // Adding a key may move the others in memory, so a Key pointer or reference taken earlier must
    // not be used after this call.
    Key& ensure(const std::string& path)
    {
        if (Key* k = find(path))
            return *k;
        keys.push_back({path, {}});
        return keys.back();
    }
};

// "a\\b\" -> "a\b": no empty components, no separator at either end.
std::string normalKeyPath(std::string_view path)
{
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string_view::npos)
            j = path.size();
        if (j > i) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(i, j - i));
        }
        i = j + 1;
    }
    return out;
}

std::string joinKeyPath(const std::string& base, std::string_view sub)
{
    // Only `sub` is normalised here; `base` comes from an open handle, whose path went through
    // this function already. "Software" and "\X\" give "Software\X".
    std::string s = normalKeyPath(sub);
    if (base.empty())
        return s;
    return s.empty() ? base : base + "\\" + s;
}

// 32-bit programs see HKLM\Software of a 64-bit Wine prefix under
// Software\Wow6432Node; the games are 32-bit programs.
std::string wow64Alias(const std::string& path)
{
    constexpr std::string_view software = "software";
    if (path.size() >= software.size() && equalsNoCase(std::string_view(path).substr(0, software.size()), software) &&
        (path.size() == software.size() || path[software.size()] == '\\'))
        return "Software\\Wow6432Node" + path.substr(software.size());
    return {};
}

// ------------------------------------------------------------- text form

void appendUtf8(std::string& out, unsigned cp)
{
    // The caller reads at most four hex digits, so cp stays within 0xFFFF and three bytes are
    // enough. 0x20AC becomes E2 82 AC.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads an escaped text that ends at `close` (unescaped). `pos` is at its
// first character and ends behind the closing character. False when the
// text is not closed.
bool readEscaped(std::string_view line, std::size_t& pos, char close, std::string& out)
{
    out.clear();
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == close)
            return true;
        // A backslash that is the last character of the line has nothing to escape and is kept as
        // text; the loop then ends without a closing character.
        if (c != '\\' || pos >= line.size()) {
            out += c;
            continue;
        }
        char e = line[pos++];
        switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x': {
            unsigned cp = 0;
            int digits = 0;
            // Stops at the first character that is no hex digit, so "\x41" followed by "z" gives
            // "A" and leaves the "z" for the next round.
            while (digits < 4 && pos < line.size() && hexDigit(line[pos]) >= 0) {
                cp = cp * 16 + unsigned(hexDigit(line[pos++]));
                ++digits;
            }
            appendUtf8(out, cp);
            break;
        }
        default:
            // Lets a key name contain its own closing character: "\]" gives "]" when `close` is
            // "]". Other unknown escapes keep their backslash.
            if (e == close)
                out += e;
            else {
                out += '\\';
                out += e;
            }
        }
    }
    return false;
}

bool readHexBytes(std::string_view text, std::string& out)
{
    out.clear();
    // Holds the first digit of a pair, or -1 between bytes. A separator is accepted only between
    // bytes, so "4d,5a" is two bytes while "4,d" fails, as does a text that ends after half a
    // pair.
    int hi = -1;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\\') {
            if (hi >= 0)
                return false;
            continue;
        }
        int d = hexDigit(c);
        if (d < 0)
            return false;
        if (hi < 0) {
            hi = d;
        } else {
            out += char(hi * 16 + d);
            hi = -1;
        }
    }
    return hi < 0;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// The value's data as written after "=" (continuation lines already joined).
bool readData(std::string_view text, Value& v)
{
    std::size_t pos = 0;
    if (!text.empty() && text[0] == '"') {
        pos = 1;
        std::string s;
        if (!readEscaped(text, pos, '"', s))
            return false;
        v.type = REG_TYPE_SZ;
        // The text form leaves the closing zero out, so it is put back: "abc" is stored as four
        // bytes.
        v.data = s + '\0';
        return true;
    }
    if (startsWithNoCase(text, "dword:")) {
        std::string_view digits = text.substr(6);
        unsigned long n = 0;
        // Eight digits fill 32 bits exactly; more would not fit the four bytes stored below.
        if (digits.empty() || digits.size() > 8)
            return false;
        for (char c : digits) {
            if (hexDigit(c) < 0)
                return false;
            n = n * 16 + unsigned(hexDigit(c));
        }
        v.type = REG_TYPE_DWORD;
        v.data.clear();
        // The lowest byte goes first: "00000102" is stored as 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            v.data += char((n >> (8 * i)) & 0xFF);
        return true;
    }
    if (startsWithNoCase(text, "hex:")) {
        v.type = 3;
        return readHexBytes(text.substr(4), v.data);
    }
    if (startsWithNoCase(text, "hex(") || startsWithNoCase(text, "str(")) {
        auto close = text.find("):");
        // The type's digits begin at index 4, so a close at 4 means empty brackets. The number is
        // hexadecimal, matching the %x used by dataText.
        if (close == std::string_view::npos || close <= 4)
            return false;
        unsigned type = 0;
        for (char c : text.substr(4, close - 4)) {
            if (hexDigit(c) < 0)
                return false;
            type = type * 16 + unsigned(hexDigit(c));
        }
        v.type = type;
        std::string_view rest = text.substr(close + 2);
        if (startsWithNoCase(text, "hex("))
            return readHexBytes(rest, v.data);
        // What remains is the "str(" form: the given type, with its data written as a quoted
        // string.
        if (rest.empty() || rest[0] != '"')
            return false;
        pos = 1;
        std::string s;
        if (!readEscaped(rest, pos, '"', s))
            return false;
        v.data = s + '\0';
        return true;
    }
    return false;
}

// Parses a `.reg` text. In Wine's form (system.reg) key names are escaped
// and relative to the root; in the regedit form they are literal and begin
// with the root's name. Only HKEY_LOCAL_MACHINE is kept.
Hive parseHive(std::string_view text, bool wineForm)
{
    Hive hive;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = text.find('\n', i);
        if (j == std::string_view::npos)
            j = text.size();
        std::string line(text.substr(i, j - i));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        i = j + 1;
    }
    Key* current = nullptr;
    std::size_t currentIndex = 0;
    bool haveKey = false;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        std::string line = lines[li];
        std::size_t b = 0;
        while (b < line.size() && (line[b] == ' ' || line[b] == '\t'))
            ++b;
        std::string_view l = std::string_view(line).substr(b);
        if (l.empty() || l[0] == ';' || l[0] == '#')
            continue;
        if (l[0] == '[') {
            // Cleared before the header is checked, so values below a skipped or malformed header
            // are dropped and not added to the key before it.
            haveKey = false;
            std::string name;
            if (wineForm) {
                std::size_t pos = 1;
                // Reading ends at the first unescaped "]"; whatever follows the bracket on that
                // line is ignored.
                if (!readEscaped(l, pos, ']', name))
                    continue;
            } else {
                // Names are not escaped in this form, so the last bracket closes the header and
                // "]" may occur inside a name.
                auto close = l.rfind(']');
                if (close == std::string_view::npos)
                    continue;
                name = std::string(l.substr(1, close - 1));
                if (!name.empty() && name[0] == '-')
                    continue; // a deletion entry
                auto sep = name.find('\\');
                std::string root = name.substr(0, sep);
                if (!equalsNoCase(root, "HKEY_LOCAL_MACHINE") && !equalsNoCase(root, "HKLM"))
                    continue;
                // A header with the root's name alone gives the empty path, which stands for the
                // root key.
                name = sep == std::string::npos ? std::string() : name.substr(sep + 1);
            }
            current = &hive.ensure(normalKeyPath(name));
            // An index stays right when the key list grows, where the pointer would not.
            currentIndex = std::size_t(current - hive.keys.data());
            haveKey = true;
            continue;
        }
        if (!haveKey || (l[0] != '"' && l[0] != '@'))
            continue;
        current = &hive.keys[currentIndex];
        Value v;
        std::size_t pos = 1;
        if (l[0] == '"') {
            if (!readEscaped(l, pos, '"', v.name))
                continue;
        }
        while (pos < l.size() && (l[pos] == ' ' || l[pos] == '\t'))
            ++pos;
        if (pos >= l.size() || l[pos] != '=')
            continue;
        std::string data(l.substr(pos + 1));
        // Hex data may go on over lines that end in a backslash.
        while (!data.empty() && data.back() == '\\' && li + 1 < lines.size() &&
               (startsWithNoCase(l.substr(pos + 1), "hex"))) {
            // The backslash goes and the next line is attached without its indent. Advancing li
            // here also keeps the outer loop from reading that line as an entry. Quoted strings
            // are not joined, as only data that begins with "hex" gets here.
            data.pop_back();
            std::string_view next = lines[++li];
            while (!next.empty() && (next.front() == ' ' || next.front() == '\t'))
                next.remove_prefix(1);
            data += next;
        }
        if (!readData(data, v))
            continue;
        // When a name occurs twice in a key the later data wins, at the place and with the
        // spelling of the first.
        if (Value* old = current->value(v.name)) {
            old->type = v.type;
            old->data = std::move(v.data);
        } else {
            current->values.push_back(std::move(v));
        }
    }
    return hive;
}

std::string quoted(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        // These two are the characters that readEscaped would otherwise take as an escape or as
        // the end of the text.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hexList(std::string_view data)
{
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The cast to unsigned char matters where char is signed: byte FF would otherwise widen to
        // ffffffff and not fit the two digits.
        std::snprintf(buf, sizeof buf, "%02x", unsigned(static_cast<unsigned char>(data[i])));
        if (i)
            out += ',';
        out += buf;
    }
    return out;
}

std::string dataText(const Value& v)
{
    // A string is quoted only if reading it back gives the same bytes: one zero at the end, and no
    // zero or line break before it. Other string data goes to the hex form with its type, which
    // keeps every byte.
    if (v.type == REG_TYPE_SZ && !v.data.empty() && v.data.back() == '\0') {
        std::string_view text(v.data.data(), v.data.size() - 1);
        if (text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos)
            return quoted(text);
    }
    if (v.type == REG_TYPE_DWORD && v.data.size() == 4) {
        unsigned long n = 0;
        // Starts at the highest byte, the reverse of readData: 02 01 00 00 becomes 00000102.
        for (int i = 3; i >= 0; --i)
            n = n * 256 + static_cast<unsigned char>(v.data[std::size_t(i)]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08lx", n);
        return std::string("dword:") + buf;
    }
    // Type 3 has the short prefix that readData turns back into 3; other types carry their number
    // in brackets.
    if (v.type == 3)
        return "hex:" + hexList(v.data);
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
    return buf + hexList(v.data);
}

std::string serializeHive(const Hive& hive)
{
    // The output is the regedit form, with key paths unescaped, so it must be read with wineForm
    // false.
    std::string out = "REGEDIT4\n";
    for (const auto& k : hive.keys) {
        out += "\n[HKEY_LOCAL_MACHINE";
        if (!k.path.empty())
            out += "\\" + k.path;
        out += "]\n";
        for (const auto& v : k.values)
            out += (v.name.empty() ? std::string("@") : quoted(v.name)) + "=" + dataText(v) + "\n";
    }
    return out;
}

// ------------------------------------------------------------- state

std::mutex registryMutex;
// Paths are kept rather than Key pointers because the own hive is parsed into a new object at each
// call.
std::map<RegKey, std::string> openKeys; // handle -> key path
// Counts up from 1 and is not reset, so 0 can mean "no handle" in the out parameters.
RegKey nextHandle = 1;
// Also set when the own file cannot be read before a create or set; a successful save clears it.
std::string lastWriteError;

struct SystemHive {
    std::string path;
    struct stat stamp {};
    bool loaded = false;
    Hive hive;
};
SystemHive systemHive;

std::string systemRegFile()
{
    return winePrefix() + "/system.reg";
}

// The Wine prefix's machine hive, parsed again only when the file changed.
Hive& wineHive()
{
    std::string path = systemRegFile();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Without the file the cache is emptied, so keys of a removed prefix do not linger.
        systemHive = {};
        return systemHive.hive;
    }
    SystemHive& c = systemHive;
    // The path is compared too, since the prefix comes from the environment. The stamp was taken
    // before the read, so a change made during the read shows up at the next call.
    if (!c.loaded || c.path != path || c.stamp.st_ino != st.st_ino || c.stamp.st_size != st.st_size ||
        c.stamp.st_mtim.tv_sec != st.st_mtim.tv_sec || c.stamp.st_mtim.tv_nsec != st.st_mtim.tv_nsec) {
        std::string text;
        c.hive = readNative(path, text) == 0 ? parseHive(text, true) : Hive{};
        c.path = path;
        c.stamp = st;
        c.loaded = true;
    }
    return c.hive;
}

// The stand-in's own file; 0 or the errno value (a missing file is empty).
int loadOwn(Hive& hive)
{
    std::string text;
    int err = readNative(registryFile(), text);
    // Other errors are passed on and leave `hive` untouched. Callers that write must stop on them,
    // or they would replace a file they could not read with an almost empty one.
    if (err == ENOENT) {
        hive = {};
        return 0;
    }
    if (err)
        return err;
    hive = parseHive(text, false);
    return 0;
}

long saveOwn(const Hive& hive)
{
    std::string file = registryFile();
    if (int err = writeNativeAtomic(file, serializeHive(hive))) {
        lastWriteError = file + ": " + errorText(err);
        // Missing permission is told apart from other write failures, so callers can react to it.
        return (err == EACCES || err == EPERM || err == kReadOnly) ? REG_ACCESS_DENIED : kCannotWrite;
    }
    lastWriteError.clear();
    return REG_OK;
}

long basePath(RegKey root, std::string& base)
{
    if (root == HKEY_LOCAL_MACHINE_ROOT) {
        base.clear();
        return REG_OK;
    }
    auto it = openKeys.find(root);
    // Closed and unknown handles both end here.
    if (it == openKeys.end())
        return REG_INVALID_HANDLE;
    base = it->second;
    return REG_OK;
}

RegKey newHandle(const std::string& path)
{
    RegKey h = nextHandle++;
    openKeys[h] = path;
    return h;
}

// The value as a read sees it: the own file first, then Wine's.
const Value* lookupValue(const Hive& own, const std::string& path, std::string_view name)
{
    auto in = [&](Hive& hive, const std::string& p) -> const Value* {
        // wow64Alias gives "" for a path outside Software. Without this test that would look up
        // the root key's values instead.
        if (p.empty() && !path.empty())
            return nullptr;
        Key* k = hive.find(p);
        return k ? k->value(name) : nullptr;
    };
    // The cast only serves find, which is not const; nothing is changed through it.
    if (const Value* v = in(const_cast<Hive&>(own), path))
        return v;
    Hive& wine = wineHive();
    if (const Value* v = in(wine, path))
        return v;
    return in(wine, wow64Alias(path));
}

} // namespace

std::string registryFile()
{
    return userConfigFolder() + "/registry.reg";
}

std::string registryLastError()
{
    std::lock_guard lock(registryMutex);
    return lastWriteError;
}

long regCreateKeyEx(RegKey root, const std::string& path, std::uint32_t /*access*/, RegKey* out)
{
    std::lock_guard lock(registryMutex);
    // Set first, so every failure leaves the caller with 0 and not with an old handle.
    if (out)
        *out = 0;
    std::string base;
    if (long st = basePath(root, base))
        return st;
    std::string full = joinKeyPath(base, path);
    // The root always exists and needs no entry in the file.
    if (!full.empty()) {
        Hive own;
        if (int err = loadOwn(own)) {
            lastWriteError = registryFile() + ": " + errnoText(err);
            return kCannotRead;
        }
        // Only the own file is asked, so a key known from Wine's hive alone is still written here.
        // An existing key causes no write.
        if (!own.find(full)) {
            own.ensure(full);
            if (long st = saveOwn(own))
                return st;
        }
    }
    if (out)
        *out = newHandle(full);
    return REG_OK;
}

long regOpenKeyEx(RegKey root, const std::string& path, std::uint32_t /*access*/, RegKey* out)
{
    std::lock_guard lock(registryMutex);
    if (out)
        *out = 0;
    std::string base;
    if (long st = basePath(root, base))
        return st;
    std::string full = joinKeyPath(base, path);
    Hive own;
    // On a read error `own` stays empty and the search goes on in Wine's hive.
    loadOwn(own);
    bool found = own.contains(full);
    if (!found) {
        Hive& wine = wineHive();
        std::string alias = wow64Alias(full);
        found = wine.contains(full) || (!alias.empty() && wine.contains(alias));
    }
    if (!found)
        return REG_FILE_NOT_FOUND;
    // The handle keeps the path as asked for, even when only the alias matched; lookupValue works
    // out the alias again.
    if (out)
        *out = newHandle(full);
    return REG_OK;
}

long regQueryValueEx(RegKey key, const std::string& name, std::uint32_t* type, unsigned char* data, std::uint32_t* size)
{
    std::lock_guard lock(registryMutex);
    auto it = openKeys.find(key);
    if (it == openKeys.end())
        return REG_INVALID_HANDLE;
    if (data && !size)
        return kInvalidParameter;
    Hive own;
    loadOwn(own);
    const Value* v = lookupValue(own, it->second, name);
    if (!v)
        return REG_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    const auto needed = std::uint32_t(v->data.size());
    // Without a buffer this is a size query. With one that is too small nothing is copied, but the
    // size is reported: a four-byte value and *size of 2 give REG_MORE_DATA and set *size to 4.
    // The type is filled in either way.
    if (data) {
        if (*size < needed) {
            *size = needed;
            return REG_MORE_DATA;
        }
        std::copy(v->data.begin(), v->data.end(), data);
    }
    if (size)
        *size = needed;
    return REG_OK;
}

long regSetValueEx(RegKey key, const std::string& name, std::uint32_t type, const unsigned char* data,
                   std::uint32_t size)
{
    std::lock_guard lock(registryMutex);
    auto it = openKeys.find(key);
    if (it == openKeys.end())
        return REG_INVALID_HANDLE;
    // A null pointer with size 0 is allowed and stores an empty value.
    if (!data && size)
        return kInvalidParameter;
    Hive own;
    if (int err = loadOwn(own)) {
        lastWriteError = registryFile() + ": " + errnoText(err);
        return kCannotRead;
    }
    // A key opened from Wine's hive may be absent from the own file and is added now. From then on
    // the value set here hides Wine's value of that name.
    Key& k = own.ensure(it->second);
    std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    if (Value* v = k.value(name)) {
        v->type = type;
        v->data = std::move(bytes);
    } else {
        k.values.push_back({name, type, std::move(bytes)});
    }
    // The whole file is written again at each set, so many sets in a row cost as many full
    // rewrites.
    return saveOwn(own);
}

long regCloseKey(RegKey key)
{
    std::lock_guard lock(registryMutex);
    // The root is not in openKeys, so closing it succeeds and it stays usable.
    if (key == HKEY_LOCAL_MACHINE_ROOT)
        return REG_OK;
    // Closing the same handle twice reports an invalid handle the second time.
    return openKeys.erase(key) ? REG_OK : REG_INVALID_HANDLE;
}

} // namespace plat
