// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/Demo.h"

#include "app/Launcher.h"
#include "app/MainWindow.h"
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
#include <memory>
#include <stdexcept>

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
std::pair<plat::NativePath, std::string> nativeFolderAndName(const plat::SettingsPath& file)
{
    const plat::NativePath native = plat::toNative(file);
    // Either separator: the native form of a Windows path keeps backslashes.
    const std::size_t slash = native.find_last_of("/\\");
    if (slash == std::string::npos)
        return {"./", native};
    return {native.substr(0, slash + 1), native.substr(slash + 1)};
}

// "show all" of the package list is ticked.
bool showsAllPackages(App& app)
{
    const DemoState* state = app.state<DemoState>();
    return state && state->page.chkPacksAll.value() != 0;
}

void demoSelected(App& app)
{
    const DemoPage& page = demoState(app).page;
    const std::string name = page.lstDemos.text();
    if (name.empty())
        return;
    const std::string file = demoFile(app, name);
    const std::optional<std::time_t> when = plat::fileModificationTime(file);
    if (!when) {
        app.msg("The demo file '" + plat::toNative(file) + "' no longer exists.\r\nThe demo list is refreshed.",
                forms::mb::Exclamation);
        if (!g_refillingAfterVanish) {
            g_refillingAfterVanish = true;
            fillDemoList(app, page.lstDemos);
            g_refillingAfterVanish = false;
        }
        return;
    }
    page.txtDemoDate.setText(demoDateText(*when));
    if (app.id.gameKey == "UT")
        return;
    showDemoDetails(app, page.lstPacks, name);
}

void packsAllClicked(App& app)
{
    const DemoPage& page = demoState(app).page;
    const std::string name = page.lstDemos.text();
    if (!name.empty())
        showDemoDetails(app, page.lstPacks, name);
}

void deleteDemo(App& app)
{
    forms::Control& list = demoState(app).page.lstDemos;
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

// Why a typed demo name cannot be used, or "" when it can: its file must
// be one the demo list shows.
std::string unusableDemoName(App& app, const std::string& name)
{
    // The name on its own first, so that the reason speaks of what was typed.
    if (const std::string_view why = plat::nameUnfitReason(name); !why.empty())
        return std::string(why);
    if (name[0] == '.')
        return "a name that begins with a dot would hide the file";
    return std::string(plat::nameUnfitReason(name + "." + app.id.demoExtension));
}

void renameDemo(App& app)
{
    forms::Control& list = demoState(app).page.lstDemos;
    const std::string name = list.text();
    if (name.empty())
        return;
    const std::string typed = app.input("Insert the new demo name", "Sorvane Demo Rename", name);
    if (!typed.empty() && typed != name) {
        const std::string why = unusableDemoName(app, typed);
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

} // namespace

// ------------------------------------------------------------------ the page

PageRoles declareDemoPage(forms::Form& f, forms::Control& page, StateSlots& states)
{
    using forms::Colour;
    using forms::Kind;
    using Sys = forms::Colour::System;
    forms::Control& demos = f.add(Kind::List, "lstDemos").in(page).at(240, 240, 5115, 1620);
    forms::Control& rename =
        f.add(Kind::PictureButton, "btnDemos", 3).in(page).at(5400, 240, 375, 375).tip("Rename").picture("edit-rename");
    forms::Control& remove =
        f.add(Kind::PictureButton, "btnDemos", 1).in(page).at(5400, 600, 375, 375).tip("Delete").picture("edit-delete");

    struct Heading {
        int index;
        const char* caption;
        int left, width;
        const char* box;
        const char* initial;
        int boxLeft, boxWidth;
    };
    static const Heading kHeadings[] = {
        {1, "Tickrate", 180, 735, "txtDemoTickrate", "#", 300, 495},
        {2, "Level", 1020, 1455, "txtDemoLevel", "level", 1140, 2535},
        {0, "Creation date", 3900, 1455, "txtDemoDate", "date time", 4020, 1695},
    };
    std::array<forms::Control*, std::size(kHeadings)> boxes{};
    for (std::size_t i = 0; i < std::size(kHeadings); ++i) {
        const Heading& h = kHeadings[i];
        f.add(Kind::Label, "lblDemo", h.index)
            .in(page)
            .at(h.left, 1905, h.width, 135)
            .caption(h.caption)
            .font(kSmallFonts)
            .fore(Colour::sys(Sys::GrayText));
        boxes[i] = &infoBox(f, page, h.box, -1).at(h.boxLeft, 2065, h.boxWidth, 195).caption(h.initial);
    }
    forms::Control& heading = f.add(Kind::Label, "lblDemos")
                                  .in(page)
                                  .at(240, 2700, 2175, 255)
                                  .caption("Possible Missing Packages")
                                  .transparent();
    forms::Control& all = f.add(Kind::CheckBox, "chkPacksAll").in(page).at(2280, 2680, 915, 255).caption("show all");
    // A double click extracts; Enter plays the demo, as anywhere on the tab.
    forms::Control& packs = f.add(Kind::List, "lstPacks")
                                .in(page)
                                .at(240, 2940, 2955, 1230)
                                .multi(forms::MultiSelect::Extended)
                                .enterPressesDefault();
    forms::Control& download = f.add(Kind::PictureButton, "btnDownload")
                                   .in(page)
                                   .at(3240, 2940, 375, 375)
                                   .tip("Download missing packages")
                                   .picture("go-down");
    forms::Control& play = f.add(Kind::PictureButton, "btnGoDemo", 0)
                               .in(page)
                               .at(4560, 3480, 1215, 615)
                               .caption("&Play Demo")
                               .picture("media-playback-start");
    states.setState(std::make_unique<DemoState>(
        DemoPage{demos, rename, remove, *boxes[0], *boxes[1], *boxes[2], heading, all, packs, download, play}));
    return {&play, &demos};
}

DemoState& demoState(App& app)
{
    DemoState* s = app.state<DemoState>();
    if (!s)
        throw std::logic_error("the Demo page is not declared");
    return *s;
}

// ------------------------------------------------------------------ wiring

void wireDemo(App& app)
{
    const DemoPage& page = demoState(app).page;
    showPackageListMode(app);

    page.lstDemos.onClick = [&app] { demoSelected(app); };
    page.chkPacksAll.onClick = [&app] { packsAllClicked(app); };
    page.lstPacks.popupMenu({"Extract from cache", "Download missing packages"});
    page.lstPacks.onMenu = [&app](int index) {
        if (index == 0)
            extractChosenPackages(app, false);
        else if (index == 1)
            downloadMissingPackages(app);
    };
    page.lstPacks.onDblClick = [&app] { extractChosenPackages(app, true); };
    page.btnDelete.onClick = [&app] { deleteDemo(app); };
    page.btnRename.onClick = [&app] { renameDemo(app); };
    page.btnDownload.onClick = [&app] { downloadMissingPackages(app); };
    // After a small command button the focus goes back to its list.
    for (forms::Control* b : {&page.btnRename, &page.btnDelete})
        b->onMouseUp = [&list = page.lstDemos](int, int) { list.setFocus(); };
    page.btnDownload.onMouseUp = [&list = page.lstPacks](int, int) { list.setFocus(); };
    page.btnPlay.onClick = [&app, &list = page.lstDemos] { playDemo(app, list.text()); };
}

void showPackageListMode(App& app)
{
    app.id.packageListMode = packageListModeFor(app.id, app.settings);
    const DemoPage& page = demoState(app).page;
    // Shown again when the mode changes back (the UT2004 box in Preferences).
    const bool shown = app.id.packageListMode == PackageListMode::Shown;
    page.lstPacks.setVisible(shown);
    page.chkPacksAll.setVisible(shown);
    page.lblDemos.setVisible(shown);
    page.btnDownload.setVisible(shown);
    if (app.id.packageListMode == PackageListMode::Disabled) {
        page.btnDownload.setEnabled(false);
        page.lstPacks.setEnabled(false);
        page.lstPacks.setBackColour(forms::Colour::sys(forms::Colour::System::ButtonFace));
        page.chkPacksAll.setEnabled(false);
    }
}

void loadDemoTab(App& app)
{
    fillDemoList(app, demoState(app).page.lstDemos);
}

// ------------------------------------------------------------------ the list

plat::SettingsPath demoFolder(App& app)
{
    std::string demos = app.settings.getValue(kSecPaths, "UDemos");
    if (!demos.empty() && demos.back() != '\\' && demos.back() != '/')
        demos += '\\';
    return demoBaseFolder(app) + demos;
}

plat::SettingsPath demoFile(App& app, const std::string& demoName)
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
    DemoState* state = app.state<DemoState>();
    if (state && &packList == &state->page.lstPacks) {
        state->packCacheKeys.clear();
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
        cacheIndex.readCfg("Cache.ini", cacheFolder(app));
        // Each package folder is listed once for the whole walk.
        pkg::FolderIndex folders;
        while (result == 1) {
            addPackageLine(app, packList, record.info, &cacheIndex, &folders);
            result = lib->findNext(&record.info);
        }
    }
    // A demo that could not be read shows "Undefined", never the previous
    // demo's values.
    const DemoPage& page = demoState(app).page;
    page.txtDemoTickrate.setText(read && record.info.nTickRate != 0 ? std::to_string(record.info.nTickRate)
                                                                    : "Undefined");
    const std::string level = read ? fieldText(record.info.szLevel, record.level.size()) : std::string();
    page.txtDemoLevel.setText(!level.empty() ? level : "Undefined");
    lib->findClose();
}

// ------------------------------------------------------------------ missing packages

bool isPackageInstalled(App& app, const std::string& fileName)
{
    if (showsAllPackages(app))
        return false;
    return !installedPackageFile(app, fileName).empty();
}

plat::SettingsPath installedPackageFile(App& app, const std::string& fileName, pkg::FolderIndex* folders)
{
    // The name comes from the demo file: it names a file, never a path.
    if (fileName.empty() || fileName.find_first_of("\\/") != std::string::npos ||
        fileName.find("..") != std::string::npos)
        return {};
    pkg::FolderIndex own;
    pkg::FolderIndex& index = folders ? *folders : own;
    // The install's folders, then the player folder's, where an extraction
    // goes when the install cannot be written.
    for (const std::string& game : {app.gameFolder(), userFolder(app)}) {
        if (game.empty())
            continue;
        for (const char* folder : kPackageFolders) {
            const std::string found = index.find(game + folder, fileName);
            if (!found.empty())
                return game + folder + found;
        }
    }
    return {};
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

void addPackageLine(App& app, forms::Control& list, const PackInfo& record, const CCfgIO* cacheIndex,
                    pkg::FolderIndex* folders)
{
    const std::string fileName = fieldText(record.szFileName, VD_TEXT_CHARS + 1);
    const std::string guid = fieldText(record.szGuid, VD_GUID_CHARS + 1);
    const std::string installed = installedPackageFile(app, fileName, folders);
    const bool showAll = showsAllPackages(app);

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
        ownIndex.readCfg("Cache.ini", cacheFolder(app));
        cacheIndex = &ownIndex;
    }
    // An entry counts only while its cache file is there to be extracted.
    const plat::SettingsPath cache = cacheFolder(app);
    const auto hasFile = [&cache](const std::string& key) {
        return plat::nameFits(key) && plat::fileExists(cache + key + ".uxx");
    };
    std::string cacheKey;
    if (const int at = cacheEntryOf(*cacheIndex, guid, record.nGeneration, hasFile); at > 0) {
        cacheKey = cacheIndex->fieldGetIdx("Cache", at);
        line += " [in cache]";
    }
    list.addItem(line);
    if (DemoState* state = app.state<DemoState>(); state && &list == &state->page.lstPacks) {
        state->packCacheKeys.resize(std::size_t(list.listCount() - 1));
        state->packCacheKeys.push_back(cacheKey);
        std::vector<PackRow>& rows = packRows(app).rows;
        rows.resize(std::size_t(list.listCount() - 1));
        rows.push_back({fieldText(record.szPackage, VD_TEXT_CHARS + 1), fileName, guid, record.nGeneration,
                        record.nFileSize, !installed.empty(), otherVersion, !cacheKey.empty()});
    }
}

void extractChosenPackages(App& app, bool quiet)
{
    DemoState& state = demoState(app);
    forms::Control& list = state.page.lstPacks;
    const std::vector<std::string>& rowKeys = state.packCacheKeys;
    std::vector<std::string> keys;
    for (int row = 0; row < list.listCount(); ++row) {
        const bool chosen = list.multiSelect() == forms::MultiSelect::Extended ? list.selected(row)
                                                                               : row == list.listIndex();
        if (chosen && std::size_t(row) < rowKeys.size() && !rowKeys[std::size_t(row)].empty())
            keys.push_back(rowKeys[std::size_t(row)]);
    }
    if (keys.empty()) {
        if (!quiet)
            app.msg("None of the chosen packages is in the game's cache.", forms::mb::Information);
        return;
    }
    if (!app.hooks.extractFromCache)
        return;
    const int keep = std::max(list.listIndex(), 0);
    app.hooks.extractFromCache(app, keys);
    const std::string demo = state.page.lstDemos.text();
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

namespace {

// The exec file as the game is told of it: the short form of the program
// folder (no blank in it on Windows) followed by the file's own long name.
std::string execFileForGame(const App& app)
{
    std::string folder = plat::shortPath(app.programFolder);
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder + "\\Sorvane.temp.exec";
}

} // namespace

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
    launchSelectedPair(app, false, " -exec=\"" + pathForProgram(app, execFileForGame(app), false) + "\"");
}

} // namespace sorv
