// SPDX-License-Identifier: GPL-3.0-or-later
// Lays out the fixtures of the real-window test of the package list's cache
// lines and of the first run's game search: a UT2003 installation whose
// demo needs five packages that the cache holds and one that is missing,
// with its program folder; and a home folder whose Steam names a second
// library holding UT2004.
//
//   find-fixture demo TOOL GAME     program folder TOOL, game folder GAME
//   find-fixture steam HOME LIBRARY the home's Steam names LIBRARY
#include "demo/tests/PackageWriter.h"
#include "packreader/testing/DemoWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
namespace dw = vandrel::testing;
using sorv::testing::guidFromText;
using sorv::testing::packageBytes;

namespace {

void write(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

struct Cached {
    const char* name;
    const char* file;
    const char* guid;
};
const Cached kCached[] = {
    {"Alpha", "Alpha.utx", "A1A1A1A1B2B2B2B2C3C3C3C3D4D4D4D4"},
    {"Bravo", "Bravo.u", "B1B1B1B1C2C2C2C2D3D3D3D3E4E4E4E4"},
    {"Charlie", "Charlie.usx", "C1C1C1C1D2D2D2D2E3E3E3E3F4F4F4F4"},
    {"Delta", "Delta.uax", "D1D1D1D1E2E2E2E2F3F3F3F3A4A4A4A4"},
    {"Echo", "Echo.ukx", "E1E1E1E1F2F2F2F2A3A3A3A3B4B4B4B4"},
};

int demoFixture(const fs::path& tool, const fs::path& game)
{
    write(game / "System/UT2003.ini", "[Engine.Engine]\r\n");
    write(game / "System/User.ini", "[DefaultPlayer]\r\nName=Player\r\n");
    std::string index = "[Cache]\r\n";
    std::vector<std::string> messages;
    for (const Cached& c : kCached) {
        const std::string key = std::string(c.guid) + "-1";
        index += key + "=" + c.file + "\r\n";
        write(game / "Cache" / (key + ".uxx"), packageBytes(119, guidFromText(c.guid)) + c.name);
        messages.push_back(dw::packageMessage(dw::PackageEntry{c.name, c.file, 4096, c.guid, 1, 0}));
    }
    write(game / "Cache/Cache.ini", index);
    messages.push_back(
        dw::packageMessage(dw::PackageEntry{"Gone", "Gone.u", 2048, "0F0F0F0F1E1E1E1E2D2D2D2D3C3C3C3C", 1, 0}));
    messages.push_back(dw::welcomeMessage("DM-Antalus", 20));
    fs::create_directories(game / "System");
    dw::writeDemo(game / "System/match.dem", messages);
    for (const char* folder : {"Textures", "Maps", "StaticMeshes", "Sounds", "Animations", "Music", "KarmaData"})
        fs::create_directories(game / folder);
    // A stand-in game that writes its arguments, one a line, to launch.log beside it.
    write(game / "System/ut2003-stand-in", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/launch.log\"\n");
    fs::permissions(game / "System/ut2003-stand-in", fs::perms::owner_all, fs::perm_options::add);
    const std::string g = game.string() + "\\";
    write(tool / "Sorv2004.ini", "[Sorv.Default]\r\nUGame=UT2003\r\n\r\n[Sorv.Paths]\r\nUPath=" + g +
                                     "\r\nUExec=System\\ut2003-stand-in\r\nUParms=\r\nUEdExec=System\\UnrealEd.exe\r\n"
                                     "UEdParms=\r\nSorvPath=" +
                                     tool.string() +
                                     "\\\r\nUDemos=System\\\r\n\r\n"
                                     "[Sorv.Cache.Extensions]\r\nu=System\\\r\nint=System\\\r\nut2=Maps\\\r\n"
                                     "utx=Textures\\\r\nogg=Music\\\r\nuax=Sounds\\\r\nusx=StaticMeshes\\\r\n"
                                     "ukx=Animations\\\r\nka=KarmaData\\\r\n");
    return 0;
}

int steamFixture(const fs::path& home, const fs::path& library)
{
    write(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + (home / ".local/share/Steam").string() +
              "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() + "\"\n\t}\n}\n");
    write(library / "steamapps/common/Unreal Tournament 2004/System/UT2004.ini", "[Engine.Engine]\r\n");
    write(library / "steamapps/common/Unreal Tournament 2004/System/UT2004.exe", "MZ");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "demo")
        return demoFixture(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "steam")
        return steamFixture(argv[2], argv[3]);
    std::fprintf(stderr, "usage: find-fixture demo TOOL GAME | steam HOME LIBRARY\n");
    return 2;
}
