// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command-line options, read before any window exists.
#include "gui/qt/Options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using sorvqt::OptionAction;

// Checks how a command line is sorted into run, help, version or error, and what is then printed
// on which stream with which status. Arguments get the program's name put in front, as in main(),
// and go to parseOptions() or answerOptions(); string streams take the place of standard output
// and error. Tables hold the expected results, and the help text is read directly for its contents
// and line lengths. Nothing here creates a window.
sorvqt::OptionResult parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "Sorvane2004");
    return sorvqt::parseOptions(int(args.size()), args.data());
}

struct Case {
    std::vector<const char*> args;
    OptionAction action;
    const char* error; // expected error text for Error
};

TEST(Options, DecidesByTheFirstDecisiveArgument)
{
    // Arguments are read from left to right and the first one that settles the matter wins:
    // "--version --bogus" gives the version, "--bogus --version" an error about --bogus. An option
    // that takes a value uses up the next word, so "-title --version" runs the program, while in
    // "-platform offscreen --version" the value is offscreen and --version is still read.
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
        {{"Demo.demo4"}, OptionAction::Error, "unexpected argument 'Demo.demo4'"},
        {{"-"}, OptionAction::Error, "unexpected argument '-'"},
        {{""}, OptionAction::Error, "unexpected argument ''"},
        {{"-reverse", "-style"}, OptionAction::Error, "option '-style' needs a value"},
    };
    for (const Case& c : cases) {
        // The brackets make an empty argument visible in a failure message, as " []".
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(" [") + a + "]";
        const auto r = parse(c.args);
        EXPECT_EQ(r.action, c.action) << shown;
        // Compared for the other actions as well, where the text must be empty.
        EXPECT_EQ(r.error, c.error) << shown;
    }
}

// Two steps are needed because # does not expand its operand. SORV_STR expands the version macro
// first; SORV_STR2 used directly would give the macro's name as text.
#define SORV_STR2(x) #x
#define SORV_STR(x) SORV_STR2(x)
// Adjacent literals are joined by the compiler: with 1, 2 and 3 this would be "Sorvane2004 1.2.3"
// and a newline.
constexpr const char* kVersionLine = "Sorvane2004 " SORV_STR(SORVANE_VERSION_MAJOR) "." SORV_STR(
    SORVANE_VERSION_MINOR) "." SORV_STR(SORVANE_VERSION_PATCH) "\n";

TEST(Options, AnswersOnTheRightStreamWithTheExitStatus)
{
    struct Answer {
        std::vector<const char*> args;
        // -1 means that nothing was answered and the program goes on to start.
        int status;
        const char* outStart; // what standard output starts with ("" = nothing)
        const char* errStart;
    };
    const Answer answers[] = {
        {{}, -1, "", ""},
        {{"-style", "Fusion"}, -1, "", ""},
        {{"--help"}, 0, "Usage: Sorvane2004 [OPTION]...\n", ""},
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
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // "starts with".
        EXPECT_EQ(out.str().rfind(a.outStart, 0), 0u) << out.str();
        EXPECT_EQ(err.str().rfind(a.errStart, 0), 0u) << err.str();
        // An empty prefix matches any text, so silence on a stream has to be checked on its own.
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
    for (const char* word : {"--help", "--version", "-style", "$XDG_CONFIG_HOME/sorvane2004", "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Walks the text line by line, with start on a line's first character and end on its newline.
    // For "ab\ncd\n" the pairs are 0 and 2, then 3 and 5, each a length of 2.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 88u) << help.substr(start, end - start);
}

} // namespace
