// SPDX-License-Identifier: GPL-3.0-or-later
// Details of the selected demo through the real library: level, tick rate,
// the package lines and the library's and the tab's failure boxes.
#include "demo/DemoLibrary.h"
#include "demo/tests/DemoScene.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
namespace dw = vandrel::testing;
using sorv::testing::DemoScene;

namespace {

// Shared by all entries that package() builds, so the cases below differ only in name, file name
// and size.
const char* const kGuid = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

dw::PackageEntry package(const std::string& name, const std::string& file, std::int32_t size)
{
    return dw::PackageEntry{name, file, size, kGuid, 1, 1};
}

} // namespace

// The package list is hidden for this game but still filled, so its lines are checked all the
// same. Engine.u is installed and left out; XGame's 1572864 bytes are 1536 * 1024, hence "1,536".
TEST(DemoDetails, Ut2004ShowsLevelAndTickRateAndFillsTheHiddenPackageList)
{
    DemoScene scene("UT2004");
    scene.gameFile("System/Engine.u");
    scene.writeDemo("duel", {
                                dw::packageMessage(package("Engine", "Engine.u", 1572864)),
                                dw::packageMessage(package("XGame", "XGame.u", 1572864)),
                                dw::welcomeMessage("DM-Rankin", 30),
                            });
    scene.showDemoTab();

    EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "DM-Rankin");
    EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), "30");
    EXPECT_FALSE(scene.ctl("lstPacks").visible());
    EXPECT_EQ(scene.packs(), (std::vector<std::string>{"XGame (1,536 Kb)"}));
    EXPECT_TRUE(scene.messages().empty());
}

// One demo carries all the cases, and both expected lists are built from the same table in the
// same order, so the comparison also covers the order of the lines.
TEST(DemoDetails, Ut2003ListsTheMissingPackagesAndAllOfThemWithShowAll)
{
    struct Case {
        dw::PackageEntry entry;
        const char* line; // its line
        bool installed;   // listed only with "show all"
    };
    // Sizes are divided by 1024 and rounded: 1535 gives 1.499 and shows 1, 1536 gives 1.5 and
    // shows 2. 300 bytes round to 0, which kilobytesText turns into an empty text, hence "( Kb)".
    // The mark "[C]" needs the lower-case ending "uxx", so ABC.UXX goes without it. The names with
    // separators or wildcards would lead to the existing Engine.u if they were resolved, and must
    // still count as missing.
    const Case cases[] = {
        {package("Engine", "Engine.u", 1572864), "Engine (1,536 Kb)", true},
        {package("XGame", "XGame.u", 1572864), "XGame (1,536 Kb)", false},
        {package("Deck", "DM-Deck17.ut2", 4096), "Deck (4 Kb)", true},  // Maps, other case
        {package("Skins", "Skins.utx", 2048), "Skins (2 Kb)", true},    // Textures
        {package("Meshes", "Meshes.usx", 2048), "Meshes (2 Kb)", true}, // StaticMeshes
        {package("Voices", "Voices.uax", 2048), "Voices (2 Kb)", true}, // Sounds
        {package("Anims", "Anims.ukx", 2048), "Anims (2 Kb)", true},    // Animations
        {package("Cached", "5C1E7B2A4F7D11D9A0B1C2D3E4F50617.uxx", 3000), "[C] Cached (3 Kb)", true},
        {package("Gone", "0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F.uxx", 12288), "[C] Gone (12 Kb)", false},
        {package("Upper", "ABC.UXX", 512), "Upper (1 Kb)", false}, // half rounds up
        {package("Half", "Half.u", 1536), "Half (2 Kb)", false},
        {package("Below", "Below.u", 1535), "Below (1 Kb)", false},
        {package("Tiny", "Tiny.u", 300), "Tiny ( Kb)", false},
        {package("Zero", "Zero.u", 0), "Zero ( Kb)", false},
        {package("Huge", "Huge.u", 1073741824), "Huge (1,048,576 Kb)", false},
        {package("Negative", "Negative.u", -2048), "Negative (-2 Kb)", false},
        // Names from the demo are looked up literally, as a file of one folder.
        {package("Escape", "../System/Engine.u", 1024), "Escape (1 Kb)", false},
        {package("Back", "..\\System\\Engine.u", 1024), "Back (1 Kb)", false},
        {package("Pattern", "*.u", 1024), "Pattern (1 Kb)", false},
        {package("Single", "Engin?.u", 1024), "Single (1 Kb)", false},
        {package("NoFile", "", 2048), "NoFile (2 Kb)", false},
    };

    DemoScene scene("UT2003");
    // Music is not among the searched package folders, so Tiny.u stays missing although the file
    // exists. The map differs from the demo's name in letter case only and must be found.
    for (const char* rel :
         {"System/Engine.u", "Maps/dm-deck17.UT2", "Textures/Skins.utx", "StaticMeshes/Meshes.usx", "Sounds/Voices.uax",
          "Animations/Anims.ukx", "Cache/5C1E7B2A4F7D11D9A0B1C2D3E4F50617.uxx", "Music/Tiny.u"})
        scene.gameFile(rel);
    std::vector<std::string> messages;
    std::vector<std::string> missing, all;
    for (const Case& c : cases) {
        messages.push_back(dw::packageMessage(c.entry));
        all.push_back(c.line);
        if (!c.installed)
            missing.push_back(c.line);
    }
    messages.push_back(dw::welcomeMessage("DM-Antalus", 20));
    scene.writeDemo("match", messages);

    scene.showDemoTab();
    EXPECT_TRUE(scene.ctl("lstPacks").usable());
    EXPECT_EQ(scene.packs(), missing);
    EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "DM-Antalus");
    EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), "20");

    // Each click runs the handler, which walks the demo again: ticked, the installed packages
    // appear too; unticked, the first list must come back without leftovers.
    scene.ctl("chkPacksAll").click();
    EXPECT_EQ(scene.packs(), all);
    scene.ctl("chkPacksAll").click();
    EXPECT_EQ(scene.packs(), missing);
    EXPECT_TRUE(scene.messages().empty());
}

TEST(DemoDetails, ShowAllWithNoDemoSelectedDoesNothing)
{
    DemoScene scene("UT2003");
    scene.showDemoTab();
    // This planted row shows whether the list was touched: showDemoDetails clears it as its first
    // step, so the row survives only if the handler returns earlier, on the empty demo name.
    scene.ctl("lstPacks").addItem("left as it was");
    scene.ctl("chkPacksAll").click();
    EXPECT_EQ(scene.packs(), (std::vector<std::string>{"left as it was"}));
    EXPECT_TRUE(scene.messages().empty());
}

TEST(DemoDetails, LevelAndTickRateAreUndefinedWhenNoMessageCarriesThem)
{
    struct Case {
        const char* what;
        std::vector<std::string> messages;
        const char* tickRate;
        const char* level;
    };
    // The boxes take what the record holds after the whole walk, so values from a message before
    // the welcome count as well. A tick rate of 0 is not told apart from an absent one and shows
    // as "Undefined".
    const Case cases[] = {
        {"welcome without either", {"PKG=Core FNA=Core.u SIZ=2048", "WELCOME"}, "Undefined", "Undefined"},
        {"welcome with the level only",
         {"PKG=Core FNA=Core.u SIZ=2048", "WELCOME LEVEL=DM-Curse"},
         "Undefined",
         "DM-Curse"},
        {"first message is the welcome", {"WELCOME TICKRATE=20"}, "20", "Undefined"},
        {"an earlier message carries them", {"PKG=Core LEVEL=DM-Early TICKRATE=35", "WELCOME"}, "35", "DM-Early"},
        {"a zero tick rate", {"WELCOME LEVEL=DM-Zero TICKRATE=0"}, "Undefined", "DM-Zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoScene scene("UT2003");
        scene.writeDemo("demo", c.messages);
        scene.showDemoTab();
        EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), c.tickRate);
        EXPECT_EQ(scene.ctl("txtDemoLevel").text(), c.level);
        EXPECT_TRUE(scene.messages().empty());
    }
}

TEST(DemoDetails, NegativeFirstResultShowsTheLibrarysMessageAndTheErrorBox)
{
    // A good demo "a" and a bad one beside it; selecting the bad one shows
    // "Undefined" in both boxes (nothing of the good demo stays on screen)
    // and empties the package list.
    struct Case {
        const char* what;
        bool longFolder;     // the bad demo's full path is too long for the library
        const char* result;  // the error box's text
        unsigned style;      // the library's message icon
        const char* library; // start of the library's message
    };
    const Case cases[] = {
        {"cut short", false, "Error '-3'", 0x40, "Read: "},
        {"path too long", true, "Error '-2'", 0x30, "Unable to open specified file.\n\nFullPath: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(_WIN32)
        if (c.longFolder)
            continue; // the system's ANSI file functions reach no path beyond 259 characters
#endif
        DemoScene scene("UT2003");
        std::string badName = "b";
        if (c.longFolder) {
            // A demo folder where "a" fits the library's 259 characters and
            // a longer name does not.
            std::string sub;
            const std::size_t base = scene.box.game().size() + 1;
            // Grows `sub` until the path of a.dem, counted from the game folder's own length,
            // reaches 250. With a base of 50 the loop ends at 194 characters. Each hundredth
            // character is a slash, which keeps a single folder name at 99 characters, well under
            // what common file systems allow.
            while (base + sub.size() + std::string("/a.dem").size() < 250)
                sub += sub.size() % 100 == 99 ? '/' : 'd';
            // Keeps `sub` from ending in a slash and brings the path of a.dem to 251. The bad name
            // below is 20 characters longer, so its path has 271 and passes the limit of 259.
            sub += 'd';
            scene.start();
            // The setting takes backslashes, while the folders on disk are made with forward
            // slashes, so the two forms are kept apart.
            std::string setting = sub;
            for (char& ch : setting)
                if (ch == '/')
                    ch = '\\';
            scene.app().settings.setValue(sorv::kSecPaths, "UDemos", setting + "\\");
            fs::create_directories(scene.box.game() + "/" + sub);
            dw::writeDemo(scene.box.game() + "/" + sub + "/a.dem",
                          {"PKG=XGame FNA=XGame.u SIZ=1024", dw::welcomeMessage("DM-Good", 25)});
            badName = "b" + std::string(20, 'x');
            dw::writeDemo(scene.box.game() + "/" + sub + "/" + badName + ".dem", {"WELCOME"});
        } else {
            scene.writeDemo("a", {"PKG=XGame FNA=XGame.u SIZ=1024", dw::welcomeMessage("DM-Good", 25)});
            dw::DemoWriter().addFrame(100, {0x01, 0x02, 0x03}).write(scene.demoPath(badName));
        }
        scene.showDemoTab();
        // These must hold before the click: the first row, the good demo, is selected and its
        // values are on screen. Otherwise "Undefined" and an empty list later would prove nothing.
        ASSERT_EQ(scene.demos().size(), 2u);
        ASSERT_EQ(scene.ctl("txtDemoLevel").text(), "DM-Good");
        ASSERT_EQ(scene.packs().size(), 1u);
        scene.dialogs().forget();

        scene.ctl("lstDemos").clickRow(1);

        const auto shown = scene.messages();
        // The library shows its box inside findFirst, before the negative result reaches the tab,
        // so its message comes first and the error box second. The count is asserted because both
        // entries are indexed below.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].title, "UTVandrel");
        EXPECT_EQ(shown[0].style, c.style);
        EXPECT_EQ(shown[0].text.rfind(c.library, 0), 0u) << shown[0].text;
        if (c.longFolder) {
            EXPECT_NE(shown[0].text.find(badName + ".dem"), std::string::npos) << shown[0].text;
        }
        EXPECT_EQ(shown[1].text, c.result);
        EXPECT_EQ(shown[1].title, "Sorvane2004");
        EXPECT_EQ(shown[1].style, forms::mb::OkOnly);
        EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "Undefined");
        EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), "Undefined");
        EXPECT_TRUE(scene.packs().empty());

        // Back on the good demo, its own values return.
        scene.dialogs().forget();
        scene.ctl("lstDemos").clickRow(0);
        EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "DM-Good");
        EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), "25");
    }
}

TEST(DemoDetails, FileThatIsNotADemoShowsOnlyTheLibrarysWarning)
{
    DemoScene scene("UT2003");
    dw::Packet packet;
    packet.messages = {"PKG=XGame FNA=XGame.u SIZ=1024"};
    // Only the header is spoiled; the package message stays as it was, so an XGame line would show
    // up if the file were accepted.
    packet.header = std::array<std::uint8_t, 6>{0, 0, 0, 0, 0, 0};
    fs::create_directories(scene.demoDir());
    dw::DemoWriter().add(packet).write(scene.demoPath("fake"));

    scene.showDemoTab();

    const auto shown = scene.messages();
    // A single box shows that findFirst gave no negative result, since that would add the tab's
    // "Error" box. It was not 1 either, or the package would be listed.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Specified file doesn't seem an UT2003 Demo.");
    EXPECT_EQ(shown[0].title, "UTVandrel");
    EXPECT_EQ(shown[0].style, 0x30u);
    EXPECT_TRUE(scene.packs().empty());
    EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "Undefined");
    EXPECT_EQ(scene.ctl("txtDemoTickrate").text(), "Undefined");
}

TEST(DemoLibrary, LibraryThatCannotBeBoundIsReportedOnceAndTheTabStaysUsable)
{
    struct Case {
        const char* what;
        std::string folder;                 // "" : a fresh folder of the sandbox
        const char* garbage;                // bytes of a libVandrel file there, or null
        std::vector<std::string> mentioned; // texts the message holds
    };
    const std::string libName = plat::sharedLibraryFileName("Vandrel");
    std::string incomplete = DEMO_INCOMPLETE_LIBRARY_DIR;
#if defined(_WIN32)
    std::replace(incomplete.begin(), incomplete.end(), '/', '\\'); // the folder as the system names it
#endif
    // The first two cases fail in load(), the third at the lookup of the function names, so both
    // messages of openDemoLibrary are covered.
    const Case cases[] = {
        {"no file", "", nullptr, {libName, "Looked for"}},
        {"not a library", "", "not a shared library", {libName, "Looked for"}},
        {"a function is missing",
         DEMO_INCOMPLETE_LIBRARY_DIR,
         nullptr,
         {"FindNextPack", "FindClosePack", "Vd_SetMessageHandler", incomplete}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoScene scene("UT2003");
        scene.writeDemo("one", {"PKG=XGame FNA=XGame.u SIZ=1024", dw::welcomeMessage("DM-Good", 25)});
        scene.writeDemo("two", {"WELCOME LEVEL=DM-Two TICKRATE=30"});
        std::string folder = c.folder;
        if (folder.empty()) {
            folder = scene.box.below("libs");
            fs::create_directories(folder);
            if (c.garbage)
                scene.box.write("libs/" + libName, c.garbage);
        }
        scene.start();
        // Fills the slot by hand, so that demoLibrary finds this library and does not open the one
        // in the executable's folder.
        scene.app().setState(sorv::openDemoLibrary(scene.app(), folder));

        auto shown = scene.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Sorvane2004");
        EXPECT_EQ(shown[0].style & forms::mb::IconMask, forms::mb::Exclamation);
        // A load failure names the folder as it was passed, while missing functions are reported
        // with the native file path, so the third case has to look for the native form.
        const std::string named = c.folder.empty() ? folder : incomplete;
        EXPECT_NE(shown[0].text.find(named), std::string::npos) << shown[0].text;
        for (const std::string& m : c.mentioned)
            EXPECT_NE(shown[0].text.find(m), std::string::npos) << m << " in " << shown[0].text;

        scene.showDemoTab();
        scene.ctl("lstDemos").clickRow(1);
        EXPECT_EQ(scene.demos(), (std::vector<std::string>{"one", "two"}));
        // demoSelected sets the date before it asks for the details, so this box loses its initial
        // text even without a library.
        EXPECT_NE(scene.ctl("txtDemoDate").text(), "date time");
        // showDemoDetails returns before it writes the boxes when there is no library, so the
        // initial text stays and does not turn into "Undefined".
        EXPECT_EQ(scene.ctl("txtDemoLevel").text(), "level");
        EXPECT_TRUE(scene.messages().empty());
    }
}

TEST(DemoLibrary, RealLibraryIsLoadedFromTheProgramsFolder)
{
    DemoScene scene("UT2003");
    scene.start();
    sorv::DemoLibrary* lib = sorv::demoLibrary(scene.app());
    ASSERT_NE(lib, nullptr);
#if defined(_WIN32)
    EXPECT_EQ(lib->file, plat::executableFolder() + "\\Vandrel.dll");
#else
    EXPECT_EQ(lib->file, plat::executableFolder() + "/libVandrel.so");
#endif
    EXPECT_TRUE(lib->ready());
    // The same pointer shows that the second call took the library from the slot instead of
    // loading it again.
    EXPECT_EQ(sorv::demoLibrary(scene.app()), lib);
    EXPECT_TRUE(scene.messages().empty());
}
