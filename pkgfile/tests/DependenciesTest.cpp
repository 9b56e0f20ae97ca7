// SPDX-License-Identifier: GPL-3.0-or-later
// The dependencies of packages written by the test, on a game folder with
// a main ini and a cache.
#include "pkgfile/Dependencies.h"
#include "pkgfile/testing/PackageBuilder.h"
#include "platform/Platform.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <map>

using namespace pkg;
using pkg::testing::PackageBuilder;

namespace {

// Each used name adds two imports, and only the one with outer 0 counts as a dependency. For
// {"Engine"}, uses() returns -1 and the Texture gets outer -1, so usedPackages() should yield
// Engine alone. An empty list gives a package without imports.
PackageBuilder usingPackages(const std::vector<std::string>& used)
{
    PackageBuilder b;
    for (const std::string& u : used) {
        const std::int32_t ref = b.uses(u);
        b.object(ref, "Texture", u + "Thing"); // an object inside: no dependency
    }
    return b;
}

// A game folder: the main ini's Paths= lines, packages in its folders and
// in its cache.
class GameFolder : public ::testing::Test {
protected:
    sorv::testing::TempDir dir;
    std::string game;

    void SetUp() override
    {
        game = dir.path() + "/";
        // Four Paths lines belong to [Core.System]. The one under [Other] names Elsewhere, so a
        // package put there must not be found. No line names the Cache folder.
        dir.write("System/UT2004.ini", "[Engine.Engine]\r\nRenderDevice=x\r\n[Core.System]\r\nPurgeCacheDays=30\r\n"
                                       "Paths=../System/*.u\r\nPaths=../Maps/*.ut2\r\nPaths=../Textures/*.utx\r\n"
                                       "Paths=../Sounds/*.uax\r\n[Other]\r\nPaths=../Elsewhere/*.u\r\n");
        dir.mkdir("Elsewhere");
    }
    void put(const std::string& rel, const PackageBuilder& b) const { dir.write(rel, b.bytes()); }
    std::string ini() const { return dir / "System/UT2004.ini"; }

    // Expects success and fails the test if a name is listed twice. The map sorts by name, so a
    // test that checks the order found must pass `order`. A new Resolver per call keeps results
    // from an earlier call out of this one.
    std::map<std::string, Dependency> resolve(const std::vector<std::string>& files,
                                              std::vector<Dependency>* order = nullptr)
    {
        Resolver r(game, ini());
        std::vector<Dependency> deps;
        std::string error;
        EXPECT_TRUE(r.resolve(files, deps, &error)) << error;
        std::map<std::string, Dependency> byName;
        for (const Dependency& d : deps) {
            EXPECT_TRUE(byName.emplace(d.name, d).second) << "listed twice: " << d.name;
        }
        if (order)
            *order = deps;
        return byName;
    }
};

} // namespace

TEST_F(GameFolder, TransitiveDependenciesWithStatusAndFirstNeed)
{
    // The map needs Engine, CityTex and BotPack; CityTex needs Engine and
    // Shared (in the cache only); Shared needs GoneSounds (missing); the
    // cache file is named in other letter case on disk.
    put("Maps/DM-City.ut2", usingPackages({"Engine", "CityTex", "BotPack"}));
    put("System/Engine.u", usingPackages({"Core"}));
    put("System/Core.u", usingPackages({}));
    put("Textures/citytex.UTX", usingPackages({"Engine", "Shared"}));
    put("Cache/ABCDEF-1.uxx", usingPackages({"GoneSounds", "Engine"}));
    put("Elsewhere/BotPack.u", usingPackages({})); // not on the Paths of [Core.System]
    // Shared.int has the same base name under another extension, and its key ABC-1 begins like
    // ABCDEF-1. Only the Shared.u line may supply the package.
    dir.write("Cache/Cache.ini", "[Cache]\r\nABC-1=Shared.int\r\nABCDEF-1=Shared.u\r\nBB-1=Other.u\r\n");

    std::vector<Dependency> order;
    const auto deps = resolve({dir / "Maps/DM-City.ut2"}, &order);
    // Engine, CityTex, BotPack, Core, Shared and GoneSounds; the given map is not among them.
    // ASSERT stops here on a wrong count, before order[2] could read past the end.
    ASSERT_EQ(deps.size(), 6u);
    EXPECT_EQ(deps.at("Engine").status, Status::Installed);
    EXPECT_EQ(plat::toNative(deps.at("Engine").where), plat::toNative(dir / "System/Engine.u"));
    // CityTex and Shared need Engine too, but the first package that asked for it is kept.
    EXPECT_EQ(deps.at("Engine").neededBy, "DM-City");
    EXPECT_EQ(deps.at("CityTex").status, Status::Installed);
    EXPECT_EQ(plat::toNative(deps.at("CityTex").where), plat::toNative(dir / "Textures/citytex.UTX"));
    EXPECT_EQ(deps.at("Core").neededBy, "Engine");
    EXPECT_EQ(deps.at("BotPack").status, Status::Missing);
    EXPECT_EQ(deps.at("Shared").status, Status::InCache);
    // For a cached package `where` holds the key from Cache.ini, not a path.
    EXPECT_EQ(deps.at("Shared").where, "ABCDEF-1");
    EXPECT_EQ(deps.at("Shared").neededBy, "CityTex");
    EXPECT_EQ(deps.at("GoneSounds").status, Status::Missing);
    EXPECT_EQ(deps.at("GoneSounds").neededBy, "Shared");
    // Breadth first: the map's own needs come first.
    EXPECT_EQ(order[0].name, "Engine");
    EXPECT_EQ(order[1].name, "CityTex");
    EXPECT_EQ(order[2].name, "BotPack");
}

TEST_F(GameFolder, CycleOfTwoPackagesEnds)
{
    put("Maps/DM-Loop.ut2", usingPackages({"PingA"}));
    put("System/PingA.u", usingPackages({"PingB"}));
    put("System/PingB.u", usingPackages({"PingA", "DM-Loop"}));
    const auto deps = resolve({dir / "Maps/DM-Loop.ut2"});
    // PingA and PingB. PingB also needs DM-Loop, but a file given to resolve() is not listed as a
    // dependency.
    ASSERT_EQ(deps.size(), 2u);
    EXPECT_EQ(deps.at("PingB").neededBy, "PingA");
    // Two files that need each other, both given.
    const auto both = resolve({dir / "System/PingA.u", dir / "System/PingB.u"});
    // PingA and PingB are both given, which leaves DM-Loop, found through the Maps line of the
    // ini.
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both.at("DM-Loop").status, Status::Installed);
}

TEST_F(GameFolder, DamagedFilesAreNamed)
{
    dir.write("Maps/DM-Bad.ut2", "not a package at all");
    put("Maps/DM-Ok.ut2", usingPackages({"Broken"}));
    // The explicit length 6 keeps the final zero byte, which a plain literal would drop. The bytes
    // are the little-endian tag and file version 128, so the file passes as a package but ends
    // inside its header.
    dir.write("System/Broken.u", std::string("\xC1\x83\x2A\x9E\x80\x00", 6));
    Resolver r(game, ini());
    std::vector<Dependency> deps;
    std::string error;
    EXPECT_FALSE(r.resolve({dir / "Maps/DM-Bad.ut2"}, deps, &error));
    EXPECT_NE(error.find("DM-Bad.ut2"), std::string::npos) << error;
    EXPECT_NE(error.find("is not a package"), std::string::npos) << error;
    // A damaged dependency is listed, with what is wrong with its file.
    deps.clear();
    // A damaged file fails the call only when it was given itself. Damage in a dependency goes
    // into its `problem`, and its status stays Installed because the file was found.
    EXPECT_TRUE(r.resolve({dir / "Maps/DM-Ok.ut2"}, deps, &error));
    ASSERT_EQ(deps.size(), 1u);
    EXPECT_EQ(deps[0].status, Status::Installed);
    EXPECT_NE(deps[0].problem.find("Broken.u: "), std::string::npos) << deps[0].problem;
}

TEST_F(GameFolder, NamesThatWouldLeaveTheFolderAreMissing)
{
    // This file really exists one level above System, so "../secret" would reach it if the name
    // were joined to that folder unchecked.
    dir.write("secret.u", "x");
    put("Maps/DM-Evil.ut2", usingPackages({"../secret", "..\\secret", "/etc/passwd", "*"}));
    for (const auto& [name, d] : resolve({dir / "Maps/DM-Evil.ut2"}))
        EXPECT_EQ(d.status, Status::Missing) << name;
}

TEST(SearchPaths, PathsOfCoreSystemRelativeToSystemElseTheUsualFolders)
{
    sorv::testing::TempDir dir;
    // Covers a section name in lower case, spaces around "=", an absolute folder and a bare
    // pattern. NoStar.u has no wildcard and yields no entry, so four lines give three paths.
    const std::string ini = dir.write("UT.ini", "[core.system]\nPaths=../Maps/*.unr\nPaths = C:\\Games\\Extra\\*.u\n"
                                                "Paths=NoStar.u\nPaths=*.u\n");
    const std::vector<SearchPath> p = searchPathsOf(ini, "D:\\UT\\");
    ASSERT_EQ(p.size(), 3u);
    // "../Maps/" is taken from D:\UT\System\, so the ".." removes System.
    EXPECT_EQ(p[0].folder, "D:\\UT\\Maps\\");
    EXPECT_EQ(p[0].pattern, "*.unr");
    EXPECT_EQ(p[1].folder, "C:\\Games\\Extra\\");
    EXPECT_EQ(p[2].folder, "D:\\UT\\System\\");
    // An ini that does not exist gives as many paths as the default list.
    EXPECT_EQ(searchPathsOf(dir / "none.ini", "D:\\UT\\").size(), defaultSearchPaths("D:\\UT\\").size());
    // The real main ini of each game.
    for (const char* rel : {"ut2004/System/UT2004.ini", "ut99/System/UnrealTournament.ini"}) {
        const std::vector<SearchPath> real = searchPathsOf(sorv::testing::realDataPath(rel), "G:\\Game\\");
        ASSERT_FALSE(real.empty()) << rel;
        EXPECT_EQ(real[0].folder, "G:\\Game\\System\\") << rel;
        EXPECT_EQ(real[0].pattern, "*.u") << rel;
    }
}

TEST(FolderIndex, ListsEachFolderOnce)
{
    sorv::testing::TempDir dir;
    dir.write("Maps/DM-A.ut2", "a");
    dir.write("Maps/dm-b.UT2", "b");
    FolderIndex index;
    // The search ignores letter case but returns the name as it is spelled on disk.
    EXPECT_EQ(index.find(dir / "Maps", "DM-B.ut2"), "dm-b.UT2");
    EXPECT_EQ(index.find(dir / "Maps/", "dm-a.ut2"), "DM-A.ut2");
    EXPECT_EQ(index.find(dir / "Maps", "DM-C.ut2"), "");
    EXPECT_EQ(index.find(dir / "Missing", "DM-C.ut2"), "");
    // Four lookups, two listings: "Maps" and "Maps/" share one, and the folder that does not exist
    // counts as the other.
    EXPECT_EQ(index.listings(), 2u);
}
