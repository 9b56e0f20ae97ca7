// SPDX-License-Identifier: GPL-3.0-or-later
// The log's lines of an extraction run and of the game's start.
#include "app/Launcher.h"
#include "cache/Cache.h"
#include "cache/tests/CacheScenario.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::testing;
namespace mb = forms::mb;

namespace {

std::vector<std::string> logLines(const CacheScenario&)
{
    std::vector<std::string> lines;
    std::istringstream in(readWhole(plat::logFilePath()));
    // The first 20 characters of a line are its time and differ from run to run. A line of 20 or
    // fewer is kept whole, since substr throws for a position past the end.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.size() > 20 ? line.substr(20) : line); // without the time
    return lines;
}

TEST(ExtractionLog, ARunWritesItsCountsAndEachRefusedEntryWithItsReason)
{
    const std::vector<Entry> entries = {
        {"K0", "Pack0.u"}, {"K1", "Gone1.u"}, {"K2", "../Escape.u"}, {"K3", "Pack3.utx"}};
    CacheScenario s;
    s.writeIndex(cacheIni(entries));
    // K2 gets a cache file too, so it's refused for its name and not asked about as missing.
    for (const char* key : {"K0", "K2", "K3"})
        s.addCacheFile(key);
    s.start();
    s.dialogs.answer(mb::Yes); // drop the entry whose file is gone
    s.dialogs.answer(mb::Ok);  // the unsafe name's message
    s.extract({0, 1, 2, 3}, false);

    const auto lines = logLines(s);
    // One line for the refusal and one for the sum. Done and dropped entries get no line of their
    // own.
    ASSERT_EQ(lines.size(), 2u) << readWhole(plat::logFilePath());
    EXPECT_EQ(lines[0].rfind("cache entry refused: ../Escape.u: its file name is unsafe (", 0), 0u) << lines[0];
    // K0 and K3 are done, K1 is dropped and K2 refused: 2 + 1 + 1 = 4.
    EXPECT_EQ(lines[1], "extraction: 4 entries, 2 done, 1 dropped from the index, 1 refused or not done");
}

TEST(ExtractionLog, AGameStartIsLoggedWithItsCommandLine)
{
    CacheScenario s;
    s.writeIndex(cacheIni({}));
    const std::string program = std::string("game/System/game") + kProgramEnding;
    // A real program at the configured place, so the first start can succeed.
    s.box.writeRecorder(program, s.box.below("record.txt"));
    s.start(false);
    s.app->settings.setValue(kSecPaths, "UExec", std::string("System\\game") + kProgramEnding);
    s.app->settings.setValue(kSecPaths, "UParms", "-log");
    // As with ShellExecute, a value above 32 means the program was started and 32 or less means it
    // was not.
    EXPECT_GT(launchGame(*s.app, "C:\\x.ini", "C:\\u.ini", false, ""), 32);
    s.app->settings.setValue(kSecPaths, "UEdExec", "System\\missing");
    EXPECT_LE(launchGame(*s.app, "", "", true, ""), 32);
    const auto lines = logLines(s);
    // The good start writes one line. The failed one writes two, the attempt and then the failure
    // with its reason, so 1 + 2 = 3.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("game start: " + s.box.below(program) + " -log", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("x.ini"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("editor start: " + s.box.below("game/System/missing"), 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("editor start failed: " + s.box.below("game/System/missing") + ": ", 0), 0u) << lines[2];
}

} // namespace
