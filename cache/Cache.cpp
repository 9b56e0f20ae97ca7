// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/Cache.h"

#include "app/CarryOn.h"
#include "app/Launcher.h"
#include "app/MainWindow.h"
#include "cache/Dependencies.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace sorv {

namespace {

constexpr const char* kCacheSection = "Cache";

// Keeps the page's control references in the app's state slots, where cachePage finds them again
// by this type.
struct CacheState : FeatureState {
    explicit CacheState(const CachePage& p) : page(p) {}
    CachePage page;
};

} // namespace

PageRoles declareCachePage(forms::Form& f, forms::Control& page, StateSlots& states)
{
    using forms::Align;
    using forms::Colour;
    using forms::Kind;
    using Sys = forms::Colour::System;
    forms::Control& list =
        f.add(Kind::List, "lstCache").in(page).at(240, 240, 2955, 3570).multi(forms::MultiSelect::Extended);
    forms::Control& extract = f.add(Kind::Button, "btnCache", 0).in(page).at(4020, 360, 1215, 375).caption("&Extract");
    forms::Control& extractTo =
        f.add(Kind::Button, "btnCache", 1).in(page).at(4020, 780, 1215, 375).caption("Extract &to...");
    forms::Control& check = f.add(Kind::CheckBox, "chkCache")
                                .in(page)
                                .at(3840, 1380, 1575, 375)
                                .caption("Delete cache file after extracting");
    f.add(Kind::Line, "shpF").in(page).line(3360, 1980, 5760, 1980);
    forms::Control& folders = f.add(Kind::Label, "lblCacheFld")
                                  .in(page)
                                  .at(3360, 2100, 2415, 1995)
                                  .caption("...")
                                  .font(kSmallFonts)
                                  .mnemonic(false);
    f.add(Kind::Label, "lblCache", 0)
        .in(page)
        .at(240, 3810, 1455, 135)
        .caption("Purge Cache Days")
        .font(kSmallFonts)
        .fore(Colour::sys(Sys::GrayText));
    forms::Control& bar = f.add(Kind::HScrollBar, "hscCache").in(page).at(240, 3960, 2355, 255).range(0, 1000, 10, 100);
    forms::Control& box = f.add(Kind::TextBox, "txtCache")
                              .in(page)
                              .at(2700, 3960, 495, 255)
                              .align(Align::Right)
                              .font(forms::Font{"Arial", 8.25})
                              .tip("Defines after how many days a cached file will be deleted automatically");
    // CachePage holds references, not controls, so the form must outlive this state.
    states.setState(std::make_unique<CacheState>(CachePage{list, extract, extractTo, check, folders, bar, box}));
    return {&extract, &list};
}

// Throws when declareCachePage has not run for this app, so declaring comes before wiring, loading
// and extracting.
CachePage& cachePage(App& app)
{
    CacheState* s = app.state<CacheState>();
    if (!s)
        throw std::logic_error("the Cache page is not declared");
    return s->page;
}

// The delete setting is read from the check box at the moment of the call; 1 means ticked.
void extractFromCache(App& app, const std::vector<std::string>& keys)
{
    extractCacheKeys(app, keys, cachePage(app).chkCache.value() == 1);
}

void loadCacheList(App& app, forms::Control& list)
{
    // The previous index is destroyed here, even if the read below fails, so no reference to it
    // may be kept across a call.
    app.cacheIndex = std::make_unique<CCfgIO>();
    CCfgIO& index = *app.cacheIndex;

    // Has to be read before the list is cleared. A negative index, meaning no current row, becomes
    // 0.
    int row = list.listIndex() > 0 ? list.listIndex() : 0;
    list.clear();
    if (index.readCfg("Cache.ini", cacheFolder(app))) {
        const int n = index.sectionLen(kCacheSection);
        std::vector<std::string> rows;
        rows.reserve(std::size_t(n));
        // The index counts from 1 and the list from 0, so row r shows entry r + 1. Code that goes
        // from a row to its entry depends on this order, so the rows must not be sorted or
        // filtered.
        for (int i = 1; i <= n; ++i)
            rows.push_back(index.getValueIdx(kCacheSection, i));
        list.addItems(std::move(rows));
    }
    const int rows = list.listCount();
    // Row 7 of a list that now has 5 rows becomes 4. For an empty list this gives -1, which the
    // check below keeps from being set.
    if (row >= rows)
        row = rows - 1;
    if (rows > 0)
        list.setListIndex(row);
}

std::string cacheFoldersText(App& app)
{
    std::string text = "Convert to: \r\n";
    const int n = app.settings.sectionLen(kSecExtensions);
    for (int i = 1; i <= n; ++i)
        text += app.settings.fieldGetIdx(kSecExtensions, i) + ": " + app.settings.getValueIdx(kSecExtensions, i) +
                "\r\n";
    return text;
}

void loadCacheTab(App& app)
{
    // Outside the guarded steps on purpose of order: an undeclared page throws here, before any
    // step runs.
    const CachePage& page = cachePage(app);
    // A failing step is abandoned and the next one runs.
    carryOn("lstCache", [&] { loadCacheList(app, page.lstCache); });
    carryOn("lblCacheFld", [&] { page.lblCacheFld.setText(cacheFoldersText(app)); });
    carryOn("txtCache", [&] { page.txtCache.setText(app.configIni.getValue("Core.System", "PurgeCacheDays", "30")); });
}

// The captured references name the controls and the app themselves, so the handlers stay valid
// after this returns for as long as those live. The local helper `position` is copied into its
// handlers instead.
void wireCache(App& app)
{
    const CachePage& page = cachePage(app);
    forms::Control& list = page.lstCache;
    forms::Control& check = page.chkCache;
    forms::Control& bar = page.hscCache;
    forms::Control& box = page.txtCache;

    page.btnExtract.onClick = [&app, &list, &check] { extractSelected(app, list, check.value() == 1); };
    page.btnExtractTo.onClick = [&app, &list, &check] {
        forms::FileDialogSpec spec;
        spec.title = "Extract to";
        spec.filter = "All Files|*.*";
        spec.filterIndex = 1;
        // No folder of its own: the dialog opens where the last one was
        // left, so "Extract to" and Import share the last folder chosen.
        spec.initialFolder.clear();
        spec.fileName = list.text();
        spec.overwritePrompt = true;
        spec.hideReadOnly = true;
        const std::string path = app.dialogs.saveFile(spec);
        // An empty path means that no file was chosen, and nothing is extracted.
        if (path.empty())
            return;
        extractSelectedTo(app, list, path, check.value() == 1);
    };

    // The text box holds the value; the scroll bar is a second view of it.
    // A number beyond the bar's range stays in the box while the bar shows
    // the nearest end.
    auto position = [&bar](double v) { return v < bar.min() ? bar.min() : v > bar.max() ? bar.max() : int(v); };
    // Keeps an out-of-range number alive. Typing 5000 puts the bar at 1000; when that change
    // arrives here, position(5000) equals the bar's value and the box is left alone. Moving the
    // bar to 990 no longer matches, so the box becomes 990.
    bar.onChange = [&bar, &box, position] {
        const double typed = purgeDaysNumber(box.text());
        if (position(typed) != typed && position(typed) == bar.value())
            return;
        box.setText(std::to_string(bar.value()));
    };
    box.onChange = [&bar, &box, position] { bar.setValue(position(purgeDaysNumber(box.text()))); };
    // Saves when either control loses the focus, not at each change. It takes the box's text, so a
    // number beyond the bar's range is written as typed.
    auto write = [&app, &box] { writePurgeDays(app, box.text()); };
    bar.onLostFocus = write;
    box.onLostFocus = write;
    wireCacheDependencies(app);
}

} // namespace sorv
