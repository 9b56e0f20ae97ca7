// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command-line options: --help and --version answer and end
// the run before any window exists; Qt's own options pass through to Qt;
// anything else is refused with a clear message and exit status 2.
#pragma once

#include <iosfwd>
#include <string>

namespace sorvqt {

// The desktop entry's name without ".desktop", the AppStream id and the
// icon's name in the icon theme.
inline constexpr const char* kDesktopId = "org.example.sorvane.Sorvane2004";

enum class OptionAction { Run, Help, Version, Error };

struct OptionResult {
    OptionAction action = OptionAction::Run;
    std::string error; // for Error: what is wrong, without the program's name
};

// Reads argv[1..argc-1] in order; the first of --help, --version or a wrong
// argument decides. Qt's options (with their values) are accepted.
OptionResult parseOptions(int argc, const char* const* argv);

std::string helpText();
std::string versionText();

// Prints the help, the version or the error and returns the exit status
// (0, or 2 for a wrong argument); -1 when the program is to start.
int answerOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace sorvqt
