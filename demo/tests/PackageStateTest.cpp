// SPDX-License-Identifier: GPL-3.0-or-later
// The package list of a demo against the installed versions and the game's
// cache, and extraction of in-cache packages from the Demo tab through the
// Cache tab's extraction.
#include "demo/tests/DemoScene.h"
#include "demo/tests/PackageWriter.h"

#include "settings/Schema.h"

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
namespace dw = vandrel::testing;
using sorv::testing::DemoScene;
using sorv::testing::guidFromText;
using sorv::testing::packageBytes;

namespace {

// GUIDs of the demo's packages.
const char* const kEngine = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";
const char* const kXGame = "11112222333344445555666677778888";
const char* const kOldTex = "9ABCDEF0123456789ABCDEF012345678";
const char* const kNotPkg = "22223333444455556666777788889999";
const char* const kWeapons = "77C5FE37436E3AA55D7AA28CF9F82818";
const char* const kBare = "D49A401645A67F44A042CEB0208415DC";
const char* const kGone = "33334444555566667777888899990000";

dw::PackageEntry entry(const std::string& name, const std::string& file, const char* guid, std::int32_t gen = 1)
{
    return dw::PackageEntry{name, file, 2048, guid, gen, 1};
}

// UT2003: the package list is shown. Installed: Engine.u of the demo's
// version; XGame.u of another; OldTex.utx with the demo's GUID as its last
// heritage entry (file version 63); NotPkg.ut2 is no package. In the
// cache: Weapons.utx in generations 1 and 2 (the demo uses 2), Bare.u under
// a bare GUID key, and XGame.u of the demo's version.
class PackageState : public ::testing::Test {
protected:
    DemoScene scene{"UT2003"};

    void SetUp() override
    {
        scene.gameFile("System/Engine.u", kEngine);
        scene.gameFile("System/XGame.u", "ABABABABABABABABABABABABABABABAB");
        scene.box.write("game/Textures/OldTex.utx",
                        packageBytes(63, guidFromText(kOldTex), {guidFromText("ABABABABABABABABABABABABABABABAB")}));
        scene.box.write("game/Maps/NotPkg.ut2", "not a package");
        cacheFile("77C5FE37436E3AA55D7AA28CF9F82818-1", kWeapons);
        cacheFile("77C5FE37436E3AA55D7AA28CF9F82818-2", kWeapons);
        cacheFile(kBare, kBare);
        cacheFile("11112222333344445555666677778888-1", kXGame);
        scene.box.write("game/Cache/Cache.ini", "[Cache]\r\n"
                                                "77C5FE37436E3AA55D7AA28CF9F82818-1=Weapons.utx\r\n"
                                                "77c5fe37436e3aa55d7aa28cf9f82818-2=Weapons.utx\r\n"
                                                "D49A401645A67F44A042CEB0208415DC=Bare.u\r\n"
                                                "11112222333344445555666677778888-1=XGame.u\r\n");
        scene.writeDemo("match", {
                                     dw::packageMessage(entry("Engine", "Engine.u", kEngine)),
                                     dw::packageMessage(entry("XGame", "XGame.u", kXGame)),
                                     dw::packageMessage(entry("OldTex", "OldTex.utx", kOldTex)),
                                     dw::packageMessage(entry("NotPkg", "NotPkg.ut2", kNotPkg)),
                                     dw::packageMessage(entry("Weapons", "Weapons.utx", kWeapons, 2)),
                                     dw::packageMessage(entry("Bare", "Bare.u", "d49a401645a67f44a042ceb0208415dc")),
                                     dw::packageMessage(entry("Gone", "Gone.u", kGone)),
                                     dw::welcomeMessage("DM-Antalus", 20),
                                 });
    }

    // A cache file that is the package of `guid`, told apart by its key.
    void cacheFile(const std::string& key, const char* guid)
    {
        scene.box.write("game/Cache/" + key + ".uxx", packageBytes(119, guidFromText(guid), {}, 16) + key);
    }
    bool cached(const std::string& key) const { return scene.box.exists("game/Cache/" + key + ".uxx"); }
    std::string installed(const std::string& rel) const { return scene.box.read("game/" + rel); }
    int row(const std::string& line) const
    {
        const auto& items = const_cast<DemoScene&>(scene).packs();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == line)
                return int(i);
        return -1;
    }
};

const std::vector<std::string> kAllThree = {
    "XGame (2 Kb) [other version] [in cache]",
    "NotPkg (2 Kb) [other version]",
    "Weapons (2 Kb) [in cache]",
    "Bare (2 Kb) [in cache]",
    "Gone (2 Kb)",
};

} // namespace

TEST_F(PackageState, OtherVersionInCacheAndMissingLines)
{
    scene.showDemoTab();
    EXPECT_EQ(scene.packs(), kAllThree);
    EXPECT_TRUE(scene.messages().empty());

    // "show all" lists the installed packages of the demo's version too.
    scene.ctl("chkPacksAll").click();
    EXPECT_EQ(scene.packs(), (std::vector<std::string>{
                                 "Engine (2 Kb)",
                                 "XGame (2 Kb) [other version] [in cache]",
                                 "OldTex (2 Kb)",
                                 "NotPkg (2 Kb) [other version]",
                                 "Weapons (2 Kb) [in cache]",
                                 "Bare (2 Kb) [in cache]",
                                 "Gone (2 Kb)",
                             }));
}

TEST_F(PackageState, DoubleClickExtractsTheGenerationOfTheDemoAndRefillsTheList)
{
    scene.showDemoTab();
    forms::Control& packs = scene.ctl("lstPacks");
    packs.doubleClickRow(row("Weapons (2 Kb) [in cache]"));

    // Copied (the delete setting is off) from the entry of generation 2.
    EXPECT_EQ(installed("Textures/Weapons.utx").substr(52 + 16), "77C5FE37436E3AA55D7AA28CF9F82818-2");
    EXPECT_TRUE(cached("77C5FE37436E3AA55D7AA28CF9F82818-2"));
    EXPECT_EQ(scene.packs(), (std::vector<std::string>{
                                 "XGame (2 Kb) [other version] [in cache]",
                                 "NotPkg (2 Kb) [other version]",
                                 "Bare (2 Kb) [in cache]",
                                 "Gone (2 Kb)",
                             }));
    EXPECT_TRUE(scene.messages().empty());
    // The row of the same number is current and chosen: the menu goes on with Bare.
    EXPECT_EQ(packs.listIndex(), 2);
    EXPECT_TRUE(packs.selected(2));
    packs.chooseMenu(0);
    EXPECT_TRUE(scene.box.exists("game/System/Bare.u"));
    EXPECT_EQ(packs.listIndex(), 2); // Gone, now the last row

    // A line that is not in the cache: a double click does nothing.
    packs.doubleClickRow(row("Gone (2 Kb)"));
    EXPECT_EQ(scene.packs().size(), 3u);
    EXPECT_TRUE(scene.messages().empty());
}

TEST_F(PackageState, InCacheOnlyWhileTheCacheFileIsThere)
{
    // Bare's cache file is gone; of Weapons only generation 1 is left, and
    // Gone has an entry whose file never existed.
    fs::remove(scene.box.below("game/Cache/") + kBare + ".uxx");
    fs::remove(scene.box.below("game/Cache/77C5FE37436E3AA55D7AA28CF9F82818-2.uxx"));
    scene.box.write("game/Cache/Cache.ini",
                    scene.box.read("game/Cache/Cache.ini") + std::string(kGone) + "-1=Gone.u\r\n");
    scene.showDemoTab();
    EXPECT_EQ(scene.packs(), (std::vector<std::string>{
                                 "XGame (2 Kb) [other version] [in cache]",
                                 "NotPkg (2 Kb) [other version]",
                                 "Weapons (2 Kb) [in cache]",
                                 "Bare (2 Kb)",
                                 "Gone (2 Kb)",
                             }));

    // The line leads to the entry whose file is there.
    forms::Control& packs = scene.ctl("lstPacks");
    packs.doubleClickRow(row("Weapons (2 Kb) [in cache]"));
    EXPECT_EQ(installed("Textures/Weapons.utx").substr(52 + 16), "77C5FE37436E3AA55D7AA28CF9F82818-1");
    EXPECT_TRUE(scene.messages().empty());
    // A line without the tag extracts nothing and asks nothing.
    packs.doubleClickRow(row("Bare (2 Kb)"));
    packs.doubleClickRow(row("Gone (2 Kb)"));
    EXPECT_TRUE(scene.messages().empty());
    EXPECT_FALSE(scene.box.exists("game/System/Bare.u"));
    EXPECT_FALSE(scene.box.exists("game/System/Gone.u"));
}

TEST_F(PackageState, MenuMovesTheChosenOnesWithTheDeleteSettingAndAsksBeforeReplacing)
{
    scene.showDemoTab();
    scene.ctl("chkCache").setValue(1); // "Delete cache file after extracting"
    forms::Control& packs = scene.ctl("lstPacks");
    packs.clickRow(0);                      // XGame: another version is installed
    packs.clickRow(3, false, true);         // to Bare, Gone left out
    scene.dialogs().answer(forms::mb::Yes); // replace the installed XGame.u
    packs.rightClickRow(1);                 // a selected row keeps the selection
    packs.chooseMenu(0);

    const auto shown = scene.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("already exists and differs from the cached package 'XGame.u'"), std::string::npos);
    EXPECT_EQ(installed("System/XGame.u").substr(52 + 16), "11112222333344445555666677778888-1");
    EXPECT_EQ(installed("Textures/Weapons.utx").substr(52 + 16), "77C5FE37436E3AA55D7AA28CF9F82818-2");
    EXPECT_EQ(installed("System/Bare.u").substr(52 + 16), kBare);
    EXPECT_FALSE(cached("11112222333344445555666677778888-1"));
    EXPECT_FALSE(cached("77C5FE37436E3AA55D7AA28CF9F82818-2"));
    EXPECT_FALSE(cached(kBare));
    EXPECT_TRUE(cached("77C5FE37436E3AA55D7AA28CF9F82818-1")); // the other generation stays
    EXPECT_EQ(scene.box.read("game/Cache/Cache.ini"), "[Cache]\r\n77C5FE37436E3AA55D7AA28CF9F82818-1=Weapons.utx\r\n");
    EXPECT_EQ(scene.packs(), (std::vector<std::string>{"NotPkg (2 Kb) [other version]", "Gone (2 Kb)"}));
    // The Cache tab's list follows the index.
    EXPECT_EQ(scene.ctl("lstCache").items(), (std::vector<std::string>{"Weapons.utx"}));
}

TEST_F(PackageState, ChoosingLinesOutsideTheCacheSaysSoAndEnterPlaysTheDemo)
{
    // A stand-in game that writes its arguments, one a line.
    scene.box.writeRecorder(std::string("game/System/fakegame") + sorv::testing::kProgramEnding,
                            scene.box.game() + "/System/args.txt");
    scene.showDemoTab();
    scene.app().settings.setValue(sorv::kSecPaths, "UExec",
                                  std::string("System\\fakegame") + sorv::testing::kProgramEnding);
    forms::Control& packs = scene.ctl("lstPacks");
    packs.clickRow(row("Gone (2 Kb)"));
    packs.clickRow(row("NotPkg (2 Kb) [other version]"), true);
    packs.chooseMenu(0);
    const auto shown = scene.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "None of the chosen packages is in the game's cache.");
    EXPECT_EQ(scene.packs(), kAllThree);

    // Enter on an "[in cache]" line presses the tab's default button,
    // "&Play Demo": the demo is played and nothing is extracted.
    scene.dialogs().forget();
    packs.clickRow(row("Bare (2 Kb) [in cache]"));
    ASSERT_TRUE(packs.hasFocus());
    ASSERT_EQ(scene.main().defaultButton(), &scene.ctl("btnGoDemo", 0));
    scene.main().pressEnter();
    const auto args = sorv::testing::waitForLines(scene.box.game() + "/System/args.txt", std::chrono::seconds(10));
    ASSERT_TRUE(args) << "the game was not started";
    EXPECT_NE(args->back().find("-exec="), std::string::npos) << args->back();
    EXPECT_NE(scene.box.read("tool/Sorvane.temp.exec").find("demoPlay match"), std::string::npos);
    EXPECT_FALSE(scene.box.exists("game/System/Bare.u"));
    EXPECT_TRUE(cached(kBare));
    EXPECT_EQ(scene.packs(), kAllThree);
    EXPECT_TRUE(scene.messages().empty());
}
