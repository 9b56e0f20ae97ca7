// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command-line options, read before any window exists.
#include "gui/qt/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using OptionAction = sorv::CommandAction;

// Checks how command-line arguments become an action, an error text or a list of files, and how
// those become output and an exit status. parse() puts a program name in front, as main() receives
// it, and hands the result to parseOptions; the stream test calls answerOptions with string
// streams in place of the standard ones. The last test creates real files and changes the current
// folder, since relative names are resolved and checked on disk during parsing.
sorv::CommandLine parse(std::vector<const char*> args)
{
    // The vector is a copy, so the caller's table stays as it was. No null pointer follows the
    // last argument, so the count alone marks the end.
    args.insert(args.begin(), "Sorvane2004");
    return sorvqt::parseOptions(int(args.size()), args.data());
}

struct Case {
    std::vector<const char*> args;
    OptionAction action;
    // Compared for the other actions too, where it must be empty.
    const char* error; // expected error text for Error
};

TEST(Options, DecidesByTheFirstDecisiveArgument)
{
    // The order of arguments decides: --version before --bogus gives Version, the reverse gives
    // Error. In -title --version the second word is the title's value, so the program runs.
    const Case cases[] = {
        {{}, OptionAction::Run, ""},
        {{"--help"}, OptionAction::Help, ""},
        {{"-h"}, OptionAction::Help, ""},
        {{"--version"}, OptionAction::Version, ""},
        // Qt's options and their values pass through to Qt.
        {{"-style", "Windows"}, OptionAction::Run, ""},
        {{"--style", "Windows"}, OptionAction::Run, ""},
        {{"-style=Fusion", "-reverse", "-platform", "offscreen"}, OptionAction::Run, ""},
        {{"-display", ":3", "-geometry", "640x480", "-name", "x", "-nograb"}, OptionAction::Run, ""},
        {{"-stylesheet", "a.qss", "-qmljsdebugger=port:1234", "-widgetcount"}, OptionAction::Run, ""},
        // A value is never read as an option of ours.
        {{"-title", "--version"}, OptionAction::Run, ""},
        {{"-platform", "offscreen", "--version"}, OptionAction::Version, ""},
        {{"--version", "--bogus"}, OptionAction::Version, ""},
        {{"--bogus", "--version"}, OptionAction::Error, "unknown option '--bogus'"},
        {{"-v"}, OptionAction::Error, "unknown option '-v'"},
        {{"--"}, OptionAction::Error, "unknown option '--'"},
        {{"-platform=offscreen"}, OptionAction::Error, "unknown option '-platform=offscreen'"},
        {{"--helpme"}, OptionAction::Error, "unknown option '--helpme'"},
        {{"Demo.txt"}, OptionAction::Error, "unexpected argument 'Demo.txt'"},
        {{"Profile.ini"}, OptionAction::Error, "unexpected argument 'Profile.ini'"},
        {{".demo4"}, OptionAction::Error, "unexpected argument '.demo4'"},
        {{"/no/such/folder/Missing.demo4"},
         OptionAction::Error,
         "cannot open '/no/such/folder/Missing.demo4': No such file or directory"},
        {{"/"}, OptionAction::Error, "unexpected argument '/'"},
        {{"--verbose"}, OptionAction::Run, ""},
        {{"--verbose", "--frob"}, OptionAction::Error, "unknown option '--frob'"},
        {{"-"}, OptionAction::Error, "unexpected argument '-'"},
        {{""}, OptionAction::Error, "unexpected argument ''"},
        {{"-reverse", "-style"}, OptionAction::Error, "option '-style' needs a value"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets keep an empty argument visible in a failure message, as [].
        for (const char* a : c.args)
            shown += std::string(" [") + a + "]";
        const auto r = parse(c.args);
        EXPECT_EQ(r.action, c.action) << shown;
        EXPECT_EQ(r.error, c.error) << shown;
    }
}

// The # operator does not expand its argument, so a version macro given to SORV_STR2 directly
// would yield its name. The extra level in SORV_STR expands it to its number first.
#define SORV_STR2(x) #x
#define SORV_STR(x) SORV_STR2(x)
// Neighbouring literals join at compile time: macros of 1, 2 and 3 would give "Sorvane2004 1.2.3"
// and a newline.
constexpr const char* kVersionLine = "Sorvane2004 " SORV_STR(SORVANE_VERSION_MAJOR) "." SORV_STR(
    SORVANE_VERSION_MINOR) "." SORV_STR(SORVANE_VERSION_PATCH) "\n";

TEST(Options, AnswersOnTheRightStreamWithTheExitStatus)
{
    struct Answer {
        std::vector<const char*> args;
        // -1 means nothing was answered and the program goes on to start; 0 follows help or
        // version, 2 a bad option.
        int status;
        const char* outStart; // what standard output starts with ("" = nothing)
        const char* errStart;
    };
    const Answer answers[] = {
        {{}, -1, "", ""},
        {{"-style", "Fusion"}, -1, "", ""},
        {{"--help"}, 0, "Usage: Sorvane2004 [OPTION]... [DEMO-FILE]...\n", ""},
        {{"--version"}, 0, kVersionLine, ""},
        {{"--frobnicate"},
         2,
         "",
         "Sorvane2004: unknown option '--frobnicate'\nTry 'Sorvane2004 --help' for more information.\n"},
    };
    for (const Answer& a : answers) {
        std::vector<const char*> args = a.args;
        args.insert(args.begin(), "Sorvane2004");
        std::ostringstream out, err;
        EXPECT_EQ(sorvqt::answerOptions(int(args.size()), args.data(), out, err), a.status) << a.outStart;
        // rfind from position 0 can match only at the start, so this is a prefix test. An empty
        // prefix matches any text, which is why the empty case is checked separately below.
        EXPECT_EQ(out.str().rfind(a.outStart, 0), 0u) << out.str();
        EXPECT_EQ(err.str().rfind(a.errStart, 0), 0u) << err.str();
        if (!*a.outStart) {
            EXPECT_EQ(out.str(), "");
        }
        if (!*a.errStart) {
            EXPECT_EQ(err.str(), "");
        }
    }
}

TEST(Options, HelpNamesEveryOptionOfOursAndTheSettingsFolder)
{
    const std::string help = sorvqt::helpText();
    for (const char* word : {"--help", "--version", "--verbose", "-style", "$XDG_CONFIG_HOME/sorvane2004", "portable",
                             "$XDG_STATE_HOME/sorvane2004/sorvane.log", "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Each turn takes one line, from start up to but not including its newline, and allows 88
    // bytes. Text after the last newline is not measured.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 88u) << help.substr(start, end - start);
}

TEST(Options, DemoFilesAreTakenAsAbsolutePathsOfReadableFiles)
{
    namespace fs = std::filesystem;
    // The random suffix keeps simultaneous runs out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("sorv-options-" + std::to_string(std::random_device{}()));
    // The folder carries a demo file's ending, so its refusal rests on what it is and not on its
    // name.
    fs::create_directories(dir / "Folder.demo4");
    {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // parsing.
        std::ofstream(dir / "One.demo4") << "x";
    }
    {
        std::ofstream(dir / "Two.DEM") << "x";
    }
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    // The temporary path behind c_str() lives until this statement ends, which is long enough
    // because parse() is done by then.
    const auto ok = parse({"One.demo4", "--verbose", (dir / "Two.DEM").c_str()});
    const auto folder = parse({"Folder.demo4"});
    // The current folder belongs to the whole process, so it is put back before the temporary one
    // is deleted and before any check can fail.
    fs::current_path(before);
    fs::remove_all(dir);
    EXPECT_EQ(ok.action, OptionAction::Run) << ok.error;
    EXPECT_TRUE(ok.verbose);
    // The relative name comes back joined to the folder, the absolute one unchanged, in the order
    // given; --verbose between them is not taken for a file.
    EXPECT_EQ(ok.files, (std::vector<std::string>{(dir / "One.demo4").string(), (dir / "Two.DEM").string()}));
    EXPECT_EQ(folder.action, OptionAction::Error);
    EXPECT_EQ(folder.error, "cannot open 'Folder.demo4': it is a folder");
    EXPECT_TRUE(folder.files.empty());
}

} // namespace
