// SPDX-License-Identifier: GPL-3.0-or-later
// sample-demos: writes a few demo files into a sample game folder, for the Demo tab.
#include "packreader/testing/DemoWriter.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vandrel::testing::DemoOptions;
using vandrel::testing::PackageEntry;
using vandrel::testing::packageMessage;
using vandrel::testing::welcomeMessage;

namespace {

const char kUsage[] = "Usage: sample-demos GAMEFOLDER [--folder NAME] [--ext EXT]\n"
                      "\n"
                      "Writes sample demos into GAMEFOLDER/NAME (default Demos) with the extension EXT\n"
                      "(default demo4; dem for UT2003). They use packages of the sample installation\n"
                      "(System, Textures, Maps, StaticMeshes, Sounds, Animations and one cached .uxx file)\n"
                      "and some that it lacks.\n";

// Installed in the sample game folder.
const std::vector<PackageEntry> kInstalled = {
    {"Core", "Core.u", 421376, "A81F0B7242D811D9B7A6C2D3E4F50001", 1, 1},
    {"Engine", "Engine.u", 1572864, "A81F0B7242D811D9B7A6C2D3E4F50002", 1, 1},
    {"UnrealGame", "UnrealGame.u", 1135616, "A81F0B7242D811D9B7A6C2D3E4F50003", 1, 1},
    {"XGame", "XGame.u", 2416640, "A81F0B7242D811D9B7A6C2D3E4F50004", 1, 1},
    {"2K4Menus", "2K4Menus.utx", 5922816, "A81F0B7242D811D9B7A6C2D3E4F50005", 1, 0},
    {"AlienTech", "AlienTech.usx", 3187712, "A81F0B7242D811D9B7A6C2D3E4F50006", 2, 0},
    {"AnnouncerMain", "AnnouncerMain.uax", 7340032, "A81F0B7242D811D9B7A6C2D3E4F50007", 1, 0},
    {"HumanMaleA", "HumanMaleA.ukx", 4456448, "A81F0B7242D811D9B7A6C2D3E4F50008", 1, 0},
    {"BonusSkins", "5C1E7B2A4F7D11D9A0B1C2D3E4F50617.uxx", 3000, "5C1E7B2A4F7D11D9A0B1C2D3E4F50617", 1, 0},
};
// Kept apart from kInstalled because the samples place it differently: after the installed
// packages, before them, or not at all.
const PackageEntry kRankin = {"DM-Rankin", "DM-Rankin.ut2", 9519104, "A81F0B7242D811D9B7A6C2D3E4F50009", 1, 0};

// Not installed in the sample game folder.
const PackageEntry kDeck17 = {
    "DM-Deck17Remix", "DM-Deck17Remix.ut2", 6815744, "3E4D5C6B7A8911D9A1B2C3D4E5F60011", 3, 0};
// The Deck17-TDM sample picks entries 0 and 2 by index, so reordering or removing entries changes
// that demo.
const std::vector<PackageEntry> kMissing = {
    {"CoolSkins", "CoolSkins.utx", 1048576, "3E4D5C6B7A8911D9A1B2C3D4E5F60012", 1, 0},
    {"MutBonusPack", "MutBonusPack.u", 262144, "3E4D5C6B7A8911D9A1B2C3D4E5F60013", 2, 1},
    {"ClanLogos", "9A8B7C6D5E4F30211F0E0D0C0B0A0908.uxx", 524288, "9A8B7C6D5E4F30211F0E0D0C0B0A0908", 1, 0},
    {"HitSounds", "HitSounds.uax", 98304, "3E4D5C6B7A8911D9A1B2C3D4E5F60014", 1, 0},
};
const std::vector<PackageEntry> kDeck17Extras = {
    {"Deck17Textures", "Deck17Textures.utx", 2097152, "3E4D5C6B7A8911D9A1B2C3D4E5F60015", 1, 0},
    {"Deck17Meshes", "Deck17Meshes.usx", 1572864, "3E4D5C6B7A8911D9A1B2C3D4E5F60016", 1, 0},
    {"Deck17Sounds", "Deck17Sounds.uax", 786432, "3E4D5C6B7A8911D9A1B2C3D4E5F60017", 1, 0},
};

// Flattens the groups in the order given, one message per package, and puts the welcome message
// last. Rankin-Duel, for example, has 9 installed packages, 1 map and 4 missing ones, which makes
// 14 package messages and 15 in all.
std::vector<std::string> messagesFor(const std::vector<std::vector<PackageEntry>>& groups, const std::string& level,
                                     int tickRate)
{
    std::vector<std::string> messages;
    for (const auto& group : groups)
        for (const PackageEntry& p : group)
            messages.push_back(packageMessage(p));
    messages.push_back(welcomeMessage(level, tickRate));
    return messages;
}

} // namespace

int main(int argc, char** argv)
{
    std::string game, folder = "Demos", ext = "demo4";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help ends the run as soon as it is reached, but a wrong argument before it has already
        // returned 2.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The value is taken as it stands, even if it begins with a hyphen. An option in last
        // place has no value, fails this test and the next one, and ends in the usage text.
        if ((arg == "--folder" || arg == "--ext") && i + 1 < argc) {
            (arg == "--folder" ? folder : ext) = argv[++i];
        } else if (game.empty() && !arg.empty() && arg[0] != '-') {
            // Only one game folder is accepted: a second one finds game already filled and falls
            // through to the error branch, as an empty argument does.
            game = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (game.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    try {
        // With std::filesystem an absolute folder replaces the game folder here instead of being
        // appended to it.
        const fs::path dir = fs::path(game) / folder;
        // Creates the missing parents too, the game folder included, and accepts folders that
        // already exist.
        fs::create_directories(dir);
        struct Sample {
            std::string name;
            std::vector<std::string> messages;
            DemoOptions options;
        };
        // The three samples differ in level, tick rate, options and the order of their packages.
        // Each mixes installed packages with some of the missing ones, so a reader of the demos
        // meets both kinds.
        const std::vector<Sample> samples = {
            {"Rankin-Duel", messagesFor({kInstalled, {kRankin}, kMissing}, "DM-Rankin", 30), {0, false, 40}},
            {"Deck17-TDM",
             messagesFor({kInstalled, {kDeck17}, kDeck17Extras, {kMissing[0], kMissing[2]}}, "DM-Deck17Remix", 20),
             {4, false, 25}},
            {"Rankin-LAN",
             messagesFor({{kRankin}, kInstalled, kMissing, kDeck17Extras}, "DM-Rankin", 35),
             {0, true, 60}},
        };
        for (const Sample& sample : samples) {
            // The dot is added here, so ext is expected without one: "demo4" gives
            // "Rankin-Duel.demo4", while ".dem" would give two dots.
            const fs::path path = dir / (sample.name + "." + ext);
            vandrel::testing::writeDemo(path, sample.messages, sample.options);
            // Printed only after writeDemo has returned, so when a later sample throws, the paths
            // already listed are those of the demos finished before it.
            std::printf("%s\n", path.string().c_str());
        }
    } catch (const std::exception& e) {
        // Failures while creating the folder or writing a demo end here with status 1, which keeps
        // them apart from the 2 for wrong arguments.
        std::fprintf(stderr, "sample-demos: %s\n", e.what());
        return 1;
    }
    return 0;
}
