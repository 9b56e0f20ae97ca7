// SPDX-License-Identifier: MIT
// The built library as a program meets it: loaded by name, bound by name, plain export names.
#include "VdTestSupport.h"

#include <array>
#include <cstdio>
#include <set>
#include <sstream>

using namespace vdtest;
namespace vt = vandrel::testing;

namespace {

const std::set<std::string> kExports = {"FindFirstPack",         "FindNextPack",   "FindClosePack",
                                        "Vd_DecodeSinglePacket", "Vd_GetFileInfo", "Vd_SetMessageHandler"};

// The folder of the running test program, where the build puts the library too.
std::string programFolder()
{
    return fs::path(portable::executablePath()).parent_path().string();
}

// The result values are part of the interface that callers bind by name.
static_assert(VD_RECORD == 1 && VD_CLOSED == 1 && VD_WALK_END == 0 && VD_OK == 0 && VD_FILE_ERROR == -2 &&
              VD_REFUSED == -2 && VD_END_OF_FILE == -3);

#if !defined(_WIN32) // the Windows build checks the DLL's export table with objdump
bool haveNm()
{
    return std::system("command -v nm >/dev/null 2>&1") == 0;
}

// Every defined dynamic symbol of the library: exactly the exports, under their plain names.
TEST(Exports, DefinedNamesAreExactlyTheExports)
{
    if (!haveNm())
        GTEST_SKIP() << "nm is not installed";
    const std::string library = programFolder() + "/libVandrel.so";
    ASSERT_TRUE(fs::exists(library)) << library;
    FILE* pipe = ::popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> functions, others;
    std::array<char, 512> line;
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe)) {
        std::istringstream in(line.data());
        std::string address, type, name;
        in >> address >> type >> name;
        (type == "T" ? functions : others).insert(name);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(functions, kExports);
    // Nothing else but the linker's own markers.
    for (const std::string& name : others)
        EXPECT_TRUE(name == "_edata" || name == "_end" || name == "__bss_start" || name == "_init" || name == "_fini")
            << name;
}

#endif

// The program's way: load the file by name from its own folder and bind the functions by name.
TEST(Exports, LoadedByNameAndBoundByName)
{
    TempDir dir;
    vt::writeDemo(dir.path() / "bound.demo4", {vt::packageMessage({"Engine", "Engine.u", 1572864, "GUIDENGINE", 1, 1}),
                                               vt::welcomeMessage("DM-Rankin", 30)});

    const std::string library = programFolder() + "/" + portable::sharedLibraryName("Vandrel");
    portable::Library handle(library);
    ASSERT_TRUE(handle.loaded()) << handle.error();
    for (const std::string& name : kExports)
        EXPECT_NE(handle.symbol(name.c_str()), nullptr) << name;
    auto first = reinterpret_cast<PFN_FindFirstPack>(handle.symbol("FindFirstPack"));
    auto next = reinterpret_cast<PFN_FindNextPack>(handle.symbol("FindNextPack"));
    auto close = reinterpret_cast<PFN_FindClosePack>(handle.symbol("FindClosePack"));
    auto setHandler = reinterpret_cast<PFN_Vd_SetMessageHandler>(handle.symbol("Vd_SetMessageHandler"));
    ASSERT_TRUE(first && next && close && setHandler);

    capturedMessages().clear();
    setHandler(captureHandler);
    Record r;
    EXPECT_EQ(first("bound.demo4", dir.folder().c_str(), &r.info), VD_RECORD);
    EXPECT_EQ(entryOf(r), (Entry{"Engine", "Engine.u", "GUIDENGINE", 1572864, 1, 1}));
    EXPECT_EQ(next(&r.info), VD_WALK_END);
    EXPECT_STREQ(r.level, "DM-Rankin");
    EXPECT_EQ(r.info.nTickRate, 30);
    EXPECT_EQ(close(), VD_CLOSED);
    EXPECT_EQ(first("missing.demo4", dir.folder().c_str(), &r.info), VD_FILE_ERROR);
    EXPECT_EQ(close(), VD_CLOSED);
    ASSERT_EQ(capturedMessages().size(), 1u);
    EXPECT_EQ(capturedMessages()[0].title, "UTVandrel");
    setHandler(nullptr);
}

} // namespace
