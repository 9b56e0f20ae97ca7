// Writes the fuzz target's seed corpus with the demo writer: one file per packet form.
#include "packreader/testing/DemoWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace vt = vandrel::testing;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vandrel_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::string engine = vt::packageMessage({"Engine", "Engine.u", 1572864, "0A1B2C3D4E5F60718293A4B5C6D7E8F9", 1, 1});
    const std::string core = vt::packageMessage({"Core", "Core.u", 421376, "11111111222222223333333344444444", 2, 0});
    const std::string welcome = vt::welcomeMessage("DM-Rankin", 30);
    int n = 0;
    auto save = [&](const vt::DemoWriter &w, const char *name) {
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
    for (std::uint8_t t : {0x20, 0x10, 0x40, 0x08, 0x04, 0x80}) {
        vt::DemoWriter w;
        w.addMessages({engine});
        vt::Packet p;
        p.fullSize = true;
        p.reDecode = true;
        p.terminator = t;
        p.messages = {core, welcome};
        w.add(p);
        save(w, ("re-decode-" + std::to_string(t)).c_str());
    }
    {
        vt::DemoWriter w;
        vt::Packet p;
        for (const std::string &m : {engine, core, std::string("A   B  C"), welcome})
            p.messages.emplace_back(m, vt::LengthForm::TwoBytes);
        w.add(p);
        w.add(p);
        save(w, "dump-form");
    }
    {
        vt::DemoWriter w;
        w.addMessages({engine, "PKG=Long XXX=" + std::string(290, 'y'), welcome});
        w.addBytes({1, 2, 3, 4, 5});
        save(w, "long-and-cut");
    }
    {
        vt::DemoWriter w;
        w.addMessages({welcome, engine});
        save(w, "welcome-first");
    }
    return 0;
}
