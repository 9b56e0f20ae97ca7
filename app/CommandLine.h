// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, shared by both renderers: --help and
// --version answer and end the run before any window exists, --verbose
// copies the log's lines to standard error, a .demo4 or .dem file is opened
// on the Demo tab, the renderer's own options pass through to it, and
// anything else is refused with a clear message and exit status 2.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

enum class CommandAction { Run, Help, Version, Error };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    std::string error;              // for Error: what is wrong, without the program's name
    std::vector<std::string> files; // demo files, absolute native paths, in the given order
    bool verbose = false;
};

// The options a renderer reads itself, named without their leading dash
// (one dash or two is accepted): with a value in the next argument, alone,
// or in the form -name=value.
struct RendererOptions {
    std::vector<std::string_view> withValue;
    std::vector<std::string_view> flags;
    std::vector<std::string_view> withEquals;
    std::string help; // the help's lines about them ("" for none)
};

// True for a file name ending in ".demo4" or ".dem" (any letter case).
bool isDemoFileName(std::string_view name);

// Reads args[1..] in order; the first of --help, --version or a wrong
// argument decides. A demo file must exist and be readable; a relative one
// is taken from the current folder.
CommandLine parseCommandLine(const std::vector<std::string>& args, const RendererOptions& renderer);

std::string helpText(const RendererOptions& renderer);
std::string versionNotice();

// Prints the help, the version or the error and returns the exit status
// (0, or 2 for a wrong argument); -1 when the program is to start.
int answerCommandLine(const CommandLine& line, const RendererOptions& renderer, std::ostream& out, std::ostream& err);

} // namespace sorv
