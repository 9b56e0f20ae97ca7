// SPDX-License-Identifier: GPL-3.0-or-later
// The registry restore of a game in a Wine prefix writes the prefix's own
// registry through its Wine (checked with `wine reg query` in a real
// prefix); a native port has no registry and nothing is written.
#include "prefs/Prefs.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace sorv;
using namespace sorv::testing;
using forms::ScriptedDialogs;
namespace mb = forms::mb;
namespace fs = std::filesystem;

namespace {

// Checks how the Preferences restore a game's registry entries when the game starts natively or
// through Wine, and how the page's fields for the ways of starting are shown, browsed and stored.
// Each test writes a settings file naming the way of starting, runs the dialog by script and then
// compares the recorded messages, the stored values or the prefix's registry. The test that needs
// a real Wine builds its own prefix and is skipped where Wine is not installed. On Windows every
// test is skipped.
const char* const kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Unreal Technology\\Installed Apps\\UT2004";

// Opens the Preferences, puts `path` in the "Path" field and clicks Restore,
// answering a confirmation with `answer`; the dialog is then cancelled.
void restore(Run& run, const std::string& path, int answer)
{
    run.dialogs.answer(ScriptedDialogs::ModalScript([&](forms::Form& f) {
        f.ctl("optTab", 1).click();
        f.ctl("txtPref", 1001).type(path);
        // Queued from inside the running script, just before Restore is clicked, so that the
        // confirmation, if one comes, finds this answer next.
        run.dialogs.answer(answer);
        f.ctl("btnRegRestore", 0).click();
        f.ctl("btnGo", 2).click();
    }));
    run.ctl("btnGo", 3).click();
}

std::string quoted(const std::string& s)
{
    // Keeps spaces and backslashes literal for the shell, which the registry key needs. The text
    // must hold no single quote, since that would end the quoting early.
    return "'" + s + "'";
}

// The output of a shell command line.
std::string output(const std::string& command)
{
    std::string out;
    // If the shell cannot be started the result is an empty string, which makes the caller's
    // searches fail instead of crashing.
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        // Reads blocks until fread gives 0, so output longer than the buffer is collected whole.
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

bool haveWine()
{
    // Both programs are required, because the test also waits for the prefix with wineserver. A
    // command that is not found gives a non-zero status.
    return std::system("command -v wine >/dev/null 2>&1 && command -v wineserver >/dev/null 2>&1") == 0;
}

std::string settingsFor(const std::string& launch, const std::string& prefix, const std::string& wine = "")
{
    // With no third argument UWineExec is written empty. The callers pass the prefix with a
    // closing backslash.
    return "[Sorv.Paths]\r\nULaunch=" + launch + "\r\nUWinePrefix=" + prefix + "\r\nUWineExec=" + wine + "\r\n";
}

} // namespace

TEST(WineRegistry, ANativePortHasNoRegistryAndNothingIsWritten)
{
#if defined(_WIN32)
    GTEST_SKIP() << "native ports are Linux programs";
#else
    Sandbox box;
    box.makeGame();
    box.writeSettings("UT2004", "[Sorv.Paths]\r\nULaunch=native\r\n");
    auto run = start(box);
    // Ok is on offer for a confirmation, so a single recorded message proves that none was asked.
    restore(*run, box.gameSetting(), mb::Ok);
    const auto msgs = run->dialogs.messages();
    ASSERT_EQ(msgs.size(), 1u); // no confirmation
    EXPECT_EQ(msgs[0].text, "This UT2004 is a native port: it keeps no registry entries, so there is nothing to "
                            "restore.\r\nNothing has been written.");
    EXPECT_FALSE(fs::exists(box.config() + "/sorvane2004/registry.reg"));
#endif
}

TEST(WineRegistry, WhatIsMissingIsNamedAndAFailedWriteIsNoSuccess)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Wine prefixes are POSIX places";
#else
    Sandbox box;
    box.makeGame();
    const std::string prefix = box.below("pfx");
    // The prefix exists for the last case, so that case gets past the missing-prefix check and as
    // far as running Wine.
    fs::create_directories(prefix + "/drive_c");
    // A Wine build that fails as a broken prefix makes wine fail.
    box.write("bin/badwine", "#!/bin/sh\necho 'wine: could not load kernel32.dll' >&2\nexit 3\n");
    // The script is written as a plain file and needs the execute bit before it can be run.
    fs::permissions(box.below("bin/badwine"), fs::perms::owner_all, fs::perm_options::add);
    struct Case {
        const char* name;
        std::string settings;
        std::string message; // the first message's start
        bool asked;          // the confirmation came
    };
    // The first two cases fail before the confirmation, as there is nothing to write with or into.
    // The third is confirmed and then fails in the write; its message carries the script's exit
    // code 3 and its stderr line. The prefix is set with a closing backslash and reported without
    // it.
    const Case cases[] = {
        {"missing Wine build", settingsFor("lutris", prefix + "\\", box.below("lutris/wine-x/bin/wine")),
         "The Wine build '" + box.below("lutris/wine-x/bin/wine") + "' is missing.\r\nNothing has been written.",
         false},
        {"missing prefix", settingsFor("wine", box.below("nowhere") + "\\"),
         "The Wine prefix '" + box.below("nowhere") + "' is missing.\r\nNothing has been written.", false},
        {"failing wine", settingsFor("wine", prefix + "\\", box.below("bin/badwine")),
         "Unable to write the value 'Folder' of the registry key '" + std::string(kKey) + "' in the Wine prefix '" +
             prefix + "':\r\n'wine reg add' ended with the code 3:\r\nwine: could not load kernel32.dll",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the settings and starts the program anew, so messages of the case
        // before are not counted.
        box.writeSettings("UT2004", c.settings);
        auto run = start(box);
        restore(*run, prefix + "/drive_c/UT2004\\", mb::Ok);
        const auto msgs = run->dialogs.messages();
        // Two messages are the confirmation and the failure; one is the failure alone.
        ASSERT_EQ(msgs.size(), c.asked ? 2u : 1u);
        EXPECT_EQ(msgs.back().text, c.message);
        for (const auto& m : msgs)
            EXPECT_NE(m.text, "Operation completed.");
        EXPECT_FALSE(fs::exists(box.config() + "/sorvane2004/registry.reg"));
    }
#endif
}

TEST(WineRegistry, RestoreWritesThePrefixsOwnRegistryThroughItsWine)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Wine prefixes are POSIX places";
#else
    if (!haveWine())
        GTEST_SKIP() << "wine is not installed";
    Sandbox box;
    box.makeGame();
    const std::string prefix = box.below("pfx");
    // A private prefix in the sandbox; the sandbox's HOME keeps Wine's own files there too.
    const std::string env = "WINEPREFIX=" + quoted(prefix) + " WINEDEBUG=-all ";
    // The second wineserver call waits until the prefix's server has ended, so the registry files
    // are on disk for the next check. The shell returns the status of that last command only,
    // which is why system.reg is checked separately.
    ASSERT_EQ(std::system((env + "wineboot -i >/dev/null 2>&1; " + env + "wineserver -w").c_str()), 0);
    ASSERT_TRUE(fs::exists(prefix + "/system.reg"));
    fs::create_directories(prefix + "/drive_c/Games/UT 2004/System");

    box.writeSettings("UT2004", settingsFor("wine", prefix + "\\"));
    auto run = start(box);
    // The blanks around the path must be trimmed, while the one inside "UT 2004" has to survive.
    // The prefix's drive_c is drive C: to the game, so the value expected below is C:\Games\UT
    // 2004\.
    restore(*run, " " + prefix + "/drive_c/Games/UT 2004\\ ", mb::Ok);
    const auto msgs = run->dialogs.messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].text, "Operation completed.");

    // The query names the 32-bit view explicitly, and the final wait lets the server finish before
    // the sandbox goes away.
    const std::string query = output(env + "wine reg query " + quoted(kKey) + " /reg:32 2>/dev/null; " + env +
                                     "wineserver -w");
    // The four spaces are the column gaps that reg query prints, so name, type and value are
    // matched together.
    EXPECT_NE(query.find("Folder    REG_SZ    C:\\Games\\UT 2004\\"), std::string::npos) << query;
    EXPECT_NE(query.find("Version    REG_SZ    3186"), std::string::npos) << query;
    EXPECT_NE(query.find("Year    REG_SZ    2004"), std::string::npos) << query;
    // The program's own registry file is not where the game looks: untouched.
    EXPECT_FALSE(fs::exists(box.config() + "/sorvane2004/registry.reg"));
#endif
}

TEST(UnrealPage, TheWaysOfStartingAreFieldsWithBrowseButtons)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Linux ways of starting have no fields on Windows";
#else
    // A settings file without the keys: Ok writes none of them.
    {
        // The inner scope ends this sandbox before the second one is made.
        Sandbox box;
        box.makeGame();
        box.writeSettings();
        auto run = start(box);
        run->dialogs.answer(ScriptedDialogs::ModalScript([](forms::Form& f) {
            for (int i = 1002; i <= 1006; ++i)
                EXPECT_EQ(f.ctl("txtPref", i).text(), "") << i;
            f.ctl("btnGo", 0).click();
        }));
        run->ctl("btnGo", 3).click();
        // The window is closed before the file is read, so the check covers what a whole session
        // leaves on disk.
        run->main().closeBox();
        const std::string file = box.read("tool/Sorv2004.ini");
        for (const char* key : {"UUserPath", "ULaunch", "UWinePrefix", "UWineExec", "USteamAppId"})
            EXPECT_EQ(file.find(key), std::string::npos) << key;
    }
    // Stored values are shown; Browse fills a field from the file chosen;
    // Ok stores the folders with a closing backslash.
    Sandbox box;
    box.makeGame();
    box.writeSettings("UT2004", "[Sorv.Paths]\r\nULaunch=wine\r\nUWinePrefix=" + box.below("pfx") +
                                    "\\\r\nUWineExec=\r\nUUserPath=\r\nUSteamAppId=\r\n");
    // These are the files the Browse answers below point to; their contents do not matter, so they
    // are empty.
    box.write("home/.ut2004/System/User.ini", "");
    box.write("pfx/system.reg", "");
    box.write("wine-9/bin/wine", "");
    auto run = start(box);
    std::vector<std::string> titles;
    run->dialogs.answer(ScriptedDialogs::ModalScript([&](forms::Form& f) {
        f.ctl("optTab", 1).click();
        EXPECT_EQ(f.ctl("txtPref", 1003).text(), "wine");
        EXPECT_EQ(f.ctl("txtPref", 1004).text(), box.below("pfx") + "\\");
        // The chosen file lies in System, and the field must get the folder above that:
        // home/.ut2004, closed with a backslash.
        run->dialogs.answer(box.below("home/.ut2004/System/User.ini"));
        f.ctl("btnBrowse", 1).click();
        EXPECT_EQ(f.ctl("txtPref", 1002).text(), box.below("home/.ut2004") + "\\");
        // Here the folder that holds the chosen file is itself the prefix.
        run->dialogs.answer(box.below("pfx/system.reg"));
        f.ctl("btnBrowse", 2).click();
        EXPECT_EQ(f.ctl("txtPref", 1004).text(), box.below("pfx") + "\\");
        // For the Wine build the field takes the chosen file's path itself, not a folder.
        run->dialogs.answer(box.below("wine-9/bin/wine"));
        f.ctl("btnBrowse", 3).click();
        EXPECT_EQ(f.ctl("txtPref", 1005).text(), box.below("wine-9/bin/wine"));
        run->dialogs.answer(std::string()); // cancelled: the field stays
        f.ctl("btnBrowse", 0).click();
        EXPECT_EQ(f.ctl("txtPref", 1001).text(), box.gameSetting());
        f.ctl("txtPref", 1006).type("13230");
        f.ctl("btnGo", 0).click();
    }));
    run->ctl("btnGo", 3).click();
    // Four open dialogs are expected, because the cancelled one was shown as well.
    for (const auto& s : run->dialogs.shown())
        if (s.what == ScriptedDialogs::What::OpenFile)
            titles.push_back(s.file.title);
    EXPECT_EQ(titles.size(), 4u);
    CCfgIO& st = run->app->settings;
    EXPECT_EQ(st.getValue(kSecPaths, "UUserPath"), box.below("home/.ut2004") + "\\");
    EXPECT_EQ(st.getValue(kSecPaths, "UWineExec"), box.below("wine-9/bin/wine"));
    EXPECT_EQ(st.getValue(kSecPaths, "USteamAppId"), "13230");
    // ULaunch was not edited, so Ok must write back the value it was shown with.
    EXPECT_EQ(st.getValue(kSecPaths, "ULaunch"), "wine");
#endif
}
