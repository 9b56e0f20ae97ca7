// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of the package downloads and of the UT2004 package list:
// section Sorv.Redirect with the redirect servers Server0, Server1, ... (an
// http or https address each) and TimeoutSeconds; ShowPackages of Sorv.Demo.
#pragma once

#include "settings/CfgIO.h"

#include <string>
#include <vector>

namespace sorv {

inline constexpr const char* kSecRedirect = "Sorv.Redirect";
inline constexpr const char* kShowPackagesKey = "ShowPackages";
inline constexpr const char* kTimeoutKey = "TimeoutSeconds";
inline constexpr int kDefaultTimeoutSeconds = 20;

// The values of the keys Server<number> of Sorv.Redirect, by their number
// (letter case of the key ignored), empty values left out. The section is
// not created when it is missing.
std::vector<std::string> redirectServers(const CCfgIO& settings);

// Replaces every Server<number> key with Server0, Server1, ... holding
// `servers` in order; other keys of the section stay.
void setRedirectServers(CCfgIO& settings, const std::vector<std::string>& servers);

// The servers of a text of one address a line: blanks at both ends of a
// line removed, empty lines left out. Line ends CR LF, LF or CR.
std::vector<std::string> serversFromLines(const std::string& text);
// The servers as lines joined with CR LF.
std::string linesFromServers(const std::vector<std::string>& servers);

// TimeoutSeconds of Sorv.Redirect, 1 to 600; the default when absent or
// not a number in that range.
int downloadTimeoutSeconds(const CCfgIO& settings);

// ShowPackages of Sorv.Demo read as a number is not 0 (missing reads as 0).
// The section is not created when it is missing.
bool showPackagesForUT2004(const CCfgIO& settings);

} // namespace sorv
