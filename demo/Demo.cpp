// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/Demo.h"

#include "app/Launcher.h"
#include "demo/DemoLibrary.h"
#include "demo/Download.h"
#include "demo/PackageVersion.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/LeadingNumber.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstring>

namespace sorv {

namespace {

// The game's package folders, in the order they are searched.
constexpr const char* kPackageFolders[] = {"System\\", "Textures\\", "Maps\\",      "StaticMeshes\\",
                                           "Sounds\\", "Cache\\",    "Animations\\"};

// Playback options of section Sorv.Demo, in the order they follow the name.
constexpr std::pair<const char*, const char*> kPlayOptions[] = {
    {"DemoNoFrameCap", "?noframecap"},
    {"DemoTimeDemo", "?timebased"},
    {"Demo3rdPerson", "?3rdperson"},
    {"DemoLoop", "?loop"},
};

// Set while the list is refilled because a demo file vanished, so that a
// second vanished file does not start another refill.
bool g_refillingAfterVanish = false;

using plat::lowerAscii;

bool hasControlCharacter(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// The text with its control characters shown as '?', for a message.
std::string printable(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

// A settings value read as a number is not 0: leading blanks skipped, then
// a sign, digits and a fraction as far as they go; anything else reads as 0.
bool readsAsNonZero(const std::string& text)
{
    return leadingNumber(text, {.fraction = true}) != 0;
}

// A text field of a record, up to its first zero character.
std::string fieldText(const char* field, std::size_t capacity)
{
    return field ? std::string(field, strnlen(field, capacity)) : std::string();
}

// The record handed to the library for one walk, with its own buffers.
struct WalkRecord {
    std::array<char, VD_GUID_CHARS + 1> guid{};
    std::array<char, VD_TEXT_CHARS + 1> package{};
    std::array<char, VD_TEXT_CHARS + 1> fileName{};
    std::array<char, VD_TEXT_CHARS + 1> level{};
    PackInfo info{};

    WalkRecord()
    {
        info.szGuid = guid.data();
        info.szPackage = package.data();
        info.szFileName = fileName.data();
        info.szLevel = level.data();
    }
    WalkRecord(const WalkRecord&) = delete;
    WalkRecord& operator=(const WalkRecord&) = delete;
};

// The native folder (ending in its separator) and file name of a demo file, as the
// library opens them.
std::pair<std::string, std::string> nativeFolderAndName(const std::string& file)
{
    const std::string native = plat::toNative(file);
    // Either separator: the native form of a Windows path keeps backslashes.
    const std::size_t slash = native.find_last_of("/\\");
    if (slash == std::string::npos)
        return {"./", native};
    return {native.substr(0, slash + 1), native.substr(slash + 1)};
}

void demoSelected(App& app)
{
    forms::Form& f = *app.main;
    const std::string name = f.ctl("lstDemos").text();
    if (name.empty())
        return;
    const std::string file = demoFile(app, name);
    const std::optional<std::time_t> when = plat::fileModificationTime(file);
    if (!when) {
        app.msg("The demo file '" + plat::toNative(file) + "' no longer exists.\r\nThe demo list is refreshed.",
                forms::mb::Exclamation);
        if (!g_refillingAfterVanish) {
            g_refillingAfterVanish = true;
            fillDemoList(app, f.ctl("lstDemos"));
            g_refillingAfterVanish = false;
        }
        return;
    }
    f.ctl("txtDemoDate").setText(demoDateText(*when));
    if (app.id.gameKey == "UT")
        return;
    showDemoDetails(app, f.ctl("lstPacks"), name);
}

void packsAllClicked(App& app)
{
    forms::Form& f = *app.main;
    const std::string name = f.ctl("lstDemos").text();
    if (!name.empty())
        showDemoDetails(app, f.ctl("lstPacks"), name);
}

void deleteDemo(App& app)
{
    forms::Control& list = app.main->ctl("lstDemos");
    const std::string name = list.text();
    if (name.empty())
        return;
    if (app.msg("Are you sure to delete:\r\n" + name + "\r\n", forms::mb::OkCancel) != forms::mb::Ok)
        return;
    const std::string file = demoFile(app, name);
    if (plat::Result r = plat::deleteFile(file); !r)
        app.msg("Unable to delete the demo file '" + plat::toNative(file) + "':\r\n" + r.error, forms::mb::Exclamation);
    fillDemoList(app, list);
}

// Why a typed demo name cannot be used, or "" when it can.
std::string unusableDemoName(const std::string& name)
{
    if (name.find_first_of("\\/") != std::string::npos)
        return "it holds a path separator";
    if (hasControlCharacter(name))
        return "it holds a control character";
    if (name.find_first_of("*?\"<>|") != std::string::npos)
        return "it holds one of the characters * ? \" < > |";
    if (name[0] == '.')
        return "a name that begins with a dot would hide the file";
    return "";
}

void renameDemo(App& app)
{
    forms::Control& list = app.main->ctl("lstDemos");
    const std::string name = list.text();
    if (name.empty())
        return;
    const std::string typed = app.input("Insert the new demo name", "Sorvane Demo Rename", name);
    if (!typed.empty() && typed != name) {
        const std::string why = unusableDemoName(typed);
        if (!why.empty()) {
            app.msg("The demo cannot be renamed to '" + printable(typed) + "': " + why + ".", forms::mb::Exclamation);
        } else {
            const std::string from = demoFile(app, name);
            const std::string to = demoFile(app, typed);
            if (plat::Result r = plat::renameFile(from, to); !r)
                app.msg("Unable to rename the demo '" + name + "' to '" + typed + "':\r\n" + r.error,
                        forms::mb::Exclamation);
        }
    }
    fillDemoList(app, list);
}

void demoButtonClicked(App& app, int index)
{
    if (index == 1)
        deleteDemo(app);
    else if (index == 3)
        renameDemo(app);
}

} // namespace

// ------------------------------------------------------------------ wiring

void wireDemo(App& app)
{
    forms::Form& f = *app.main;
    f.ctl("lstDemos").onClick = [&app] { demoSelected(app); };
    f.ctl("chkPacksAll").onClick = [&app] { packsAllClicked(app); };
    forms::Control& packs = f.ctl("lstPacks");
    packs.popupMenu({"Extract from cache", "Download missing packages"});
    packs.onMenu = [&app](int index) {
        if (index == 0)
            extractChosenPackages(app, false);
        else if (index == 1)
            downloadMissingPackages(app);
    };
    packs.onDblClick = [&app] { extractChosenPackages(app, true); };
    for (forms::Control* b : f.array("btnDemos")) {
        const int index = b->index();
        b->onClick = [&app, index] { demoButtonClicked(app, index); };
    }
    f.ctl("btnGoDemo", 0).onClick = [&app] { playDemo(app, app.main->ctl("lstDemos").text()); };
}

void loadDemoTab(App& app)
{
    fillDemoList(app, app.main->ctl("lstDemos"));
}

// ------------------------------------------------------------------ the list

std::string demoFolder(App& app)
{
    std::string demos = app.settings.getValue(kSecPaths, "UDemos");
    if (!demos.empty() && demos.back() != '\\' && demos.back() != '/')
        demos += '\\';
    return app.gameFolder() + demos;
}

std::string demoFile(App& app, const std::string& demoName)
{
    return demoFolder(app) + demoName + "." + app.id.demoExtension;
}

void fillDemoList(App& app, forms::Control& list)
{
    int keep = list.listIndex() > 0 ? list.listIndex() : 0;
    list.clear();
    for (const std::string& file : plat::listFiles(demoFolder(app) + "*." + app.id.demoExtension)) {
        // A name the settings' path form cannot carry would lead the
        // commands to another file: it is not listed.
        if (!plat::nameFits(file))
            continue;
        const std::size_t dot = file.rfind('.');
        list.addItem(dot == std::string::npos ? file : file.substr(0, dot));
    }
    if (keep >= list.listCount())
        keep = list.listCount() - 1;
    if (list.listCount() > 0)
        list.setListIndex(keep);
}

std::string trimAtNul(const std::string& text)
{
    const std::size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string demoDateText(std::time_t t)
{
    const std::tm local = plat::localTime(t);
    const bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
    char buf[256];
    const std::size_t n = std::strftime(buf, sizeof buf, midnight ? "%x" : "%x %X", &local);
    return std::string(buf, n);
}

// ------------------------------------------------------------------ details

void showDemoDetails(App& app, forms::Control& packList, const std::string& demoName)
{
    packList.clear();
    if (&packList == app.main->find("lstPacks")) {
        app.packCacheKeys.clear();
        packRows(app).rows.clear();
    }
    WalkRecord record;
    DemoLibrary* lib = demoLibrary(app);
    if (!lib)
        return;

    const auto [folder, fileName] = nativeFolderAndName(demoFile(app, demoName));
    std::int32_t result = lib->findFirst(fileName.c_str(), folder.c_str(), &record.info);
    const bool read = result >= 0;
    if (!read) {
        app.msg("Error '" + std::to_string(result) + "'");
    } else {
        CCfgIO cacheIndex;
        cacheIndex.readCfg("Cache.ini", app.gameFolder() + "Cache\\");
        while (result == 1) {
            addPackageLine(app, packList, record.info, &cacheIndex);
            result = lib->findNext(&record.info);
        }
    }
    // A demo that could not be read shows "Undefined", never the previous
    // demo's values.
    forms::Form& f = *app.main;
    f.ctl("txtDemoTickrate")
        .setText(read && record.info.nTickRate != 0 ? std::to_string(record.info.nTickRate) : "Undefined");
    const std::string level = read ? fieldText(record.info.szLevel, record.level.size()) : std::string();
    f.ctl("txtDemoLevel").setText(!level.empty() ? level : "Undefined");
    lib->findClose();
}

// ------------------------------------------------------------------ missing packages

bool isPackageInstalled(App& app, const std::string& fileName)
{
    if (app.main->ctl("chkPacksAll").value() != 0)
        return false;
    return !installedPackageFile(app, fileName).empty();
}

std::string installedPackageFile(App& app, const std::string& fileName)
{
    // The name comes from the demo file: it names a file, never a path.
    if (fileName.empty() || fileName.find_first_of("\\/") != std::string::npos ||
        fileName.find("..") != std::string::npos)
        return {};
    const std::string wanted = lowerAscii(fileName);
    const std::string game = app.gameFolder();
    std::string found;
    for (const char* folder : kPackageFolders) {
        const std::vector<std::string> matches = plat::findFileNoCase(game + folder, fileName);
        const std::string first = matches.empty() ? std::string() : matches.front();
        if (found.empty() && !first.empty() && lowerAscii(first) == wanted)
            found = game + folder + first;
    }
    return found;
}

std::string kilobytesText(std::int32_t bytes)
{
    const double kb = std::round(double(bytes) / 1024.0);
    if (kb == 0.0)
        return "";
    const long long whole = static_cast<long long>(kb);
    const std::string digits = std::to_string(whole < 0 ? -whole : whole);

    // The locale's thousands separator; the C locale has none, and the
    // pattern always groups, so a comma stands in.
    std::string sep;
    if (const std::lconv* lc = std::localeconv(); lc && lc->thousands_sep)
        sep = lc->thousands_sep;
    if (sep.empty())
        sep = ",";

    std::string out = whole < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

void addPackageLine(App& app, forms::Control& list, const PackInfo& record, const CCfgIO* cacheIndex)
{
    const std::string fileName = fieldText(record.szFileName, VD_TEXT_CHARS + 1);
    const std::string guid = fieldText(record.szGuid, VD_GUID_CHARS + 1);
    const std::string installed = installedPackageFile(app, fileName);
    const bool showAll = app.main->ctl("chkPacksAll").value() != 0;

    // An installed file counts as the demo's package when its header names
    // the record's GUID; a record without a GUID cannot be told apart.
    bool otherVersion = false;
    if (!installed.empty() && !guid.empty()) {
        const std::optional<std::string> installedGuid = readPackageGuid(installed);
        otherVersion = !installedGuid || !sameGuid(*installedGuid, guid);
    }
    if (!installed.empty() && !showAll && !otherVersion)
        return;

    std::string line = fieldText(record.szPackage, VD_TEXT_CHARS + 1) + " (" + kilobytesText(record.nFileSize) + " Kb)";
    if (fileName.size() >= 3 && fileName.compare(fileName.size() - 3, 3, "uxx") == 0)
        line = "[C] " + line;
    if (otherVersion)
        line += " [other version]";

    CCfgIO ownIndex;
    if (!cacheIndex) {
        ownIndex.readCfg("Cache.ini", app.gameFolder() + "Cache\\");
        cacheIndex = &ownIndex;
    }
    std::string cacheKey;
    if (const int at = cacheEntryOf(*cacheIndex, guid, record.nGeneration); at > 0) {
        cacheKey = cacheIndex->fieldGetIdx("Cache", at);
        line += " [in cache]";
    }
    list.addItem(line);
    if (&list == app.main->find("lstPacks")) {
        app.packCacheKeys.resize(std::size_t(list.listCount() - 1));
        app.packCacheKeys.push_back(cacheKey);
        std::vector<PackRow>& rows = packRows(app).rows;
        rows.resize(std::size_t(list.listCount() - 1));
        rows.push_back({fieldText(record.szPackage, VD_TEXT_CHARS + 1), fileName, guid, record.nGeneration,
                        record.nFileSize, !installed.empty(), otherVersion, !cacheKey.empty()});
    }
}

void extractChosenPackages(App& app, bool quiet)
{
    forms::Form& f = *app.main;
    forms::Control& list = f.ctl("lstPacks");
    std::vector<std::string> keys;
    for (int row = 0; row < list.listCount(); ++row) {
        const bool chosen = list.multiSelect() == forms::MultiSelect::Extended ? list.selected(row)
                                                                               : row == list.listIndex();
        if (chosen && std::size_t(row) < app.packCacheKeys.size() && !app.packCacheKeys[std::size_t(row)].empty())
            keys.push_back(app.packCacheKeys[std::size_t(row)]);
    }
    if (keys.empty()) {
        if (!quiet)
            app.msg("None of the chosen packages is in the game's cache.", forms::mb::Information);
        return;
    }
    if (!app.extractFromCache)
        return;
    const int keep = std::max(list.listIndex(), 0);
    app.extractFromCache(keys);
    const std::string demo = f.ctl("lstDemos").text();
    if (!demo.empty())
        showDemoDetails(app, list, demo);
    // The cursor stays at the same row number (the last row when the list
    // got shorter), chosen, so that the keyboard can go on from there.
    if (list.listCount() > 0) {
        const int row = std::min(keep, list.listCount() - 1);
        list.setListIndex(row);
        if (list.multiSelect() == forms::MultiSelect::Extended)
            list.setSelected(row, true);
    }
}

// ------------------------------------------------------------------ playback

std::string demoPlayText(App& app, const std::string& demoName)
{
    std::string text = demoName;
    for (const auto& [key, option] : kPlayOptions)
        if (readsAsNonZero(app.settings.getValue(kSecDemo, key)))
            text += option;
    return text;
}

void playDemo(App& app, const std::string& demoName)
{
    // Each line of the exec file is a console command of the game.
    if (hasControlCharacter(demoName)) {
        app.msg("The demo '" + printable(demoName) +
                    "' is not played: its name holds a control character, which would break the "
                    "game's console commands.\r\nRename the demo first.",
                forms::mb::Exclamation);
        return;
    }
    const std::string play = demoPlayText(app, demoName);
    const std::string exec = tempExecPath(app);
    const std::string bytes = "say [Sorv] Starting demo '" + play + "'...\r\n" + "demoPlay " + play + "\r\n";
    if (plat::Result r = plat::writeFileAtomic(exec, bytes); !r) {
        app.msg("Unable to write the file '" + plat::toNative(exec) + "':\r\n" + r.error +
                    "\r\n\r\nThe demo is not played.",
                forms::mb::Exclamation);
        return;
    }
    launchSelectedPair(app, false, " -exec=\"" + pathForProgram(app, plat::shortPath(exec), false) + "\"");
}

} // namespace sorv
