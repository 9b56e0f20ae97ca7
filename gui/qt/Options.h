// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line under Qt: the shared options of
// app/CommandLine.h with Qt's own options passed through to Qt.
#pragma once

#include "app/CommandLine.h"

#include <iosfwd>
#include <string>

namespace sorvqt {

// The desktop entry's name without ".desktop", the AppStream id and the
// icon's name in the icon theme.
inline constexpr const char* kDesktopId = "org.example.sorvane.Sorvane2004";

// Qt's options (read with one dash or two) and the help's lines about them.
const sorv::RendererOptions& qtOptions();

sorv::CommandLine parseOptions(int argc, const char* const* argv);
std::string helpText();

// Prints the help, the version or the error and returns the exit status
// (0, or 2 for a wrong argument); -1 when the program is to start (the
// log's --verbose is then set).
int answerOptions(const sorv::CommandLine& line, std::ostream& out, std::ostream& err);
int answerOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace sorvqt
