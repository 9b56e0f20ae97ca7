// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/Cache.h"

#include "app/Launcher.h"

#include <exception>
#include <functional>
#include <vector>

namespace sorv {

namespace {

constexpr const char* kCacheSection = "Cache";

// One loading step: a failing step is abandoned and the next one runs.
void step(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception&) {
    }
}

} // namespace

void loadCacheList(App& app, forms::Control& list)
{
    app.cacheIndex = std::make_unique<CCfgIO>();
    CCfgIO& index = *app.cacheIndex;

    int row = list.listIndex() > 0 ? list.listIndex() : 0;
    list.clear();
    if (index.readCfg("Cache.ini", cacheFolder(app))) {
        const int n = index.sectionLen(kCacheSection);
        std::vector<std::string> rows;
        rows.reserve(std::size_t(n));
        for (int i = 1; i <= n; ++i)
            rows.push_back(index.getValueIdx(kCacheSection, i));
        list.addItems(rows);
    }
    const int rows = list.listCount();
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
    forms::Form& f = *app.main;
    step([&] { loadCacheList(app, f.ctl("lstCache")); });
    step([&] { f.ctl("lblCacheFld").setText(cacheFoldersText(app)); });
    step([&] { f.ctl("txtCache").setText(app.configIni.getValue("Core.System", "PurgeCacheDays", "30")); });
}

void wireCache(App& app)
{
    forms::Form& f = *app.main;
    forms::Control& list = f.ctl("lstCache");
    forms::Control& check = f.ctl("chkCache");
    forms::Control& bar = f.ctl("hscCache");
    forms::Control& box = f.ctl("txtCache");

    f.ctl("btnCache", 0).onClick = [&app, &list, &check] { extractSelected(app, list, check.value() == 1); };
    app.extractFromCache = [&app, &check](const std::vector<std::string>& keys) {
        extractCacheKeys(app, keys, check.value() == 1);
    };
    f.ctl("btnCache", 1).onClick = [&app, &list, &check] {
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
        if (path.empty())
            return;
        extractSelectedTo(app, list, path, check.value() == 1);
    };

    // The text box holds the value; the scroll bar is a second view of it.
    // A number beyond the bar's range stays in the box while the bar shows
    // the nearest end.
    auto position = [&bar](double v) { return v < bar.min() ? bar.min() : v > bar.max() ? bar.max() : int(v); };
    bar.onChange = [&bar, &box, position] {
        const double typed = purgeDaysNumber(box.text());
        if (position(typed) != typed && position(typed) == bar.value())
            return;
        box.setText(std::to_string(bar.value()));
    };
    box.onChange = [&bar, &box, position] { bar.setValue(position(purgeDaysNumber(box.text()))); };
    auto write = [&app, &box] { writePurgeDays(app, box.text()); };
    bar.onLostFocus = write;
    box.onLostFocus = write;
}

} // namespace sorv
