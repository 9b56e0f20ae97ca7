// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz target's seed corpus with the demo writer: one file per packet form.
#include "packreader/testing/DemoWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vt = vandrel::testing;

// Writes a numbered set of demo files into the folder given as the only argument, creating the
// folder if needed. A few package and welcome messages are made once and shared; each block then
// puts them into a fresh writer in a different packet form and hands it to save. Any other number
// of arguments prints the usage and returns 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vandrel_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::string engine = vt::packageMessage(
        {"Engine", "Engine.u", 1572864, "0A1B2C3D4E5F60718293A4B5C6D7E8F9", 1, 1});
    const std::string core = vt::packageMessage({"Core", "Core.u", 421376, "11111111222222223333333344444444", 2, 0});
    const std::string welcome = vt::welcomeMessage("DM-Rankin", 30);
    int n = 0;
    // Holds n by reference, so the number rises with each file: the first is "0-plain.demo4".
    // Moving a block therefore renames the files after it.
    auto save = [&](const vt::DemoWriter& w, const char* name) {
        w.write(dir / (std::to_string(n++) + "-" + name + ".demo4"));
    };

    {
        vt::DemoWriter w;
        w.addMessages({"PKG=Core FNA=Core.u SIZ=42", engine, core, welcome});
        save(w, "plain");
    }
    {
        vt::DemoWriter w;
        w.addMessages({engine, core, "pkg=x SIZE=1 SIZX=2 GUI", welcome}, 1);
        w.addFillerFrames(3, 100);
        save(w, "spread");
    }
    {
        vt::DemoWriter w;
        w.addMessages({engine, core, welcome}, 2, true);
        save(w, "full-size");
    }
    // Each terminator has a different single bit set and gets its own file, named by its decimal
    // value: 0x20 gives "re-decode-32".
    for (std::uint8_t t : {0x20, 0x10, 0x40, 0x08, 0x04, 0x80}) {
        vt::DemoWriter w;
        w.addMessages({engine});
        vt::Packet p;
        p.fullSize = true;
        p.reDecode = true;
        p.terminator = t;
        p.messages = {core, welcome};
        w.add(p);
        // The joined name is a temporary that lives until the call returns, so its c_str() stays
        // valid inside save.
        save(w, ("re-decode-" + std::to_string(t)).c_str());
    }
    {
        vt::DemoWriter w;
        vt::Packet p;
        // The literal has to be wrapped in std::string because a braced list in a range for needs
        // elements of one type.
        for (const std::string& m : {engine, core, std::string("A   B  C"), welcome})
            p.messages.emplace_back(m, vt::LengthForm::TwoBytes);
        w.add(p);
        // The same packet goes in twice, so each of its messages occurs again later in the file.
        w.add(p);
        save(w, "dump-form");
    }
    {
        vt::DemoWriter w;
        // The message is 13 + 290 = 303 characters long, more than a single byte can count.
        w.addMessages({engine, "PKG=Long XXX=" + std::string(290, 'y'), welcome});
        w.addBytes({1, 2, 3, 4, 5});
        save(w, "long-and-cut");
    }
    {
        vt::DemoWriter w;
        // The reverse of the usual order: the welcome message comes before the package.
        w.addMessages({welcome, engine});
        save(w, "welcome-first");
    }
    {
        // Packets of 0 to 9 bytes between messages in the dump's form; the last ones end in two bytes.
        vt::DemoWriter w;
        vt::Packet p;
        p.messages.emplace_back(core, vt::LengthForm::TwoBytes);
        w.add(p);
        for (std::size_t size = 1; size <= 9; ++size) {
            std::vector<std::uint8_t> bytes(size, 0x41);
            // The last byte is 0x04 at each size: size 1 gives 04 alone, size 3 gives 41 41 04.
            bytes.back() = 0x04;
            w.addRawPacket(bytes);
        }
        w.add(p);
        save(w, "short-packets");
    }
    {
        // A welcome message whose length byte passes the packet's end.
        vt::DemoWriter w;
        w.addMessages({engine});
        vt::Packet p;
        // The second byte is the length, 100. It has to stay greater than what follows it, so a
        // much longer welcome text would spoil this case.
        std::vector<std::uint8_t> region{0x80, 100};
        for (char ch : welcome)
            region.push_back(static_cast<std::uint8_t>(ch));
        region.push_back(0);
        p.decoded = region;
        w.add(p);
        save(w, "welcome-bad-length");
    }
    return 0;
}
