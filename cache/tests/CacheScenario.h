// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the Cache tab's scenarios: a game folder with a cache
// index and stand-in cache files, a started run on it, and readers of what
// the tab and the folders show.
#pragma once

#include "app/App.h"
#include "entry/Program.h"
#include "forms/Dialogs.h"
#include "settings/Schema.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sorv::testing {

// Scripted answers that can also look at the disk whenever a message box
// comes up (what a run has written so far).
class WatchingDialogs : public forms::ScriptedDialogs {
public:
    std::function<void(const std::string& text)> onBox;
    int msgBox(const std::string& text, unsigned style, const std::string& title) override
    {
        if (onBox)
            onBox(text);
        return ScriptedDialogs::msgBox(text, style, title);
    }
};

inline std::string readWhole(const std::string& nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Entry {
    std::string key;
    std::string file;
};

// The (key, file name) pairs of a Cache.ini as a plain reader sees them:
// lines of the form key=file after the [Cache] header.
inline std::vector<Entry> entriesOf(const std::string& bytes)
{
    std::vector<Entry> out;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '[' || eq == std::string::npos)
            continue;
        out.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return out;
}

inline std::string cacheIni(const std::vector<Entry>& entries, const std::string& eol = "\r\n")
{
    std::string s = "[Cache]" + eol;
    for (const Entry& e : entries)
        s += e.key + "=" + e.file + eol;
    return s;
}

// The bytes of the stand-in cache file of a key.
inline std::string standIn(const std::string& key)
{
    return "cached package " + key + "\n";
}

struct CacheScenario {
    Sandbox box;
    WatchingDialogs dialogs;
    std::unique_ptr<App> app;
    std::string indexName = "Cache.ini"; // as spelled on disk

    // A game folder and settings of `game`; the index and the cache files
    // are written by the test before start().
    explicit CacheScenario(const std::string& game = "UT2004")
    {
        box.makeGame(game);
        box.writeSettings(game);
    }

    void writeIndex(const std::string& bytes) { box.write("game/Cache/" + indexName, bytes); }
    std::string index() const { return box.read("game/Cache/" + indexName); }
    void addCacheFile(const std::string& key) { box.write("game/Cache/" + key + ".uxx", standIn(key)); }
    bool cacheFile(const std::string& key) const { return box.exists("game/Cache/" + key + ".uxx"); }
    std::string game(const std::string& rel) const { return box.read("game/" + rel); }
    bool inGame(const std::string& rel) const { return box.exists("game/" + rel); }

    // Starts the program (it shows the Profiles tab) and shows the Cache tab.
    void start(bool showCacheTab = true)
    {
        app = std::make_unique<App>(dialogs);
        startProgram(*app);
        if (showCacheTab)
            ctl("optTab", 1).click();
    }

    forms::Control& ctl(const std::string& name, int index = -1) { return app->main->ctl(name, index); }
    forms::Control& list() { return ctl("lstCache"); }
    std::vector<std::string> rows() { return list().items(); }

    // Selects these rows alone, as Ctrl+clicks do.
    void select(const std::vector<int>& rowsToSelect)
    {
        forms::Control& l = list();
        for (int r = 0; r < l.listCount(); ++r)
            l.setSelected(r, false);
        for (int r : rowsToSelect)
            l.clickRow(r, true);
    }
    void setDelete(bool on)
    {
        if ((ctl("chkCache").value() == 1) != on)
            ctl("chkCache").click();
    }
    // Selects the rows, sets the delete box and runs "&Extract".
    void extract(const std::vector<int>& rowsToSelect, bool del)
    {
        select(rowsToSelect);
        setDelete(del);
        ctl("btnCache", 0).click();
    }

    std::vector<forms::ScriptedDialogs::Shown> messages() const { return dialogs.messages(); }
};

} // namespace sorv::testing
