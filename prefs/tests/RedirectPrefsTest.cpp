// SPDX-License-Identifier: GPL-3.0-or-later
// The redirect servers and the UT2004 package list option in Preferences.
#include "prefs/Prefs.h"
#include "settings/Redirect.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;

namespace {

// Drives the Preferences dialog by script and checks what it leaves in the settings store and on
// the main window. Each test sets up a sandboxed game with a settings file, starts the program on
// it, and queues a script that acts inside the modal dialog. The store is compared after the
// dialog has closed, so the assertions see what Ok or Cancel really left behind. Helpers flatten a
// settings section into "key=value" lines, which lets a test check key spelling and order together
// with the values.
std::vector<std::string> sectionLines(const CCfgIO& store, const std::string& section)
{
    std::vector<std::string> out;
    // Field indexes start at 1, so the loop runs up to and including the section's length.
    for (int i = 1; i <= store.sectionLen(section); ++i)
        out.push_back(store.fieldGetIdx(section, i) + "=" + store.getValueIdx(section, i));
    return out;
}

void openAndAct(Run& run, const std::function<void(forms::Form&)>& script)
{
    // The script is queued before the click, because the click opens the modal dialog that
    // consumes it. The script has to close the dialog itself.
    run.dialogs.answer(ScriptedDialogs::ModalScript([&](forms::Form& f) { script(f); }));
    run.ctl("btnGo", 3).click();
}

TEST(RedirectPreferences, ServersShowOneALineAndAreSavedInTheTypedOrder)
{
    Sandbox box;
    box.makeGame("UT2004");
    // The keys are out of order, have a gap and differ in case: server0 comes after Server1, yet
    // must be shown first.
    box.writeSettings("UT2004", "\r\n[Sorv.Redirect]\r\nServer1=http://two.example/ut2004\r\nTimeoutSeconds=9\r\n"
                                "server0=https://one.example/r/\r\nServer7=http://seven.example\r\n");
    auto run = start(box);
    openAndAct(*run, [](forms::Form& f) {
        forms::Control& servers = f.ctl("txtPref", 300);
        EXPECT_TRUE(servers.isMultiLine());
        EXPECT_EQ(servers.text(), "https://one.example/r/\r\nhttp://two.example/ut2004\r\nhttp://seven.example");
        // Covers trimmed blanks, a skipped empty line and a bare \n as line break; three servers
        // remain and are numbered 0 to 2.
        servers.type("  http://new.example/a  \r\n\r\nhttps://one.example/r/\nhttp://last.example\r\n");
        f.ctl("btnGo", 0).click();
    });
    // Old server keys go; the other keys of the section stay.
    EXPECT_EQ(sectionLines(run->app->settings, kSecRedirect),
              (std::vector<std::string>{"TimeoutSeconds=9", "Server0=http://new.example/a",
                                        "Server1=https://one.example/r/", "Server2=http://last.example"}));
    EXPECT_EQ(redirectServers(run->app->settings),
              (std::vector<std::string>{"http://new.example/a", "https://one.example/r/", "http://last.example"}));

    // Cancel keeps them; an emptied field removes every server.
    openAndAct(*run, [](forms::Form& f) {
        f.ctl("txtPref", 300).type("");
        f.ctl("btnGo", 2).click();
    });
    EXPECT_EQ(redirectServers(run->app->settings).size(), 3u);
    openAndAct(*run, [](forms::Form& f) {
        f.ctl("txtPref", 300).type("");
        f.ctl("btnGo", 0).click();
    });
    EXPECT_EQ(sectionLines(run->app->settings, kSecRedirect), (std::vector<std::string>{"TimeoutSeconds=9"}));
}

TEST(RedirectPreferences, EnterInTheServerFieldIsALineBreakNotOk)
{
    Sandbox box;
    box.makeGame("UT2004");
    box.writeSettings("UT2004");
    auto run = start(box);
    openAndAct(*run, [](forms::Form& f) {
        f.ctl("optTab", 1).click();
        f.ctl("txtPref", 300).setFocus();
        f.pressEnter();
        EXPECT_TRUE(f.shown()); // still open
        f.ctl("txtPref", 1001).setFocus();
        f.pressEnter(); // Ok
    });
    // The key is stored only if the second Enter reached Ok; a cancelled dialog would not write
    // it.
    EXPECT_EQ(run->app->settings.getValue(kSecDemo, kShowPackagesKey), "0");
}

TEST(RedirectPreferences, ThePackageListBoxShowsTheListForUT2004AtOnce)
{
    Sandbox box;
    box.makeGame("UT2004");
    box.writeSettings("UT2004");
    auto run = start(box);
    EXPECT_FALSE(run->ctl("lstPacks").visible());
    openAndAct(*run, [](forms::Form& f) {
        EXPECT_EQ(f.ctl("chkDemo", 4).value(), 0);
        f.ctl("chkDemo", 4).click();
        f.ctl("btnGo", 0).click();
    });
    EXPECT_EQ(run->app->settings.getValue(kSecDemo, kShowPackagesKey), "1");
    // Checked on the same run, so the change must show without a restart.
    EXPECT_TRUE(run->ctl("lstPacks").visible());
    EXPECT_TRUE(run->ctl("chkPacksAll").visible());
    EXPECT_TRUE(run->ctl("lblDemos").visible());
    openAndAct(*run, [](forms::Form& f) {
        EXPECT_EQ(f.ctl("chkDemo", 4).value(), 1);
        f.ctl("chkDemo", 4).click();
        f.ctl("btnGo", 0).click();
    });
    EXPECT_FALSE(run->ctl("lstPacks").visible());
}

TEST(RedirectPreferences, UT99KeepsItsDisabledListWhateverTheBox)
{
    Sandbox box;
    box.makeGame("UT");
    // The option is stored as on, and the list must still stay hidden and disabled.
    box.writeSettings("UT", "\r\n[Sorv.Demo]\r\nShowPackages=1\r\n");
    auto run = start(box);
    EXPECT_FALSE(run->ctl("lstPacks").visible());
    EXPECT_FALSE(run->ctl("lstPacks").enabled());
}

} // namespace
