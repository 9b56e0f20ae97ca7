// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the package reader's seed corpus into the folder named on the
// command line: packages of the games' file versions with nested imports.
#include "pkgfile/testing/PackageBuilder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pkgfile_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (std::uint16_t version : {61, 64, 68, 69, 119, 128}) {
        pkg::testing::PackageBuilder b(version, version);
        const std::int32_t engine = b.uses("Engine");
        const std::int32_t tex = b.uses("CityTex");
        b.object(b.object(tex, "Package", "Walls"), "Texture", "Brick01");
        b.object(engine, "Class", "Actor");
        b.uses("Core");
        b.write(folder + "/v" + std::to_string(version) + ".u", 8);
    }
    return 0;
}
