// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GameStores.h"

#include "platform/Platform.h"
#include "platform/Text.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace plat {

namespace {

// Reads what game launchers and a Wine prefix keep on disk, translates paths between the prefix
// and the native file system, and checks a program's header. Both Steam readers walk one flat
// token list in key and value pairs, while the Lutris and registry readers go line by line and
// carry the current section or key along. Steam manifests are matched to a folder by listing,
// reading and parsing them in turn. Nothing is kept between calls, and a value that is not found
// comes back as an empty text.
std::string join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return "/" + name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// A POSIX path from the root or a Windows path from a drive's root.
bool isAbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    // The size test comes first so that indexes 1 and 2 exist. "C:" and "C:games" do not pass, as
    // no separator follows the colon.
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

// Looser than isAbsolutePath: "C:" and "C:games" pass here too.
bool isDrivePath(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// The tokens of Valve's key-value text: quoted texts (with backslash
// escapes) and braces; "//" comments skipped.
struct VdfToken {
    // False for a brace. A quoted "{" has it true, so text and structure cannot be confused.
    bool text;
    std::string value;
};

std::vector<VdfToken> vdfTokens(const std::string& vdf)
{
    std::vector<VdfToken> tokens;
    // Characters outside quotes, braces and comments give no token. A quote left open runs to the
    // end of the text and still gives one.
    for (std::size_t i = 0; i < vdf.size();) {
        const char c = vdf[i];
        if (c == '{' || c == '}') {
            tokens.push_back({false, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            std::string value;
            ++i;
            while (i < vdf.size() && vdf[i] != '"') {
                // The backslash is dropped and the next character taken as it is, so \" does not
                // end the text and C:\\Games gives C:\Games.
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
    return tokens;
}

// Each line of `text` without its line end, trailing blanks and CR.
template <class F> void forEachLine(const std::string& text, F&& f)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find('\n', i);
        if (j == std::string::npos)
            j = text.size();
        std::string_view line(text.data() + i, j - i);
        // With no line end left, j is the size, so i passes it and the loop stops after handing
        // over the last line. Empty lines are handed over too.
        i = j + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        f(line);
    }
}

// A YAML scalar without its enclosing quotes.
std::string yamlScalar(std::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    // Only a matching pair is taken off. The size test keeps a lone quote from making size() - 2
    // wrap around.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

std::vector<std::string> steamLibraryPaths(const std::string& vdf)
{
    const std::vector<VdfToken> tokens = vdfTokens(vdf);
    std::vector<std::string> out;
    for (std::size_t t = 0; t + 1 < tokens.size(); ++t) {
        // A text before a brace is a block's name, so only that token is passed and the walk goes
        // on inside the block.
        if (!tokens[t].text || !tokens[t + 1].text)
            continue;
        const std::string& key = tokens[t].value;
        const std::string& value = tokens[t + 1].value;
        // The absolute-path test keeps other numbered pairs out: "42" "1000" is passed over, "1"
        // "/games" is taken.
        const bool numbered = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
        if ((equalsNoCase(key, "path") || (numbered && isAbsolutePath(value))) && !value.empty())
            out.push_back(value);
        // Together with the loop's own step this passes both tokens, so a value is never taken for
        // the next key.
        ++t; // a key and its value
    }
    return out;
}

SteamApp readSteamApp(const std::string& acf)
{
    const std::vector<VdfToken> tokens = vdfTokens(acf);
    SteamApp app;
    int depth = 0;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (!tokens[t].text) {
            depth += tokens[t].value == "{" ? 1 : -1;
            continue;
        }
        // Only the block's name is passed here, so the next round sees the brace and depth stays
        // right.
        if (t + 1 >= tokens.size() || !tokens[t + 1].text)
            continue;
        // The values of the AppState block itself, not of its sub-blocks.
        if (depth == 1) {
            // The first non-empty value wins; later ones at the same depth are ignored.
            if (equalsNoCase(tokens[t].value, "appid") && app.appId.empty())
                app.appId = tokens[t + 1].value;
            else if (equalsNoCase(tokens[t].value, "installdir") && app.installDir.empty())
                app.installDir = tokens[t + 1].value;
        }
        ++t;
    }
    // An id with anything but digits is dropped whole. An empty one passes the test and stays
    // empty.
    if (app.appId.find_first_not_of("0123456789") != std::string::npos)
        app.appId.clear();
    return app;
}

std::string steamAppIdFor(const std::string& library, const std::string& folderName)
{
    const std::string apps = join(library, "steamapps");
    if (!nativeFolderExists(apps))
        return {};
    for (const std::string& name : listFiles(apps + "/appmanifest_*.acf"))
        if (const auto text = readFile(join(apps, name))) {
            const SteamApp app = readSteamApp(*text);
            // Both values must be present, so a manifest without an id is skipped and the search
            // goes on with the next one.
            if (!app.appId.empty() && !app.installDir.empty() && equalsNoCase(app.installDir, folderName))
                return app.appId;
        }
    return {};
}

// Indentation alone tells sections from entries: an unindented key opens a section, and indented
// lines belong to it however deep they lie. "game:" followed by "  prefix: /p" sets the prefix to
// /p.
LutrisGame readLutrisGame(const std::string& yml)
{
    LutrisGame game;
    std::string section;
    forEachLine(yml, [&](std::string_view line) {
        if (line.empty() || line.front() == '#')
            return;
        const bool top = line.front() != ' ' && line.front() != '\t';
        // Splitting at the first colon keeps later ones in the value, so "  exe: C:\a.exe" gives
        // C:\a.exe.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        std::string_view key = line.substr(0, colon);
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t'))
            key.remove_prefix(1);
        const std::string value = yamlScalar(line.substr(colon + 1));
        if (top) {
            section = std::string(key);
            return;
        }
        if (section == "game" && key == "prefix" && game.prefix.empty())
            game.prefix = value;
        else if (section == "game" && key == "exe" && game.exe.empty())
            game.exe = value;
        else if (section == "wine" && key == "version" && game.wineVersion.empty())
            game.wineVersion = value;
    });
    return game;
}

std::string lutrisWineProgram(const std::string& dataHome, const std::string& version)
{
    // The version becomes a single folder name in the path, so a separator or a dot name would
    // lead out of the runners' folder.
    if (version.empty() || version == "." || version == ".." || version.find_first_of("/\\") != std::string::npos)
        return {};
    return join(dataHome, "lutris/runners/wine/" + version + "/bin/wine");
}

std::string wineRegGameFolder(const std::string& text, const std::string& gameName)
{
    const std::string wanted[] = {"Software\\Unreal Technology\\Installed Apps\\" + gameName,
                                  "Software\\Wow6432Node\\Unreal Technology\\Installed Apps\\" + gameName};
    // Wine's form escapes a backslash as "\\" in key names and values.
    auto unescape = [](std::string_view s, char close, std::size_t& pos) {
        std::string out;
        // pos ends one past the closing character, or past the end of the line when that is
        // missing. Callers must test it before indexing with it.
        while (pos < s.size() && s[pos] != close) {
            if (s[pos] == '\\' && pos + 1 < s.size())
                ++pos;
            out += s[pos++];
        }
        ++pos;
        return out;
    };
    bool inKey = false;
    std::string found;
    forEachLine(text, [&](std::string_view line) {
        if (!found.empty() || line.empty())
            return;
        if (line[0] == '[') {
            std::size_t pos = 1;
            const std::string key = unescape(line, ']', pos);
            // Set anew at each key header, so the next header ends the wanted key.
            inKey = equalsNoCase(key, wanted[0]) || equalsNoCase(key, wanted[1]);
            return;
        }
        if (!inKey || line[0] != '"')
            return;
        std::size_t pos = 1;
        const std::string name = unescape(line, '"', pos);
        // Only a quoted value directly after the equals sign is accepted. The size tests come
        // before each index because pos may lie past the line.
        if (!equalsNoCase(name, "Folder") || pos >= line.size() || line[pos] != '=' || pos + 1 >= line.size() ||
            line[pos + 1] != '"')
            return;
        pos += 2;
        found = unescape(line, '"', pos);
    });
    return found;
}

std::string prefixNativePath(const std::string& prefix, const std::string& windowsPath)
{
    if (!isDrivePath(windowsPath))
        return {};
    const char letter = lowerAscii(windowsPath[0]);
    std::string drive = join(prefix, std::string("dosdevices/") + letter + ":");
    // Only C: has a second place to look; other letters need their entry in dosdevices.
    if (!folderExists(drive)) {
        if (letter != 'c')
            return {};
        drive = join(prefix, "drive_c");
    }
    std::string rest = windowsPath.substr(2);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    // C:\Games\UT in prefix /p has the rest Games/UT here, and "C:" or "C:\" leaves nothing, which
    // gives the drive's folder itself.
    while (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);
    return rest.empty() ? drive : join(drive, rest);
}

std::string prefixWindowsPath(const std::string& prefix, const std::string& nativePath)
{
    if (isDrivePath(nativePath) || nativePath.empty() || nativePath[0] != '/')
        return nativePath;
    // The path's existing part resolved, the rest (a file to be made) kept.
    std::string head = nativePath;
    std::string tail;
    std::string resolved = resolvedPath(head);
    // Moves one name at a time from head to tail until head exists. With only /a present, /a/b/c
    // ends as head /a and tail b/c.
    while (resolved.empty() && head.size() > 1) {
        const std::size_t slash = head.find_last_of('/');
        tail.insert(0, head.substr(slash + 1) + (tail.empty() ? "" : "/"));
        // The root keeps its slash, and the size test in the loop then ends the walk.
        head.resize(slash == 0 ? 1 : slash);
        resolved = resolvedPath(head);
    }
    std::string full = resolved.empty() ? std::string("/") : resolved;
    if (!tail.empty()) {
        if (full.back() != '/')
            full.push_back('/');
        full.append(tail);
    }

    struct Drive {
        char letter;
        std::string root;
    };
    std::vector<Drive> drives;
    const std::string dosdevices = join(prefix, "dosdevices");
    if (nativeFolderExists(dosdevices)) {
        for (const std::string& name : listFolders(dosdevices))
            if (name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
                // Drive roots are resolved like the path itself, so the comparison below holds
                // across symbolic links.
                const std::string root = resolvedPath(join(dosdevices, name));
                if (!root.empty())
                    drives.push_back({upperAscii(name[0]), root});
            }
    } else {
        const std::string c = resolvedPath(join(prefix, "drive_c"));
        if (!c.empty())
            drives.push_back({'C', c});
    }
    const Drive* best = nullptr;
    for (const Drive& d : drives) {
        // The slash after the root must match too, or /p/drive_c would seem to hold /p/drive_c2/x.
        // A root of "/" already ends in one and is tested apart.
        const bool inside = d.root == "/" || full == d.root ||
                            (full.size() > d.root.size() && full.compare(0, d.root.size(), d.root) == 0 &&
                             full[d.root.size()] == '/');
        // The longest root wins, and on a tie the lower letter, so the listing order does not
        // matter.
        if (inside && (!best || d.root.size() > best->root.size() ||
                       (d.root.size() == best->root.size() && d.letter < best->letter)))
            best = &d;
    }
    std::string rest;
    char letter = 'Z';
    if (best) {
        letter = best->letter;
        // Skips the root and its slash: /p/drive_c/UT below /p/drive_c leaves UT. When the path is
        // the root itself, min keeps substr from starting past the end and throwing.
        rest = best->root == "/" ? full.substr(1) : full.substr(std::min(full.size(), best->root.size() + 1));
    } else {
        rest = full.substr(1);
    }
    for (char& c : rest)
        if (c == '/')
            c = '\\';
    return std::string(1, letter) + ":\\" + rest;
}

bool isNativeProgram(const std::string& nativePath)
{
    // Twenty bytes reach just past the machine field at bytes 18 and 19.
    const auto head = readFileBytes(nativePath, 0, 20);
    if (!head || head->size() < 20 ||
        head->compare(0, 4,
                      "\x7f"
                      "ELF") != 0)
        return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>((*head)[i]); };
    const unsigned elfClass = byte(4), data = byte(5);
    const std::uint16_t one = 1;
    // The first byte in memory of a 16-bit 1 is 1 only on a little-endian system.
    const bool littleHere = *reinterpret_cast<const unsigned char*>(&one) == 1;
    if (data != (littleHere ? 1u : 2u))
        return false;
    // The field is in the file's byte order, which equals this system's by now: little-endian
    // bytes 62, 0 give 62.
    const unsigned machine = littleHere ? byte(18) | (byte(19) << 8) : (byte(18) << 8) | byte(19);
    // Machines: 3 x86, 62 x86-64, 40 ARM, 183 AArch64.
#if defined(__x86_64__) || defined(_M_X64)
    return (elfClass == 2 && machine == 62) || (elfClass == 1 && machine == 3);
#elif defined(__i386__) || defined(_M_IX86)
    return elfClass == 1 && machine == 3;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return elfClass == 2 && machine == 183;
#elif defined(__arm__)
    return elfClass == 1 && machine == 40;
#else
    (void)elfClass;
    (void)machine;
    return false;
#endif
}

} // namespace plat
