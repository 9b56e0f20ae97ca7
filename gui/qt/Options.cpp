// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/Options.h"

#include "platform/Platform.h"

#include <cstring>
#include <ostream>
#include <string_view>

namespace sorvqt {
namespace {

// Qt's options, named without their leading dash. Qt reads them with one
// dash or two.
constexpr std::string_view kQtWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "style",
    "stylesheet",
    "display",
    "name",
    "visual",
};
// These stand alone: parseOptions takes no value for them, so the argument after one is judged as
// an option of its own.
constexpr std::string_view kQtFlags[] = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
};
// Options Qt also reads in the form -name=value.
constexpr std::string_view kQtWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};

// Exact, case-sensitive match; the template takes the array's length from its type, so a table can
// grow without a count kept beside it.
template <std::size_t N> bool among(const std::string_view (&names)[N], std::string_view name)
{
    for (std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

// Only judges the arguments and leaves argv as it is, so Qt can still read its own options from
// it. The first deciding argument ends the loop, and what follows it is not looked at.
OptionResult parseOptions(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // A null entry becomes an empty string, which the length test below refuses as an
        // unexpected argument.
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h")
            return {OptionAction::Help, {}};
        if (arg == "--version")
            return {OptionAction::Version, {}};
        // A lone "-" is refused here too, as are plain words: the program takes no file arguments.
        if (arg.size() < 2 || arg[0] != '-')
            return {OptionAction::Error, "unexpected argument '" + std::string(arg) + "'"};
        // "-style" and "--style" both give "style". A bare "--" gives an empty name, which is in
        // no table and ends as an unknown option.
        std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
        // With "=" only the kQtWithEquals names pass: "-style=x" is accepted, while
        // "-platform=xcb" falls through to the unknown option error even though "-platform xcb" is
        // fine.
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            if (among(kQtWithEquals, name.substr(0, eq)))
                continue;
        } else if (among(kQtFlags, name)) {
            continue;
        } else if (among(kQtWithValue, name)) {
            if (i + 1 >= argc)
                return {OptionAction::Error, "option '" + std::string(arg) + "' needs a value"};
            // The value is skipped unread, so in "-title --help" the second word is a title and no
            // help is shown. For "-platform xcb" at i = 1, i becomes 2 here and the loop goes on
            // at 3.
            ++i;
            continue;
        }
        return {OptionAction::Error, "unknown option '" + std::string(arg) + "'"};
    }
    return {};
}

std::string helpText()
{
    // The exit statuses named at the end are those answerOptions returns; change both together.
    return "Usage: Sorvane2004 [OPTION]...\n"
           "\n"
           "A toolbox for players of UT99, UT2003 and UT2004: keeps named copies of the game's\n"
           "ini files and starts the game with them, pulls downloaded packages out of the game's\n"
           "cache, and browses, checks, renames and plays recorded demos.\n"
           "\n"
           "Options:\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the version and exit\n"
           "\n"
           "Qt's options for the window system apply as well, among them:\n"
           "  -style STYLE        draw the controls in this Qt style (Fusion by default)\n"
           "  -platform NAME      use this Qt platform plugin (xcb, wayland, offscreen)\n"
           "  -display DISPLAY    use this X display\n"
           "\n"
           "The settings are kept in Sorv2004.ini in the program's folder: $SORVANE_HOME when\n"
           "set, else the executable's folder when it is writable, else\n"
           "$XDG_CONFIG_HOME/sorvane2004 (~/.config/sorvane2004).\n"
           "\n"
           "Exit status: 0 on success; 2 for wrong arguments.\n";
}

std::string versionText()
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

int answerOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    // Answers go to `out` and complaints to `err`, so redirected help or version text holds no
    // error lines. -1 lies outside the exit statuses used here, so the caller can tell "start"
    // from "finished".
    const OptionResult r = parseOptions(argc, argv);
    switch (r.action) {
    case OptionAction::Run: return -1;
    case OptionAction::Help: out << helpText() << std::flush; return 0;
    case OptionAction::Version: out << versionText() << std::flush; return 0;
    case OptionAction::Error:
        err << "Sorvane2004: " << r.error << "\n"
            << "Try 'Sorvane2004 --help' for more information.\n"
            << std::flush;
        return 2;
    }
    return -1;
}

} // namespace sorvqt
