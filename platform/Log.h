// SPDX-License-Identifier: GPL-3.0-or-later
// The program's log: one line per thing the program did to the outside world
// (a game or editor started, an extraction run, a download, a file refused
// or failed). Lines are appended to sorvane.log in the log folder; a file
// that would grow beyond kLogLimit bytes is first renamed to sorvane.log.1
// (replacing the older one). Writing never fails loudly: a log that cannot
// be written is skipped.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

inline constexpr std::uint64_t kLogLimit = 1024 * 1024;

// The log's folder (native): $XDG_STATE_HOME/sorvane2004, else
// ~/.local/state/sorvane2004; on Windows %LOCALAPPDATA%\Sorvane2004.
std::string logFolder();

// The log file's native path: logFolder() + "/sorvane.log".
std::string logFilePath();

// Also writes every line to standard error (the option --verbose).
void setLogVerbose(bool on);
bool logVerbose();

// Appends "YYYY-MM-DD HH:MM:SS text" as one line; control characters in
// `text` (line ends included) are shown as "?" so that one call stays one line.
void logLine(const std::string& text);

} // namespace plat
