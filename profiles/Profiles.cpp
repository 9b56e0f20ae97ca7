// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/Profiles.h"

#include "app/Launcher.h"
#include "app/MainWindow.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/LeadingNumber.h"

#include <memory>
#include <stdexcept>

namespace sorv {

namespace {

// Runs the page with two lists of stored ini files, one of User.ini copies and one of copies of
// the game's own ini. The files lie in the Data folder as gameKey.middleword.entry.ini, and the
// lists are rebuilt from that folder after a copy, delete, rename or import. Selecting an entry
// stores its position and points the shared profileIni or configIni at its file. The page has to
// be declared first, since the other functions reach its controls through the app's state; wiring
// then connects the handlers, and loading fills the lists.
constexpr const char* kCrLf = "\r\n";

using plat::lowerAscii;

// The middle word of a stored file's name.
std::string middleWord(App& app, IniKind kind)
{
    // The word tells the two kinds apart on disk: "user" for profiles, the lower-cased base name
    // for configs, such as "ut2004" for UT2004. Writing and listing both go through here, so a
    // changed word would hide files stored earlier.
    return kind == IniKind::Profile ? std::string("user") : lowerAscii(app.id.gameBaseName);
}

// Wraps the page's set of controls so that it fits a state slot, from which profilesPage fetches
// it by type.
struct ProfilesState : FeatureState {
    explicit ProfilesState(const ProfilesPage& p) : page(p) {}
    ProfilesPage page;
};

using forms::Colour;
using forms::Control;
using forms::Kind;
using Sys = forms::Colour::System;

// The four small picture buttons beside a list.
std::array<Control*, 4> declareCommandButtons(forms::Form& f, Control& page, const char* name, int firstTop)
{
    // The order is a contract with commandClick, which gets the button's index: 0 copies, 1
    // deletes, 2 edits, 3 renames.
    static const char* const kTips[] = {"Copy", "Delete", "Edit", "Rename"};
    static const char* const kIcons[] = {"edit-copy", "edit-delete", "document-edit", "edit-rename"};
    std::array<Control*, 4> buttons{};
    for (int i = 0; i < 4; ++i)
        buttons[std::size_t(i)] = &f.add(Kind::PictureButton, name, i)
                                       .in(page)
                                       .at(240, firstTop + 360 * i, 375, 375)
                                       .tip(kTips[i])
                                       .picture(kIcons[i]);
    return buttons;
}

// These are the keys that profileSelected and configSelected write; if the names part, a stored
// selection is no longer found.
const char* positionKey(IniKind kind)
{
    return kind == IniKind::Profile ? "Profile" : "Config";
}

// A path as the user recognises it in a message.
std::string shown(const std::string& path)
{
    return plat::toNative(path);
}

// Shows why a typed name was refused; true when it was.
bool refuseName(App& app, const std::string& name)
{
    if (entryNameAllowed(name))
        return false;
    app.msg("The name '" + name + "' cannot be used." + kCrLf +
                "A name may not hold a dot, a colon, a slash or backslash, a control character "
                "or any of these characters: * ? \" < > |",
            forms::mb::OkOnly | forms::mb::Exclamation);
    return true;
}

// Only for a failed result: its error text goes to both the log and the message. The paths inside
// `what` should already be in native form.
void reportFailure(App& app, const std::string& what, const plat::Result& r)
{
    plat::logLine("failed: " + what + ": " + r.error);
    app.msg(what + ":" + kCrLf + r.error, forms::mb::OkOnly | forms::mb::Exclamation);
}

bool copyStored(App& app, const std::string& from, const std::string& to)
{
    plat::Result r = plat::copyFile(from, to);
    if (!r)
        reportFailure(app, "Unable to copy the file '" + shown(from) + "' to '" + shown(to) + "'", r);
    // The failure has been shown by now, so the callers can ignore the result and simply refill
    // their list.
    return bool(r);
}

// ------------------------------------------------------------ the commands

// The texts of one kind's commands.
struct KindTexts {
    IniKind kind;
    std::string copyTitle, renameTitle, prompt, deleteRefusal, renameRefusal;
    bool quoteDeleted; // the delete question shows the name between single quotes
};

// The initialisers follow the field order of KindTexts, and most are plain strings, so a swapped
// pair would compile and show the wrong text. One prompt serves both copy and rename.
KindTexts textsOf(App& app, IniKind kind)
{
    if (kind == IniKind::Profile)
        return {kind,
                "Sorvane Profile Copy",
                "Sorvane Profile Rename",
                "Insert the new 'User.ini' profile name",
                "You can't delete the original User.ini file.",
                "You can't rename the original User.ini file.",
                true};
    const std::string base = app.id.gameBaseName;
    return {kind,
            "Sorvane Config Copy",
            "Sorvane Config Rename",
            "Insert the new '" + base + ".ini' profile name",
            "You can't delete the original " + base + ".ini file.",
            "You can't rename the original " + base + ".ini file.",
            false};
}

// Rebuilds the list from the folder. The selection comes back by stored position and not by name,
// so after a delete or rename the same index may be another entry.
void refill(App& app, IniKind kind)
{
    fillIniList(app, profilesPage(app).list(kind), int(kind));
}

void copyCommand(App& app, const KindTexts& t, const std::string& p)
{
    const std::string n = app.input(t.prompt, t.copyTitle, "");
    // An empty name means no copy. The list is refilled in either case, which also picks up files
    // changed outside the program.
    if (!n.empty() && !refuseName(app, n))
        copyStored(app, p, storedIniPath(app, t.kind, n));
    refill(app, t.kind);
}

void deleteCommand(App& app, const KindTexts& t, const std::string& entry, const std::string& p)
{
    // The default entry stands for the game's original file and not for a stored copy, so it is
    // refused before any question is asked.
    if (entry == kDefaultEntry) {
        app.msg(t.deleteRefusal, forms::mb::OkOnly | forms::mb::Exclamation);
        return;
    }
    const std::string name = t.quoteDeleted ? "'" + entry + "'" : entry;
    // Anything but an explicit Ok leaves the file alone.
    if (app.msg(std::string("Are you sure to delete:") + kCrLf + name + kCrLf, forms::mb::OkCancel) != forms::mb::Ok)
        return;
    plat::Result r = plat::deleteFile(p);
    if (!r)
        reportFailure(app, "Unable to delete the file '" + shown(p) + "'", r);
    refill(app, t.kind);
}

void renameCommand(App& app, const KindTexts& t, const std::string& entry, const std::string& p)
{
    if (entry == kDefaultEntry) {
        app.msg(t.renameRefusal, forms::mb::OkOnly | forms::mb::Exclamation);
        return;
    }
    const std::string n = app.input(t.prompt, t.renameTitle, entry);
    if (!n.empty() && !refuseName(app, n)) {
        // The new path keeps the folder, the gameKey and the middle word, so the renamed file
        // stays in the list it came from.
        const std::string to = storedIniPath(app, t.kind, n);
        plat::Result r = plat::renameFile(p, to);
        if (!r)
            reportFailure(app, "Unable to rename the file '" + shown(p) + "' to '" + shown(to) + "'", r);
    }
    refill(app, t.kind);
}

void commandClick(App& app, IniKind kind, int index)
{
    forms::Control& list = profilesPage(app).list(kind);
    const std::string entry = list.text();
    // Entry and path are read before the command runs, because the refill at its end clears the
    // list.
    const std::string p = selectedIniPath(app, list, kind == IniKind::Profile);
    const KindTexts t = textsOf(app, kind);
    switch (index) {
    case 0: copyCommand(app, t, p); break;
    case 1: deleteCommand(app, t, entry, p); break;
    case 2:
        // The editor's failure to start is not reported.
        plat::shellOpen("notepad", p);
        break;
    case 3: renameCommand(app, t, entry, p); break;
    default: break;
    }
}

// ------------------------------------------------------------ the import

void importClick(App& app)
{
    forms::FileDialogSpec spec;
    spec.title = "Open File";
    spec.filter = "All Files|*.*|Ini Files|*.ini|Text Files|*.txt";
    spec.filterIndex = 2;
    spec.mustExist = true;
    spec.hideReadOnly = true;
    const std::string chosen = app.dialogs.openFile(spec);
    if (!chosen.empty())
        importIniFile(app, chosen);
}

} // namespace

void importIniFile(App& app, const std::string& chosen)
{
    if (refuseUnfitChoice(app, chosen))
        return;

    CIni ini;
    ini.setIni(chosen);
    IniKind kind;
    std::string word;
    // The kind is told by content, not by file name: a Class under DefaultPlayer makes it a user
    // profile, a RenderDevice under Engine.Engine a config. The profile test comes first, so a
    // file with both counts as a profile.
    if (!ini.getValue("DefaultPlayer", "Class", "").empty()) {
        kind = IniKind::Profile;
        word = "User";
    } else if (!ini.getValue("Engine.Engine", "RenderDevice", "").empty()) {
        kind = IniKind::Config;
        word = app.id.gameBaseName;
    } else {
        app.msg(std::string("The ini fine isn't recognized by Sorvane.") + kCrLf +
                    "May not be a Unreal.ini or User.ini file.",
                forms::mb::OkOnly | forms::mb::Information, "Sorvane");
        return;
    }

    const std::string n = app.input("Insert the new '" + word + ".ini' profile name", "Sorvane Profile Import", "");
    // The import is a copy under the stored name; the chosen file stays where it is.
    if (!n.empty() && !refuseName(app, n))
        copyStored(app, chosen, storedIniPath(app, kind, n));

    const ProfilesPage& page = profilesPage(app);
    fillIniList(app, page.lstProfiles, int(IniKind::Profile));
    fillIniList(app, page.lstConfig, int(IniKind::Config));
    // The focus goes to the list of the recognised kind, even when no name was given and nothing
    // was copied.
    page.list(kind).setFocus();
}

namespace {

// ------------------------------------------------------------ selection

void profileSelected(App& app)
{
    const ProfilesPage& page = profilesPage(app);
    forms::Control& list = page.lstProfiles;
    // Stored as a plain decimal index, which fillIniList reads back to restore the selection.
    app.settings.setValue(kSecDefault, "Profile", std::to_string(list.listIndex()));
    // The ini must be switched before the name is read, or the label would show the player of the
    // profile selected before.
    app.profileIni.setIni(selectedIniPath(app, list, true));
    page.lblProfData.setText(app.profileIni.getValue("DefaultPlayer", "Name", ""));
}

void configSelected(App& app)
{
    forms::Control& list = profilesPage(app).lstConfig;
    app.settings.setValue(kSecDefault, "Config", std::to_string(list.listIndex()));
    app.configIni.setIni(selectedIniPath(app, list, false));
}

} // namespace

// Takes the part between the second and third dot counted from the gameKey. For
// "UT2004.user.My.ini" and length 6, the middle word starts at 7, its dot is at 11 and the next at
// 14, so two characters from 12 give "My". A name too short or without the dot after the middle
// word gives an empty string.
std::string entryNameOf(const std::string& fileName, std::size_t gameKeyLength)
{
    // 0-based: the gameKey's closing dot is at gameKeyLength, the middle
    // word starts after it.
    const std::size_t from = gameKeyLength + 1;
    if (from > fileName.size())
        return {};
    const std::size_t dot = fileName.find('.', from);
    if (dot == std::string::npos)
        return {};
    // Without a further dot the rest of the name is the entry.
    const std::size_t next = fileName.find('.', dot + 1);
    return fileName.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
}

// Builds the path in the settings' backslash form, for example "UT2004.user.My.ini" in the Data
// folder for gameKey UT2004 and name "My". The name is not checked here; typed names have to pass
// refuseName first.
plat::SettingsPath storedIniPath(App& app, IniKind kind, const std::string& name)
{
    return dataFolder(app) + "\\" + app.id.gameKey + "." + middleWord(app, kind) + "." + name + ".ini";
}

// An empty name passes, so callers test for that themselves. The dot is barred because entryNameOf
// stops at the next one: a file stored as "a.b" would be listed as "a" and lead to another path.
bool entryNameAllowed(const std::string& name)
{
    // The unsigned type matters: bytes from 0x80 up, as in UTF-8 letters, would be negative in a
    // signed char and be refused as control characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c) {
        case '.':
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': return false;
        default: break;
        }
    }
    return true;
}

void makeDataFolder(App& app)
{
    // Failures (most often: the folder exists) are of no concern here.
    (void)plat::makeFolder(dataFolder(app));
}

void fillIniList(App& app, forms::Control& list, int kind)
{
    // Zero means profiles and any other number configs, matching the int(IniKind) the callers
    // pass.
    const IniKind k = kind == 0 ? IniKind::Profile : IniKind::Config;
    list.clear();
    const std::string pattern = dataFolder(app) + "\\" + app.id.gameKey + "." + middleWord(app, k) + ".*.ini";
    std::vector<std::string> names = plat::listFiles(pattern);
    // An empty result may mean that the folder does not exist yet, so it is made and listed once
    // more. With a folder that is merely empty this changes nothing.
    if (names.empty()) {
        makeDataFolder(app);
        names = plat::listFiles(pattern);
    }
    // Added first, so the list has an entry even when no file is stored. It also counts in the
    // stored position.
    list.addItem(kDefaultEntry);
    for (const std::string& name : names) {
        // A file name the settings' path form cannot carry is not listed:
        // its entry would name another file. The entry of a name that fits
        // is a part of it between dots, so it stays in the Data folder.
        if (!plat::nameFits(name))
            continue;
        list.addItem(entryNameOf(name, app.id.gameKey.size()));
    }

    // The stored position: the whole number the text begins with.
    const double pos = leadingNumber(app.settings.getValue(kSecDefault, positionKey(k)), {.fraction = false});
    // A position may be out of date after files have gone. With three stored files the count is 4,
    // so 0 to 3 are accepted and 4 is ignored, leaving the cleared list without a selection from
    // here.
    if (pos >= 0 && pos < list.listCount())
        list.setListIndex(int(pos));
}

PageRoles declareProfilesPage(forms::Form& f, forms::Control& page, StateSlots& states)
{
    f.add(Kind::Label, "lblProfiles", 1)
        .in(page)
        .at(660, 240, 735, 195)
        .caption("User")
        .font(kArialBold)
        .fore(Colour::sys(Sys::ActiveTitle));
    Control& profiles = f.add(Kind::List, "lstProfiles").in(page).at(660, 480, 2415, 1620);
    const auto profileButtons = declareCommandButtons(f, page, "btnProfile", 480);
    // The caption only holds the place until wireProfiles sets the real gameKey.
    Control& gameKey = f.add(Kind::Label, "lblProfiles", 0)
                           .in(page)
                           .at(660, 2220, 735, 195)
                           .caption("UT2004")
                           .font(kArialBold)
                           .fore(Colour::sys(Sys::ActiveTitle));
    Control& configs = f.add(Kind::List, "lstConfig").in(page).at(660, 2460, 2415, 1620);
    const auto configButtons = declareCommandButtons(f, page, "btnConfig", 2460);
    f.add(Kind::Label, "lblProfiles", 3)
        .in(page)
        .at(3180, 480, 1455, 135)
        .caption("Name")
        .font(kSmallFonts)
        .fore(Colour::sys(Sys::GrayText));
    // With mnemonics off, an ampersand in a player's name is shown as typed. The text is replaced
    // when a profile is selected.
    Control& data = f.add(Kind::Label, "lblProfData").in(page).at(3300, 600, 2415, 195).caption("xxx").mnemonic(false);
    Control& import = f.add(Kind::Button, "btnProfileEx", 0).in(page).at(4560, 900, 1215, 375).caption("&Import...");
    f.add(Kind::Button, "btnProfileEx", 1).in(page).at(4560, 480, 1215, 375).caption("&Edit User...").hidden();
    // From here on profilesPage works. The initialisers follow the member order of ProfilesPage,
    // where the two lists and the two button arrays share a type and could be swapped unnoticed.
    states.setState(std::make_unique<ProfilesState>(
        ProfilesPage{profiles, configs, profileButtons, configButtons, gameKey, data, import}));
    // The default button is the main window's Play.
    return {nullptr, &profiles};
}

// Throws if the page was not declared for this app, so a wrong start order shows at once and not
// as a null access later.
ProfilesPage& profilesPage(App& app)
{
    ProfilesState* s = app.state<ProfilesState>();
    if (!s)
        throw std::logic_error("the Profiles page is not declared");
    return s->page;
}

SelectedInis selectedInis(App& app)
{
    const ProfilesPage& page = profilesPage(app);
    // The config path comes first and the profile path second, and the flag passed to
    // selectedIniPath has to match the list beside it.
    return {selectedIniPath(app, page.lstConfig, false), selectedIniPath(app, page.lstProfiles, true)};
}

void loadProfilesTab(App& app)
{
    const ProfilesPage& page = profilesPage(app);
    fillIniList(app, page.lstProfiles, int(IniKind::Profile));
    fillIniList(app, page.lstConfig, int(IniKind::Config));
}

// Needs the declared page and a filled app.id. The handlers keep a reference to app, so app has to
// outlive the controls.
void wireProfiles(App& app)
{
    const ProfilesPage& page = profilesPage(app);
    page.lblGameKey.setText(app.id.gameKey);
    page.lstProfiles.onClick = [&app] { profileSelected(app); };
    page.lstConfig.onClick = [&app] { configSelected(app); };
    for (const IniKind kind : {IniKind::Profile, IniKind::Config}) {
        const auto& buttons = kind == IniKind::Profile ? page.btnProfile : page.btnConfig;
        forms::Control& list = page.list(kind);
        for (int i = 0; i < 4; ++i) {
            // Kind and index are captured by value, since the loop variables are gone by the time
            // a button is clicked.
            buttons[std::size_t(i)]->onClick = [&app, kind, i] { commandClick(app, kind, i); };
            // After a small command button the focus goes back to its list.
            buttons[std::size_t(i)]->onMouseUp = [&list](int, int) { list.setFocus(); };
        }
    }
    page.btnImport.onClick = [&app] { importClick(app); };
}

} // namespace sorv
