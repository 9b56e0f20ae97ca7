// SPDX-License-Identifier: GPL-3.0-or-later
#include "pkgfile/Dependencies.h"

#include "pkgfile/Package.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/CfgIO.h"

#include <deque>
#include <unordered_set>

namespace pkg {

namespace {

using plat::lowerAscii;

// Lower case and without the dot: hasPackageExtension lowers only the file's extension before
// comparing with ==, so an entry with a capital would never match.
constexpr const char* kPackageExtensions[] = {"u", "ut2", "unr", "utx", "uax", "umx", "usx", "ukx"};

// An empty folder stays empty; a backslash added to it would turn "no folder" into the root of the
// drive.
std::string withSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

std::string trim(std::string_view s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return std::string(s.substr(a, b - a));
}

// A colon in second place is enough, so "C:Maps" counts as absolute just as "C:\Maps" does.
bool isAbsolute(const std::string& p)
{
    return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
}

// `base` (ending in a backslash) joined with the relative `rel`, its "."
// and ".." parts taken away; a ".." never climbs above `base`'s first part.
std::string joinRelative(const std::string& base, const std::string& rel)
{
    // The root is kept apart from the parts, so ".." can remove folders but not the drive.
    // "C:\Game\System\" with "..\Maps\" collects Game and System, drops System, adds Maps and
    // gives "C:\Game\Maps\".
    std::vector<std::string> parts;
    std::string root;
    std::string all = base + rel;
    for (char& c : all)
        if (c == '/')
            c = '\\';
    std::size_t start = 0;
    if (all.size() >= 2 && all[1] == ':') {
        root = all.substr(0, 2) + "\\";
        start = 2;
    }
    if (start < all.size() && all[start] == '\\') {
        if (root.empty())
            root = "\\";
        ++start;
    }
    std::size_t i = start;
    while (i <= all.size()) {
        // The cap matters for the last part: npos + 1 would wrap to 0 and start the loop again,
        // while size() + 1 ends it.
        const std::size_t j = std::min(all.find('\\', i), all.size());
        const std::string part = all.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            // Empty parts were skipped above, so doubled backslashes collapse into one.
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = root;
    for (const std::string& p : parts)
        out += p + "\\";
    return out;
}

// A Paths= value: the folder and the file pattern.
std::optional<SearchPath> searchPathOf(const std::string& value, const std::string& gameFolder)
{
    std::string v = value;
    for (char& c : v)
        if (c == '/')
            c = '\\';
    const std::size_t slash = v.rfind('\\');
    const std::string folderPart = slash == std::string::npos ? std::string() : v.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? v : v.substr(slash + 1);
    // Resolver::find puts the package name where the star stands, so a value without one names no
    // place for it and is left out.
    if (pattern.find('*') == std::string::npos)
        return std::nullopt;
    // Relative folders start from System, not from the game folder: under "C:\Game\", "..\Maps\"
    // becomes "C:\Game\Maps\". An absolute folder takes the same route with an empty base, which
    // still cleans out its "." and ".." parts.
    const std::string folder = isAbsolute(folderPart) ? joinRelative("", folderPart)
                                                      : joinRelative(gameFolder + "System\\", folderPart);
    return SearchPath{folder, pattern};
}

} // namespace

// ------------------------------------------------------------ folder index

std::string FolderIndex::find(const std::string& folder, const std::string& name)
{
    // Case and slashes are evened out in the key, so "Maps/" and "maps\" share one listing.
    std::string key = lowerAscii(withSeparator(folder));
    for (char& c : key)
        if (c == '/')
            c = '\\';
    auto it = folders_.find(key);
    // The listing is kept even when it is empty, so a folder without files is not listed again.
    // Files that appear after the first look-up go unnoticed by this index.
    if (it == folders_.end()) {
        std::unordered_map<std::string, std::string> names;
        const std::vector<std::string> listed = plat::listFiles(withSeparator(folder) + "*");
        names.reserve(listed.size());
        for (const std::string& n : listed)
            names.emplace(lowerAscii(n), n); // the first of several spellings
        ++listings_;
        it = folders_.emplace(key, std::move(names)).first;
    }
    const auto found = it->second.find(lowerAscii(name));
    return found == it->second.end() ? std::string() : found->second;
}

// ------------------------------------------------------------ search paths

std::vector<SearchPath> defaultSearchPaths(const std::string& gameFolder)
{
    // The order counts: Resolver::find takes the first folder that holds the package. Maps stands
    // twice because a search path carries one pattern.
    const std::pair<const char*, const char*> usual[] = {
        {"System\\", "*.u"},   {"Maps\\", "*.ut2"},  {"Maps\\", "*.unr"},         {"Textures\\", "*.utx"},
        {"Sounds\\", "*.uax"}, {"Music\\", "*.umx"}, {"StaticMeshes\\", "*.usx"}, {"Animations\\", "*.ukx"},
    };
    std::vector<SearchPath> out;
    for (const auto& [folder, pattern] : usual)
        out.push_back({withSeparator(gameFolder) + folder, pattern});
    return out;
}

// Entries keep the order of their lines, which becomes the search order. An empty path, an
// unreadable ini and an ini without a usable Paths= line all end in the usual folders.
std::vector<SearchPath> searchPathsOf(const std::string& iniPath, const std::string& gameFolder)
{
    const std::string game = withSeparator(gameFolder);
    std::vector<SearchPath> out;
    const std::optional<std::string> text = iniPath.empty() ? std::nullopt : plat::readFile(iniPath);
    if (text) {
        bool inSection = false;
        std::size_t at = 0;
        while (at < text->size()) {
            std::size_t end = text->find('\n', at);
            // The last line may lack its line feed; `at` then moves past the end of the text and
            // the loop stops.
            if (end == std::string::npos)
                end = text->size();
            const std::string line = trim(std::string_view(*text).substr(at, end - at));
            at = end + 1;
            // Each header decides anew, so a section that appears twice counts both times and a
            // header without "]" switches reading off. For "[Core.System]" the bracket is at 12
            // and the 11 characters before it are compared.
            if (!line.empty() && line.front() == '[') {
                const std::size_t close = line.find(']');
                inSection = close != std::string::npos &&
                            plat::equalsNoCase(trim(line.substr(1, close - 1)), "Core.System");
                continue;
            }
            if (!inSection)
                continue;
            // The whole key has to match, so a line commented out as ";Paths=..." is passed over.
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos || !plat::equalsNoCase(trim(line.substr(0, eq)), "Paths"))
                continue;
            if (std::optional<SearchPath> p = searchPathOf(trim(line.substr(eq + 1)), game))
                out.push_back(std::move(*p));
        }
    }
    if (out.empty())
        return defaultSearchPaths(game);
    return out;
}

// Looks at the last extension alone: "Map.v2.UT2" is lowered to "ut2" and matches, "Map." has an
// empty extension and does not.
bool hasPackageExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string ext = lowerAscii(std::string_view(fileName).substr(dot + 1));
    for (const char* e : kPackageExtensions)
        if (ext == e)
            return true;
    return false;
}

// Missing leaves the switch, so the final return also covers a value outside the enum.
const char* statusText(Status s)
{
    switch (s) {
    case Status::Installed: return "installed";
    case Status::InCache: return "in cache";
    case Status::Missing: break;
    }
    return "missing";
}

// Removes one extension: "Maps\Arena.v2.ut2" gives "Arena.v2". A dot in first place is kept, as
// cutting there would leave no name.
std::string packageNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// ------------------------------------------------------------ the resolver

Resolver::Resolver(std::string gameFolder, const std::string& mainIni)
    : game_(withSeparator(std::move(gameFolder))), paths_(searchPathsOf(mainIni, game_))
{
}

// Takes the paths as given, without falling back to the usual folders, so an empty list leaves the
// cache as the one place to look. Each folder must end in a backslash, because find appends the
// file name directly.
Resolver::Resolver(std::string gameFolder, std::vector<SearchPath> paths)
    : game_(withSeparator(std::move(gameFolder))), paths_(std::move(paths))
{
}

// Takes the key that find puts into `where` for a package in the cache, not the package's name.
std::string Resolver::cacheFile(const std::string& key) const
{
    return game_ + "Cache\\" + key + ".uxx";
}

void Resolver::readCache()
{
    // Set before the read, so a Cache.ini that cannot be read is not tried again at each look-up.
    cacheRead_ = true;
    sorv::CCfgIO index;
    if (!index.readCfg("Cache.ini", game_ + "Cache\\"))
        return;
    // Entries count from 1. The value is the package's file name and the field its key, so the map
    // turns them round: from name to key.
    const int n = index.sectionLen("Cache");
    for (int i = 1; i <= n; ++i) {
        const std::string file = index.getValueIdx("Cache", i);
        if (!hasPackageExtension(file))
            continue;
        cache_.emplace(lowerAscii(packageNameOf(file)), index.fieldGetIdx("Cache", i));
    }
}

Dependency Resolver::find(const std::string& name)
{
    Dependency d;
    d.name = name;
    // The name comes from a file: it names a package, never a path.
    if (name.empty() || name.find_first_of("\\/:*?") != std::string::npos || name.find("..") != std::string::npos)
        return d;
    // The first hit wins, and the cache is asked only after all paths have failed, so an installed
    // package hides a cached one.
    for (const SearchPath& p : paths_) {
        const std::size_t star = p.pattern.find('*');
        // Pattern "*.utx" and name "Walls" give "Walls.utx".
        const std::string file = p.pattern.substr(0, star) + name + p.pattern.substr(star + 1);
        // The index matches exact names, so a pattern that still holds a wildcard after the star
        // is replaced cannot be looked up.
        if (file.find_first_of("*?") != std::string::npos)
            continue;
        const std::string onDisk = index_.find(p.folder, file);
        if (!onDisk.empty()) {
            d.status = Status::Installed;
            d.where = p.folder + onDisk;
            return d;
        }
    }
    if (!cacheRead_)
        readCache();
    const auto it = cache_.find(lowerAscii(name));
    // An entry in Cache.ini is not enough: its .uxx file must be in the Cache folder too, or the
    // package stays missing.
    if (it != cache_.end() && !index_.find(game_ + "Cache\\", it->second + ".uxx").empty()) {
        d.status = Status::InCache;
        d.where = it->second;
    }
    return d;
}

bool Resolver::resolve(const std::vector<std::string>& files, std::vector<Dependency>& out, std::string* error,
                       const std::vector<std::string>* names)
{
    // Names are marked when first met, not when read, so packages that import each other do not
    // loop. The given files are marked before any reading, which keeps them out of the result.
    std::unordered_set<std::string> seen;
    // Packages still to read: the file and the package's name.
    std::deque<std::pair<std::string, std::string>> todo;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A `names` list shorter than `files` is allowed; the rest take their names from their
        // paths.
        const std::string name = names && i < names->size() ? (*names)[i] : packageNameOf(files[i]);
        seen.insert(lowerAscii(name));
        todo.emplace_back(files[i], name);
    }
    // New work joins at the back, so the first `roots` packages taken from the queue are the given
    // files; `n` tells them from dependencies.
    const std::size_t roots = todo.size();
    for (std::size_t n = 0; !todo.empty(); ++n) {
        // A copy, not a reference, because pop_front destroys the element.
        const auto [file, packageName] = todo.front();
        todo.pop_front();
        std::string why;
        std::optional<Package> p = readPackage(plat::toNative(file), &why);
        if (!p) {
            // An unreadable given file ends the whole call, and `out` keeps what was found up to
            // then. An unreadable dependency gets a note in its entry and the walk goes on.
            if (n < roots) {
                if (error)
                    *error = why;
                return false;
            }
            for (Dependency& d : out)
                if (d.name == packageName && d.problem.empty())
                    d.problem = why;
            continue;
        }
        for (const std::string& used : p->usedPackages()) {
            if (!seen.insert(lowerAscii(used)).second)
                continue;
            // A missing package is listed but not queued, as there is no file to read its imports
            // from.
            Dependency d = find(used);
            d.neededBy = packageName;
            if (d.status == Status::Installed)
                todo.emplace_back(d.where, d.name);
            else if (d.status == Status::InCache)
                todo.emplace_back(cacheFile(d.where), d.name);
            out.push_back(std::move(d));
        }
    }
    return true;
}

} // namespace pkg
