// SPDX-License-Identifier: GPL-3.0-or-later
// Paths and folder listings through the Win32 file functions.
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <algorithm>

namespace plat {
namespace win32 {

namespace {

// A system message with its insert sequences ("%1", "%2!s!") filled with
// `subject` and the escapes "%%", "%." and "%!" as the characters they
// stand for; the text ends at "%0".
std::string withInserts(const std::string& text, const std::string& subject)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" at the very end has nothing to escape and is copied.
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '0')
            break;
        if (next >= '1' && next <= '9') {
            // Skips "%" and the first digit, then a possible second digit and a format between "!"
            // signs. For "%2!s! is", i goes from 0 to 2, finds the closing "!" at 4 and moves to
            // 5. A format that is never closed takes the rest of the text with it.
            i += 2;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
            if (i < text.size() && text[i] == '!') {
                const std::size_t close = text.find('!', i + 1);
                i = close == std::string::npos ? text.size() : close + 1;
            }
            out += subject;
            // The loop's own ++i follows, so this step back keeps the character after the insert.
            --i;
        } else if (next == '%' || next == '.' || next == '!') {
            out += next;
            ++i;
        } else {
            // An unknown escape keeps its "%"; the character after it is copied on the next round.
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string errorText(DWORD code, const std::string& subject)
{
    char* text = nullptr;
    // Without IGNORE_INSERTS the call would try to fill "%1" from the argument list, which is null
    // here. The flag leaves the inserts in the text for withInserts. The system allocates the
    // buffer, hence the LocalFree below.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? withInserts(std::string(text, n), subject.empty() ? "the file" : subject)
                                : std::string();
    if (text)
        LocalFree(text);
    // System messages end in a line break, which would split a message built around this text.
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    if (out.empty())
        out = "error " + std::to_string(code);
    return out;
}

// Call it right after the failing function, since another system call may overwrite the code.
std::string lastErrorText(const std::string& subject)
{
    return errorText(GetLastError(), subject);
}

std::string resultText(DWORD code, const std::string& subject)
{
    if (code == ERROR_FILE_READ_ONLY)
        return "File is read-only";
    if (code == kNotOrdinary)
        return "Not an ordinary file (a FIFO, a device or a socket)";
    return errorText(code, subject);
}

// "C:\a\b" gives "C:\a", but "C:\a" gives "C:\" with its separator, because a bare "C:" means the
// current folder of that drive. "C:a" gives "C:", and a plain name gives an empty string.
std::string parentOf(const std::string& path)
{
    auto sep = path.find_last_of("\\/");
    if (sep == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
    if (sep == 0 || (sep == 2 && path[1] == ':'))
        return path.substr(0, sep + 1);
    return path.substr(0, sep);
}

// The colon counts as a separator too, so "C:a.ini" gives "a.ini". A path that ends in a separator
// gives an empty name, which listFiles answers with an empty list.
std::string lastNameOf(const std::string& path)
{
    auto sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string fullPath(const std::string& path)
{
    char buf[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    // 0 means failure, and a value of the buffer's size or more is the size that would be needed;
    // both fall back to the path as given.
    if (n == 0 || n >= sizeof buf)
        return path;
    return std::string(buf, n);
}

namespace {

void sortLikeTheSystem(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = lowerAscii(a), lb = lowerAscii(b);
        // Names that differ only in case are ordered by their bytes, so the order does not depend
        // on how the system listed them.
        return la != lb ? la < lb : a < b;
    });
}

bool ordinary(const WIN32_FIND_DATAA& d)
{
    return (d.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The ordinary files of the listing of `query` that `keep` accepts.
template <class Keep> std::vector<std::string> find(const std::string& query, Keep keep)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA d{};
    HANDLE h = FindFirstFileA(query.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled d with the first entry, so the test comes after the body.
    do {
        std::string name = d.cFileName;
        // The system also matches the short 8.3 alias ("*.ini" finds
        // "x.inix" through "X~1.INI"): the long name is checked again.
        if (ordinary(d) && keep(name))
            names.push_back(std::move(name));
    } while (FindNextFileA(h, &d));
    FindClose(h);
    sortLikeTheSystem(names);
    return names;
}

// An empty folder and a bare drive stay as they are: "C:" plus "*" lists the drive's current
// folder, whereas "C:\*" would list its root.
std::string withSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && !(folder.size() == 2 && folder[1] == ':'))
        folder += '\\';
    return folder;
}

} // namespace
} // namespace win32

using namespace win32;

std::string toNative(const std::string& path)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string toWindowsForm(const std::string& path)
{
    return toNative(path);
}

std::vector<std::string> listFiles(const std::string& pattern)
{
    const std::string native = toNative(pattern);
    const std::string name = lastNameOf(native);
    if (name.empty())
        return {};
    // On Windows "*.*" also covers names without a dot, so both forms skip wildcardMatch.
    const bool all = name == "*.*" || name == "*";
    return find(native, [&](const std::string& found) { return all || wildcardMatch(name, found); });
}

std::vector<std::string> findFileNoCase(const std::string& folder, const std::string& name)
{
    // The name is meant literally, so wildcards find nothing. The whole folder is listed and each
    // name compared without case, which can give several hits in a case-sensitive folder.
    if (name.empty() || name.find_first_of("*?") != std::string::npos)
        return {};
    const std::string query = withSeparator(toNative(folder)) + "*";
    return find(query, [&](const std::string& found) { return equalsNoCase(found, name); });
}

} // namespace plat
