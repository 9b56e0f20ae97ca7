// SPDX-License-Identifier: GPL-3.0-or-later
// What a package needs: the packages it imports at the top level, and
// theirs in turn, each looked up in the game's package folders (the Paths=
// lines of [Core.System] in the game's main ini) and then in the game's
// cache (Cache.ini).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pkg {

// The file names of folders, each folder listed once: a look-up by name
// without regard to letter case costs no further listing.
class FolderIndex {
public:
    // The name on disk of the ordinary file `name` in `folder` (settings'
    // form or native, with or without a closing separator), matched without
    // regard to letter case; "" when the folder holds none. The first
    // look-up in a folder lists it.
    std::string find(const std::string& folder, const std::string& name);
    // How many folders have been listed.
    std::size_t listings() const { return listings_; }

private:
    // Lower-case name to the first name on disk, per lower-case folder.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> folders_;
    std::size_t listings_ = 0;
};

// One place the game looks for packages: a folder (settings' form, ending
// in a backslash) and a file pattern with one "*" for the package name.
struct SearchPath {
    std::string folder;
    std::string pattern;
};

// The Paths= lines of [Core.System] in the main ini at `iniPath`, each
// relative to the game's System folder under `gameFolder` (settings' form,
// ending in a backslash) unless absolute. When the file holds none: the
// game's usual folders (System, Maps, Textures, Sounds, Music,
// StaticMeshes, Animations with their extensions).
std::vector<SearchPath> searchPathsOf(const std::string& iniPath, const std::string& gameFolder);
// The usual folders alone.
std::vector<SearchPath> defaultSearchPaths(const std::string& gameFolder);

// The file name's extension is one of the package files'.
bool hasPackageExtension(const std::string& fileName);

enum class Status { Installed, InCache, Missing };

// The word of a status: "installed", "in cache", "missing".
const char* statusText(Status s);

struct Dependency {
    std::string name; // as the package that first needed it names it
    Status status = Status::Missing;
    std::string where;    // installed: the file's path; in cache: the Cache.ini key
    std::string neededBy; // the package that first needed it
    // The found file could not be read as a package (so its own needs are
    // unknown): the message naming the file and what is wrong.
    std::string problem;
};

// Looks packages up in one game installation. Each folder is listed at
// most once per resolver, Cache.ini read once.
class Resolver {
public:
    // `gameFolder` in settings' form, ending in a backslash; `mainIni` the
    // game's main ini whose Paths= lines are searched.
    Resolver(std::string gameFolder, const std::string& mainIni);
    Resolver(std::string gameFolder, std::vector<SearchPath> paths);

    // Where the package `name` is: installed (its path), in the cache (its
    // key) or missing.
    Dependency find(const std::string& name);

    // The dependencies of the package files `files`, transitive, each once
    // with the package that first needed it, breadth first; the packages
    // of `files` themselves are not listed. False when one of `files`
    // cannot be read as a package: `error` then names it and what is wrong.
    // `names`, when given, holds the package name of each file (a cache
    // file's name is its key, not the package's).
    bool resolve(const std::vector<std::string>& files, std::vector<Dependency>& out, std::string* error,
                 const std::vector<std::string>* names = nullptr);

    // The cache file of a Cache.ini key (settings' form).
    std::string cacheFile(const std::string& key) const;

    FolderIndex& folders() { return index_; }

private:
    void readCache();

    std::string game_;
    std::vector<SearchPath> paths_;
    FolderIndex index_;
    bool cacheRead_ = false;
    // Lower-case package name (the file name without its package
    // extension) to the first Cache.ini key that holds it.
    std::unordered_map<std::string, std::string> cache_;
};

// The package name of a file path: its last name without the extension.
std::string packageNameOf(const std::string& path);

} // namespace pkg
