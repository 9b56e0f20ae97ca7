// SPDX-License-Identifier: GPL-3.0-or-later
// The package reader over packages written from the format notes, and over
// damaged and lying ones.
#include "pkgfile/Package.h"
#include "pkgfile/testing/PackageBuilder.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pkg;
using pkg::testing::PackageBuilder;
using pkg::testing::putIndex;
using pkg::testing::setU32;

namespace {

PackageBuilder mapWithNestedImports(std::uint16_t version)
{
    PackageBuilder b(version);
    const std::int32_t engine = b.uses("Engine");
    const std::int32_t tex = b.uses("CityTex");
    const std::int32_t group = b.object(tex, "Package", "Walls"); // a group inside a package
    b.object(group, "Texture", "Brick01");
    b.object(engine, "Class", "Actor");
    b.uses("engine"); // the same package in other letter case
    return b;
}

} // namespace

TEST(CompactIndex, RoundTripsAcrossEveryLength)
{
    for (std::int32_t v :
         {0, 1, -1, 63, -63, 64, 8191, 8192, 1048575, 1048576, 134217727, 134217728, 2147483647, -2147483647}) {
        std::string bytes;
        putIndex(bytes, v);
        const std::optional<CompactIndex> got = decodeCompactIndex(bytes);
        ASSERT_TRUE(got) << v;
        EXPECT_EQ(got->value, v);
        EXPECT_EQ(got->length, bytes.size()) << v;
        // Cut short, it is refused.
        EXPECT_FALSE(decodeCompactIndex(std::string_view(bytes).substr(0, bytes.size() - 1))) << v;
    }
    // A fifth byte that carries the value past 31 bits.
    EXPECT_FALSE(decodeCompactIndex(std::string("\x7F\xFF\xFF\xFF\xFF", 5)));
}

TEST(PackageReader, ReadsNamesImportsAndGuidOfEveryVersion)
{
    for (std::uint16_t version : {61, 64, 68, 69, 128}) {
        SCOPED_TRACE(version);
        const PackageBuilder b = mapWithNestedImports(version);
        std::string error;
        const std::optional<Package> p = parsePackage(b.bytes(), "DM-Test.ut2", &error);
        ASSERT_TRUE(p) << error;
        EXPECT_EQ(p->fileVersion, version);
        EXPECT_EQ(p->guid, b.guidText());
        ASSERT_EQ(p->imports.size(), 6u);
        EXPECT_EQ(p->name(p->imports[3].objectName), "Brick01");
        EXPECT_EQ(p->imports[3].outer, -3);
        // Top-level imports only, once each without regard to letter case.
        EXPECT_EQ(p->usedPackages(), (std::vector<std::string>{"Engine", "CityTex"}));
    }
}

TEST(PackageReader, ReadsUtf16NamesAndFilesOnDisk)
{
    std::string bytes = PackageBuilder(128).bytes();
    // A package with one name written in UTF-16: "Ab" and its zero.
    PackageBuilder b(128);
    b.uses("X");
    bytes = b.bytes();
    // Replace the name table (names "Core", "Package", "X") by a UTF-16 "Ab"
    // table of one name and point every import at it.
    std::string names;
    putIndex(names, -3);
    names += std::string("A\0b\0\0\0", 6);
    pkg::testing::putU32(names, 0);
    std::string imports;
    putIndex(imports, 0);
    putIndex(imports, 0);
    pkg::testing::putU32(imports, 0);
    putIndex(imports, 0);
    const std::uint32_t nameAt = std::uint32_t(bytes.size());
    bytes += names;
    const std::uint32_t importAt = std::uint32_t(bytes.size());
    bytes += imports;
    setU32(bytes, pkg::testing::kNameCountAt, 1);
    setU32(bytes, pkg::testing::kNameOffsetAt, nameAt);
    setU32(bytes, pkg::testing::kImportCountAt, 1);
    setU32(bytes, pkg::testing::kImportOffsetAt, importAt);
    std::string error;
    const std::optional<Package> p = parsePackage(bytes, "u16.u", &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->names, std::vector<std::string>{"Ab"});

    // The same bytes through a file, with more than one buffer of padding.
    sorv::testing::TempDir dir;
    const std::string path = dir.write("Big.utx", std::string(70000, 'x'));
    const PackageBuilder big = mapWithNestedImports(128);
    big.write(path, 200000);
    const std::optional<Package> fromFile = readPackage(path, &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(fromFile->usedPackages(), (std::vector<std::string>{"Engine", "CityTex"}));
    EXPECT_EQ(readPackageGuid(path), big.guidText());
}

TEST(PackageReader, RefusesDamagedAndLyingFilesNamingFileAndFault)
{
    const std::string good = mapWithNestedImports(128).bytes();
    const std::uint32_t size = std::uint32_t(good.size());
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "is not a package"},
        {"wrong tag", [](std::string& b) { b[0] = 'X'; }, "does not begin with the package tag"},
        {"cut in the header", [](std::string& b) { b.resize(30); }, "runs past the end of the file"},
        {"negative name count", [](std::string& b) { setU32(b, 12, 0xFFFFFFFF); }, "name table count -1 is negative"},
        {"name offset in the header", [](std::string& b) { setU32(b, 16, 8); }, "lies inside the header"},
        {"name offset past the end", [size](std::string& b) { setU32(b, 16, size + 10); },
         "lies beyond the end of the file"},
        {"name count too large", [](std::string& b) { setU32(b, 12, 0x7FFFFFFF); }, "does not fit in the file"},
        {"import count too large", [](std::string& b) { setU32(b, 28, 100000); }, "does not fit in the file"},
        {"negative import offset", [](std::string& b) { setU32(b, 32, 0x80000000); }, "lies inside the header"},
        {"export count too large",
         [](std::string& b) {
             setU32(b, 20, 0x10000000);
             setU32(b, 24, 40);
         },
         "does not fit in the file"},
        {"negative generation count", [](std::string& b) { setU32(b, 52, 0xFFFFFFFE); }, "generation count -2"},
        {"generations past the end", [](std::string& b) { setU32(b, 52, 0x01000000); }, "generation count"},
        {"cut inside the import table", [](std::string& b) { b.resize(b.size() - 3); }, "import table"},
        {"import names a name past the table", [](std::string& b) { b[b.size() - 1] = char(40); },
         "which is not in the name table"},
        {"import's outer past the imports", [](std::string& b) { setU32(b, b.size() - 5, std::uint32_t(-50)); },
         "not in the import table"},
        {"import's outer past the exports", [](std::string& b) { setU32(b, b.size() - 5, 3); },
         "not in the export table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(parsePackage(bytes, "DM-Bad.ut2", &error));
        EXPECT_EQ(error.rfind("DM-Bad.ut2: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(PackageReader, RefusesNameLengthsThatLie)
{
    PackageBuilder b(128);
    b.uses("Engine");
    const std::string good = b.bytes();
    // The first name's length byte lies right at the name table's offset.
    const std::size_t at = std::size_t(std::uint8_t(good[16])) | std::size_t(std::uint8_t(good[17])) << 8;
    for (std::int32_t length : {60, -60, 2000000000, -2000000000}) {
        SCOPED_TRACE(length);
        std::string bytes = good.substr(0, at);
        putIndex(bytes, length);
        bytes += good.substr(at + 1);
        std::string error;
        EXPECT_FALSE(parsePackage(bytes, "Lie.u", &error));
        EXPECT_NE(error.find("name 0 at byte"), std::string::npos) << error;
    }
    // Before version 64 a name without its closing zero runs to the end.
    PackageBuilder old(61);
    old.uses("Engine");
    std::string bytes = old.bytes();
    bytes.resize(bytes.size() - 16 - 20); // the heritage GUID and the imports
    std::string error;
    EXPECT_FALSE(parsePackage(bytes, "Old.u", &error));
}

TEST(PackageReader, FilesThatCannotBeReadAreNamed)
{
    sorv::testing::TempDir dir;
    std::string error;
    EXPECT_FALSE(readPackage(dir / "none.u", &error));
    EXPECT_EQ(error.rfind(dir / "none.u: cannot be opened: ", 0), 0u) << error;
    EXPECT_FALSE(readPackage(dir.path(), &error));
    EXPECT_NE(error.find(dir.path()), std::string::npos);
    // The GUID alone needs only the header: tables that lie do not matter.
    std::string bytes = mapWithNestedImports(128).bytes();
    setU32(bytes, pkg::testing::kNameCountAt, 0x7FFFFFFF);
    dir.write("Lying.u", bytes);
    EXPECT_TRUE(readPackageGuid(dir / "Lying.u"));
    EXPECT_FALSE(readPackage(dir / "Lying.u"));
    // Before version 68 an empty heritage table names no GUID.
    std::string old = PackageBuilder(61).bytes();
    setU32(old, 36, 0);
    dir.write("NoGuid.u", old);
    EXPECT_FALSE(readPackageGuid(dir / "NoGuid.u", &error));
    EXPECT_NE(error.find("names no GUID"), std::string::npos);
}
