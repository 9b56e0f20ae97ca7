// SPDX-License-Identifier: GPL-3.0-or-later
// "Download missing packages" against a real HTTP server on 127.0.0.1 that
// the test starts over a folder it fills: the packages that pass are in the
// game's cache with their Cache.ini lines, the others are refused, and
// nothing else is written.
#include "demo/Download.h"
#include "demo/tests/DemoScene.h"
#include "demo/tests/PackageWriter.h"
#include "uz2/Uz2.h"

#ifndef _WIN32
#include "tests/support/HttpServer.h"
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
namespace dw = vandrel::testing;
using sorv::testing::DemoScene;
using sorv::testing::guidFromText;
using sorv::testing::packageBytes;

namespace {

// Both sides of the name rule are pinned. Spaces, '#' and non-ASCII letters pass, because encoding
// deals with them. An empty name, either kind of slash, a leading dot, a colon, a line break, a
// '?' and a name of 256 characters are turned down, so a name read from a demo can neither leave
// the cache folder nor add a line to Cache.ini.
TEST(DownloadNames, OnlyPlainFileNamesAreUsedAndTheyAreEncoded)
{
    struct Case {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"DM-Foo.ut2", true}, {"My Map #1.ut2", true}, {"Ünïcode.utx", true}, {"", false},
        {"../evil.u", false}, {"sub/x.u", false},      {"sub\\x.u", false},   {".hidden", false},
        {"C:x.u", false},     {"a\r\nb.u", false},     {"what?.u", false},    {std::string(256, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorv::isPlainFileName(c.name), c.plain) << c.name;
    EXPECT_EQ(sorv::percentEncode("My Map #1.ut2"), "My%20Map%20%231.ut2");
    // '%' itself has to become %25, or a name that already holds something like %20 would reach
    // the server as another name. Letters, '~', '_' and '-' stay as they are.
    EXPECT_EQ(sorv::percentEncode("a%b&c=d?e+f~g_h-i"), "a%25b%26c%3Dd%3Fe%2Bf~g_h-i");
    // Only the file name is encoded, never the server's address. A base with or without its
    // trailing slash gives the same single slash before the name.
    EXPECT_EQ(sorv::serverFileUrl("http://r.example/ut2004", "A B.u"), "http://r.example/ut2004/A%20B.u");
    EXPECT_EQ(sorv::serverFileUrl("http://r.example/ut2004/", "A.u.uz2"), "http://r.example/ut2004/A.u.uz2");
}

TEST(DownloadNames, LimitAndGuid)
{
    // The limit is twice the size the demo records, so 2048 gives 4096. A recorded size of 0 says
    // nothing, so the ceiling of 512 MiB applies, and 400 MiB doubled to 800 MiB is cut to that
    // same ceiling.
    EXPECT_EQ(sorv::downloadLimit(2048), 4096u);
    EXPECT_EQ(sorv::downloadLimit(0), 512ull << 20);
    EXPECT_EQ(sorv::downloadLimit(400 << 20), 512ull << 20);
    const char* guid = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";
    EXPECT_EQ(sorv::packageGuidIn(packageBytes(128, guidFromText(guid))), guid);
    // A package of file version 63 carries its GUID in a heritage list that can hold older ones as
    // well. The package's own GUID must come back, not the other entry.
    EXPECT_EQ(
        sorv::packageGuidIn(packageBytes(63, guidFromText(guid), {guidFromText("11112222333344445555666677778888")})),
        guid);
    EXPECT_FALSE(sorv::packageGuidIn("not a package").has_value());
    // A header cut off at 60 bytes gives no value, rather than a GUID put together from what is
    // there.
    EXPECT_FALSE(sorv::packageGuidIn(packageBytes(63, guidFromText(guid)).substr(0, 60)).has_value());
}

#ifndef _WIN32

// One GUID for each package of the tests. A cache file is named by GUID and generation, so each
// constant with "-1" or "-3" behind it is the key that cached() and the Cache.ini checks look for.
const char* const kAlpha = "A1A1A1A1B2B2B2B2C3C3C3C3D4D4D4D4";
const char* const kBeta = "BEBEBEBE00000000111111112222AAAA";
const char* const kGamma = "6A6A6A6A6A6A6A6A6A6A6A6A6A6A6A6A";
const char* const kDelta = "DE17ADE17ADE17ADE17ADE17ADE17A00";
const char* const kBroken = "B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0";
const char* const kNowhere = "00000000111111112222222233333333";

// Each entry records 2048 bytes. The list therefore shows "2 Kb" for every line, and the download
// limit is 4096 bytes for each. `gen` ends up in the cache key: Beta with generation 3 is stored
// as its GUID followed by "-3".
dw::PackageEntry entry(const std::string& name, const std::string& file, const char* guid, std::int32_t gen = 1)
{
    return dw::PackageEntry{name, file, 2048, guid, gen, 1};
}

// The same GUID gives the same bytes on every call, so a test can serve package(kAlpha) and later
// compare the cached file with a fresh package(kAlpha). The filler of 900 keeps the file under the
// 4096-byte limit that entry() leads to.
std::string package(const char* guid)
{
    return packageBytes(128, guidFromText(guid), {}, 900);
}

// Compresses in memory to what a server would hold as a .uz2 file. The cache must end up with
// `plain` again, not with these bytes.
std::string packed(const std::string& plain)
{
    std::string out;
    uz2::compress(plain, out);
    return out;
}

// Every file below `root` with its bytes, but for the paths under `skip`
// and the program's own log.
std::map<std::string, std::string> snapshot(const std::string& root, const std::string& skip)
{
    // The map is sorted by path, so two snapshots compare equal whatever order the directory walk
    // returns.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Generic form has forward slashes on every platform, which the prefix test against `skip`
        // relies on.
        const std::string rel = fs::relative(e.path(), root).generic_string();
        if (!e.is_regular_file() || rel.rfind(skip, 0) == 0 || e.path().filename() == "sorvane.log")
            continue;
        // Binary mode keeps "\r\n" as it is, so a changed line ending would show up as a
        // difference.
        std::ifstream in(e.path(), std::ios::binary);
        out[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

// Holds a web folder, a server over it and a game whose settings name that server. Derived
// fixtures change the game and extra settings through the constructor, and the server list by
// overriding servers().
class Download : public ::testing::Test {
protected:
    explicit Download(const std::string& game = "UT2003", const std::string& extra = "") : game_(game), extra_(extra) {}

    // The order is fixed: the server must run before the scene is made, because its address goes
    // into the settings that DemoScene writes in its constructor. Doing this here and not in the
    // fixture's constructor also lets the virtual servers() reach the derived class.
    void SetUp() override
    {
        fs::create_directories(www / "one");
        fs::create_directories(www / "two");
        server = std::make_unique<sorv::testing::LocalHttpServer>(www.path(), www / "requests.log");
        // The skip returns from this function only and leaves `scene` null. A derived SetUp that
        // calls this one has to check the server again before it uses the scene.
        if (!server->running())
            GTEST_SKIP() << "python3 cannot start the test's HTTP server";
        // `extra_` may end inside a section of its own, so a line break and a new section header
        // follow it. The timeout of one second keeps the test with the hanging server short.
        scene = std::make_unique<DemoScene>(game_,
                                            extra_ + "\r\n[Sorv.Redirect]\r\n" + servers() + "TimeoutSeconds=1\r\n");
        // The index starts with one entry that has no cache file. It shows whether a download adds
        // to the existing lines or loses them.
        scene->box.write("game/Cache/Cache.ini", "[Cache]\r\nFAB1A7CB48F6C4933464C9AAF2D8339F-1=Old.u\r\n");
    }

    // One address ends in a slash and the other does not; the expected requests have a single
    // slash either way.
    virtual std::string servers() const
    {
        return "Server0=" + server->url("/one") + "\r\nServer1=" + server->url("/two/") + "\r\n";
    }
    // Only "one" and "two" exist below the web folder, and opening a stream creates no folder, so
    // `rel` has to begin with one of them.
    void serve(const std::string& rel, const std::string& bytes) const
    {
        std::ofstream(www / rel, std::ios::binary) << bytes;
    }
    // Paths in the order they were asked for and still percent-encoded, so '#' appears here as
    // %23.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> r = server->requests();
        return r;
    }
    std::string cacheIni() const { return scene->box.read("game/Cache/Cache.ini"); }
    bool cached(const std::string& key) const { return scene->box.exists("game/Cache/" + key + ".uxx"); }
    // Expects exactly one message since the dialogs were last forgotten; showDemoTab() forgets
    // them too. A test that downloads twice must forget in between. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value, hence the guard for an empty list.
    std::string finalMessage()
    {
        const auto shown = scene->messages();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? std::string() : shown.back().text;
    }
    // Runs the second item of the list's popup menu; the first one extracts. A failed ASSERT
    // leaves only this helper, and the test itself goes on.
    void chooseMenu()
    {
        forms::Control& packs = scene->ctl("lstPacks");
        ASSERT_EQ(packs.popupCaptions().size(), 2u);
        EXPECT_EQ(packs.popupCaptions()[1], "Download missing packages");
        packs.chooseMenu(1);
    }

    // No proxy of the machine's environment stands between the program and the server.
    sorv::testing::EnvVar noProxy{"no_proxy", "*"};
    sorv::testing::EnvVar httpProxy{"http_proxy", nullptr};
    // Members are destroyed in reverse order: the scene first, then the server, and the folder it
    // serves after both.
    sorv::testing::TempDir www{"sorvane-www"};
    std::unique_ptr<sorv::testing::LocalHttpServer> server;
    std::unique_ptr<DemoScene> scene;

private:
    std::string game_, extra_;
};

// The six outcomes of the first server and the second: a .uz2 that passes,
// a plain file that passes, another GUID, a damaged .uz2, a file found only
// on the second server after a 404 for both forms on the first, and none.
class DownloadOutcomes : public Download {
protected:
    void SetUp() override
    {
        Download::SetUp();
        // After a skip in the base class `scene` is null, and writeDemo() below would dereference
        // it.
        if (!server->running())
            return;
        serve("one/Alpha.u.uz2", packed(package(kAlpha)));
        serve("one/Beta.utx", package(kBeta));
        // The file is whole and has the right name but carries another GUID, so only the
        // comparison with the demo's GUID can turn it down.
        serve("one/Gamma.ut2.uz2", packed(package("99999999999999999999999999999999")));
        {
            const std::string broken = packed(package(kBroken));
            serve("one/Broken.u.uz2", broken.substr(0, broken.size() - 5)); // ends inside its chunk
        }
        // Nothing is put under "one" for Delta, so the first server answers 404 for both forms
        // before the second is asked.
        serve("two/Delta.u.uz2", packed(package(kDelta)));
        scene->writeDemo("match", {
                                      dw::packageMessage(entry("Alpha", "Alpha.u", kAlpha)),
                                      dw::packageMessage(entry("Beta", "Beta.utx", kBeta, 3)),
                                      dw::packageMessage(entry("Gamma", "Gamma.ut2", kGamma)),
                                      dw::packageMessage(entry("Broken", "Broken.u", kBroken)),
                                      dw::packageMessage(entry("Delta", "Delta.u", kDelta)),
                                      dw::packageMessage(entry("Nowhere", "Nowhere.u", kNowhere)),
                                      dw::welcomeMessage("DM-Antalus", 20),
                                  });
    }
};

TEST_F(DownloadOutcomes, EveryMissingLineIsTriedOnEachServerInOrder)
{
    scene->showDemoTab();
    ASSERT_EQ(scene->packs(), (std::vector<std::string>{"Alpha (2 Kb)", "Beta (2 Kb)", "Gamma (2 Kb)", "Broken (2 Kb)",
                                                        "Delta (2 Kb)", "Nowhere (2 Kb)"}));
    // Taken once the tab is shown, so files written while the program starts do not count as
    // changes made by the download.
    const auto before = snapshot(scene->box.root(), "game/Cache");
    chooseMenu();

    // Stored as the game stores its downloads, with the demo's generation.
    EXPECT_EQ(scene->box.read("game/Cache/" + std::string(kAlpha) + "-1.uxx"), package(kAlpha));
    EXPECT_EQ(scene->box.read("game/Cache/" + std::string(kBeta) + "-3.uxx"), package(kBeta));
    EXPECT_EQ(scene->box.read("game/Cache/" + std::string(kDelta) + "-1.uxx"), package(kDelta));
    EXPECT_FALSE(cached(std::string(kGamma) + "-1"));
    EXPECT_FALSE(cached(std::string(kBroken) + "-1"));
    // New lines follow the old one in the order of the demo's list. Beta keeps its generation 3,
    // and the refused packages leave no line.
    EXPECT_EQ(cacheIni(), "[Cache]\r\nFAB1A7CB48F6C4933464C9AAF2D8339F-1=Old.u\r\n" + std::string(kAlpha) +
                              "-1=Alpha.u\r\n" + kBeta + "-3=Beta.utx\r\n" + kDelta + "-1=Delta.u\r\n");
    // Nothing but the three packages and the index is new or changed, and
    // the cache holds no temporary.
    EXPECT_EQ(snapshot(scene->box.root(), "game/Cache"), before);
    std::vector<std::string> cacheFiles;
    for (const auto& e : fs::directory_iterator(scene->box.below("game/Cache")))
        cacheFiles.push_back(e.path().filename().string());
    // Three packages and Cache.ini; the old index entry has no file of its own.
    EXPECT_EQ(cacheFiles.size(), 4u);

    // The list is shown again with the cache tags.
    EXPECT_EQ(scene->packs(),
              (std::vector<std::string>{"Alpha (2 Kb) [in cache]", "Beta (2 Kb) [in cache]", "Gamma (2 Kb)",
                                        "Broken (2 Kb)", "Delta (2 Kb) [in cache]", "Nowhere (2 Kb)"}));

    // Each server in order, the .uz2 first; a passing package ends the search.
    EXPECT_EQ(requests(), (std::vector<std::string>{
                              "/one/Alpha.u.uz2",
                              "/one/Beta.utx.uz2",
                              "/one/Beta.utx",
                              "/one/Gamma.ut2.uz2",
                              "/one/Gamma.ut2",
                              "/two/Gamma.ut2.uz2",
                              "/two/Gamma.ut2",
                              "/one/Broken.u.uz2",
                              "/one/Broken.u",
                              "/two/Broken.u.uz2",
                              "/two/Broken.u",
                              "/one/Delta.u.uz2",
                              "/one/Delta.u",
                              "/two/Delta.u.uz2",
                              "/one/Nowhere.u.uz2",
                              "/one/Nowhere.u",
                              "/two/Nowhere.u.uz2",
                              "/two/Nowhere.u",
                          }));

    const std::string text = finalMessage();
    // The counts are per package, not per request. Gamma and Broken are refused on the first
    // server and missing on the second, and each counts once as refused. Only Nowhere, with a 404
    // for all four requests, counts as not found.
    EXPECT_NE(text.find("3 fetched, 1 not found, 2 refused"), std::string::npos) << text;
    EXPECT_NE(text.find("Gamma.ut2.uz2 from " + server->url("/one") + ": refused, its GUID 99999999"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Broken.u.uz2 from " + server->url("/one") + ": refused, a damaged .uz2 file (at byte 0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Nowhere.u: not found"), std::string::npos) << text;

    // One progress run over the five lines.
    const auto& runs = scene->dialogs().progressRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].total, 6);
    EXPECT_TRUE(runs[0].ended);
}

TEST_F(DownloadOutcomes, OnlyTheChosenLinesAndCancelStops)
{
    scene->showDemoTab();
    forms::Control& packs = scene->ctl("lstPacks");
    // With a row chosen, the download covers that row alone; with none chosen, as in the test
    // before, it covers the whole list.
    packs.clickRow(4); // Delta
    chooseMenu();
    EXPECT_EQ(requests(), (std::vector<std::string>{"/one/Delta.u.uz2", "/one/Delta.u", "/two/Delta.u.uz2"}));
    EXPECT_NE(finalMessage().find("1 fetched, 0 not found, 0 refused"), std::string::npos);
    EXPECT_EQ(packs.item(4), "Delta (2 Kb) [in cache]");

    // Cancel while the first line is worked on: no further line is tried.
    scene->dialogs().forget();
    scene->dialogs().cancelProgressAt(0);
    // Delta is still chosen from the first half. Both the selection and the current row are
    // cleared so that the menu applies to the whole list again.
    packs.setSelected(4, false);
    packs.setListIndex(-1);
    chooseMenu();
    const std::string text = finalMessage();
    EXPECT_NE(text.find("Cancelled."), std::string::npos) << text;
    // Beta is the second line, the first one that must not be reached after the cancel.
    EXPECT_FALSE(cached(std::string(kBeta) + "-3"));
}

// A server that never answers and one that redirects to another scheme are
// left for the next server; names that are not plain file names are never asked for.
class DownloadServers : public Download {
protected:
    // The three servers that cannot deliver come before the one that can, so any fetched package
    // proves that each of them was passed over.
    std::string servers() const override
    {
        return "Server0=" + server->url("/hang") + "\r\nServer1=" + server->url("/to-ftp") +
               "\r\nServer2=ftp://127.0.0.1/\r\nServer3=" + server->url("/two") + "\r\n";
    }
};

TEST_F(DownloadServers, TimeoutRedirectToAnotherSchemeAndUnsafeNames)
{
    serve("two/Delta.u.uz2", packed(package(kDelta)));
    // Served as a plain file under its raw name. The request has to encode '#' and '&', or the
    // server would look for a different file.
    serve("two/Map#1&x.ut2", package(kAlpha));
    // Expands to more than twice the 2048 bytes the demo records: refused however small the .uz2.
    serve("two/Huge.u.uz2", packed(packageBytes(128, guidFromText(kBroken), {}, 5000)));
    scene->writeDemo("match", {
                                  dw::packageMessage(entry("Delta", "Delta.u", kDelta)),
                                  dw::packageMessage(entry("Up", "../Up.u", kBeta)),
                                  dw::packageMessage(entry("Hidden", ".Hidden.u", kGamma)),
                                  dw::packageMessage(entry("MyMap", "Map#1&x.ut2", kAlpha)),
                                  dw::packageMessage(entry("Huge", "Huge.u", kBroken)),
                                  dw::welcomeMessage("DM-Antalus", 20),
                              });
    scene->showDemoTab();
    chooseMenu();
    EXPECT_TRUE(cached(std::string(kDelta) + "-1"));
    EXPECT_TRUE(cached(std::string(kAlpha) + "-1"));
    // The index keeps the name as the demo gives it; the encoding is for the address only.
    EXPECT_NE(cacheIni().find(std::string(kAlpha) + "-1=Map#1&x.ut2\r\n"), std::string::npos);
    const std::vector<std::string> asked = requests();
    for (const std::string& r : asked)
        EXPECT_EQ(r.find("Up.u"), std::string::npos) << r;
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/two/Map%231%26x.ut2"), asked.end());
    // The server that hangs is given up after the first form of each name.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/hang/Delta.u.uz2"), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/hang/Delta.u"), 0);

    const std::string text = finalMessage();
    // Delta and the map are fetched. The two names that are not plain count as refused although no
    // server was asked for them, and Huge is the third.
    EXPECT_NE(text.find("2 fetched, 0 not found, 3 refused"), std::string::npos) << text;
    EXPECT_NE(text.find("Huge.u.uz2 from " + server->url("/two") + ": refused, larger than the limit of 4096 bytes"),
              std::string::npos)
        << text;
    EXPECT_FALSE(cached(std::string(kBroken) + "-1"));
    // Delta was fetched in the end, yet the message still lists each server that failed on the way
    // to it.
    EXPECT_NE(text.find("Delta.u.uz2 from " + server->url("/hang") + ": no answer in time"), std::string::npos) << text;
    EXPECT_NE(text.find("Delta.u.uz2 from " + server->url("/to-ftp") + ": a redirect that is not followed"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("'ftp://127.0.0.1/' is not an http or https address"), std::string::npos) << text;
    EXPECT_NE(text.find("'../Up.u' is not a plain file name"), std::string::npos) << text;
    EXPECT_NE(text.find("'.Hidden.u' is not a plain file name"), std::string::npos) << text;
}

// UT2004 with the package list box ticked: the list is shown and downloads work there too.
class DownloadUT2004 : public Download {
protected:
    // The extra text is placed ahead of the redirect section that SetUp() adds, so both sections
    // end up in the same settings file.
    DownloadUT2004() : Download("UT2004", "[Sorv.Demo]\r\nShowPackages=1\r\n") {}
};

TEST_F(DownloadUT2004, TheListIsShownAndAFetchedPackageReadsInCache)
{
    serve("one/Alpha.u.uz2", packed(package(kAlpha)));
    scene->writeDemo("match",
                     {dw::packageMessage(entry("Alpha", "Alpha.u", kAlpha)), dw::welcomeMessage("DM-Antalus", 20)});
    scene->showDemoTab();
    EXPECT_TRUE(scene->ctl("lstPacks").visible());
    EXPECT_TRUE(scene->ctl("chkPacksAll").visible());
    EXPECT_TRUE(scene->ctl("lblDemos").visible());
    // The button beside the list does what the menu item does.
    forms::Control& button = scene->ctl("btnDownload");
    EXPECT_TRUE(button.visible());
    EXPECT_EQ(button.toolTip(), "Download missing packages");
    // No row is chosen, so the button works on every line of the list, here Alpha alone.
    button.click();
    EXPECT_EQ(scene->packs(), (std::vector<std::string>{"Alpha (2 Kb) [in cache]"}));
    EXPECT_EQ(scene->box.read("game/Cache/" + std::string(kAlpha) + "-1.uxx"), package(kAlpha));
}

TEST(PackageListUT2004, HiddenUnlessTheSettingIsOn)
{
    // A missing setting and an explicit 0 must both hide the controls. Each pass builds its own
    // sandbox, so no settings carry over.
    for (const auto& [extra, shown] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"[Sorv.Demo]\r\nShowPackages=0\r\n", false}, {"[Sorv.Demo]\r\nShowPackages=1\r\n", true}}) {
        DemoScene scene("UT2004", extra);
        scene.showDemoTab();
        EXPECT_EQ(scene.ctl("lstPacks").visible(), shown) << extra;
        EXPECT_EQ(scene.ctl("chkPacksAll").visible(), shown) << extra;
        EXPECT_EQ(scene.ctl("lblDemos").visible(), shown) << extra;
        EXPECT_EQ(scene.ctl("btnDownload").visible(), shown) << extra;
    }
}

TEST(DownloadWithoutServers, SaysWhereToSetThem)
{
    // Made without the fixture, so the settings contain no server at all.
    DemoScene scene("UT2003");
    scene.writeDemo("match",
                    {dw::packageMessage(entry("Alpha", "Alpha.u", kAlpha)), dw::welcomeMessage("DM-Antalus", 20)});
    scene.showDemoTab();
    scene.ctl("lstPacks").chooseMenu(1);
    const auto shown = scene.messages();
    // An ASSERT, because the next line reads the first message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("No redirect server is set"), std::string::npos);
    EXPECT_FALSE(scene.box.exists("game/Cache/" + std::string(kAlpha) + "-1.uxx"));
}

// An index that cannot be written keeps the package out of the cache: the
// fetched file goes again, and the message says why.
TEST_F(DownloadUT2004, AnIndexThatCannotBeWrittenStoresNothing)
{
    serve("one/Alpha.u.uz2", packed(package(kAlpha)));
    scene->writeDemo("match",
                     {dw::packageMessage(entry("Alpha", "Alpha.u", kAlpha)), dw::welcomeMessage("DM-Antalus", 20)});
    const std::string index = scene->box.below("game/Cache/Cache.ini");
    // The write bits go before the download starts, so the package can be fetched and checked, and
    // only the index update fails.
    fs::permissions(index, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove); // a read-only file is never replaced, whoever runs
    scene->showDemoTab();
    scene->ctl("btnDownload").click();
    fs::permissions(index, fs::perms::owner_write, fs::perm_options::add);
    // File, index and list have to agree: no cache file, the old index unchanged and no "[in
    // cache]" tag. A file left behind would be one that the index does not know.
    EXPECT_FALSE(cached(std::string(kAlpha) + "-1"));
    EXPECT_EQ(cacheIni(), "[Cache]\r\nFAB1A7CB48F6C4933464C9AAF2D8339F-1=Old.u\r\n");
    const std::string text = finalMessage();
    EXPECT_NE(text.find("Cache.ini' cannot be written"), std::string::npos) << text;
    EXPECT_EQ(scene->packs(), (std::vector<std::string>{"Alpha (2 Kb)"}));
}

#endif

} // namespace
