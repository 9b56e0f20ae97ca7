// SPDX-License-Identifier: GPL-3.0-or-later
// The installed package's GUID from its header, and the cache entry of a
// GUID in Cache.ini.
#include "demo/PackageVersion.h"
#include "demo/tests/PackageWriter.h"
#include "pkgfile/Package.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sorv;
using sorv::testing::Guid;
using sorv::testing::packageBytes;

namespace {

// These tests build package files and cache indexes out of literal data and compare what the demo
// code reads from them with known answers. For the GUID tests, bytes from packageBytes() go to
// disk through the fixture's write(), and readPackageGuid() must give back the text of the GUID
// they were made with, or nothing. For the cache tests, a CCfgIO filled from a string or a real
// Cache.ini is searched by cacheEntryOf(), whose answer is a position in section Cache. The
// real-data test skips itself when the game files are absent.
const Guid kGuid{0x77C5FE37, 0x436E3AA5, 0x5D7AA28C, 0xF9F82818};
// The same four DWORDs as kGuid in the order a to d, eight digits each; the two constants must be
// changed together.
const char* const kGuidText = "77C5FE37436E3AA55D7AA28CF9F82818";

class PackageFiles : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so no test finds files written by another
    // through this member.
    sorv::testing::TempDir dir;
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.path() + "/" + name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a reader opens the returned path. Binary mode keeps bytes such as 0x0A from being
        // translated.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

} // namespace

TEST(GuidText, FourDwordsInUpperCaseHex)
{
    std::string bytes;
    // The first DWORD checks zero padding. The second lies in the bytes as 4E 3D 2C 1B and must
    // read 1B2C3D4E, so the reader has to take each DWORD as little-endian.
    sorv::testing::putGuid(bytes, Guid{0x0000000A, 0x1B2C3D4E, 0xFFFFFFFF, 0x00000000});
    EXPECT_EQ(guidText(bytes), "0000000A1B2C3D4EFFFFFFFF00000000");
    // One byte short of the 16 a GUID takes: no text at all, not a partial one.
    EXPECT_EQ(guidText(bytes.substr(0, 15)), "");
}

TEST(GuidText, SameGuidIgnoresLetterCaseOnly)
{
    EXPECT_TRUE(sameGuid(kGuidText, "77c5fe37436e3aa55d7aa28cf9f82818"));
    EXPECT_FALSE(sameGuid(kGuidText, "77C5FE37436E3AA55D7AA28CF9F82819"));
    // 31 digits: a prefix of a GUID is not the same GUID.
    EXPECT_FALSE(sameGuid(kGuidText, "77C5FE37436E3AA55D7AA28CF9F8281"));
    EXPECT_FALSE(sameGuid("", ""));
}

TEST_F(PackageFiles, GuidOnBothSidesOfVersion68)
{
    struct Case {
        std::uint16_t version;
        // Entries written before kGuid in the heritage table; packageBytes() leaves them out from
        // version 68 on.
        std::vector<Guid> older;
    };
    const Case cases[] = {
        {61, {}},                                   // UT's older packages: one heritage entry
        {66, {Guid{1, 2, 3, 4}, Guid{5, 6, 7, 8}}}, // the last of three entries
        {67, {Guid{9, 9, 9, 9}}},
        {68, {}},  // UT
        {69, {}},  // UT
        {119, {}}, // UT2003
        {128, {}}, // UT2004
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Version 66 gives count 3 and table offset 44 + 64 = 108, so the expected GUID starts at
        // 108 + 2 * 16 = 140.
        const std::string path = write("P" + std::to_string(c.version) + ".u", packageBytes(c.version, kGuid, c.older));
        const std::optional<std::string> guid = readPackageGuid(path);
        ASSERT_TRUE(guid);
        EXPECT_EQ(*guid, kGuidText);
        const auto header = pkg::parsePackage(packageBytes(c.version, kGuid, c.older), "P.u", nullptr,
                                              pkg::Parts::Header);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->fileVersion, c.version);
        // The values packageBytes() writes in every header: 29 as the licensee version, 5 and 600
        // as the last count and offset pair.
        EXPECT_EQ(header->licenseeVersion, 29);
        EXPECT_EQ(header->importCount, 5);
        EXPECT_EQ(header->importOffset, 600);
    }
}

TEST_F(PackageFiles, FilesThatNameNoGuid)
{
    std::string emptyHeritage = packageBytes(60, kGuid);
    // The header before the heritage count is 4 + 2 + 2 + 4 + 6 * 4 = 36 bytes long; the table
    // offset follows at 40.
    emptyHeritage.replace(36, 4, std::string(4, '\0')); // heritage count 0
    std::string farHeritage = packageBytes(60, kGuid);
    // Little-endian 0x7FFFFFF0 in a file of 124 bytes. Adding the 16 bytes of an entry gives
    // 0x80000000, just past a signed 32-bit range, so a bounds check must not wrap.
    farHeritage.replace(40, 4, std::string("\xF0\xFF\xFF\x7F", 4)); // offset beyond the file
    // Header, filler and only the first 8 of the entry's 16 bytes.
    const std::string cutTable = packageBytes(60, kGuid).substr(0, 44 + 64 + 8);

    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cuts sit one byte before a boundary: a version 128 header ends at 36 + 16 = 52, an older
    // one at 36 + 8 = 44.
    const Case cases[] = {
        {"wrong tag", packageBytes(128, kGuid, {}, 64, 0x9E2A83C2)},
        {"text file", "This is not a package, only some text long enough to fill a header."},
        {"empty", ""},
        {"header cut before the GUID", packageBytes(128, kGuid).substr(0, 51)},
        {"old header cut", packageBytes(60, kGuid).substr(0, 43)},
        {"no heritage entry", emptyHeritage},
        {"heritage beyond the end", farHeritage},
        {"heritage entry cut", cutTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(readPackageGuid(write("x.u", c.bytes)));
    }
    EXPECT_FALSE(readPackageGuid(dir.path() + "/missing.u"));
    EXPECT_FALSE(readPackageGuid(dir.path())); // a folder
}

TEST(CacheEntry, BareAndNumberedKeys)
{
    CCfgIO index;
    // Entries of section Cache count from 1: the bare key is 1, the -1 and -2 keys are 2 and 3,
    // the key with an extra digit is 4 and the -x key is 5.
    index.parse("[Cache]\r\n"
                "D49A401645A67F44A042CEB0208415DC=CTF-420-OutForBlood.unr\r\n"
                "77C5FE37436E3AA55D7AA28CF9F82818-1=WeaponsOfPowerTextures.utx\r\n"
                "77c5fe37436e3aa55d7aa28cf9f82818-2=WeaponsOfPowerTextures.utx\r\n"
                "77C5FE37436E3AA55D7AA28CF9F828180=Longer.u\r\n"
                "11111111222222223333333344444444-x=Odd.u\r\n"
                "[Other]\r\n"
                "5852B1D7496A80250DBAC9B5A8640AEE=NotCache.u\r\n");
    struct Case {
        const char* guid;
        std::int32_t generation;
        // The expected entry, counted from 1; 0 means that none belongs to the GUID.
        int position;
    };
    const Case cases[] = {
        {"D49A401645A67F44A042CEB0208415DC", 0, 1}, // UT: the bare GUID
        {"d49a401645a67f44a042ceb0208415dc", 7, 1},
        {kGuidText, 2, 3}, // the generation's entry
        {kGuidText, 1, 2},
        {kGuidText, 5, 2},                          // no such generation: the first
        {"77C5FE37436E3AA55D7AA28CF9F8281", 1, 0},  // a shorter text is no GUID of it
        {"11111111222222223333333344444444", 0, 5}, // an unreadable number still matches
        {"5852B1D7496A80250DBAC9B5A8640AEE", 0, 0}, // only section Cache counts
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.guid) + " gen " + std::to_string(c.generation));
        EXPECT_EQ(cacheEntryOf(index, c.guid, c.generation), c.position);
    }
}

TEST(CacheEntry, RealUt2004CacheIni)
{
    if (!sorv::testing::realDataAvailable())
        GTEST_SKIP() << "real game files absent";
    CCfgIO index;
    ASSERT_TRUE(index.readCfg("Cache.ini", sorv::testing::realDataPath("ut2004/Cache/")));
    const int at = cacheEntryOf(index, "fab1a7cb48f6c4933464c9aaf2d8339f", 1);
    // Stops here on 0, so that the lookup below only runs with a real position.
    ASSERT_GT(at, 0);
    EXPECT_EQ(index.getValueIdx("Cache", at), "DM-sHoK-Saloon2k4-V.ut2");
}
