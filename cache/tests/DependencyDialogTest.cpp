// SPDX-License-Identifier: GPL-3.0-or-later
// The dependency dialog through the Cache tab's list menu: the chosen
// entry's cache file or a package file from the open-file dialog, its
// rows, the extraction of the cached ones and the refusal of a damaged file.
#include "cache/Dependencies.h"
#include "cache/tests/CacheScenario.h"
#include "pkgfile/testing/PackageBuilder.h"

using namespace sorv;
using namespace sorv::testing;
using pkg::testing::PackageBuilder;

namespace {

std::string usingPackages(const std::vector<std::string>& used, std::uint32_t seed)
{
    PackageBuilder b(128, seed);
    for (const std::string& u : used)
        b.object(b.uses(u), "Texture", u + "Thing");
    return b.bytes();
}

// A map in the cache that needs Engine (installed), CityTex (only in the
// cache) and BotPack (missing); CityTex needs Gone (missing).
struct DepsScenario : CacheScenario {
    DepsScenario()
    {
        box.write("game/System/UT2004.ini",
                  "[Core.System]\r\nPaths=../System/*.u\r\nPaths=../Maps/*.ut2\r\nPaths=../Textures/*.utx\r\n");
        box.write("game/System/Engine.u", usingPackages({}, 1));
        box.write("game/Textures/.keep", "");
        writeIndex("[Cache]\r\nAB12-1=DM-City.ut2\r\nCD34-1=CityTex.utx\r\n");
        box.write("game/Cache/AB12-1.uxx", usingPackages({"Engine", "CityTex", "BotPack"}, 2));
        box.write("game/Cache/CD34-1.uxx", usingPackages({"Gone"}, 3));
    }
    void openMenu(int item)
    {
        list().rightClickRow(0);
        list().chooseMenu(item);
    }
};

} // namespace

TEST(DependencyDialog, FormIsDeclaredForKeyboardAndScreenReaders)
{
    const auto f = makeFDeps();
    EXPECT_EQ(f->caption(), "Dependencies");
    EXPECT_EQ(f->cancelButton(), &f->ctl("btnDeps", 1));
    // The list is named by its label and reached with Alt+P.
    EXPECT_EQ(f->ctl("lstDeps").accessibleName(), "Packages needed by:");
    EXPECT_EQ(f->nextTabStop(nullptr), &f->ctl("lstDeps"));
    EXPECT_EQ(f->ctl("btnDeps", 0).accessLetter(), 'e');
}

TEST(DependencyDialog, CacheEntryShowsEachDependencyAndExtractsTheCachedOne)
{
    DepsScenario s;
    std::vector<std::string> shown, after;
    std::string summary, heading;
    s.dialogs.answer([&](forms::Form& f) {
        EXPECT_EQ(f.name(), "FDeps");
        forms::Control& l = f.ctl("lstDeps");
        shown = l.items();
        summary = f.ctl("lblDeps", 2).text();
        heading = f.ctl("lblDeps", 1).text();
        // The keyboard: the first tab stop, down to CityTex, Alt+E extracts it.
        ASSERT_EQ(f.nextTabStop(nullptr), &l);
        EXPECT_TRUE(l.setFocus());
        l.listKey(forms::ListKey::Down);
        EXPECT_TRUE(f.accessKey('e'));
        after = l.items();
        f.pressEscape();
    });
    s.start();
    s.list().setListIndex(0);
    s.openMenu(0);
    EXPECT_EQ(heading, "DM-City");
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Engine: installed, System\\Engine.u (needed by DM-City)",
                         "CityTex: in cache, CD34-1 (needed by DM-City)",
                         "BotPack: missing (needed by DM-City)",
                         "Gone: missing (needed by CityTex)",
                     }));
    EXPECT_EQ(summary, "4 packages: 1 installed, 1 in cache, 2 missing.");
    // Extracted with the Cache tab's rules, into the folder of its extension.
    EXPECT_EQ(s.game("Textures/CityTex.utx"), usingPackages({"Gone"}, 3));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1], "CityTex: installed, Textures\\CityTex.utx (needed by DM-City)");
    EXPECT_EQ(s.dialogs.pending(), 0u);
}

TEST(DependencyDialog, PackageFileFromTheOpenDialogAndDamagedFilesNamed)
{
    DepsScenario s;
    s.box.write("Maps/DM-Own.ut2", usingPackages({"Engine"}, 4));
    s.box.write("Maps/DM-Cut.ut2", usingPackages({"Engine"}, 5).substr(0, 40));
    std::vector<std::string> rows;
    s.dialogs.answer(s.box.below("Maps/DM-Own.ut2"));
    s.dialogs.answer([&](forms::Form& f) {
        rows = f.ctl("lstDeps").items();
        EXPECT_FALSE(f.ctl("btnDeps", 0).enabled()); // nothing of it is in the cache
        f.ctl("btnDeps", 1).click();
    });
    s.dialogs.answer(s.box.below("Maps/DM-Cut.ut2"));
    s.dialogs.answer(forms::mb::Ok);
    s.dialogs.answer(""); // the open dialog cancelled: nothing more
    s.start();
    s.openMenu(1);
    s.openMenu(1);
    s.openMenu(1);
    EXPECT_EQ(rows, (std::vector<std::string>{"Engine: installed, System\\Engine.u (needed by DM-Own)"}));
    const auto shown = s.dialogs.shown();
    const auto box = std::find_if(shown.begin(), shown.end(),
                                  [](const auto& m) { return m.what == forms::ScriptedDialogs::What::MsgBox; });
    ASSERT_NE(box, shown.end());
    EXPECT_NE(box->text.find("DM-Cut.ut2"), std::string::npos) << box->text;
    EXPECT_NE(box->text.find("runs past the end of the file"), std::string::npos) << box->text;
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const auto& m) { return m.what == forms::ScriptedDialogs::What::Modal; }),
              1);
    EXPECT_EQ(s.dialogs.pending(), 0u);
}

TEST(DependencyDialog, EntryWithoutItsCacheFileIsReported)
{
    DepsScenario s;
    s.writeIndex("[Cache]\r\nFF00-1=DM-Gone.ut2\r\n");
    s.dialogs.answer(forms::mb::Ok);
    s.start();
    s.list().setListIndex(0);
    s.openMenu(0);
    const auto m = s.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].text.find("The cache file of 'DM-Gone.ut2' is missing"), std::string::npos) << m[0].text;
}
