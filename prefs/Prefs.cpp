// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Prefs.h"

#include "platform/GameStores.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/EasyReg.h"
#include "settings/LeadingNumber.h"
#include "settings/Redirect.h"
#include "settings/Schema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>

namespace sorv {

using forms::Align;
using forms::Colour;
using forms::Control;
using forms::Font;
using forms::Kind;
using Sys = forms::Colour::System;

namespace {

const Font kSmallFonts{"Small Fonts", 6.75};

// The Unreal page's fields of the player folder and the way of starting.
constexpr int kUserPathField = 1002;
constexpr int kLaunchField = 1003;
constexpr int kWinePrefixField = 1004;
constexpr int kWineExecField = 1005;
constexpr int kSteamAppIdField = 1006;
// The redirect servers, one address a line.
constexpr int kServersField = 300;

// Geometry in twips. Controls inside a frame are placed relative to it.
constexpr int kFormWidth = 5880; // client area
// The pages end at 1080 + 5000 = 6080. The buttons start 60 lower and are 375 high, which leaves
// 120 below them: 6140 + 375 + 120 = 6635. A change to the page height has to be carried over
// here.
constexpr int kFormHeight = 6635;
constexpr int kPageTop = 1080;
constexpr int kPageHeight = 5000;
constexpr int kGroupLeft = 120;
// With the left margin of 120 this leaves the same margin on the right: 120 + 5640 + 120 = 5880,
// the width of the form.
constexpr int kGroupWidth = 5640;
constexpr int kRowHeight = 285;
constexpr int kFirstRow = 330; // below the caption of a group
constexpr int kRowStep = 330;
constexpr int kLabelHeight = 225;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;

// How a field's value is written. The Optional kinds (the fields of the
// Linux ways of starting) write a key only when the store has it or the
// field is not empty, so a settings file without those keys stays so.
enum class Store { AsTyped, Folder, Check, Optional, OptionalFolder };

// One field and the setting(s) it edits, in the order savePreferences writes them.
struct Field {
    const char* control;
    int index;
    const char* section;
    const char* key;
    const char* secondKey; // written with the same value; never shown
    Store store;
};

// loadPreferences and savePreferences both walk this table, so a new setting needs a row here and
// a control declared with the same index. For the Check rows the index is a place in
// PrefControls::checks, for the others a key of PrefControls::texts. With a second key one field
// serves two settings: "..\Cache" typed into field 100 is saved for both "u" and "int".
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
    {"txtPref", kUserPathField, kSecPaths, kKeyUserPath, nullptr, Store::OptionalFolder},
    {"txtPref", kLaunchField, kSecPaths, kKeyLaunch, nullptr, Store::Optional},
    {"txtPref", kWinePrefixField, kSecPaths, kKeyWinePrefix, nullptr, Store::OptionalFolder},
    {"txtPref", kWineExecField, kSecPaths, kKeyWineExec, nullptr, Store::Optional},
    {"txtPref", kSteamAppIdField, kSecPaths, kKeySteamAppId, nullptr, Store::Optional},
};

// The controls the handlers work on, taken as they are declared.
struct PrefControls {
    // These are plain pointers to controls the form made through add, so they are good only as
    // long as that form exists.
    std::array<Control*, 2> pages{};  // frmMain: General, Unreal
    std::array<Control*, 2> tabs{};   // optTab
    Control* ok = nullptr;            // btnGo(0)
    Control* cancel = nullptr;        // btnGo(2)
    Control* restore = nullptr;       // btnRegRestore(0)
    std::array<Control*, 4> browse{}; // btnBrowse, by kBrowse's order; none on Windows
    // The indices have wide gaps, from 0 to 1006, hence a map. An index that is absent means that
    // the dialog was declared without this field.
    std::map<int, Control*> texts;    // txtPref by index
    std::array<Control*, 5> checks{}; // chkDemo
};

// The dialog of one showing: its form and its controls.
struct PrefDialog {
    // Form and pointers are kept together because the click handlers use both while the dialog is
    // open.
    std::unique_ptr<forms::Form> form;
    PrefControls c;
};

// A caption on the left of its field, on one row of a group.
Control& rowLabel(forms::Form& f, Control& group, int index, const char* caption, int left, int rowTop, int width)
{
    // The label is lower than the row, so it is moved down by half the difference, (285 - 225) / 2
    // = 30, to stand level with the text beside it.
    return f.add(Kind::Label, "lblPref", index)
        .in(group)
        .at(left, rowTop + (kRowHeight - kLabelHeight) / 2, width, kLabelHeight)
        .caption(caption);
}

// Besides placing the text box this enters it in c.texts, which is where field() and text() look
// it up. A box added without that entry would be neither loaded nor saved.
Control& rowText(forms::Form& f, PrefControls& c, Control& group, int index, int left, int rowTop, int width)
{
    Control& text = f.add(Kind::TextBox, "txtPref", index).in(group).at(left, rowTop, width, kRowHeight);
    c.texts[index] = &text;
    return text;
}

// Places three frames below one another with gaps of 75: the parameters end at 1035, the cache
// runs from 1110 to 2940 and the demo frame from 3015 to 4350, within the page's height of 5000.
void declareGeneralPage(forms::Form& f, PrefControls& c, Control& page)
{
    constexpr int kTextLeft = 1500;
    constexpr int kTextWidth = 3960;

    Control& params = f.add(Kind::Frame, "frmPref", 1)
                          .in(page)
                          .at(kGroupLeft, 0, kGroupWidth, 1035)
                          .caption("Command Line Parameters");
    rowLabel(f, params, 0, "Game executable", 120, kFirstRow, 1335);
    rowText(f, c, params, 0, kTextLeft, kFirstRow, kTextWidth);
    rowLabel(f, params, 1, "UnrealED", 120, kFirstRow + kRowStep, 1335);
    rowText(f, c, params, 1, kTextLeft, kFirstRow + kRowStep, kTextWidth);

    Control& cache = f.add(Kind::Frame, "frmPref", 3).in(page).at(kGroupLeft, 1110, kGroupWidth, 1830).caption("Cache");
    struct CacheRow {
        int label;
        const char* caption;
        int text;
    };
    // The outer index is the column, the inner one the row. The last number of an entry is the
    // txtPref index, which must agree with the row of that extension in kFields.
    static const CacheRow kColumns[2][4] = {
        {{2, ".u, .int", 100}, {3, ".ut2", 101}, {4, ".utx", 102}, {5, ".ogg", 103}},
        {{6, ".uax", 104}, {7, ".usx", 105}, {8, ".ukx", 106}, {9, ".ka", 107}},
    };
    static const int kColumnLeft[2] = {120, 2940};
    for (int col = 0; col < 2; ++col)
        for (int r = 0; r < 4; ++r) {
            const CacheRow& row = kColumns[col][r];
            // The step is 315 instead of kRowStep so that the note fits below: the fourth row
            // starts at 330 + 945 = 1275 and ends at 1560, and the note begins at 1605.
            const int top = kFirstRow + 315 * r;
            rowLabel(f, cache, row.label, row.caption, kColumnLeft[col], top, 615);
            // The second column ends at 2940 + 660 + 1920 = 5520, 120 short of the frame's right
            // edge.
            rowText(f, c, cache, row.text, kColumnLeft[col] + 660, top, 1920);
        }
    f.add(Kind::Label, "lblPref", 10)
        .in(cache)
        .at(120, 1605, kGroupWidth - 240, 165)
        .caption("All the folders must be within the UT2004 directory in order to work.")
        .align(Align::Center)
        .font(kSmallFonts);

    Control& demo = f.add(Kind::Frame, "frmPref", 2).in(page).at(kGroupLeft, 3015, kGroupWidth, 1335).caption("Demo");
    rowLabel(f, demo, 11, "Demo folder", 120, kFirstRow, 1335);
    rowText(f, c, demo, 200, kTextLeft, kFirstRow, kTextWidth);
    struct Option {
        const char* caption;
        int left, width;
    };
    static const Option kOptions[] = {
        {"NoFrameCap", 120, 1545}, {"TimeBased", 1740, 1395}, {"3rdPerson", 3240, 1395}, {"Loop", 4740, 780}};
    // The position in kOptions is both the control's index and its place in c.checks, so the order
    // of the captions must match the chkDemo rows of kFields.
    for (int i = 0; i < 4; ++i)
        c.checks[std::size_t(i)] = &f.add(Kind::CheckBox, "chkDemo", i)
                                        .in(demo)
                                        .at(kOptions[i].left, kFirstRow + 360, kOptions[i].width, 255)
                                        .caption(kOptions[i].caption);
    // The fifth box stands on a row of its own, since its caption is too long for the row of four.
    c.checks[4] = &f.add(Kind::CheckBox, "chkDemo", 4)
                       .in(demo)
                       .at(120, kFirstRow + 660, 3600, 255)
                       .caption("Package list for UT2004 demos");
}

// The Browse buttons beside the Unreal page's paths, by index: the field
// each fills and what it asks for.
struct Browse {
    int field;
    const char* title;
    const char* filter;
    // GameFolder takes the folder of the chosen file, and its parent when that folder is named
    // System; Folder takes the file's folder; File takes the file itself.
    enum { GameFolder, Folder, File } takes;
};
// The position in this table is the index of the button, its place in PrefControls::browse and the
// number used in the browse column of kRows. Reordering it means changing those as well, and a
// fifth entry needs a larger array.
const Browse kBrowse[] = {
    {1001, "Choose a file of the game's System folder", "Game Files|*.ini;*.exe;*-bin*|All Files|*.*",
     Browse::GameFolder},
    {kUserPathField, "Choose User.ini in the player folder's System folder", "User ini|User.ini|All Files|*.*",
     Browse::GameFolder},
    {kWinePrefixField, "Choose system.reg of the Wine prefix", "Wine registry|system.reg|All Files|*.*",
     Browse::Folder},
    {kWineExecField, "Choose the wine program of the Wine build", "All Files|*.*", Browse::File},
};

void declareUnrealPage(forms::Form& f, PrefControls& c, Control& page)
{
    constexpr int kFieldLeft = 1980;
    constexpr int kFieldWidth = 3480;
    constexpr int kBrowseWidth = 900;
    // The fields of the Linux ways of starting lie below "Path".
    const int linuxRows = plat::isWindows() ? 0 : 5;
    // On Windows the row starts at 330 + 2 * 330 + 30 = 1020, elsewhere at 330 + 7 * 330 + 30 =
    // 2670. The frame's height and the place of the server list below follow from it.
    const int buttonRow = kFirstRow + (2 + linuxRows) * kRowStep + 30;
    Control& game = f.add(Kind::Frame, "frmPref", 5)
                        .in(page)
                        .at(kGroupLeft, 0, kGroupWidth, buttonRow + kButtonHeight + 120)
                        .caption("Unreal Tournament");
    rowLabel(f, game, 13, "Sorvane run mode", 120, kFirstRow, 1815);
    // The run mode is shown but cannot be typed over. It still has a row in kFields, so Ok writes
    // back the text that was loaded.
    rowText(f, c, game, 1000, kFieldLeft, kFirstRow, 1215).locked().back(Colour::sys(Sys::ButtonFace));
    rowLabel(f, game, 12, "Path", 120, kFirstRow + kRowStep, 1815);
    // Beside a Browse button the field gives up the button's width and a gap: 3480 - 900 - 60 =
    // 2520.
    const int pathWidth = linuxRows ? kFieldWidth - kBrowseWidth - 60 : kFieldWidth;
    rowText(f, c, game, 1001, kFieldLeft, kFirstRow + kRowStep, pathWidth);
    if (linuxRows) {
        struct Row {
            int label;
            const char* caption;
            int field;
            int browse; // -1 for none
        };
        // The last number is a position in kBrowse. Position 0 is missing here because it belongs
        // to "Path", which was declared above.
        static const Row kRows[] = {
            {18, "Player folder", kUserPathField, 1},   {19, "Way of starting", kLaunchField, -1},
            {20, "Wine prefix", kWinePrefixField, 2},   {21, "Wine build", kWineExecField, 3},
            {22, "Steam app id", kSteamAppIdField, -1},
        };
        // The pointer goes to the place that wireFPref reads; where no button is made the place
        // stays null.
        auto browse = [&](int index, int top) {
            c.browse[std::size_t(index)] = &f.add(Kind::Button, "btnBrowse", index)
                                                .in(game)
                                                .at(kFieldLeft + pathWidth + 60, top, kBrowseWidth, kRowHeight)
                                                .caption("Browse...")
                                                .mnemonic(false);
        };
        browse(0, kFirstRow + kRowStep);
        for (int i = 0; i < 5; ++i) {
            const Row& r = kRows[i];
            const int top = kFirstRow + (2 + i) * kRowStep;
            rowLabel(f, game, r.label, r.caption, 120, top, 1815);
            // Three widths are possible: 2520 beside a button, the full 3480 without one, and 1215
            // for the short Steam app id.
            rowText(f, c, game, r.field, kFieldLeft, top,
                    r.browse < 0 ? (r.field == kSteamAppIdField ? 1215 : kFieldWidth) : pathWidth);
            if (r.browse >= 0)
                browse(r.browse, top);
        }
    }
    // The offset of 45 and the 30 that rowLabel adds make 75, which centres the label of 225 on
    // the button of 375.
    rowLabel(f, game, 17, "Restore broken registry", 120, buttonRow + (kButtonHeight - kRowHeight) / 2, 1815);
    c.restore = &f.add(Kind::Button, "btnRegRestore", 0)
                     .in(game)
                     .at(kFieldLeft, buttonRow, kButtonWidth, kButtonHeight)
                     .caption("&Restore");

    // The redirect servers of "Download missing packages", one address a line.
    const int top = game.top() + game.height() + 75;
    Control& redirect = f.add(Kind::Frame, "frmPref", 6)
                            .in(page)
                            .at(kGroupLeft, top, kGroupWidth, kPageHeight - top - 15)
                            .caption("Redirect servers");
    f.add(Kind::Label, "lblPref", 23)
        .in(redirect)
        .at(120, kFirstRow - 60, kGroupWidth - 240, 420)
        .caption("One http or https address a line, tried in this order for a missing package of a demo: "
                 "<address>/<file>.uz2, then <address>/<file>.")
        .mnemonic(false);
    // This box is entered in c.texts by hand, since it is not made by rowText. It has no row in
    // kFields: its text is a list, which loadPreferences and savePreferences convert on their own.
    c.texts[kServersField] = &f.add(Kind::TextBox, "txtPref", kServersField)
                                  .in(redirect)
                                  .at(120, kFirstRow + 405, kGroupWidth - 240,
                                      redirect.height() - kFirstRow - 405 - 120)
                                  .multiLine();
}

// The control of a field; null for a field the dialog lacks (those of the
// Linux ways of starting on Windows).
Control* field(const PrefControls& c, const Field& fd)
{
    // The way of storing decides where to look: check boxes are in the array, everything else is
    // in the map. The index is tested before the cast, because a negative number would become a
    // huge one.
    if (fd.store == Store::Check)
        return fd.index >= 0 && std::size_t(fd.index) < c.checks.size() ? c.checks[std::size_t(fd.index)] : nullptr;
    const auto it = c.texts.find(fd.index);
    return it == c.texts.end() ? nullptr : it->second;
}

Control& text(const PrefControls& c, int index)
{
    // at() throws for an index that was not declared. Use this for fields known to be present, and
    // field() or c.texts.find where a field may be absent.
    return *c.texts.at(index);
}

// Cuts blanks and tabs at both ends and keeps those inside: "  C:\My Games " becomes "C:\My
// Games". A text of nothing but blanks becomes empty.
std::string trimBlanks(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Ok and Cancel both end here. Neither saves anything at this point, so a caller that wants the
// values kept has to save them first.
void closeDialog(forms::Form& pref)
{
    pref.markShown(false);
    pref.unload();
}

// Builds the form and collects the pointers to its controls, but loads no setting and sets no
// handler; openPreferences does that in further steps.
PrefDialog declareFPref()
{
    PrefDialog d{std::make_unique<forms::Form>("FPref"), {}};
    forms::Form& f = *d.form;
    PrefControls& c = d.c;
    f.setCaption(kPrefCaption);
    f.setSize(kFormWidth, kFormHeight);
    f.border = forms::BorderStyle::FixedToolWindow;
    f.minButton = false;
    f.maxButton = false;
    f.showInTaskbar = false;
    f.startPosition = forms::StartPosition::CenterOwner;

    // The header band first: it lies beneath its label.
    f.add(Kind::Shape, "shpBack", 0).at(-120, -120, kFormWidth + 240, 780).fill(Colour::sys(Sys::ActiveTitle));
    // The label is transparent so that the coloured band, which runs 120 past the form's left, top
    // and right edges, shows behind the text.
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
    // Both pages cover the same area, so which one is seen depends solely on which was brought to
    // the front last.
    c.pages = {&general, &unreal};
    declareGeneralPage(f, c, general);
    declareUnrealPage(f, c, unreal);

    Control& firstTab =
        f.add(Kind::OptionButton, "optTab", 0).at(120, 735, kButtonWidth, kRowHeight).caption(kPages[0]);
    Control& secondTab = f.add(Kind::OptionButton, "optTab", 1)
                             .at(120 + kButtonWidth + 45, 735, kButtonWidth, kRowHeight)
                             .caption(kPages[1]);
    c.tabs = {&firstTab, &secondTab};
    // No click handler is set yet, so this marks the tab without switching pages; openPreferences
    // makes that call itself.
    firstTab.setValue(1);

    const int buttonTop = kPageTop + kPageHeight + 60;
    // The buttons are lined up from the right: Ok starts at 120 + 5640 - 1215 = 4545, level with
    // the right edge of the frames, and Cancel at 4545 - 1215 - 150 = 3180.
    const int okLeft = kGroupLeft + kGroupWidth - kButtonWidth;
    Control& cancel = f.add(Kind::Button, "btnGo", 2)
                          .at(okLeft - kButtonWidth - 150, buttonTop, kButtonWidth, kButtonHeight)
                          .caption("Cancel");
    Control& ok = f.add(Kind::Button, "btnGo", 0).at(okLeft, buttonTop, kButtonWidth, kButtonHeight).caption("Ok");
    f.setCancelButton(&cancel);
    f.setDefaultButton(&ok);
    c.ok = &ok;
    c.cancel = &cancel;
    return d;
}

} // namespace

// Hands out the bare form: the fields hold no settings and the buttons have no handlers. The
// collected pointers are dropped, while the controls stay with the form.
std::unique_ptr<forms::Form> makeFPref()
{
    return declareFPref().form;
}

// Anything that does not round to 0 counts as checked, negative numbers included: "-1" and "0.6"
// give 1, while "0.5" rounds to the even 0 and gives 0.
int checkStateOf(const std::string& stored)
{
    // Blanks, a sign, digits with an optional fraction and exponent, rounded
    // half to even.
    return std::nearbyint(leadingNumber(stored, {.fraction = true, .exponent = true})) != 0 ? 1 : 0;
}

namespace {

// Shows every setting the dialog edits in its field; saves nothing.
void loadPreferences(App& app, const PrefControls& c)
{
    for (const Field& fd : kFields) {
        Control* ctl = field(c, fd);
        if (!ctl)
            continue; // a field of the Linux ways of starting on Windows
        // Only the first key is read. If the second one holds something else, the dialog does not
        // show it, and Ok overwrites it with the value of the first.
        const std::string stored = app.settings.getValue(fd.section, fd.key);
        if (fd.store == Store::Check)
            ctl->setValue(checkStateOf(stored));
        else
            ctl->setText(stored);
    }
    text(c, kServersField).setText(linesFromServers(redirectServers(app.settings)));
}

// Tells a key stored with an empty value from a key that is not there, which the value alone does
// not show. The positions in a section count from 1, and names are compared without regard to
// case.
bool hasKey(const CCfgIO& store, const std::string& section, const std::string& key)
{
    for (int i = 1; i <= store.sectionLen(section); ++i)
        if (plat::equalsNoCase(store.fieldGetIdx(section, i), key))
            return true;
    return false;
}

// The folder a Browse button fills its field with, from the file chosen.
std::string browsedValue(const Browse& b, const std::string& chosen)
{
    if (b.takes == Browse::File)
        return chosen;
    std::string folder = chosen;
    // Drops the last part of the path. A separator at the very start is kept, so "/x" becomes "/"
    // and not an empty text; a name without a separator leaves nothing.
    auto up = [&folder] {
        const std::size_t sep = folder.find_last_of("\\/");
        folder = sep == std::string::npos ? std::string() : folder.substr(0, sep == 0 ? 1 : sep);
    };
    // The first step removes the file's name. For a game folder "/games/UT2004/System/UT2004.ini"
    // becomes "/games/UT2004/System", and since that ends in System a second step gives
    // "/games/UT2004". A file picked outside System leaves its own folder.
    up();
    if (b.takes == Browse::GameFolder) {
        const std::size_t sep = folder.find_last_of("\\/");
        if (sep != std::string::npos && plat::equalsNoCase(folder.substr(sep + 1), "System"))
            up();
    }
    // An empty folder is returned as it is, so that no lone separator gets into the field.
    return folder.empty() ? folder : ensureTrailingBackslash(folder);
}

void browseFor(App& app, const PrefControls& c, const Browse& b)
{
    Control& target = text(c, b.field);
    forms::FileDialogSpec spec;
    spec.title = b.title;
    spec.filter = b.filter;
    spec.mustExist = true;
    const std::string current = trimBlanks(target.text());
    // With an empty field no start folder is set, and the choice of one is left to the file
    // dialog.
    if (!current.empty()) {
        const std::string native = plat::toNative(current);
        // For a program the start folder is the part up to and including the last slash:
        // "/opt/wine/bin/wine" gives "/opt/wine/bin/". Without a slash, npos + 1 wraps to 0 and
        // the folder is empty.
        spec.initialFolder = b.takes == Browse::File ? native.substr(0, native.find_last_of('/') + 1) : native;
        // The files asked for lie in System, so the dialog opens there if the folder exists.
        if (b.takes == Browse::GameFolder && plat::folderExists(native + "/System"))
            spec.initialFolder = native + "/System";
    }
    const std::string chosen = app.dialogs.openFile(spec);
    // A cancelled dialog or a refused choice leaves the field as it was.
    if (chosen.empty() || refuseUnfitChoice(app, chosen))
        return;
    // This changes the field alone; the setting is written when Ok is clicked.
    target.setText(browsedValue(b, chosen));
}

// Writes every field to the settings store, in a fixed order.
void savePreferences(App& app, const PrefControls& controls)
{
    for (const Field& fd : kFields) {
        const Control* ctl = field(controls, fd);
        if (!ctl)
            continue;
        const Control& c = *ctl;
        const bool optional = fd.store == Store::Optional || fd.store == Store::OptionalFolder;
        // An empty optional field is skipped only while its key is absent. If the key exists, the
        // empty text is written, so clearing a field really clears the setting.
        if (optional && c.text().empty() && !hasKey(app.settings, fd.section, fd.key))
            continue;
        std::string value;
        // The text is stored as typed, blanks included; the folder kinds add the closing
        // separator. An optional folder left empty stays empty instead of passing through that
        // step.
        switch (fd.store) {
        case Store::AsTyped:
        case Store::Optional: value = c.text(); break;
        case Store::Folder: value = ensureTrailingBackslash(c.text()); break;
        case Store::OptionalFolder: value = c.text().empty() ? "" : ensureTrailingBackslash(c.text()); break;
        case Store::Check: value = c.value() ? "1" : "0"; break;
        }
        app.settings.setValue(fd.section, fd.key, value);
        if (fd.secondKey)
            app.settings.setValue(fd.section, fd.secondKey, value);
    }
    setRedirectServers(app.settings, serversFromLines(text(controls, kServersField).text()));
}

// 0 brings "General" to the front and focuses txtPref(0); 1 brings "Unreal"
// to the front and focuses txtPref(1000); any other index shows "General".
void swapTabs(const PrefControls& c, int index)
{
    if (index == 1) {
        // The page comes to the front first, so that the focus goes to a field that can be seen.
        c.pages[1]->bringToFront();
        text(c, 1000).setFocus();
        return;
    }
    c.pages[0]->bringToFront();
    if (index == 0)
        text(c, 0).setFocus();
}

void restoreRegistry(App& app, const PrefControls& c);

// Wires the tab buttons, Ok, Cancel, Restore and the Browse buttons.
void wireFPref(App& app, PrefDialog& d)
{
    forms::Form& pref = *d.form;
    // The handlers below keep references to the form and to this member of d, not copies. d must
    // therefore stay where it is and live until the dialog has closed.
    const PrefControls& c = d.c;
    // The loop's number is captured by value; a reference would point to a variable that is gone
    // when the tab is clicked.
    for (int i = 0; i < 2; ++i)
        c.tabs[std::size_t(i)]->onClick = [&c, i] { swapTabs(c, i); };
    // Saving comes before closing, because the values are read from the controls of the form.
    c.ok->onClick = [&app, &pref, &c] {
        savePreferences(app, c);
        closeDialog(pref);
    };
    c.cancel->onClick = [&pref] { closeDialog(pref); };
    c.restore->onClick = [&app, &c] { restoreRegistry(app, c); };
    // kBrowse and c.browse run in parallel. On Windows the pointers are null and no button is
    // wired.
    for (std::size_t i = 0; i < std::size(kBrowse); ++i)
        if (Control* b = c.browse[i])
            b->onClick = [&app, &c, i] { browseFor(app, c, kBrowse[i]); };
}

} // namespace

void openPreferences(App& app)
{
    // d stays in this function until showModal returns, which keeps the references in the handlers
    // valid. The fields are filled before the dialog appears, and the call of swapTabs puts
    // "General" in front with the focus in its first field.
    PrefDialog d = declareFPref();
    wireFPref(app, d);
    loadPreferences(app, d.c);
    swapTabs(d.c, 0);
    app.dialogs.showModal(*d.form, app.main.get());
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
    // The base name is used for the registry key and for the default folder. It differs from the
    // game's key for "UT", whose entry is named UnrealTournament.
    static const Game kGames[] = {
        {"UT2004", "UT2004", "3186", "2004"},
        {"UT2003", "UT2003", "2225", "2003"},
        {"UT", "UnrealTournament", "436", "1999"},
    };
    for (const Game& g : kGames) {
        // The comparison is exact: "ut2004" in small letters matches nothing, and the function
        // ends with an empty optional.
        if (gameKey != g.key)
            continue;
        RegistryEntry e;
        e.keyPath = std::string(kInstalledAppsKey) + g.baseName;
        // A path of blanks counts as no path. For UT2004 the folder then becomes "C:\Program
        // Files\UT2004".
        e.folder = trimBlanks(pathField);
        if (e.folder.empty())
            e.folder = std::string("C:\\Program Files\\") + g.baseName;
        e.version = g.version;
        e.year = g.year;
        return e;
    }
    return std::nullopt;
}

namespace {

// The value of the Unreal page's field `index` when the dialog has it, else
// the stored setting `key`.
std::string fieldOrSetting(App& app, const PrefControls& c, int index, const char* key)
{
    // What stands in the field wins over the stored value, so Restore works with entries that have
    // not been saved yet. The setting is the fallback on Windows, where these fields do not exist.
    if (const auto it = c.texts.find(index); it != c.texts.end())
        return trimBlanks(it->second->text());
    return app.settings.getValue(kSecPaths, key);
}

// A folder (settings' form or native) without its closing separators.
std::string nativeFolder(const std::string& folder)
{
    // A lone backslash is treated like an empty text: neither names a folder.
    std::string native = folder.empty() || folder == "\\" ? std::string() : plat::toNative(folder);
    // The size test keeps the root: "/" stays "/", while "/games/prefix//" loses both separators.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

// Writes the entry into the registry of a Wine prefix through that
// prefix's Wine (`wine reg add ... /reg:32`, the 32-bit view the game
// reads). The reason of the first failure; "" when every write succeeded.
std::string writeInPrefix(const RegistryEntry& entry, const std::string& prefix, const std::string& wine)
{
    // The pointers refer to the strings of entry, which outlives this table.
    const std::pair<const char*, const std::string*> values[] = {
        {"Folder", &entry.folder}, {"Version", &entry.version}, {"Year", &entry.year}};
    // The values are written one by one and the first failure ends the loop, so values written
    // before it remain in the prefix.
    for (const auto& [name, value] : values) {
        plat::ProgramStart start;
        // The arguments are a list, so a folder with blanks needs no quotes. "/f" overwrites an
        // existing value without a question, which nobody could answer here.
        start.argv = {wine,   "reg", "add",    "HKEY_LOCAL_MACHINE\\" + entry.keyPath, "/v", name, "/t", "REG_SZ", "/d",
                      *value, "/f",  "/reg:32"};
        start.folder = prefix;
        // WINEPREFIX selects the registry to be changed. WINEDEBUG=-all silences Wine's own debug
        // messages, so that the output quoted on failure is not buried in them.
        start.environment = {{"WINEPREFIX", prefix}, {"WINEDEBUG", "-all"}};
        const plat::ProgramRun run = plat::runProgram(start);
        // Success takes all three: the program started, it ended with 0 and no error was reported.
        if (run.started && run.exitCode == 0 && run.error.empty())
            continue;
        std::string why = !run.error.empty() ? run.error
                                             : "'wine reg add' ended with the code " + std::to_string(run.exitCode);
        // A message box has little room, so at most 500 characters of the output are quoted,
        // without the line ends that close it.
        std::string output = run.output.substr(0, 500);
        // The cast is required: isspace is undefined for the negative values a plain char can
        // have.
        while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
            output.pop_back();
        if (!output.empty())
            why += ":\r\n" + output;
        return "Unable to write the value '" + std::string(name) + "' of the registry key 'HKEY_LOCAL_MACHINE\\" +
               entry.keyPath + "' in the Wine prefix '" + prefix + "':\r\n" + why;
    }
    return {};
}

// Click of btnRegRestore(0): asks, then rewrites the game's registry entry.
void restoreRegistry(App& app, const PrefControls& c)
{
    // In small letters, so that "Native" or "WINE" in the setting is recognised as well.
    const std::string launch = plat::lowerAscii(fieldOrSetting(app, c, kLaunchField, kKeyLaunch));
    if (!plat::isWindows() && launch == "native") {
        app.msg("This " + (app.id.gameCaption.empty() ? std::string("game") : app.id.gameCaption) +
                    " is a native port: it keeps no registry entries, so there is nothing to restore.\r\n"
                    "Nothing has been written.",
                forms::mb::OkOnly | forms::mb::Information, kRegRestoreTitle);
        return;
    }
    // The path is taken from the field as it stands, saved or not.
    auto entry = registryEntryFor(app.id.gameKey, text(c, 1001).text());
    if (!entry) {
        // Without a known game there is no key to write.
        app.msg("The game '" + app.id.gameKey +
                    "' is not one Sorvane knows, so it has no registry entry to restore.\r\n"
                    "Nothing has been written.",
                forms::mb::OkOnly | forms::mb::Exclamation, kRegRestoreTitle);
        return;
    }

    // A game in a Wine prefix reads the prefix's registry.
    const bool inPrefix = !plat::isWindows() && (launch == "wine" || launch == "lutris");
    std::string prefix, wine;
    if (inPrefix) {
        prefix = nativeFolder(fieldOrSetting(app, c, kWinePrefixField, kKeyWinePrefix));
        wine = nativeFolder(fieldOrSetting(app, c, kWineExecField, kKeyWineExec));
        std::string missing;
        // The tests run from the prefix to the program, and the first problem is the one reported.
        // The last branch also assigns: with no Wine build given, wine becomes the program found
        // on the PATH, and it is an error only if that is empty too.
        if (prefix.empty() || !plat::nativeFolderExists(prefix))
            missing = prefix.empty() ? "The game's Wine prefix is not set."
                                     : "The Wine prefix '" + prefix + "' is missing.";
        else if (!wine.empty() && !plat::fileExists(wine))
            missing = "The Wine build '" + wine + "' is missing.";
        else if (wine.empty() && (wine = plat::findProgram("wine")).empty())
            missing = "Wine is missing: 'wine' is not on the PATH.";
        if (!missing.empty()) {
            app.msg(missing + "\r\nNothing has been written.", forms::mb::OkOnly | forms::mb::Exclamation,
                    kRegRestoreTitle);
            return;
        }
        // The folder as the prefix's programs see it.
        const bool closing = !entry->folder.empty() && (entry->folder.back() == '\\' || entry->folder.back() == '/');
        // Only a native path starts with a slash. A path already in the form "C:\UT2004" is
        // written as it is.
        if (!entry->folder.empty() && entry->folder[0] == '/') {
            entry->folder = plat::prefixWindowsPath(prefix, nativeFolder(entry->folder));
            if (closing && entry->folder.back() != '\\')
                entry->folder += '\\';
        }
    }

    // The question comes after the checks, so nobody is asked to confirm something that cannot be
    // done. Nothing has been written up to this point.
    const std::string question = "Are you sure to reset all the registry keys?\r\n"
                                 "As folder will be used the one specified in the 'Path' field of Sorv.\r\n"
                                 "Will be used the lastest official version number known since now.";
    if (app.msg(question, forms::mb::OkCancel | forms::mb::Question, kRegRestoreTitle) != forms::mb::Ok)
        return;

    // The prefix branch returns in both cases; the code below it must not run as well, because it
    // writes to a different registry.
    if (inPrefix) {
        const std::string failure = writeInPrefix(*entry, prefix, wine);
        if (!failure.empty()) {
            app.msg(failure, forms::mb::OkOnly | forms::mb::Exclamation, kRegRestoreTitle);
            return;
        }
        app.msg("Operation completed.", forms::mb::OkOnly | forms::mb::Information, kRegRestoreTitle);
        return;
    }

    // The key is created before the loop that writes its values.
    regCreateKey(entry->keyPath, HKEY_LOCAL_MACHINE);
    const std::pair<const char*, const std::string*> values[] = {
        {"Folder", &entry->folder}, {"Version", &entry->version}, {"Year", &entry->year}};
    for (const auto& [name, value] : values) {
        const long status = regWriteKeyValue(HKEY_LOCAL_MACHINE, entry->keyPath, name, *value, REG_SZ);
        // Fetched directly after the write, so that the text belongs to this value and not to a
        // later call.
        std::string reason = plat::registryLastError();
        // A status of success is not enough: a reason reported along with it also counts as a
        // failure.
        if (status == plat::REG_OK && reason.empty())
            continue;
        const std::string file = plat::registryFile();
        // If the reason starts with the file's name, a colon and a blank, that part is cut (size +
        // 2 characters), since the message below names the file itself. Where no file stands
        // behind the registry the name is empty and the reason stays whole.
        if (!file.empty() && reason.rfind(file + ": ", 0) == 0)
            reason.erase(0, file.size() + 2); // the file is named below
        // The message must not end in an empty reason, so the bare status number is the last
        // resort.
        if (reason.empty())
            reason = "The system reported the error " + std::to_string(status) + ".";
        app.msg("Unable to write the value '" + std::string(name) + "' of the registry key 'HKEY_LOCAL_MACHINE\\" +
                    entry->keyPath + "'" + (file.empty() ? std::string() : " to the file '" + file + "'") + ":\r\n" +
                    reason,
                forms::mb::OkOnly | forms::mb::Exclamation, kRegRestoreTitle);
        // The first failure ends the work. Values written before it stay, and no message of
        // completion is shown.
        return;
    }
    app.msg("Operation completed.", forms::mb::OkOnly | forms::mb::Information, kRegRestoreTitle);
}

} // namespace

} // namespace sorv
