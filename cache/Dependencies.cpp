// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/Dependencies.h"

#include "cache/Cache.h"

#include "platform/Platform.h"
#include "platform/Text.h"
#include "settings/Schema.h"

#include <algorithm>

namespace sorv {

namespace {

using forms::Control;
using forms::Kind;

constexpr int kWidth = 7320, kHeight = 5250;
constexpr int kMargin = 120;
constexpr int kButtonWidth = 1695, kButtonHeight = 375;

// One dialog while it is shown: the package, its dependencies by row.
struct DepsDialog {
    App& app;
    // Owned here, so the form and the handlers that refer to this dialog end together.
    std::unique_ptr<forms::Form> form;
    std::string file;
    // Kept apart from the file because a cache file is named by its key, which does not tell the
    // package's name.
    std::string packageName;
    // Entry i belongs to list row i; extractChosen relies on this to turn selected rows into cache
    // keys.
    std::vector<pkg::Dependency> deps;
};

// Reads the dependencies of the dialog's package; false (reported) when
// the package cannot be read.
bool resolveInto(DepsDialog& d)
{
    // Made anew for each call, so a listing after an extraction does not reuse the resolver of the
    // one before.
    pkg::Resolver resolver(d.app.gameFolder(), dependencyMainIni(d.app));
    // Filled aside and moved into the dialog only on success. After a failure d.deps still matches
    // the rows on screen.
    std::vector<pkg::Dependency> deps;
    std::string error;
    // One name for the one file passed to resolve, so the two lists run in parallel.
    const std::vector<std::string> names{d.packageName};
    if (!resolver.resolve({d.file}, deps, &error, &names)) {
        d.app.msg("The dependencies of '" + d.packageName + "' cannot be listed: the package file cannot be read.\r\n" +
                      error,
                  forms::mb::Exclamation);
        return false;
    }
    d.deps = std::move(deps);
    return true;
}

// Rebuilds the rows, the summary and the button's state from d.deps. It runs once before the
// dialog is shown and again after each extraction that could be resolved.
void fill(DepsDialog& d)
{
    forms::Form& f = *d.form;
    Control& list = f.ctl("lstDeps");
    // Taken before the list is cleared; no current row (-1) counts as row 0.
    int keep = std::max(list.listIndex(), 0);
    list.clear();
    std::vector<std::string> rows;
    rows.reserve(d.deps.size());
    for (const pkg::Dependency& dep : d.deps)
        rows.push_back(dependencyRowText(d.app, dep));
    list.addItems(rows);
    f.ctl("lblDeps", 2).setText(dependencySummary(d.deps));
    if (list.listCount() > 0) {
        // If row 9 was current and 6 rows remain, row 5 is chosen.
        keep = std::min(keep, list.listCount() - 1);
        list.setListIndex(keep);
        // In a list with extended selection the current row and the selected rows are separate
        // things. extractChosen asks for the selected ones, so the row has to be marked as well.
        list.setSelected(keep, true);
    }
    // The button needs just one cached package anywhere in the list. The selected rows may still
    // include none, which extractChosen handles itself.
    bool anyInCache = false;
    for (const pkg::Dependency& dep : d.deps)
        anyInCache = anyInCache || dep.status == pkg::Status::InCache;
    f.ctl("btnDeps", 0).setEnabled(anyInCache);
}

// Extracts the chosen rows that the cache holds, through the Cache tab's
// extraction, then lists the dependencies again.
void extractChosen(DepsDialog& d, bool quiet)
{
    Control& list = d.form->ctl("lstDeps");
    std::vector<std::string> keys;
    for (int row = 0; row < list.listCount() && std::size_t(row) < d.deps.size(); ++row) {
        const pkg::Dependency& dep = d.deps[std::size_t(row)];
        // For a package in the cache, `where` is its Cache.ini key, the form extractFromCache
        // takes. Selected rows with another status are passed over without a message.
        if (list.selected(row) && dep.status == pkg::Status::InCache)
            keys.push_back(dep.where);
    }
    if (keys.empty()) {
        // A double click is the quiet caller; the menu and the button get the message.
        if (!quiet)
            d.app.msg("None of the chosen packages is in the game's cache.", forms::mb::Information);
        return;
    }
    extractFromCache(d.app, keys);
    // The extraction can change where packages are found, so the statuses are worked out again. If
    // that fails, the old rows stay after the error message.
    if (resolveInto(d))
        fill(d);
    list.setFocus();
}

void close(forms::Form& f)
{
    f.markShown(false);
    f.unload();
}

// Either separator at the end is accepted. An empty folder stays empty, since adding a backslash
// would turn it into a root path.
std::string withBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

} // namespace

// Builds the controls only; showDependencies attaches the handlers by name and index. Label 1
// takes the package name and label 2 the summary, button 0 extracts and button 1 closes.
std::unique_ptr<forms::Form> makeFDeps()
{
    auto form = std::make_unique<forms::Form>("FDeps");
    forms::Form& f = *form;
    f.setCaption(kDepsCaption);
    f.setSize(kWidth, kHeight);
    f.border = forms::BorderStyle::FixedSingle;
    f.minButton = false;
    f.maxButton = false;
    f.showInTaskbar = false;
    f.startPosition = forms::StartPosition::CenterOwner;

    const int inner = kWidth - 2 * kMargin;
    Control& heading = f.add(Kind::Label, "lblDeps", 0).at(kMargin, 120, inner, 195).caption("&Packages needed by:");
    // Without mnemonics an "&" in a package name is shown as it is.
    f.add(Kind::Label, "lblDeps", 1).at(kMargin, 345, inner, 195).caption("").mnemonic(false);
    f.add(Kind::List, "lstDeps")
        .at(kMargin, 600, inner, 3810)
        .multi(forms::MultiSelect::Extended)
        .labelledBy(heading)
        .popupMenu({"Extract from cache"});
    f.add(Kind::Label, "lblDeps", 2).at(kMargin, 4455, inner, 195).caption("").mnemonic(false);
    // 5250 - 375 - 120 puts the buttons at 4755. Across, Extract starts at 7320 - 120 - 3390 - 120
    // = 3690 and ends at 5385, and Close starts at 5505, which leaves a gap of 120.
    const int top = kHeight - kButtonHeight - 120;
    Control& extract = f.add(Kind::Button, "btnDeps", 0)
                           .at(kWidth - kMargin - 2 * kButtonWidth - 120, top, kButtonWidth, kButtonHeight)
                           .caption("&Extract from cache");
    Control& closeButton = f.add(Kind::Button, "btnDeps", 1)
                               .at(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight)
                               .caption("Close");
    (void)extract;
    // Close answers both Escape and Enter, so Enter does not start an extraction by default.
    f.setCancelButton(&closeButton);
    f.setDefaultButton(&closeButton);
    return form;
}

std::string dependencyMainIni(App& app)
{
    // The selected configuration's ini comes first. Only when it has no path is the name built
    // from the game folder, which must already end in a separator.
    if (!app.configIni.path().empty())
        return app.configIni.path();
    return app.gameFolder() + "System\\" + app.id.gameBaseName + ".ini";
}

std::string dependencyRowText(App& app, const pkg::Dependency& d)
{
    std::string text = d.name + ": " + pkg::statusText(d.status);
    if (d.status == pkg::Status::Installed) {
        // Below the game folder the path is shown from there.
        auto slashes = [](std::string p) {
            std::replace(p.begin(), p.end(), '/', '\\');
            return p;
        };
        // The closing backslash makes the comparison stop at a folder boundary: "C:\Game\" is no
        // prefix of "C:\Game2\System\A.u". Both sides get the same slashes first, so mixed
        // separators still match.
        const std::string game = slashes(withBackslash(app.gameFolder()));
        std::string where = slashes(d.where);
        // The strict size test keeps at least one character after the cut. Letter case is ignored,
        // and a path elsewhere is shown whole in its native form.
        if (where.size() > game.size() && plat::equalsNoCase(std::string_view(where).substr(0, game.size()), game))
            where = where.substr(game.size());
        else
            where = plat::toNative(d.where);
        text += ", " + where;
    } else if (d.status == pkg::Status::InCache) {
        text += ", " + d.where;
    }
    text += " (needed by " + d.neededBy + ")";
    if (!d.problem.empty())
        text += " [damaged file]";
    return text;
}

std::string dependencySummary(const std::vector<pkg::Dependency>& deps)
{
    if (deps.empty())
        return "It needs no other package.";
    int installed = 0, cached = 0, missing = 0, damaged = 0;
    for (const pkg::Dependency& d : deps) {
        // Each comparison adds 0 or 1. Damage is counted apart from the status: three packages,
        // two installed with one of them damaged and one missing, give 2, 0, 1 and then "1 file is
        // damaged".
        installed += d.status == pkg::Status::Installed;
        cached += d.status == pkg::Status::InCache;
        missing += d.status == pkg::Status::Missing;
        damaged += !d.problem.empty();
    }
    std::string text = std::to_string(deps.size()) + (deps.size() == 1 ? " package: " : " packages: ") +
                       std::to_string(installed) + " installed, " + std::to_string(cached) + " in cache, " +
                       std::to_string(missing) + " missing.";
    if (damaged)
        text += " " + std::to_string(damaged) + (damaged == 1 ? " file is" : " files are") +
                " damaged: their own needs are not known.";
    return text;
}

void showDependencies(App& app, const std::string& file, const std::string& packageName)
{
    // The dialog lives in this call's frame and the handlers hold references to it, so the form
    // must not outlast showModal.
    DepsDialog d{app, makeFDeps(), file, packageName, {}};
    // The failure has already been reported, and no empty dialog is opened.
    if (!resolveInto(d))
        return;
    forms::Form& f = *d.form;
    f.ctl("lblDeps", 1).setText(packageName);
    Control& list = f.ctl("lstDeps");
    list.onMenu = [&d](int index) {
        if (index == 0)
            extractChosen(d, false);
    };
    list.onDblClick = [&d] { extractChosen(d, true); };
    f.ctl("btnDeps", 0).onClick = [&d] { extractChosen(d, false); };
    f.ctl("btnDeps", 1).onClick = [&f] { close(f); };
    fill(d);
    app.dialogs.showModal(f, app.main.get());
}

void cacheEntryDependencies(App& app)
{
    forms::Control& list = cachePage(app).lstCache;
    const int row = list.listIndex();
    // Covers no current row, an index not loaded yet, and a row beyond the entries of the index.
    if (row < 0 || !app.cacheIndex || row >= app.cacheIndex->sectionLen("Cache")) {
        app.msg("Choose a package of the cache first.", forms::mb::Information);
        return;
    }
    // The list counts from 0 and the index from 1, so row 0 is entry 1.
    const std::string key = app.cacheIndex->fieldGetIdx("Cache", row + 1);
    const std::string name = app.cacheIndex->getValueIdx("Cache", row + 1);
    // Cache files are stored under the key with ".uxx"; the entry's value is the package's real
    // file name and serves only for display and for the package name.
    const std::string file = app.gameFolder() + "Cache\\" + key + ".uxx";
    if (!plat::fileExists(file)) {
        app.msg("The cache file of '" + name + "' is missing:\r\n" + plat::toNative(file), forms::mb::Exclamation);
        return;
    }
    showDependencies(app, file, pkg::packageNameOf(name));
}

void packageFileDependencies(App& app)
{
    forms::FileDialogSpec spec;
    spec.title = "Package file";
    spec.filter = "Package Files|*.u;*.ut2;*.unr;*.utx;*.uax;*.umx;*.usx;*.ukx;*.uxx|All Files|*.*";
    spec.filterIndex = 1;
    spec.mustExist = true;
    spec.hideReadOnly = true;
    const std::string path = app.dialogs.openFile(spec);
    if (path.empty())
        return;
    // Here the package name comes from the chosen path itself, as there is no index entry to
    // supply it.
    showDependencies(app, path, pkg::packageNameOf(path));
}

void wireCacheDependencies(App& app)
{
    forms::Control& list = cachePage(app).lstCache;
    // The order of the entries fixes the numbers tested in onMenu: 0 is the cache entry, 1 the
    // file chosen in a dialog.
    list.popupMenu({kDepsMenuEntry, kDepsMenuFile});
    list.onMenu = [&app](int index) {
        if (index == 0)
            cacheEntryDependencies(app);
        else if (index == 1)
            packageFileDependencies(app);
    };
}

} // namespace sorv
