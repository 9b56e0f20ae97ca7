// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the Profiles tab's scenarios: a sandbox with stored
// files, a started run and readers of what the lists show.
#pragma once

#include "platform/Platform.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sorv::testing {

inline std::string userIni(const std::string& player)
{
    return "[DefaultPlayer]\r\nName=" + player + "\r\nClass=xGame.xPawn\r\n";
}

inline std::string mainIni(const std::string& purgeDays)
{
    return "[Engine.Engine]\r\nRenderDevice=D3DDrv.D3DRenderDevice\r\n\r\n[Core.System]\r\nPurgeCacheDays=" +
           purgeDays + "\r\n";
}

// A game folder, stored files (name in the Data folder, contents) and a run.
struct Scenario {
    Sandbox box;
    std::unique_ptr<Run> run;

    explicit Scenario(const std::string& game = "UT2004",
                      const std::vector<std::pair<std::string, std::string>>& stored = {},
                      const std::string& extraSettings = "", bool makeData = true)
    {
        box.makeGame(game);
        box.writeSettings(game, extraSettings);
        if (makeData)
            std::filesystem::create_directories(box.tool() + "/Data");
        for (const auto& [name, bytes] : stored)
            box.write("tool/Data/" + name, bytes);
        run = start(box);
    }

    App& app() { return *run->app; }
    forms::Control& ctl(const std::string& name, int index = -1) { return run->ctl(name, index); }
    forms::ScriptedDialogs& dialogs() { return run->dialogs; }

    // The entries of a list: "<default>" first, then the stored names sorted
    // (the order of the folder listing is the system's).
    std::vector<std::string> entries(const std::string& list)
    {
        std::vector<std::string> all = ctl(list).items();
        if (!all.empty())
            std::sort(all.begin() + 1, all.end());
        return all;
    }

    // Files of the Data folder, sorted.
    std::vector<std::string> dataFiles()
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(box.tool() + "/Data", ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string data(const std::string& name) { return box.read("tool/Data/" + name); }
    std::string toolSetting() { return box.tool() + "\\"; }
};

} // namespace sorv::testing
