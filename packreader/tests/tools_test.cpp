// SPDX-License-Identifier: MIT
// The command-line tools built beside the library: vandrel-info and sample-demos.
#include "VdTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <set>

using namespace vdtest;
namespace vt = vandrel::testing;

namespace {

// Resolves the running test program's own path, so the tools are looked up in the folder the tests
// were built into, whatever the working directory is. The /proc link ties this to Linux; canonical
// throws if it cannot be resolved.
std::string programFolder()
{
    return fs::canonical("/proc/self/exe").parent_path().string();
}

// Result of one finished tool. The status is its exit code, or -1 when the command did not exit
// normally; both texts are complete copies, so a later run does not change them.
struct ToolRun {
    int status;
    std::string out, err;
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char ch : s)
        q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Builds one shell command from quoted parts, runs it to its end and collects what it wrote. The
// output files have fixed names in the given folder, so each run replaces those of the run before.
ToolRun run(const TempDir& dir, const std::string& program, const std::vector<std::string>& args)
{
    // A tool that waits is stopped, so the test fails instead of hanging.
    const std::string stopper = fs::exists("/usr/bin/timeout") ? "/usr/bin/timeout 20 " : "";
    // The stopper goes in unquoted because it is a command and its argument. When it ends a tool
    // after 20 seconds it exits with 124, which none of the expected statuses equals.
    std::string command = stopper + quoted(programFolder() + "/" + program);
    for (const std::string& a : args)
        command += " " + quoted(a);
    const fs::path out = dir.path() / "out.txt", err = dir.path() / "err.txt";
    // The two streams are kept apart so a test can require one of them to be empty. Input comes
    // from /dev/null, so a tool that reads it sees the end at once.
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
    // system returns a wait status, not an exit code: an exit with 1 arrives as 256 on Linux.
    // Hence the macros below.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

class VandrelInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second package is written by hand to carry what is hard to print: a quote, a
        // backslash, a byte above 127, a negative number and no GUI key. The welcome message comes
        // last because the walk stops there.
        vt::writeDemo(m_dir.path() / "duel.demo4",
                      {vt::packageMessage({"Engine", "Engine.u", 1572864, "0A1B2C3D4E5F60718293A4B5C6D7E8F9", 1, 1}),
                       "PKG=Odd\"Name\\ FNA=caf\xE9.utx SIZ=300 GEN=4 FLA=-1", vt::welcomeMessage("DM-Rankin", 30)});
        m_demo = (m_dir.path() / "duel.demo4").string();
    }
    TempDir m_dir;
    std::string m_demo;
};

TEST_F(VandrelInfo, JsonHoldsWhatTheDemoCarries)
{
    ToolRun r = run(m_dir, "vandrel-info", {"--json", m_demo});
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared as a whole, so key order, spacing and the final newline are part of what is tested.
    // The quote and backslash must come out escaped, byte E9 as the UTF-8 pair C3 A9, and the
    // missing GUI key as an empty guid.
    EXPECT_EQ(r.out, "{\n"
                     "  \"demo\": \"" +
                         m_demo +
                         "\",\n"
                         "  \"level\": \"DM-Rankin\",\n"
                         "  \"tickRate\": 30,\n"
                         "  \"packages\": [\n"
                         "    {\"name\": \"Engine\", \"fileName\": \"Engine.u\", \"size\": 1572864, "
                         "\"guid\": \"0A1B2C3D4E5F60718293A4B5C6D7E8F9\", \"generation\": 1, \"flags\": 1},\n"
                         "    {\"name\": \"Odd\\\"Name\\\\\", \"fileName\": \"caf\xC3\xA9.utx\", \"size\": 300, "
                         "\"guid\": \"\", \"generation\": 4, \"flags\": -1}\n"
                         "  ]\n"
                         "}\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(VandrelInfo, TextListsLevelTickRateAndPackages)
{
    ToolRun r = run(m_dir, "vandrel-info", {m_demo});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Level:     DM-Rankin\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Tick rate: 30\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Packages:  2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Engine     Engine.u  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1572864  0A1B2C3D4E5F60718293A4B5C6D7E8F9           1           1\n"), std::string::npos)
        << r.out;
}

// Both outputs turn Windows-1252 text into UTF-8 the same way and keep columns by character.
TEST_F(VandrelInfo, TextAndJsonShowWindows1252TextAsUtf8)
{
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so this name
    // tells the two conversions apart.
    vt::writeDemo(m_dir.path() / "cp.demo4",
                  {"PKG=\x80uro FNA=na\xEFve.u SIZ=1", "PKG=Plain FNA=Plain.u SIZ=2", "WEL LEV=DM-Caf\xE9 TIC=20"});
    const std::string demo = (m_dir.path() / "cp.demo4").string();
    ToolRun text = run(m_dir, "vandrel-info", {demo});
    ToolRun json = run(m_dir, "vandrel-info", {"--json", demo});
    // Both runs must have succeeded before their output is searched; otherwise each search below
    // would fail as well and hide the cause.
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"level\": \"DM-Caf\xC3\xA9\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"name\": \"\xE2\x82\xACuro\", \"fileName\": \"na\xC3\xAFve.u\""), std::string::npos)
        << json.out;
    EXPECT_NE(text.out.find("Level:     DM-Caf\xC3\xA9\n"), std::string::npos) << text.out;
    // The euro name has 4 characters but 6 bytes, and Plain has 5 of both. Padding by characters
    // gives 1 + 2 spaces here; padding by bytes would shift the columns.
    EXPECT_NE(text.out.find("\n\xE2\x82\xACuro   na\xC3\xAFve.u           1  "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nPlain  Plain.u           2  "), std::string::npos) << text.out;
    // The converted letters are made of the bytes E2 82 AC, C3 A9 and C3 AF, so finding one of
    // these three means a byte was passed through unconverted.
    EXPECT_EQ(text.out.find_first_of("\x80\xE9\xEF"), std::string::npos) << text.out;
}

TEST_F(VandrelInfo, DumpIsWrittenBesideTheDemo)
{
    ToolRun r = run(m_dir, "vandrel-info", {"--dump", m_demo});
    EXPECT_EQ(r.status, 0) << r.err;
    // The suffix is added to the full file name without a separator: duel.demo4 gives
    // duel.demo4packs.txt.
    EXPECT_EQ(r.out, "Wrote " + m_demo + "packs.txt\n");
    EXPECT_TRUE(fs::exists(m_demo + "packs.txt"));
}

// One call of vandrel-info and what it must give. An expected text left empty asks nothing of that
// stream, because a search for an empty text succeeds at position 0.
struct StatusCase {
    std::string name;
    std::vector<std::string> args; // "@" stands for the temporary folder
    // Runs before the tool, to create the input files. It must return void, since the ASSERT
    // macros used in some cases return from it.
    std::function<void(const TempDir&)> prepare;
    int status;
    // May hold "@" as well, because the tool's errors name the full path. The expected output text
    // is not expanded.
    std::string errContains;
    std::string outContains;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

// Failures over the demo itself give 1, wrong usage gives 2, help and version give 0. The pipe
// cases have no writer, so a tool that simply opened the pipe for reading would wait until it is
// stopped. Names become test names and must be unique, of letters, digits and underscores.
std::vector<StatusCase> statusCases()
{
    return {
        {"missing_demo",
         {"@/none.demo4"},
         [](const TempDir&) {},
         1,
         "UTVandrel: Unable to open specified file. FullPath: @/none.demo4",
         ""},
        {"not_a_demo",
         {"@/x.demo4"},
         [](const TempDir& d) {
             // Forty bytes of 1 form a complete packet, so the refusal comes from its content and
             // not from a short read.
             vt::DemoWriter w;
             w.addRawPacket(std::vector<uint8_t>(40, 1));
             w.write(d.path() / "x.demo4");
         },
         1,
         "Specified file doesn't seem an UT2003 Demo.",
         ""},
        {"cut_demo",
         {"--json", "@/cut.demo4"},
         [](const TempDir& d) {
             vt::DemoWriter w;
             // This message is not a welcome, so the walk goes on to the two stray bytes. They are
             // too few for another frame, and the error reports the 2 bytes that were read.
             w.addMessages({"PKG=Core"});
             w.addBytes({1, 2});
             w.write(d.path() / "cut.demo4");
         },
         1,
         "UTVandrel: Read: 2",
         ""},
        {"fifo_demo",
         {"@/pipe.demo4"},
         [](const TempDir& d) { ASSERT_EQ(::mkfifo((d.path() / "pipe.demo4").c_str(), 0600), 0); },
         1,
         "UTVandrel: Unable to open specified file. FullPath: @/pipe.demo4",
         ""},
        {"dump_of_fifo_demo",
         {"--dump", "@/pipe.demo4"},
         [](const TempDir& d) { ASSERT_EQ(::mkfifo((d.path() / "pipe.demo4").c_str(), 0600), 0); },
         1,
         "UTVandrel: Unable to open specified file. FullPath: @/pipe.demo4",
         ""},
        {"dump_of_missing_demo",
         {"--dump", "@/none.demo4"},
         [](const TempDir&) {},
         1,
         "Unable to open specified file.",
         ""},
        {"no_arguments", {}, [](const TempDir&) {}, 2, "Usage: vandrel-info", ""},
        {"unknown_option", {"--frobnicate", "@/a.demo4"}, [](const TempDir&) {}, 2, "unknown option", ""},
        {"json_and_dump", {"--json", "--dump", "@/a.demo4"}, [](const TempDir&) {}, 2, "Usage", ""},
        {"help", {"--help"}, [](const TempDir&) {}, 0, "", "--json"},
        {"version", {"--version"}, [](const TempDir&) {}, 0, "", "vandrel-info " VANDREL_INFO_VERSION "\n"},
        {"version_before_a_demo", {"--version", "@/none.demo4"}, [](const TempDir&) {}, 0, "", "vandrel-info "},
    };
}

class VandrelInfoStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(VandrelInfoStatus, ExitsWithItsStatus)
{
    const StatusCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);
    // Works on its own copy of the text, as the parameter is constant and the folder differs for
    // each test.
    auto expand = [&](std::string s) {
        for (size_t at; (at = s.find('@')) != std::string::npos;)
            s.replace(at, 1, dir.path().string());
        return s;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(expand(a));
    ToolRun r = run(dir, "vandrel-info", args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(expand(c.errContains)), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.outContains), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Tools, VandrelInfoStatus, ::testing::ValuesIn(statusCases()),
                         [](const auto& info) { return info.param.name; });

TEST(VandrelInfoHelp, TellsWhatItDoes)
{
    TempDir dir;
    ToolRun r = run(dir, "vandrel-info", {"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* text : {"--json", "--dump", "packs.txt", "level", "tick rate", "Exit status"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

// The sample installation's demos: read back by the library and by vandrel-info.
TEST(SampleDemos, WritesDemosTheLibraryReads)
{
    TempDir game;
    ToolRun r = run(game, "sample-demos", {game.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;

    struct Expected {
        const char* file;
        const char* level;
        int tickRate;
        size_t packages;
    };
    for (const Expected& e :
         {Expected{"Rankin-Duel.demo4", "DM-Rankin", 30, 14}, Expected{"Deck17-TDM.demo4", "DM-Deck17Remix", 20, 15},
          Expected{"Rankin-LAN.demo4", "DM-Rankin", 35, 17}}) {
        // The handler is set and the list emptied before each walk, so the check for no messages
        // below concerns this demo alone. It is taken away again right after the walk.
        Vd_SetMessageHandler(captureHandler);
        capturedMessages().clear();
        Walk w = walkDemo(game.folder() + "Demos/", e.file);
        Vd_SetMessageHandler(nullptr);
        EXPECT_TRUE(capturedMessages().empty()) << e.file;
        EXPECT_EQ(w.last, VD_WALK_END) << e.file;
        EXPECT_EQ(w.level, e.level) << e.file;
        EXPECT_EQ(w.tickRate, e.tickRate) << e.file;
        EXPECT_EQ(w.entries.size(), e.packages) << e.file;
        // A set, because only the presence of the files matters here; their number is checked
        // above and their order is left open.
        std::set<std::string> files;
        for (const Entry& entry : w.entries)
            files.insert(entry.fileName);
        // Installed in the sample folders, cached, and missing ones.
        for (const char* f :
             {"Engine.u", "2K4Menus.utx", "AlienTech.usx", "5C1E7B2A4F7D11D9A0B1C2D3E4F50617.uxx", "CoolSkins.utx"})
            EXPECT_TRUE(files.count(f)) << e.file << " lacks " << f;
    }

    // The same demo goes through the tool, so the library's reading and the printed JSON are held
    // against the same level, tick rate and package data.
    ToolRun info = run(game, "vandrel-info", {"--json", (game.path() / "Demos" / "Rankin-Duel.demo4").string()});
    EXPECT_EQ(info.status, 0) << info.err;
    for (const char* text :
         {"\"level\": \"DM-Rankin\"", "\"tickRate\": 30",
          "\"name\": \"Engine\", \"fileName\": \"Engine.u\", \"size\": 1572864", "\"fileName\": \"MutBonusPack.u\"",
          "\"fileName\": \"9A8B7C6D5E4F30211F0E0D0C0B0A0908.uxx\""})
        EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;
}

TEST(SampleDemos, OtherFolderAndExtension)
{
    TempDir game;
    // The extension is given without its dot; the files then end in .dem and lie in System instead
    // of Demos.
    ToolRun r = run(game, "sample-demos", {game.path().string(), "--folder", "System", "--ext", "dem"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(game.path() / "System" / "Rankin-Duel.dem"));
    Vd_SetMessageHandler(captureHandler);
    Walk w = walkDemo(game.folder() + "System/", "Rankin-Duel.dem");
    Vd_SetMessageHandler(nullptr);
    EXPECT_EQ(w.level, "DM-Rankin");
}

} // namespace
