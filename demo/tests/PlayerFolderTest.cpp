// SPDX-License-Identifier: GPL-3.0-or-later
// A native port's player folder holds its demos and the packages an
// extraction put there: the Demo tab reads them there.
#include "demo/Demo.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sorv;
using namespace sorv::testing;

TEST(DemoPlayerFolder, DemosAndPackagesOfThePlayerFolder)
{
    Sandbox box;
    box.makeGame();
    const std::string player = box.below("home/.ut2004") + "\\";
    box.writeSettings("UT2004", "[Sorv.Paths]\r\nULaunch=native\r\nUUserPath=" + player + "\r\n");
    box.write("game/Maps/DM-Install.ut2", "x");
    auto run = start(box);
    App& app = *run->app;
    // Without its Demos folder, the install's.
    EXPECT_EQ(demoFolder(app), box.gameSetting() + "Demos\\");
    EXPECT_EQ(installedPackageFile(app, "DM-Player.ut2"), "");

    box.write("home/.ut2004/Demos/mine.demo4", "");
    box.write("home/.ut2004/Maps/DM-Player.ut2", "x");
    EXPECT_EQ(demoFolder(app), player + "Demos\\");
    EXPECT_EQ(installedPackageFile(app, "DM-Player.ut2"), player + "Maps\\DM-Player.ut2");
    EXPECT_EQ(installedPackageFile(app, "DM-Install.ut2"), box.gameSetting() + "Maps\\DM-Install.ut2");
}
