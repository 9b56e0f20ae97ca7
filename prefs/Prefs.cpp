// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Prefs.h"

#include "settings/EasyReg.h"
#include "settings/LeadingNumber.h"
#include "settings/Redirect.h"
#include "settings/Schema.h"

#include <algorithm>
#include <cmath>

namespace sorv {

using forms::Align;
using forms::Colour;
using forms::Control;
using forms::Font;
using forms::Kind;
using Sys = forms::Colour::System;

namespace {

const Font kSmallFonts{"Small Fonts", 6.75};

// Geometry in twips. Controls inside a frame are placed relative to it.
constexpr int kFormWidth = 5880; // client area
constexpr int kFormHeight = 6000;
constexpr int kPageTop = 1080;
constexpr int kPageHeight = 4365;
constexpr int kGroupLeft = 120;
constexpr int kGroupWidth = 5640;
constexpr int kRowHeight = 285;
constexpr int kFirstRow = 330; // below the caption of a group
constexpr int kRowStep = 330;
constexpr int kLabelHeight = 225;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;

// How a field's value is written.
enum class Store { AsTyped, Folder, Check };

// One field and the setting(s) it edits, in the order savePreferences writes them.
struct Field {
    const char* control;
    int index;
    const char* section;
    const char* key;
    const char* secondKey; // written with the same value; never shown
    Store store;
};

const Field kFields[] = {
    {"txtPref", 0, kSecPaths, "UParms", nullptr, Store::AsTyped},
    {"txtPref", 1, kSecPaths, "UEdParms", nullptr, Store::AsTyped},
    {"txtPref", 200, kSecPaths, "UDemos", nullptr, Store::Folder},
    {"chkDemo", 0, kSecDemo, "DemoNoFrameCap", nullptr, Store::Check},
    {"chkDemo", 1, kSecDemo, "DemoTimeDemo", nullptr, Store::Check},
    {"chkDemo", 2, kSecDemo, "Demo3rdPerson", nullptr, Store::Check},
    {"chkDemo", 3, kSecDemo, "DemoLoop", nullptr, Store::Check},
    {"chkDemo", 4, kSecDemo, kShowPackagesKey, nullptr, Store::Check},
    {"txtPref", 100, kSecExtensions, "u", "int", Store::Folder},
    {"txtPref", 101, kSecExtensions, "ut2", "unr", Store::Folder},
    {"txtPref", 102, kSecExtensions, "utx", nullptr, Store::Folder},
    {"txtPref", 103, kSecExtensions, "ogg", nullptr, Store::Folder},
    {"txtPref", 104, kSecExtensions, "uax", nullptr, Store::Folder},
    {"txtPref", 105, kSecExtensions, "usx", nullptr, Store::Folder},
    {"txtPref", 106, kSecExtensions, "ukx", nullptr, Store::Folder},
    {"txtPref", 107, kSecExtensions, "ka", nullptr, Store::Folder},
    {"txtPref", 1000, kSecDefault, "UGame", nullptr, Store::AsTyped},
    {"txtPref", 1001, kSecPaths, "UPath", nullptr, Store::Folder},
};

// A caption on the left of its field, on one row of a group.
Control& rowLabel(forms::Form& f, Control& group, int index, const char* caption, int left, int rowTop, int width)
{
    return f.add(Kind::Label, "lblPref", index)
        .in(group)
        .at(left, rowTop + (kRowHeight - kLabelHeight) / 2, width, kLabelHeight)
        .caption(caption);
}

Control& rowText(forms::Form& f, Control& group, int index, int left, int rowTop, int width)
{
    return f.add(Kind::TextBox, "txtPref", index).in(group).at(left, rowTop, width, kRowHeight);
}

void declareGeneralPage(forms::Form& f, Control& page)
{
    constexpr int kTextLeft = 1500;
    constexpr int kTextWidth = 3960;

    Control& params = f.add(Kind::Frame, "frmPref", 1)
                          .in(page)
                          .at(kGroupLeft, 0, kGroupWidth, 1035)
                          .caption("Command Line Parameters");
    rowLabel(f, params, 0, "Game executable", 120, kFirstRow, 1335);
    rowText(f, params, 0, kTextLeft, kFirstRow, kTextWidth);
    rowLabel(f, params, 1, "UnrealED", 120, kFirstRow + kRowStep, 1335);
    rowText(f, params, 1, kTextLeft, kFirstRow + kRowStep, kTextWidth);

    Control& cache = f.add(Kind::Frame, "frmPref", 3).in(page).at(kGroupLeft, 1110, kGroupWidth, 1830).caption("Cache");
    struct CacheRow {
        int label;
        const char* caption;
        int text;
    };
    static const CacheRow kColumns[2][4] = {
        {{2, ".u, .int", 100}, {3, ".ut2", 101}, {4, ".utx", 102}, {5, ".ogg", 103}},
        {{6, ".uax", 104}, {7, ".usx", 105}, {8, ".ukx", 106}, {9, ".ka", 107}},
    };
    static const int kColumnLeft[2] = {120, 2940};
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 4; ++r) {
            const CacheRow& row = kColumns[c][r];
            const int top = kFirstRow + 315 * r;
            rowLabel(f, cache, row.label, row.caption, kColumnLeft[c], top, 615);
            rowText(f, cache, row.text, kColumnLeft[c] + 660, top, 1920);
        }
    f.add(Kind::Label, "lblPref", 10)
        .in(cache)
        .at(120, 1605, kGroupWidth - 240, 165)
        .caption("All the folders must be within the UT2004 directory in order to work.")
        .align(Align::Center)
        .font(kSmallFonts);

    Control& demo = f.add(Kind::Frame, "frmPref", 2).in(page).at(kGroupLeft, 3015, kGroupWidth, 1335).caption("Demo");
    rowLabel(f, demo, 11, "Demo folder", 120, kFirstRow, 1335);
    rowText(f, demo, 200, kTextLeft, kFirstRow, kTextWidth);
    struct Option {
        const char* caption;
        int left, width;
    };
    static const Option kOptions[] = {
        {"NoFrameCap", 120, 1545}, {"TimeBased", 1740, 1395}, {"3rdPerson", 3240, 1395}, {"Loop", 4740, 780}};
    for (int i = 0; i < 4; ++i)
        f.add(Kind::CheckBox, "chkDemo", i)
            .in(demo)
            .at(kOptions[i].left, kFirstRow + 360, kOptions[i].width, 255)
            .caption(kOptions[i].caption);
    f.add(Kind::CheckBox, "chkDemo", 4)
        .in(demo)
        .at(120, kFirstRow + 660, 3600, 255)
        .caption("Package list for UT2004 demos");
}

void declareUnrealPage(forms::Form& f, Control& page)
{
    constexpr int kFieldLeft = 1980;
    constexpr int kButtonRow = kFirstRow + 2 * kRowStep + 30;
    Control& game = f.add(Kind::Frame, "frmPref", 5)
                        .in(page)
                        .at(kGroupLeft, 0, kGroupWidth, kButtonRow + kButtonHeight + 120)
                        .caption("Unreal Tournament");
    rowLabel(f, game, 13, "Sorvane run mode", 120, kFirstRow, 1815);
    rowText(f, game, 1000, kFieldLeft, kFirstRow, 1215).locked().back(Colour::sys(Sys::ButtonFace));
    rowLabel(f, game, 12, "Path", 120, kFirstRow + kRowStep, 1815);
    rowText(f, game, 1001, kFieldLeft, kFirstRow + kRowStep, 3480);
    rowLabel(f, game, 17, "Restore broken registry", 120, kButtonRow + (kButtonHeight - kRowHeight) / 2, 1815);
    f.add(Kind::Button, "btnRegRestore", 0)
        .in(game)
        .at(kFieldLeft, kButtonRow, kButtonWidth, kButtonHeight)
        .caption("&Restore");

    // The redirect servers of "Download missing packages", one address a line.
    const int top = game.top() + game.height() + 75;
    Control& redirect = f.add(Kind::Frame, "frmPref", 6)
                            .in(page)
                            .at(kGroupLeft, top, kGroupWidth, kPageHeight - top - 15)
                            .caption("Redirect servers");
    f.add(Kind::Label, "lblPref", 18)
        .in(redirect)
        .at(120, kFirstRow - 60, kGroupWidth - 240, 420)
        .caption("One http or https address a line, tried in this order for a missing package of a demo: "
                 "<address>/<file>.uz2, then <address>/<file>.")
        .mnemonic(false);
    f.add(Kind::TextBox, "txtPref", 300)
        .in(redirect)
        .at(120, kFirstRow + 405, kGroupWidth - 240, redirect.height() - kFirstRow - 405 - 120)
        .multiLine();
}

Control& field(forms::Form& pref, const Field& fd)
{
    return pref.ctl(fd.control, fd.index);
}

std::string trimBlanks(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

void closeDialog(forms::Form& pref)
{
    pref.markShown(false);
    pref.unload();
}

} // namespace

std::unique_ptr<forms::Form> makeFPref()
{
    auto form = std::make_unique<forms::Form>("FPref");
    forms::Form& f = *form;
    f.setCaption(kPrefCaption);
    f.setSize(kFormWidth, kFormHeight);
    f.border = forms::BorderStyle::FixedToolWindow;
    f.minButton = false;
    f.maxButton = false;
    f.showInTaskbar = false;
    f.startPosition = forms::StartPosition::CenterOwner;

    // The header band first: it lies beneath its label.
    f.add(Kind::Shape, "shpBack", 0).at(-120, -120, kFormWidth + 240, 780).fill(Colour::sys(Sys::ActiveTitle));
    f.add(Kind::Label, "lblTxt", 0)
        .at(120, 60, 3255, 540)
        .caption("preferences")
        .font(Font{"Tahoma", 21.75})
        .fore(Colour::sys(Sys::TitleText))
        .transparent();

    // The pages (plain, uncaptioned frames) come before the tab buttons, so
    // that the first field of "General" is the first control to take the focus.
    static const char* const kPages[] = {"General", "Unreal"};
    Control& general = f.add(Kind::Frame, "frmMain", 0).at(0, kPageTop, kFormWidth, kPageHeight).borderless();
    Control& unreal = f.add(Kind::Frame, "frmMain", 1).at(0, kPageTop, kFormWidth, kPageHeight).borderless();
    declareGeneralPage(f, general);
    declareUnrealPage(f, unreal);

    Control& firstTab =
        f.add(Kind::OptionButton, "optTab", 0).at(120, 735, kButtonWidth, kRowHeight).caption(kPages[0]);
    f.add(Kind::OptionButton, "optTab", 1)
        .at(120 + kButtonWidth + 45, 735, kButtonWidth, kRowHeight)
        .caption(kPages[1]);
    firstTab.setValue(1);

    const int buttonTop = kPageTop + kPageHeight + 60;
    const int okLeft = kGroupLeft + kGroupWidth - kButtonWidth;
    Control& cancel = f.add(Kind::Button, "btnGo", 2)
                          .at(okLeft - kButtonWidth - 150, buttonTop, kButtonWidth, kButtonHeight)
                          .caption("Cancel");
    Control& ok = f.add(Kind::Button, "btnGo", 0).at(okLeft, buttonTop, kButtonWidth, kButtonHeight).caption("Ok");
    f.setCancelButton(&cancel);
    f.setDefaultButton(&ok);
    return form;
}

int checkStateOf(const std::string& stored)
{
    // Blanks, a sign, digits with an optional fraction and exponent, rounded
    // half to even.
    return std::nearbyint(leadingNumber(stored, {.fraction = true, .exponent = true})) != 0 ? 1 : 0;
}

void loadPreferences(App& app, forms::Form& pref)
{
    for (const Field& fd : kFields) {
        const std::string stored = app.settings.getValue(fd.section, fd.key);
        if (fd.store == Store::Check)
            field(pref, fd).setValue(checkStateOf(stored));
        else
            field(pref, fd).setText(stored);
    }
    pref.ctl("txtPref", 300).setText(linesFromServers(redirectServers(app.settings)));
}

void savePreferences(App& app, forms::Form& pref)
{
    for (const Field& fd : kFields) {
        const Control& c = field(pref, fd);
        std::string value;
        switch (fd.store) {
        case Store::AsTyped: value = c.text(); break;
        case Store::Folder: value = ensureTrailingBackslash(c.text()); break;
        case Store::Check: value = c.value() ? "1" : "0"; break;
        }
        app.settings.setValue(fd.section, fd.key, value);
        if (fd.secondKey)
            app.settings.setValue(fd.section, fd.secondKey, value);
    }
    setRedirectServers(app.settings, serversFromLines(pref.ctl("txtPref", 300).text()));
}

void swapTabs(forms::Form& pref, int index)
{
    if (index == 1) {
        pref.ctl("frmMain", 1).bringToFront();
        pref.ctl("txtPref", 1000).setFocus();
        return;
    }
    pref.ctl("frmMain", 0).bringToFront();
    if (index == 0)
        pref.ctl("txtPref", 0).setFocus();
}

void wireFPref(App& app, forms::Form& pref)
{
    for (int i = 0; i < 2; ++i)
        pref.ctl("optTab", i).onClick = [&pref, i] { swapTabs(pref, i); };
    pref.ctl("btnGo", 0).onClick = [&app, &pref] {
        savePreferences(app, pref);
        closeDialog(pref);
    };
    pref.ctl("btnGo", 2).onClick = [&pref] { closeDialog(pref); };
    pref.ctl("btnRegRestore", 0).onClick = [&app, &pref] { restoreRegistry(app, pref); };
}

void openPreferences(App& app)
{
    auto pref = makeFPref();
    wireFPref(app, *pref);
    loadPreferences(app, *pref);
    swapTabs(*pref, 0);
    app.dialogs.showModal(*pref, app.main.get());
}

// ------------------------------------------------------------------ registry

std::optional<RegistryEntry> registryEntryFor(const std::string& gameKey, const std::string& pathField)
{
    struct Game {
        const char* key;
        const char* baseName;
        const char* version;
        const char* year;
    };
    static const Game kGames[] = {
        {"UT2004", "UT2004", "3186", "2004"},
        {"UT2003", "UT2003", "2225", "2003"},
        {"UT", "UnrealTournament", "436", "1999"},
    };
    for (const Game& g : kGames) {
        if (gameKey != g.key)
            continue;
        RegistryEntry e;
        e.keyPath = std::string(kInstalledAppsKey) + g.baseName;
        e.folder = trimBlanks(pathField);
        if (e.folder.empty())
            e.folder = std::string("C:\\Program Files\\") + g.baseName;
        e.version = g.version;
        e.year = g.year;
        return e;
    }
    return std::nullopt;
}

void restoreRegistry(App& app, forms::Form& pref)
{
    const auto entry = registryEntryFor(app.id.gameKey, pref.ctl("txtPref", 1001).text());
    if (!entry) {
        // Without a known game there is no key to write.
        app.msg("The game '" + app.id.gameKey +
                    "' is not one Sorvane knows, so it has no registry entry to restore.\r\n"
                    "Nothing has been written.",
                forms::mb::OkOnly | forms::mb::Exclamation, kRegRestoreTitle);
        return;
    }

    const std::string question = "Are you sure to reset all the registry keys?\r\n"
                                 "As folder will be used the one specified in the 'Path' field of Sorv.\r\n"
                                 "Will be used the lastest official version number known since now.";
    if (app.msg(question, forms::mb::OkCancel | forms::mb::Question, kRegRestoreTitle) != forms::mb::Ok)
        return;

    regCreateKey(entry->keyPath, HKEY_LOCAL_MACHINE);
    const std::pair<const char*, const std::string*> values[] = {
        {"Folder", &entry->folder}, {"Version", &entry->version}, {"Year", &entry->year}};
    for (const auto& [name, value] : values) {
        const long status = regWriteKeyValue(HKEY_LOCAL_MACHINE, entry->keyPath, name, *value, REG_SZ);
        std::string reason = plat::registryLastError();
        if (status == plat::REG_OK && reason.empty())
            continue;
        const std::string file = plat::registryFile();
        if (!file.empty() && reason.rfind(file + ": ", 0) == 0)
            reason.erase(0, file.size() + 2); // the file is named below
        if (reason.empty())
            reason = "The system reported the error " + std::to_string(status) + ".";
        app.msg("Unable to write the value '" + std::string(name) + "' of the registry key 'HKEY_LOCAL_MACHINE\\" +
                    entry->keyPath + "'" + (file.empty() ? std::string() : " to the file '" + file + "'") + ":\r\n" +
                    reason,
                forms::mb::OkOnly | forms::mb::Exclamation, kRegRestoreTitle);
        return;
    }
    app.msg("Operation completed.", forms::mb::OkOnly | forms::mb::Information, kRegRestoreTitle);
}

} // namespace sorv
