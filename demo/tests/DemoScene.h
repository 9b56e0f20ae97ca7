// SPDX-License-Identifier: GPL-3.0-or-later
// A game installation in a sandbox with demo files written by the demo
// writer, a started run on it, and short ways to reach the Demo tab.
#pragma once

#include "demo/Demo.h"
#include "demo/tests/PackageWriter.h"
#include "forms/Dialogs.h"
#include "packreader/testing/DemoWriter.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sorv::testing {

namespace dw = vandrel::testing;

class DemoScene {
public:
    explicit DemoScene(std::string game = "UT2004", const std::string& extraSettings = "") : game_(std::move(game))
    {
        box.makeGame(game_);
        box.writeSettings(game_, extraSettings);
    }

    Sandbox box;

    // Native demo folder of the default settings.
    std::string demoDir() const { return box.below(demoRel()); }
    std::string extension() const { return game_ == "UT2004" ? "demo4" : "dem"; }
    std::string demoPath(const std::string& name) const
    {
        return box.below(demoRel() + "/" + name + "." + extension());
    }

    void writeDemo(const std::string& name, const std::vector<std::string>& messages) const
    {
        std::filesystem::create_directories(demoDir());
        dw::writeDemo(demoPath(name), messages);
    }
    // A package under the game folder whose header names `guid` (UT2004's
    // file version).
    void gameFile(const std::string& rel, const std::string& guid = "0A1B2C3D4E5F60718293A4B5C6D7E8F9") const
    {
        box.write("game/" + rel, packageBytes(128, guidFromText(guid)));
    }

    Run& start()
    {
        run_ = sorv::testing::start(box);
        return *run_;
    }
    Run& run() { return *run_; }
    App& app() { return *run_->app; }
    forms::Form& main() { return run_->main(); }
    forms::ScriptedDialogs& dialogs() { return run_->dialogs; }
    forms::Control& ctl(const std::string& name, int index = -1) { return run_->ctl(name, index); }

    // Starts the run (when needed) and shows the Demo tab.
    void showDemoTab()
    {
        if (!run_)
            start();
        run_->dialogs.forget();
        ctl("optTab", 2).click();
    }

    std::vector<std::string> demos() { return ctl("lstDemos").items(); }
    std::vector<std::string> packs() { return ctl("lstPacks").items(); }
    std::vector<forms::ScriptedDialogs::Shown> messages() { return run_->dialogs.messages(); }

private:
    std::string demoRel() const { return game_ == "UT2004" ? "game/Demos" : "game/System"; }

    std::string game_;
    std::unique_ptr<Run> run_;
};

} // namespace sorv::testing
