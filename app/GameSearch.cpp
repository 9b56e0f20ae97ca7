// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GameSearch.h"

#include "platform/Platform.h"
#include "platform/Text.h"

#include <cctype>
#include <string_view>

namespace sorv {

namespace {

using plat::equalsNoCase;

// An empty folder stands for the file system's root: "" with "opt/ut2004" gives "/opt/ut2004".
// This is what lets an empty `systemRoot` work. A place that may be absent must therefore go
// through below() or be tested first, or it would turn into a path from the root.
std::string join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return "/" + name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// The places below the home folder and the system folders are native
// names: they are looked up under their exact names, so that a missing one
// costs no listing of a home folder full of files. Letter case is ignored
// only below them, in the game's and Windows' own folders.
bool placeExists(const std::string& native)
{
    return plat::nativeFolderExists(native);
}

// What the search looks for per game.
struct GamePlaces {
    // Differs from the chosen game's short name for "UT", whose files and registry key use
    // "UnrealTournament".
    std::string name;                     // main ini and program base name, registry key
    std::vector<std::string> folderNames; // install folder names under a Windows drive
    std::string steamFolder;              // below steamapps/common, "" for none
    std::vector<std::string> homeNative;  // native ports' folders below the home folder
    std::vector<std::string> systemNative;
};

// The choice is compared in upper case, so "ut" and "UT" are the same. Whatever is neither UT nor
// UT2003 gets the UT2004 places, so a new game needs its own branch ahead of the last return.
GamePlaces placesOf(const std::string& chosenGame)
{
    const std::string game = plat::upperAscii(chosenGame);
    if (game == "UT")
        return {"UnrealTournament", {"UnrealTournament", "Unreal Tournament"}, "Unreal Tournament", {".loki/ut"}, {}};
    if (game == "UT2003")
        return {"UT2003", {"UT2003", "Unreal Tournament 2003"}, "", {}, {}};
    return {"UT2004",
            {"UT2004", "Unreal Tournament 2004"},
            "Unreal Tournament 2004",
            {".ut2004"},
            {"usr/local/games/ut2004", "opt/ut2004"}};
}

// Folders below drive C: of a prefix that installers and stores use.
constexpr const char* kInstallRoots[] = {"", "Games/", "Program Files/", "Program Files (x86)/", "GOG Games/"};
constexpr const char* kPrefixSteamRoots[] = {"Program Files (x86)/Steam/", "Program Files/Steam/"};

// Folder names below existing folders, each folder listed once: a path is
// resolved in memory, name by name without regard to letter case, so a
// missing candidate costs no walk of its whole path.
class Listing {
public:
    // The native path of `rel` ("a/b") below the existing folder `base`, or
    // "" when one of its names is missing.
    std::string resolve(const std::string& base, const std::string& rel)
    {
        // `at` grows by one real folder name per step. With "Program Files/Steam" below
        // ".../drive_c", the listing of drive_c supplies the spelling of the first name, and the
        // listing of that folder the spelling of the second. An empty `rel` runs no step and
        // returns `base` unchanged.
        std::string at = base;
        std::size_t i = 0;
        while (i < rel.size()) {
            std::size_t j = rel.find('/', i);
            if (j == std::string::npos)
                j = rel.size();
            const std::string_view name(rel.data() + i, j - i);
            i = j + 1;
            // Doubled or closing slashes give empty names, which are skipped; "Games/" thus
            // resolves like "Games".
            if (name.empty())
                continue;
            const std::vector<std::string>& names = folders(at);
            const std::string* match = nullptr;
            for (const std::string& n : names) {
                // An exact name wins over one that differs in case, wherever it stands in the
                // listing. On a case-sensitive file system "Games" and "games" can both exist;
                // without an exact match the first in listing order is taken.
                if (n == name) {
                    match = &n;
                    break;
                }
                if (!match && equalsNoCase(n, name))
                    match = &n;
            }
            if (!match)
                return {};
            // join() copies the matched name into a new string before the next round calls
            // folders(), which may move the cached lists that `match` points into.
            at = join(at, *match);
        }
        return at;
    }

private:
    // The returned reference holds only until the next call, because appending to `cache_` can
    // reallocate it. An entry is never refreshed, so a Listing should live no longer than one
    // scan. An empty listing is cached too, so a folder without subfolders is also asked for once.
    const std::vector<std::string>& folders(const std::string& native)
    {
        for (const auto& [folder, names] : cache_)
            if (folder == native)
                return names;
        cache_.emplace_back(native, plat::listFolders(native));
        return cache_.back().second;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> cache_;
};

// Collects found folders, each once.
class Found {
public:
    explicit Found(const std::string& game) : game_(game) {}

    // Candidates may be "" (a failed resolve) or folders without the game; both are dropped here,
    // so callers need not test them. The order of the calls is the order of the results, and the
    // first path to reach a folder decides how it is shown.
    void consider(const std::string& folder)
    {
        if (folder.empty() || !isGameFolder(folder, game_))
            return;
        // Duplicates are compared by resolved path, since one folder is often reached by two
        // routes, such as a symbolic link and its target. The list itself keeps the path as it was
        // found.
        const std::string real = plat::resolvedPath(folder);
        for (const std::string& r : real_)
            if (r == real)
                return;
        real_.push_back(real);
        // Without closing separators, but for a root ("/", "C:\\").
        std::string shown = folder;
        // "/games/ut/" becomes "/games/ut", while "/" stops at length 1 and "C:\" at length 3 with
        // a colon in second place. Cutting that last one to "C:" would no longer name the drive's
        // root.
        while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\') &&
               !(shown.size() == 3 && shown[1] == ':'))
            shown.pop_back();
        folders_.push_back(plat::toNative(shown));
    }

    // Moves the list out, so it is to be called once, after the last consider().
    std::vector<std::string> take() { return std::move(folders_); }

private:
    std::string game_;
    std::vector<std::string> real_;
    std::vector<std::string> folders_;
};

// Appends each existing folder once (by its resolved path).
void addUnique(std::vector<std::string>& list, std::vector<std::string>& seen, const std::string& folder)
{
    // `list` and `seen` belong together and must be passed as the same pair for a whole
    // collection: `seen` holds the resolved paths to compare with, `list` the paths as given.
    if (!placeExists(folder))
        return;
    const std::string real = plat::resolvedPath(folder);
    for (const std::string& s : seen)
        if (s == real)
            return;
    seen.push_back(real);
    list.push_back(folder);
}

// Either sign is enough: drive_c for the install folders, or system.reg for the folder the
// registry names.
bool isPrefix(const std::string& folder)
{
    return placeExists(folder) &&
           (plat::folderExists(join(folder, "drive_c")) || plat::fileExists(join(folder, "system.reg")));
}

// The value of a `prefix:` line of a Lutris game file, "" for none.
std::vector<std::string> lutrisPrefixes(const std::string& yml)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < yml.size()) {
        std::size_t j = yml.find('\n', i);
        if (j == std::string::npos)
            j = yml.size();
        std::string_view line(yml.data() + i, j - i);
        i = j + 1;
        // Indentation is dropped, so the key counts at any depth of the file. The test below is on
        // the start of the line, so "wineprefix:" does not match. An indented line prefix:
        // "/games/ut" yields /games/ut.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        constexpr std::string_view key = "prefix:";
        if (line.substr(0, key.size()) != key)
            continue;
        std::string_view value = line.substr(key.size());
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        // Quotes are removed only as a matching pair; the length test keeps a single quote
        // character from counting as both ends.
        if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (!value.empty())
            out.emplace_back(value);
    }
    return out;
}

std::string expandHome(const std::string& path, const std::string& home)
{
    // "~/Games/ut" keeps its slash and becomes home + "/Games/ut". A form such as "~name/x" is
    // left alone, as it does not mean this home folder.
    if (path == "~" || path.rfind("~/", 0) == 0)
        return home + path.substr(1);
    return path;
}

std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> out;
    if (!placeExists(folder))
        return out;
    for (const std::string& name : plat::listFolders(folder))
        out.push_back(join(folder, name));
    return out;
}

// `rel` below `base`; "" when there is no base.
std::string below(const std::string& base, const std::string& rel)
{
    return base.empty() ? std::string() : join(base, rel);
}

// The folders of the Steam installations.
std::vector<std::string> steamRoots(const SearchPlaces& places)
{
    // A program folder that is not set gives "" here, which steamLibraries() then has to pass over
    // as a place that does not exist.
    if (plat::isWindows())
        return {below(places.programFilesX86, "Steam"), below(places.programFiles, "Steam")};
    // Several of these usually lead to one installation, as .steam/steam and .steam/root are
    // commonly links; addUnique() later reduces them to one by resolved path.
    const std::string& home = places.home;
    return {join(home, ".steam/steam"), join(home, ".steam/root"), join(places.dataHome, "Steam"),
            join(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"),
            join(home, ".var/app/com.valvesoftware.Steam/data/Steam")};
}

// Steam libraries: each installation's own folder and those its
// libraryfolders.vdf names, each once.
std::vector<std::string> steamLibraries(const std::vector<std::string>& roots)
{
    std::vector<std::string> libraries, seen;
    for (const std::string& root : roots) {
        if (!placeExists(root))
            continue;
        // The installation's own folder is added first, so it is searched even when no list file
        // can be read. Both list files are read, and `seen` spans all roots, so a library named in
        // several lists is kept once.
        addUnique(libraries, seen, root);
        for (const char* list : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"})
            if (const auto vdf = plat::readFile(join(root, list)))
                for (const std::string& path : steamLibraryPaths(*vdf))
                    addUnique(libraries, seen, path);
    }
    return libraries;
}

// The game's install folders directly below each of `bases` ("" for none).
void considerInstallFolders(Found& found, Listing& listing, const std::vector<std::string>& bases,
                            const GamePlaces& game)
{
    for (const std::string& base : bases)
        if (!base.empty())
            for (const std::string& name : game.folderNames)
                found.consider(listing.resolve(base, name));
}

// Wine prefixes: the folder their system.reg names, then their usual
// install folders and their Steam installations' game folders.
void considerPrefixes(Found& found, const SearchPlaces& places, const std::vector<std::string>& libraries,
                      const GamePlaces& game)
{
    const std::string& home = places.home;
    std::vector<std::string> prefixes, seenPrefixes;
    // The single gate for prefix candidates: the sources below may offer folders of any kind, and
    // only those that look like a prefix are kept, in order of first appearance.
    auto prefix = [&](const std::string& folder) {
        if (isPrefix(folder))
            addUnique(prefixes, seenPrefixes, folder);
    };
    if (!places.winePrefix.empty())
        prefix(places.winePrefix);
    prefix(join(home, ".wine"));
    for (const std::string& f : subfolders(join(places.dataHome, "wineprefixes")))
        prefix(f);
    // With $XDG_DATA_HOME set elsewhere, prefixes may still lie in the default data folder, so
    // that is searched as well. The comparison avoids listing the same folder twice.
    if (places.dataHome != join(home, ".local/share"))
        for (const std::string& f : subfolders(join(home, ".local/share/wineprefixes")))
            prefix(f);
    const std::string lutrisGames = join(places.configHome, "lutris/games");
    for (const std::string& yml :
         placeExists(lutrisGames) ? plat::listFiles(lutrisGames + "/*.yml") : std::vector<std::string>{})
        if (const auto text = plat::readFile(join(lutrisGames, yml)))
            for (const std::string& p : lutrisPrefixes(*text))
                prefix(expandHome(p, home));
    for (const std::string& f : subfolders(join(home, "Games")))
        prefix(f);
    for (const std::string& f : subfolders(join(places.dataHome, "bottles/bottles")))
        prefix(f);
    for (const std::string& f : subfolders(join(home, ".var/app/com.usebottles.bottles/data/bottles/bottles")))
        prefix(f);
    // Steam keeps one prefix per game, in compatdata/<number>/pfx, so the libraries must be known
    // before this function is called.
    for (const std::string& library : libraries)
        for (const std::string& f : subfolders(join(library, "steamapps/compatdata")))
            prefix(join(f, "pfx"));

    // The registry's folder is considered first within each prefix, so it comes before the guesses
    // at usual places. When both lead to the same folder, Found keeps the registry's path.
    for (const std::string& p : prefixes) {
        if (!plat::findFileNoCase(p, "system.reg").empty())
            if (const auto reg = plat::readFile(join(p, "system.reg")))
                found.consider(prefixNativePath(p, wineRegGameFolder(*reg, game.name)));
        // One Listing per prefix lets all the install roots share the listing of drive C, instead
        // of reading it for each root.
        Listing listing;
        const std::string driveC = listing.resolve(p, "drive_c");
        if (driveC.empty())
            continue;
        std::vector<std::string> bases;
        // The root "" resolves to drive C itself. A root that is missing gives "", which
        // considerInstallFolders() skips.
        for (const char* root : kInstallRoots)
            bases.push_back(listing.resolve(driveC, root));
        considerInstallFolders(found, listing, bases, game);
        if (!game.steamFolder.empty())
            for (const char* root : kPrefixSteamRoots)
                found.consider(listing.resolve(driveC, std::string(root) + "steamapps/common/" + game.steamFolder));
    }
}

// A POSIX path from the root or a Windows path from a drive's root.
bool isAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

} // namespace

SearchPlaces SearchPlaces::fromEnvironment()
{
    SearchPlaces p;
    p.home = plat::userHomeFolder();
    // An unset variable leaves "", and the search then skips this place; the two XDG folders below
    // fall back to their defaults instead.
    p.winePrefix = plat::environmentValue("WINEPREFIX");
    p.dataHome = plat::environmentValue("XDG_DATA_HOME");
    if (p.dataHome.empty())
        p.dataHome = p.home + "/.local/share";
    p.configHome = plat::environmentValue("XDG_CONFIG_HOME");
    if (p.configHome.empty())
        p.configHome = p.home + "/.config";
    if (plat::isWindows()) {
        p.programFiles = plat::environmentValue("ProgramFiles");
        p.programFilesX86 = plat::environmentValue("ProgramFiles(x86)");
        p.systemDrive = plat::environmentValue("SystemDrive");
        if (p.systemDrive.empty())
            p.systemDrive = "C:";
        // On Windows "C:" alone means the current folder of that drive, so the separator is needed
        // to name its root.
        p.systemDrive += '\\';
    }
    return p;
}

// The "System" folder is tested first, so the two file lookups are made only for folders that have
// one. For "UT" they look for UnrealTournament.ini and UnrealTournament.exe, by the name from
// placesOf().
bool isGameFolder(const std::string& folder, const std::string& chosenGame)
{
    const std::string system = join(folder, "System");
    if (!plat::folderExists(system))
        return false;
    const std::string name = placesOf(chosenGame).name;
    return !plat::findFileNoCase(system, name + ".ini").empty() || !plat::findFileNoCase(system, name + ".exe").empty();
}

std::vector<std::string> steamLibraryPaths(const std::string& vdf)
{
    // Tokens: quoted texts (with backslash escapes) and braces.
    struct Token {
        // Tells a quoted "{" from a structural brace, as both have the same value.
        bool text;
        std::string value;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < vdf.size();) {
        const char c = vdf[i];
        if (c == '{' || c == '}') {
            tokens.push_back({false, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            std::string value;
            ++i;
            while (i < vdf.size() && vdf[i] != '"') {
                // The backslash is skipped and the character after it taken as it is, so a quote
                // can be part of a text and D:\\Games in the file becomes D:\Games. A text without
                // a closing quote ends with the input.
                if (vdf[i] == '\\' && i + 1 < vdf.size())
                    ++i;
                value += vdf[i++];
            }
            ++i;
            tokens.push_back({true, std::move(value)});
        } else if (c == '/' && i + 1 < vdf.size() && vdf[i + 1] == '/') {
            while (i < vdf.size() && vdf[i] != '\n')
                ++i;
        } else {
            ++i;
        }
    }
    std::vector<std::string> out;
    // Walks the tokens in pairs. In "0" { "path" "/games" }, "0" is followed by a brace and is
    // passed over alone; "path" and "/games" are two texts, so the value is taken and both are
    // stepped over. Without that extra step a value would be read as the next key.
    for (std::size_t t = 0; t + 1 < tokens.size(); ++t) {
        if (!tokens[t].text || !tokens[t + 1].text)
            continue;
        const std::string& key = tokens[t].value;
        const std::string& value = tokens[t + 1].value;
        // The newer form also has numbered entries whose values are plain numbers, such as
        // "228980" "1234"; the test for an absolute path keeps them out, while the older "1"
        // "D:\Games" is accepted.
        const bool numbered = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
        if ((equalsNoCase(key, "path") || (numbered && isAbsolutePath(value))) && !value.empty())
            out.push_back(value);
        ++t; // a key and its value
    }
    return out;
}

std::string wineRegGameFolder(const std::string& text, const std::string& gameName)
{
    const std::string wanted[] = {"Software\\Unreal Technology\\Installed Apps\\" + gameName,
                                  "Software\\Wow6432Node\\Unreal Technology\\Installed Apps\\" + gameName};
    // Wine's form escapes a backslash as "\\" in key names and values.
    auto unescape = [](std::string_view s, char close, std::size_t& pos) {
        // Leaves `pos` just behind the closing character, where the caller goes on reading. When
        // that character is missing, `pos` ends beyond the line, so callers must compare it with
        // the line's size before they index.
        std::string out;
        while (pos < s.size() && s[pos] != close) {
            if (s[pos] == '\\' && pos + 1 < s.size())
                ++pos;
            out += s[pos++];
        }
        ++pos;
        return out;
    };
    bool inKey = false;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find('\n', i);
        if (j == std::string::npos)
            j = text.size();
        std::string_view line(text.data() + i, j - i);
        i = j + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] == '[') {
            // Reading stops at the closing bracket, so whatever follows the key name on the line
            // is ignored. Each key line sets `inKey` anew, which ends the game's section as soon
            // as another key begins.
            std::size_t pos = 1;
            const std::string key = unescape(line, ']', pos);
            inKey = equalsNoCase(key, wanted[0]) || equalsNoCase(key, wanted[1]);
            continue;
        }
        if (!inKey || line[0] != '"')
            continue;
        std::size_t pos = 1;
        const std::string name = unescape(line, '"', pos);
        // Only a plain string value is accepted, that is a quote directly after the equals sign.
        // With "Folder"="C:\\UT2004", `pos` stands on '=' after the name; adding 2 moves it to the
        // C, and the result is C:\UT2004.
        if (!equalsNoCase(name, "Folder") || pos >= line.size() || line[pos] != '=' || pos + 1 >= line.size() ||
            line[pos + 1] != '"')
            continue;
        pos += 2;
        return unescape(line, '"', pos);
    }
    return {};
}

std::string prefixNativePath(const std::string& prefix, const std::string& windowsPath)
{
    if (windowsPath.size() < 2 || windowsPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(windowsPath[0])))
        return {};
    const char letter = plat::lowerAscii(windowsPath[0]);
    std::string drive = join(prefix, std::string("dosdevices/") + letter + ":");
    // A drive other than C: is reachable only through its dosdevices entry; C: has the fixed
    // folder drive_c to fall back on.
    if (!plat::folderExists(drive)) {
        if (letter != 'c')
            return {};
        drive = join(prefix, "drive_c");
    }
    std::string rest = windowsPath.substr(2);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    // Leading separators go because join() adds its own: "C:\UT2004" leaves "/UT2004", then
    // "UT2004", and ends as the drive's folder + "/UT2004". A bare "C:\" leaves nothing and gives
    // the drive's folder itself.
    while (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);
    return rest.empty() ? drive : join(drive, rest);
}

std::vector<std::string> findGameFolders(const std::string& chosenGame, const SearchPlaces& places)
{
    const GamePlaces game = placesOf(chosenGame);
    Found found(chosenGame);
    // Gathered ahead of the branches because the libraries serve twice: for the prefixes inside
    // them and for their own common folders below.
    const std::vector<std::string> libraries = steamLibraries(steamRoots(places));
    if (plat::isWindows()) {
        const std::string& drive = places.systemDrive;
        Listing listing;
        considerInstallFolders(
            found, listing,
            {drive, below(drive, "Games"), places.programFiles, places.programFilesX86, below(drive, "GOG Games")},
            game);
    } else {
        considerPrefixes(found, places, libraries, game);
    }
    if (!game.steamFolder.empty())
        for (const std::string& library : libraries) {
            Listing listing;
            found.consider(listing.resolve(library, "steamapps/common/" + game.steamFolder));
        }
    if (!plat::isWindows()) {
        // The exact path is tested before consider(), so a port that is not installed costs one
        // lookup and none of the game folder checks.
        for (const std::string& rel : game.systemNative)
            if (placeExists(join(places.systemRoot, rel)))
                found.consider(join(places.systemRoot, rel));
        for (const std::string& rel : game.homeNative)
            if (placeExists(join(places.home, rel)))
                found.consider(join(places.home, rel));
    }
    return found.take();
}

} // namespace sorv
