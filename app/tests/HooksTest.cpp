// SPDX-License-Identifier: GPL-3.0-or-later
// The hooks app/ offers the features: a run without them, and a tab whose
// loading fails.
#include "app/App.h"
#include "app/MainWindow.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace sorv;
using namespace sorv::testing;

TEST(AppHooks, ARunWithoutFeaturesShowsTheMainWindowWithEmptyPages)
{
    Sandbox box;
    box.makeGame();
    box.writeSettings();
    forms::ScriptedDialogs dialogs;
    App app(dialogs);
    startup(app, {});
    ASSERT_TRUE(app.main);
    // The frames are there; the features declare what lies in them.
    for (int i = 0; i < kTabCount; ++i)
        EXPECT_NE(app.main->find("frmMain", i), nullptr) << i;
    EXPECT_EQ(app.main->find("lstProfiles"), nullptr);
    EXPECT_EQ(app.main->find("lstCache"), nullptr);
    EXPECT_EQ(app.main->defaultButton(), &app.main->ctl("btnGo", 0));
    // Every tab still comes to the front.
    for (int i = 0; i < kTabCount; ++i) {
        app.main->ctl("optTab", i).click();
        EXPECT_EQ(forms::frontMost(app.main->array("frmMain")), &app.main->ctl("frmMain", i)) << i;
    }
    // Preferences without a preferences hook: nothing happens.
    app.main->ctl("btnGo", 3).click();
    EXPECT_TRUE(dialogs.messages().empty());
    shutdownApp(app);
}

TEST(AppHooks, AFailingTabLoadIsSilentForTheUserAndTheLaterStepsStillRun)
{
    Sandbox box;
    box.makeGame();
    box.writeSettings();
    auto run = start(box);
    int loads = 0;
    run->app->hooks.loadTab[std::size_t(Tab::Cache)] = [&loads](App& app) {
        ++loads;
        app.main->ctl("lstGone"); // a control the page no longer has
    };

    ::testing::internal::CaptureStderr();
    run->ctl("optTab", 1).click();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(run->dialogs.messages().empty());
    EXPECT_EQ(run->main().defaultButton(), &run->ctl("btnCache", 0));
    EXPECT_EQ(run->main().focused(), &run->ctl("lstCache"));
#ifdef NDEBUG
    EXPECT_EQ(err, "");
#else
    // A debug build names the step's control and the failure.
    EXPECT_NE(err.find("frmMain(1)"), std::string::npos) << err;
    EXPECT_NE(err.find("lstGone"), std::string::npos) << err;
#endif
}
