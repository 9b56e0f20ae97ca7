// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Text.h"

#include <algorithm>
#include <ostream>

namespace sorv {
namespace {

// Handles the command line in two stages: parsing fills a CommandLine value without printing
// anything, and answering turns that value into output and an exit status. Parsing touches the
// disk only to check that the demo files can be opened. The same RendererOptions should go to both
// stages, since one accepts the options and the other describes them in the help. Renderer options
// are recognised here only so that they are not refused; their values are neither kept nor
// checked.
bool among(const std::vector<std::string_view>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The name must be longer than the tail, so ".dem" alone does not match while "a.dem" does. The
// size test comes first because the subtraction would wrap round for a shorter name.
bool endsWithNoCase(std::string_view name, std::string_view tail)
{
    return name.size() > tail.size() && plat::equalsNoCase(name.substr(name.size() - tail.size()), tail);
}

bool isAbsolute(const std::string& path)
{
    // On Windows a drive letter counts only with a separator after it, as in "C:\x"; a leading
    // double backslash, as in a share's path, counts too.
    if (plat::isWindows())
        return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
               path.rfind("\\\\", 0) == 0;
    return !path.empty() && path[0] == '/';
}

std::string absolute(const std::string& path)
{
    if (isAbsolute(path))
        return path;
    const std::string here = plat::currentFolder();
    const char sep = plat::isWindows() ? '\\' : '/';
    // A current folder that already ends in a separator gets no second one: "/" and "a.dem" give
    // "/a.dem", "/home" gives "/home/a.dem".
    return here.empty() || here.back() == sep ? here + path : here + sep + path;
}

// Why the demo file cannot be opened; "" when it can.
std::string unreadableReason(const std::string& path)
{
    if (plat::fileExists(path))
        return {};
    if (plat::folderExists(path))
        return "it is a folder";
    // Reading one byte serves only to obtain the platform's reason; the byte itself is dropped.
    std::string why;
    plat::readFileBytes(path, 0, 1, &why);
    return why.empty() ? std::string("it cannot be read") : why;
}

} // namespace

bool isDemoFileName(std::string_view name)
{
    return endsWithNoCase(name, ".demo4") || endsWithNoCase(name, ".dem");
}

CommandLine parseCommandLine(const std::vector<std::string>& args, const RendererOptions& renderer)
{
    CommandLine line;
    // Files gathered before the wrong argument are dropped, so an Error result never carries any.
    auto fail = [&line](std::string why) {
        line.action = CommandAction::Error;
        line.error = std::move(why);
        line.files.clear();
        return line;
    };
    // Element 0 is skipped, as it holds the program's name by convention.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Returns at once, so a wrong argument after this one is not reported, while one before it
        // has already ended the parse.
        if (arg == "--help" || arg == "-h") {
            line.action = CommandAction::Help;
            return line;
        }
        if (arg == "--version") {
            line.action = CommandAction::Version;
            return line;
        }
        if (arg == "--verbose") {
            line.verbose = true;
            continue;
        }
        // An empty argument or a lone "-" also lands here and is refused, as neither has a demo
        // file's ending.
        if (arg.size() < 2 || arg[0] != '-') {
            // A file name is data: only a demo file that can be read is taken.
            if (!isDemoFileName(arg) || arg.find('\0') != std::string::npos)
                return fail("unexpected argument '" + arg + "'");
            const std::string path = absolute(arg);
            if (const std::string why = unreadableReason(path); !why.empty())
                return fail("cannot open '" + arg + "': " + why);
            line.files.push_back(path);
            continue;
        }
        // The size test above guarantees arg[1]. One or two dashes are cut, so "-name" and
        // "--name" compare alike.
        const std::string_view name = std::string_view(arg).substr(arg[1] == '-' ? 2 : 1);
        // An argument with "=" is checked against withEquals alone: for "-name=5" only "name" is
        // looked up.
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            if (among(renderer.withEquals, name.substr(0, eq)))
                continue;
        } else if (among(renderer.flags, name)) {
            continue;
        } else if (among(renderer.withValue, name)) {
            if (i + 1 >= args.size())
                return fail("option '" + arg + "' needs a value");
            // Steps over the value so that it is not parsed: in "-name --help" the second argument
            // belongs to the option and shows no help.
            ++i;
            continue;
        }
        return fail("unknown option '" + arg + "'");
    }
    return line;
}

std::string helpText(const RendererOptions& renderer)
{
    std::string text = "Usage: Sorvane2004 [OPTION]... [DEMO-FILE]...\n"
                       "\n"
                       "A toolbox for players of UT99, UT2003 and UT2004: keeps named copies of the game's\n"
                       "ini files and starts the game with them, pulls downloaded packages out of the game's\n"
                       "cache, and browses, checks, renames and plays recorded demos.\n"
                       "\n"
                       "A demo file (.demo4 for UT2004, .dem for UT2003 and UT99) is shown on the Demo tab;\n"
                       "one from outside the game's demo folder is copied there after asking. While the\n"
                       "program runs, a second start hands its files to the running window and ends.\n"
                       "\n"
                       "Options:\n"
                       "  -h, --help          show this help and exit\n"
                       "      --version       show the version and exit\n"
                       "      --verbose       also write the log's lines to standard error\n";
    // The renderer's text should end with a line break, because the next block's leading one then
    // makes the blank line.
    if (!renderer.help.empty())
        text += "\n" + renderer.help;
    text += plat::isWindows()
                ? "\n"
                  "The settings are kept in Sorv2004.ini and Data\\ in the program's folder: %SORVANE_HOME%\n"
                  "when set, else the executable's folder when it is writable, else\n"
                  "%APPDATA%\\Sorvane2004.\n"
                  "\n"
                  "The log: %LOCALAPPDATA%\\Sorvane2004\\sorvane.log.\n"
                : "\n"
                  "The settings are kept in Sorv2004.ini and Data/ in the program's folder:\n"
                  "$SORVANE_HOME when set, else the executable's folder for a portable copy (the build\n"
                  "tree, or a writable folder holding a file named 'portable'), else\n"
                  "$XDG_CONFIG_HOME/sorvane2004 (~/.config/sorvane2004).\n"
                  "\n"
                  "The log: $XDG_STATE_HOME/sorvane2004/sorvane.log (~/.local/state/sorvane2004).\n";
    // These numbers must agree with what answerCommandLine returns.
    text += "\n"
            "Exit status: 0 on success; 2 for wrong arguments.\n";
    return text;
}

std::string versionNotice()
{
    const plat::Version v = plat::programVersion();
    return "Sorvane2004 " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision) +
           "\n"
           "Copyright (C) The Sorvane developers.\n"
           "License GPL-3.0-or-later <https://gnu.org/licenses/gpl.html>; the demo reader\n"
           "library Vandrel is under the MIT licence.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int answerCommandLine(const CommandLine& line, const RendererOptions& renderer, std::ostream& out, std::ostream& err)
{
    switch (line.action) {
    // Verbose logging is switched here, so it takes effect only when the program goes on to start.
    case CommandAction::Run: plat::setLogVerbose(line.verbose); return -1;
    case CommandAction::Help: out << helpText(renderer) << std::flush; return 0;
    case CommandAction::Version: out << versionNotice() << std::flush; return 0;
    case CommandAction::Error:
        err << "Sorvane2004: " << line.error << "\n"
            << "Try 'Sorvane2004 --help' for more information.\n"
            << std::flush;
        return 2;
    }
    // Every enumerator returns above; a value outside the enumeration would count as Run.
    return -1;
}

} // namespace sorv
