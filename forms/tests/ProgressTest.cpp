// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted progress: every step recorded, and Cancel pressed during a
// chosen step refuses the steps after it.
#include "forms/Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using forms::Progress;
using forms::ScriptedDialogs;

namespace {

// Runs `total` steps named s0, s1, ... and stops at the first refused one,
// as a caller of the progress does; returns how many steps went on.
int runSteps(Progress& p, int total)
{
    p.begin("Working", total);
    int done = 0;
    while (done < total && p.step("s" + std::to_string(done), done))
        ++done;
    p.end();
    return done;
}

} // namespace

TEST(ScriptedProgress, CancelDuringAStepLetsThatStepFinishAndRefusesTheNext)
{
    struct Case {
        int cancelAt;
        int carriedOn; // steps that went on
    };
    const Case cases[] = {{-1, 5}, {0, 1}, {2, 3}, {4, 5}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        ScriptedDialogs d;
        d.cancelProgressAt(c.cancelAt);
        const auto p = d.progress();
        EXPECT_EQ(runSteps(*p, 5), c.carriedOn);

        ASSERT_EQ(d.progressRuns().size(), 1u);
        const ScriptedDialogs::ProgressRun& run = d.progressRuns()[0];
        EXPECT_EQ(run.title, "Working");
        EXPECT_EQ(run.total, 5);
        EXPECT_TRUE(run.ended);
        // Every step that went on, then the refused one when the run was cut short.
        const std::size_t calls = c.carriedOn < 5 ? c.carriedOn + 1 : 5;
        ASSERT_EQ(run.steps.size(), calls);
        for (std::size_t i = 0; i < calls; ++i) {
            EXPECT_EQ(run.steps[i].text, "s" + std::to_string(i));
            EXPECT_EQ(run.steps[i].done, static_cast<int>(i));
            EXPECT_EQ(run.steps[i].carriedOn, static_cast<int>(i) < c.carriedOn);
        }
        EXPECT_TRUE(d.shown().empty()); // a progress is no dialog box
    }
}

TEST(ScriptedProgress, StepsAreCountedAcrossRunsAndACancelledRunEndsAlone)
{
    ScriptedDialogs d;
    d.cancelProgressAt(3);
    const auto first = d.progress();
    EXPECT_EQ(runSteps(*first, 2), 2); // steps 0 and 1
    const auto second = d.progress();
    EXPECT_EQ(runSteps(*second, 4), 2); // steps 2 and 3; Cancel during 3
    const auto third = d.progress();
    EXPECT_EQ(runSteps(*third, 2), 2); // a new run is not cancelled

    ASSERT_EQ(d.progressRuns().size(), 3u);
    EXPECT_EQ(d.progressRuns()[1].steps.size(), 3u);
    EXPECT_FALSE(d.progressRuns()[1].steps.back().carriedOn);
    EXPECT_EQ(d.progressRuns()[2].steps.size(), 2u);
}

TEST(ScriptedProgress, TheServiceDefaultShowsNothingAndNeverCancels)
{
    // A dialog service that implements only the boxes and forms.
    struct Minimal : forms::Dialogs {
        int msgBox(const std::string&, unsigned, const std::string&) override { return forms::mb::Ok; }
        std::string inputBox(const std::string&, const std::string&, const std::string&, int, int) override
        {
            return {};
        }
        std::string openFile(const forms::FileDialogSpec&) override { return {}; }
        std::string saveFile(const forms::FileDialogSpec&) override { return {}; }
        void showModal(forms::Form&, forms::Form*) override {}
        void show(forms::Form&) override {}
    } d;
    const auto p = d.progress();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(runSteps(*p, 1000), 1000);
}
