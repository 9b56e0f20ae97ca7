// SPDX-License-Identifier: GPL-3.0-or-later
// Path conversion between the settings' Windows form and native paths, and
// folder listings.
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace posix {

std::string errnoText(int err)
{
    char buf[256];
    // GNU strerror_r returns the text, which may or may not be `buf`.
    const char* text = strerror_r(err, buf, sizeof buf);
    return text ? std::string(text) : std::string("error ") + std::to_string(err);
}

std::string homeFolder()
{
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string winePrefix()
{
    if (const char* w = std::getenv("WINEPREFIX"); w && *w)
        return w;
    return homeFolder() + "/.wine";
}

bool makeFoldersNative(const std::string& native)
{
    if (native.empty())
        return false;
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = parentOf(native);
    if (parent != native && parent != "." && parent != "/")
        makeFoldersNative(parent);
    if (::mkdir(native.c_str(), 0777) == 0 || errno == EEXIST)
        return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

std::string parentOf(const std::string& native)
{
    std::string p = native;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

std::string lastNameOf(const std::string& native)
{
    std::string p = native;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string findOnPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

namespace {

bool exists(const std::string& native)
{
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case;
// "" when there is none. Of several, the first in byte order is taken so
// the answer does not depend on the order the folder lists them in.
std::string matchInFolder(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view entry = e->d_name;
        if (equalsNoCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    ::closedir(dir);
    return best;
}

struct Split {
    std::string folder; // native folder part ("" for the current folder)
    std::string name;   // last component
};

Split splitPattern(const std::string& pattern)
{
    auto sep = pattern.find_last_of("/\\");
    if (sep == std::string::npos) {
        // "C:*.ini" names the drive's root.
        if (pattern.size() >= 2 && pattern[1] == ':' && std::isalpha(static_cast<unsigned char>(pattern[0])))
            return {toNative(pattern.substr(0, 2) + "\\"), pattern.substr(2)};
        return {"", pattern};
    }
    std::string folder = pattern.substr(0, sep + 1);
    return {toNative(folder), pattern.substr(sep + 1)};
}

bool isOrdinaryFile(const std::string& folder, const std::string& name)
{
    std::string full = (folder.empty() ? std::string(".") : folder);
    if (full.back() != '/')
        full += '/';
    full += name;
    struct stat st {};
    return ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// By name without regard to case, names equal that way by their bytes. The
// lower-cased keys are made once, side by side in one buffer.
void sortLikeTheSystem(std::vector<std::string>& names)
{
    if (names.size() < 2)
        return;
    std::size_t total = 0;
    for (const std::string& n : names)
        total += n.size();
    std::string keys;
    keys.reserve(total);
    struct Item {
        std::size_t at, size, index;
    };
    std::vector<Item> items;
    items.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        items.push_back({keys.size(), names[i].size(), i});
        for (char c : names[i])
            keys += lowerAscii(c);
    }
    const std::string_view all = keys;
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const int c = all.substr(a.at, a.size).compare(all.substr(b.at, b.size));
        return c != 0 ? c < 0 : names[a.index] < names[b.index];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Item& it : items)
        sorted.push_back(std::move(names[it.index]));
    names = std::move(sorted);
}

// True when the pattern is "*" and a literal tail: a name matches when it
// ends with that tail (without regard to case).
bool isStarAndTail(std::string_view pattern)
{
    return pattern.size() > 1 && pattern[0] == '*' && pattern.find_first_of("*?", 1) == std::string_view::npos;
}

bool endsWithNoCase(std::string_view name, std::string_view tail)
{
    return name.size() >= tail.size() && equalsNoCase(name.substr(name.size() - tail.size()), tail);
}

// Whether the entry is an ordinary file (a link counts as what it points
// to). The folder's listing tells the type of most entries; links and
// entries of unknown type are looked up.
bool isOrdinaryEntry(DIR* dir, const dirent* e, bool typesUsable)
{
    if (typesUsable) {
        if (e->d_type == DT_REG)
            return true;
        if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
            return false;
    }
    struct stat st {};
    return ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

} // namespace
} // namespace posix

using namespace posix;

std::string toNative(const std::string& path)
{
    if (path.empty())
        return path;
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');

    std::string base; // native part that is taken as it is
    std::string rest; // components to resolve
    bool relative = false;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        base = winePrefix() + "/dosdevices/" + lowerAscii(p[0]) + ":";
        rest = p.substr(2);
    } else if (p[0] == '/') {
        rest = p;
    } else {
        relative = true;
        rest = p;
    }
    const bool trailingSep = rest.empty() ? !base.empty() : rest.back() == '/';

    std::vector<std::string> parts;
    for (std::size_t i = 0; i < rest.size();) {
        std::size_t j = rest.find('/', i);
        if (j == std::string::npos)
            j = rest.size();
        if (j > i)
            parts.push_back(rest.substr(i, j - i));
        i = j + 1;
    }

    auto join = [&](const std::string& folder, const std::string& name) {
        if (folder.empty())
            return relative ? name : "/" + name;
        return folder.back() == '/' ? folder + name : folder + "/" + name;
    };

    // Fast path: the path exists under the exact names.
    std::string out = base;
    for (const auto& part : parts)
        out = join(out, part);
    if (!exists(out.empty() ? "/" : out)) {
        out = base;
        bool resolving = true;
        for (const auto& part : parts) {
            std::string exact = join(out, part);
            if (resolving && !exists(exact) && part != "." && part != "..") {
                std::string folder = out.empty() ? (relative ? std::string(".") : std::string("/")) : out;
                std::string found = matchInFolder(folder, part);
                if (found.empty())
                    resolving = false; // nothing below a missing name can exist
                else
                    exact = join(out, found);
            }
            out = std::move(exact);
        }
    }
    if (out.empty())
        return relative ? std::string(".") : std::string("/");
    if (trailingSep && out.back() != '/')
        out += '/';
    return out;
}

std::string toWindowsForm(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return path;
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    if (!out.empty() && out[0] == '\\')
        out = "Z:" + out;
    return out;
}

// POSIX file systems have no short names.
std::string shortPath(const std::string& path)
{
    return path;
}

std::vector<std::string> listFiles(const std::string& pattern)
{
    Split s = splitPattern(pattern);
    std::vector<std::string> names;
    DIR* dir = ::opendir(s.folder.empty() ? "." : s.folder.c_str());
    if (!dir)
        return names;
    const bool all = s.name == "*.*" || s.name == "*";
    const bool starAndTail = !all && isStarAndTail(s.name);
    const std::string_view tail = starAndTail ? std::string_view(s.name).substr(1) : std::string_view();
    // An entry's type from the listing stands for a look-up only where a
    // look-up could succeed: in a folder whose entries can be reached.
    const bool typesUsable = ::faccessat(::dirfd(dir), ".", X_OK, AT_EACCESS) == 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        if (starAndTail ? !endsWithNoCase(name, tail) : !all && !wildcardMatch(s.name, name))
            continue;
        if (isOrdinaryEntry(dir, e, typesUsable))
            names.emplace_back(name);
    }
    ::closedir(dir);
    sortLikeTheSystem(names);
    return names;
}

std::vector<std::string> findFileNoCase(const std::string& folder, const std::string& name)
{
    std::string native = toNative(folder);
    std::vector<std::string> names;
    DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        std::string entry = e->d_name;
        if (entry.empty() || entry[0] == '.' || !equalsNoCase(entry, name))
            continue;
        if (isOrdinaryFile(native, entry))
            names.push_back(std::move(entry));
    }
    ::closedir(dir);
    sortLikeTheSystem(names);
    return names;
}

} // namespace plat
