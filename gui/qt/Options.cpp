// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/Options.h"

#include <ostream>

namespace sorvqt {

// Hands the shared command-line code the table of options that belong to Qt, so that parsing, help
// and answering all work from one list. The usual path runs from argv through parseOptions to
// answerOptions, whose result tells the caller whether to start.
const sorv::RendererOptions& qtOptions()
{
    static const sorv::RendererOptions options{
        {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle",
         "title", "qwindowicon", "icon", "session", "style", "stylesheet", "display", "name", "visual"},
        {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"},
        {"style", "stylesheet", "qmljsdebugger"},
        "Qt's options for the window system apply as well, among them:\n"
        "  -style STYLE        draw the controls in this Qt style (Fusion by default)\n"
        "  -platform NAME      use this Qt platform plugin (xcb, wayland, offscreen)\n"
        "  -display DISPLAY    use this X display\n",
    };
    return options;
}

sorv::CommandLine parseOptions(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    // A null entry in argv becomes an empty string, because building a std::string from a null
    // pointer is undefined; the other arguments keep their positions.
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return sorv::parseCommandLine(args, qtOptions());
}

std::string helpText()
{
    return sorv::helpText(qtOptions());
}

int answerOptions(const sorv::CommandLine& line, std::ostream& out, std::ostream& err)
{
    return sorv::answerCommandLine(line, qtOptions(), out, err);
}

int answerOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    return answerOptions(parseOptions(argc, argv), out, err);
}

} // namespace sorvqt
