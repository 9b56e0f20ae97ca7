// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GameSearch.h"

#include "platform/GameStores.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/Schema.h"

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

// Where a native port's install root lies: below the system root, the
// home folder or the data home ($XDG_DATA_HOME).
enum class Base { System, Home, Data };
struct NativeRoot {
    Base base;
    const char* rel;
};

// What the search looks for per game.
struct GamePlaces {
    std::string name;                     // main ini and program base name, registry key
    std::vector<std::string> folderNames; // install folder names under a Windows drive
    std::string steamFolder;              // below steamapps/common, "" for none
    std::vector<NativeRoot> nativeRoots;  // the native ports' install roots
    std::vector<const char*> programs;    // the native ports' programs, in the order tried
};

GamePlaces placesOf(const std::string& chosenGame)
{
    const std::string game = plat::upperAscii(chosenGame);
    if (game == "UT")
        return {"UnrealTournament",
                {"UnrealTournament", "Unreal Tournament"},
                "Unreal Tournament",
                {{Base::Data, "OldUnreal/UnrealTournament"},
                 {Base::System, "usr/local/games/ut"},
                 {Base::Home, ".local/games/ut"},
                 {Base::System, "opt/ut"},
                 {Base::System, "opt/retropie/ports/ut"}},
                {"System64/ut-bin-amd64", "SystemARM64/ut-bin-arm64", "System/ut-bin-x86", "System/ut-bin"}};
    if (game == "UT2003")
        return {"UT2003",
                {"UT2003", "Unreal Tournament 2003"},
                "",
                {{Base::System, "usr/local/games/ut2003"}},
                {"System/ut2003-bin"}};
    return {"UT2004",
            {"UT2004", "Unreal Tournament 2004"},
            "Unreal Tournament 2004",
            {{Base::Data, "OldUnreal/UT2004"},
             {Base::System, "usr/local/games/ut2004"},
             {Base::System, "opt/ut2004"},
             {Base::System, "opt/retropie/ports/ut2004"}},
            {"System/ut2004-bin-linux-amd64", "System/ut2004-bin", "System/UT2004", "System64/ut2004-bin-linux-amd64",
             "System64/ut2004-bin", "System64/UT2004", "SystemARM64/ut2004-bin-linux-amd64", "SystemARM64/ut2004-bin",
             "SystemARM64/UT2004"}};
}

// The player folder of a native port: where it keeps its ini files, its
// download cache and its demos. UT99's older Loki port (System/ut-bin)
// keeps them in ~/.loki/ut when that exists; the 469 and UTPG builds in
// ~/.utpg. A name taken by a file gives none.
std::string playerFolderOf(const std::string& chosenGame, const std::string& home, const std::string& program)
{
    const std::string game = plat::upperAscii(chosenGame);
    std::string folder;
    if (game == "UT2004")
        folder = join(home, ".ut2004");
    else if (game == "UT2003")
        folder = join(home, ".ut2003");
    else if (game == "UT") {
        const std::string loki = join(home, ".loki/ut");
        folder = program == "System\\ut-bin" && plat::nativeFolderExists(loki) ? loki : join(home, ".utpg");
    }
    if (folder.empty() || (!plat::resolvedPath(folder).empty() && !plat::nativeFolderExists(folder)))
        return {};
    return folder;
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

// Collects found installations, each once.
class Found {
public:
    explicit Found(const std::string& game) : game_(game) {}

    void consider(const std::string& folder, GameInstall how = {})
    {
        if (folder.empty() || !isGameFolder(folder, game_))
            return;
        const std::string real = plat::resolvedPath(folder);
        for (const std::string& r : real_)
            if (r == real)
                return;
        real_.push_back(real);
        // Without closing separators, but for a root ("/", "C:\\").
        std::string shown = folder;
        while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\') &&
               !(shown.size() == 3 && shown[1] == ':'))
            shown.pop_back();
        how.folder = plat::toNative(shown);
        installs_.push_back(std::move(how));
    }

    std::vector<GameInstall> take() { return std::move(installs_); }

private:
    std::string game_;
    std::vector<std::string> real_;
    std::vector<GameInstall> installs_;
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
                            const GamePlaces& game, const GameInstall& how = {})
{
    for (const std::string& base : bases)
        if (!base.empty())
            for (const std::string& name : game.folderNames)
                found.consider(listing.resolve(base, name), how);
}

// The program of a game's folder relative to it in the settings' form, when
// `exe` lies in `folder`; "" otherwise.
std::string relativeProgram(const std::string& folder, const std::string& exe)
{
    const std::string base = plat::resolvedPath(folder), file = plat::resolvedPath(exe);
    if (base.empty() || file.size() <= base.size() + 1 || file.compare(0, base.size(), base) != 0 ||
        file[base.size()] != '/')
        return {};
    std::string rel = file.substr(base.size() + 1);
    for (char& c : rel)
        if (c == '/')
            c = '\\';
    return rel;
}

// Wine prefixes: the folder their system.reg names, then their usual
// install folders and their Steam installations' game folders. A prefix
// that a Lutris game file names starts through Lutris's Wine build.
void considerPrefixes(Found& found, const SearchPlaces& places, const std::vector<std::string>& libraries,
                      const GamePlaces& game)
{
    const std::string& home = places.home;
    struct Prefix {
        std::string folder;
        GameInstall how;
        std::string exe; // the program a Lutris game file names
    };
    std::vector<Prefix> prefixes;
    std::vector<std::string> seenPrefixes;
    // The prefixes Lutris manages start with its Wine build, wherever the
    // search meets them.
    std::vector<Prefix> lutris;
    auto prefix = [&](const std::string& folder) {
        if (!isPrefix(folder))
            return;
        const std::size_t before = seenPrefixes.size();
        std::vector<std::string> names;
        addUnique(names, seenPrefixes, folder);
        if (seenPrefixes.size() == before)
            return;
        const std::string real = seenPrefixes.back();
        for (const Prefix& l : lutris)
            if (plat::resolvedPath(l.folder) == real) {
                prefixes.push_back({folder, l.how, l.exe});
                prefixes.back().how.winePrefix = folder;
                return;
            }
        GameInstall how;
        how.launch = kLaunchWine;
        how.winePrefix = folder;
        prefixes.push_back({folder, std::move(how), ""});
    };
    const std::string lutrisGames = join(places.configHome, "lutris/games");
    for (const std::string& yml :
         placeExists(lutrisGames) ? plat::listFiles(lutrisGames + "/*.yml") : std::vector<std::string>{})
        if (const auto text = plat::readFile(join(lutrisGames, yml))) {
            const plat::LutrisGame game = plat::readLutrisGame(*text);
            if (game.prefix.empty())
                continue;
            Prefix l;
            l.folder = expandHome(game.prefix, home);
            l.how.launch = kLaunchLutris;
            l.how.wineProgram = plat::lutrisWineProgram(places.dataHome, game.wineVersion);
            l.exe = expandHome(game.exe, home);
            if (!l.exe.empty() && l.exe[0] != '/')
                l.exe = join(l.folder, l.exe);
            lutris.push_back(std::move(l));
        }
    if (!places.winePrefix.empty())
        prefix(places.winePrefix);
    prefix(join(home, ".wine"));
    for (const std::string& f : subfolders(join(places.dataHome, "wineprefixes")))
        prefix(f);
    if (places.dataHome != join(home, ".local/share"))
        for (const std::string& f : subfolders(join(home, ".local/share/wineprefixes")))
            prefix(f);
    for (const Prefix& l : lutris)
        prefix(l.folder);
    for (const std::string& f : subfolders(join(home, "Games")))
        prefix(f);
    for (const std::string& f : subfolders(join(places.dataHome, "bottles/bottles")))
        prefix(f);
    for (const std::string& f : subfolders(join(home, ".var/app/com.usebottles.bottles/data/bottles/bottles")))
        prefix(f);
    for (const std::string& library : libraries)
        for (const std::string& f : subfolders(join(library, "steamapps/compatdata")))
            prefix(join(f, "pfx"));

    for (const Prefix& p : prefixes) {
        // The program a Lutris game file names: System/<game>.exe of its folder.
        if (!p.exe.empty()) {
            const std::size_t file = p.exe.find_last_of('/');
            const std::string system = file == std::string::npos ? std::string() : p.exe.substr(0, file);
            const std::size_t cut = system.find_last_of('/');
            if (cut != std::string::npos && equalsNoCase(system.substr(cut + 1), "System")) {
                GameInstall how = p.how;
                const std::string folder = system.substr(0, cut);
                how.exec = relativeProgram(folder, p.exe);
                found.consider(folder, std::move(how));
            }
        }
        if (!plat::findFileNoCase(p.folder, "system.reg").empty())
            if (const auto reg = plat::readFile(join(p.folder, "system.reg")))
                found.consider(prefixNativePath(p.folder, wineRegGameFolder(*reg, game.name)), p.how);
        Listing listing;
        const std::string driveC = listing.resolve(p.folder, "drive_c");
        if (driveC.empty())
            continue;
        std::vector<std::string> bases;
        for (const char* root : kInstallRoots)
            bases.push_back(listing.resolve(driveC, root));
        considerInstallFolders(found, listing, bases, game, p.how);
        if (!game.steamFolder.empty())
            for (const char* root : kPrefixSteamRoots)
                found.consider(listing.resolve(driveC, std::string(root) + "steamapps/common/" + game.steamFolder),
                               p.how);
    }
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

bool isGameFolder(const std::string& folder, const std::string& chosenGame)
{
    const std::string system = join(folder, "System");
    const std::string name = placesOf(chosenGame).name;
    if (plat::folderExists(system) &&
        (!plat::findFileNoCase(system, name + ".ini").empty() || !plat::findFileNoCase(system, name + ".exe").empty()))
        return true;
    return !plat::isWindows() && !nativeProgramOf(folder, chosenGame).empty();
}

std::string nativeProgramOf(const std::string& folder, const std::string& chosenGame)
{
    Listing listing;
    for (const char* program : placesOf(chosenGame).programs) {
        const std::string native = listing.resolve(folder,
                                                   std::string(program).substr(0, std::string(program).find('/')));
        if (native.empty())
            continue;
        const std::string file = join(native, std::string(program).substr(std::string(program).find('/') + 1));
        if (plat::isNativeProgram(file)) {
            std::string rel = program;
            for (char& c : rel)
                if (c == '/')
                    c = '\\';
            return rel;
        }
    }
    return {};
}

std::vector<GameInstall> findGameInstalls(const std::string& chosenGame, const SearchPlaces& places)
{
    const GamePlaces game = placesOf(chosenGame);
    Found found(chosenGame);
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
            const std::string folder = listing.resolve(library, "steamapps/common/" + game.steamFolder);
            GameInstall how;
            if (!folder.empty() && !plat::isWindows()) {
                // Steam starts the game by its app id; without a manifest
                // that names the folder, the game starts as the shell does.
                how.steamAppId = plat::steamAppIdFor(library, folder.substr(folder.find_last_of('/') + 1));
                if (!how.steamAppId.empty())
                    how.launch = kLaunchSteam;
            }
            found.consider(folder, std::move(how));
        }
    if (!plat::isWindows())
        for (const NativeRoot& root : game.nativeRoots) {
            const std::string& base = root.base == Base::System ? places.systemRoot
                                      : root.base == Base::Home ? places.home
                                                                : places.dataHome;
            const std::string folder = join(base, root.rel);
            if (!placeExists(folder))
                continue;
            GameInstall how;
            how.exec = nativeProgramOf(folder, chosenGame);
            if (!how.exec.empty()) {
                how.launch = kLaunchNative;
                how.userFolder = playerFolderOf(chosenGame, places.home, how.exec);
            }
            found.consider(folder, std::move(how));
        }
    return found.take();
}

void storeInstall(CCfgIO& settings, const GameInstall& install)
{
    auto folder = [](const std::string& f) { return f.empty() ? f : ensureTrailingBackslash(f); };
    settings.setValue(kSecPaths, "UPath", install.folder);
    if (!install.exec.empty())
        settings.setValue(kSecPaths, "UExec", install.exec);
    if (install.launch.empty())
        return;
    settings.setValue(kSecPaths, kKeyLaunch, install.launch);
    settings.setValue(kSecPaths, kKeyUserPath, folder(install.userFolder));
    settings.setValue(kSecPaths, kKeyWinePrefix, folder(install.winePrefix));
    settings.setValue(kSecPaths, kKeyWineExec, install.wineProgram);
    settings.setValue(kSecPaths, kKeySteamAppId, install.steamAppId);
}

std::vector<std::string> findGameFolders(const std::string& chosenGame, const SearchPlaces& places)
{
    std::vector<std::string> folders;
    for (GameInstall& install : findGameInstalls(chosenGame, places))
        folders.push_back(std::move(install.folder));
    return folders;
}

} // namespace sorv
