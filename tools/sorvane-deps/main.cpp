// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-deps: which packages a package file needs, through its imports
// and theirs, and whether each is installed, in the game's cache or missing.
#include "forms/Text.h"
#include "pkgfile/Dependencies.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/CfgIO.h"
#include "settings/LeadingNumber.h"
#include "settings/Schema.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Finds a game folder and its main ini, gives both to pkg::Resolver with the package files from
// the command line, and prints the dependencies that come back as tab-separated lines or JSON.
// Without --game the folder comes from the settings and selectedMainIni picks the ini; with it,
// mainIniOf does. The list goes to standard output and messages go to standard error, so the list
// can be piped. Wrong arguments and a failed resolve end the run before any of the list is
// printed. The exit status is worked out last, from what the list held.
const char kHelp[] = "Usage: sorvane-deps [--game DIR] [--json] FILE...\n"
                     "\n"
                     "Lists the packages that the package files FILE... (maps, .u, .utx and the other package\n"
                     "files of UT99, UT2003 and UT2004) need, through their imports and the imports of what they\n"
                     "need in turn, each once, with the package that first needed it. Each is looked up without\n"
                     "regard to letter case through the Paths= lines of [Core.System] in the game's main ini, then\n"
                     "in the game's cache through Cache.ini.\n"
                     "\n"
                     "One line per dependency: name, status (installed, in cache, missing), where (the file of an\n"
                     "installed package, the Cache.ini key of a cached one) and needed by, separated by tabs.\n"
                     "\n"
                     "Options:\n"
                     "  --game DIR  the game folder (default: UPath of the program's settings, Sorv2004.ini)\n"
                     "  --json      print the same as a JSON array of objects\n"
                     "              [{\"name\", \"status\", \"where\", \"neededBy\"}, ...]\n"
                     "  --help      show this help\n"
                     "  --version   show the version\n"
                     "\n"
                     "Exit status: 0 when every dependency is found; 1 when one is missing; 2 on bad input (a\n"
                     "damaged package, an unreadable file, wrong arguments), with a message naming the file.\n";

// The order decides: mainIniOf takes the first name whose ini exists, so a folder holding both
// UT2004.ini and UnrealTournament.ini gives UT2004.ini.
constexpr const char* kGameBaseNames[] = {"UT2004", "UT2003", "UnrealTournament"};

// The paths below are built by plain joining, so a folder must end in a separator: "C:\Game"
// becomes "C:\Game\", while "Game/" stays as it is. An empty text stays empty, which lets main
// tell an unset UPath from a real folder.
std::string withBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

std::string mainIniOf(sorv::CCfgIO& settings, const std::string& game);

// The selected config's file: the game's own main ini for "<default>"
// (position 0), else the stored config at that position of the listing.
std::string selectedMainIni(sorv::CCfgIO& settings, const std::string& game)
{
    const sorv::GameIdentity id = sorv::applyGameIdentity(settings);
    const std::string ownIni = game + "System\\" + id.gameBaseName + ".ini";
    const std::string tool = withBackslash(settings.getValue(sorv::kSecPaths, "SorvPath"));
    const double position = sorv::leadingNumber(settings.getValue("Sorv.Default", "Config"));
    // Without a base name ownIni would be just ".ini", so the three known names are tried instead.
    if (id.gameBaseName.empty())
        return mainIniOf(settings, game);
    // A position below 1 means the game's own ini. Testing it here also keeps the subtraction
    // below from wrapping round, as std::size_t has no negative values.
    if (position < 1 || tool == "\\")
        return ownIni;
    const std::string middle = plat::lowerAscii(id.gameBaseName);
    const std::vector<std::string> stored = plat::listFiles(tool + "Data\\" + id.gameKey + "." + middle + ".*.ini");
    // Positions count from 1 in the order listFiles returns, so position 1 is entry 0. A position
    // past the end, such as one left over from a removed config, falls back to the game's own ini.
    const std::size_t at = std::size_t(position) - 1;
    if (at >= stored.size())
        return ownIni;
    // The entry name: after the dot that follows the middle word, up to the next dot.
    const std::string& file = stored[at];
    // For the key UT2004 and the file UT2004.ut2004.Wide.ini the search begins at index 7, finds
    // the dot at 13 and the next at 18, and takes the 4 characters between them: "Wide".
    const std::size_t start = file.find('.', id.gameKey.size() + 1);
    const std::size_t end = start == std::string::npos ? start : file.find('.', start + 1);
    const std::string name = start == std::string::npos ? "" : file.substr(start + 1, end - start - 1);
    // The middle word returns in its own letter case although the pattern had it in lower case, so
    // where the two differ the file is found only by a lookup that ignores case.
    return tool + "Data\\" + id.gameKey + "." + id.gameBaseName + "." + name + ".ini";
}

// The main ini of a game folder named on the command line: the settings'
// game's, else the first of the three games' that exists.
std::string mainIniOf(sorv::CCfgIO& settings, const std::string& game)
{
    const sorv::GameIdentity id = sorv::applyGameIdentity(settings);
    // The file has to exist, because a folder given with --game may belong to another game than
    // the one in the settings.
    if (!id.gameBaseName.empty() && plat::fileExists(game + "System\\" + id.gameBaseName + ".ini"))
        return game + "System\\" + id.gameBaseName + ".ini";
    for (const char* base : kGameBaseNames)
        if (plat::fileExists(game + "System\\" + base + ".ini"))
            return game + "System\\" + base + ".ini";
    // Empty when no ini was found; main hands it to the resolver as it is.
    return {};
}

// Text from files is bytes: kept when it is valid UTF-8, else each byte
// above ASCII written as the character of that code.
std::string jsonString(const std::string& s)
{
    const bool utf8 = forms::isValidUtf8(s);
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The loop variable is unsigned, so bytes above 0x7F don't count as negative and fall
            // under the control characters here.
            if (c < 0x20 || c == 0x7F || (c > 0x7F && !utf8)) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// A field of a tab-separated line: tabs and line ends would break the line.
std::string field(std::string s)
{
    // Used for the text output only; JSON keeps these characters as escapes.
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::string whereText(const pkg::Dependency& d)
{
    // Only an installed package has a path here. A Cache.ini key is not a path and must be printed
    // unchanged.
    return d.status == pkg::Status::Installed ? plat::toNative(d.where) : d.where;
}

} // namespace

int main(int argc, char** argv)
{
    std::string game;
    bool json = false;
    std::vector<std::string> files;
    // Arguments are handled from left to right, so --help wins over a wrong option only when it
    // stands before it.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--version") {
            const plat::Version v = plat::programVersion();
            std::printf("sorvane-deps %d.%d.%d\n", v.major, v.minor, v.revision);
            return 0;
        }
        if (a == "--json") {
            json = true;
        } else if (a == "--game") {
            if (++i >= argc) {
                std::fputs("sorvane-deps: --game needs a folder\n", stderr);
                return 2;
            }
            game = argv[i];
        } else if (a.rfind("--game=", 0) == 0) {
            // 7 is the length of "--game=". With nothing after the sign the folder stays empty and
            // is taken from the settings, as if the option were not given.
            game = a.substr(7);
        } else if (a == "--") {
            // All that follows is a file, even a name that begins with a hyphen. The inner loop
            // runs to the end, which also ends the outer one.
            for (++i; i < argc; ++i)
                files.emplace_back(argv[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "sorvane-deps: unknown option '%s' (see --help)\n", a.c_str());
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fputs("sorvane-deps: no package file given (see --help)\n", stderr);
        return 2;
    }

    sorv::CCfgIO settings;
    // Read even when --game is given, since mainIniOf asks the settings which game is meant.
    settings.readCfg(sorv::kSettingsFile, "");
    std::string mainIni;
    if (game.empty()) {
        game = withBackslash(settings.getValue(sorv::kSecPaths, "UPath"));
        // A lone backslash counts as unset too.
        if (game.empty() || game == "\\") {
            std::fputs("sorvane-deps: no game folder: give --game DIR or set UPath in the program's settings\n",
                       stderr);
            return 2;
        }
        mainIni = selectedMainIni(settings, game);
    } else {
        game = withBackslash(game);
        mainIni = mainIniOf(settings, game);
    }
    if (!plat::folderExists(game)) {
        std::fprintf(stderr, "sorvane-deps: %s: the game folder does not exist\n", plat::toNative(game).c_str());
        return 2;
    }

    pkg::Resolver resolver(game, mainIni);
    std::vector<pkg::Dependency> deps;
    std::string error;
    // Nothing of the list has been printed yet, so a failure here leaves standard output empty,
    // without even the opening bracket of the JSON.
    if (!resolver.resolve(files, deps, &error)) {
        std::fprintf(stderr, "sorvane-deps: %s\n", error.c_str());
        return 2;
    }

    bool missing = false, damaged = false;
    if (json)
        std::fputs("[", stdout);
    for (std::size_t i = 0; i < deps.size(); ++i) {
        const pkg::Dependency& d = deps[i];
        missing = missing || d.status == pkg::Status::Missing;
        if (json) {
            // The comma and line end come before an object, not after it, so the last one has no
            // trailing comma. An empty list prints as "[]" on one line.
            std::printf("%s\n  {\"name\": %s, \"status\": %s, \"where\": %s, \"neededBy\": %s}", i ? "," : "",
                        jsonString(d.name).c_str(), jsonString(pkg::statusText(d.status)).c_str(),
                        jsonString(whereText(d)).c_str(), jsonString(d.neededBy).c_str());
        } else {
            std::printf("%s\t%s\t%s\t%s\n", field(d.name).c_str(), pkg::statusText(d.status),
                        field(whereText(d)).c_str(), field(d.neededBy).c_str());
        }
    }
    if (json)
        std::fputs(deps.empty() ? "]\n" : "\n]\n", stdout);
    // Problems are told after the whole list, so a damaged dependency doesn't cut the list short.
    for (const pkg::Dependency& d : deps) {
        if (!d.problem.empty()) {
            damaged = true;
            std::fprintf(stderr, "sorvane-deps: %s\n", d.problem.c_str());
        }
    }
    std::fflush(stdout);
    // Damage outranks absence: one damaged and one missing package give 2, not 1.
    return damaged ? 2 : missing ? 1 : 0;
}
