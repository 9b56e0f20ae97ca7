// SPDX-License-Identifier: GPL-3.0-or-later
// The dependency dialog FDeps: the packages a package file needs, through
// its imports and theirs, each installed, in the cache or missing; the
// ones in the cache can be extracted from there with the Cache tab's rules.
// Opened from the Cache tab's list menu, for the current entry's cache
// file or for a package file chosen in the open-file dialog.
#pragma once

#include "app/App.h"
#include "pkgfile/Dependencies.h"

#include <memory>
#include <string>
#include <vector>

namespace sorv {

// The dialog's title and the Cache tab's menu items.
inline constexpr const char* kDepsCaption = "Dependencies";
inline constexpr const char* kDepsMenuEntry = "Dependencies...";
inline constexpr const char* kDepsMenuFile = "Dependencies of a package file...";

// The form, declared: lstDeps (the dependencies, extended selection) under
// its label, the file's label, the summary, "&Extract from cache" and "Close".
std::unique_ptr<forms::Form> makeFDeps();

// The game's main ini whose Paths= lines are searched: the selected
// config's file, the game's own main ini before any selection.
std::string dependencyMainIni(App& app);

// One row of the list: name, status, where (the file below the game
// folder, the cache key) and the package that needed it.
std::string dependencyRowText(App& app, const pkg::Dependency& d);

// "N packages: a installed, b in cache, c missing." and the damaged files.
std::string dependencySummary(const std::vector<pkg::Dependency>& deps);

// Shows the dialog for the package file `file` (settings' form or native),
// known to the game as `packageName`. A file that cannot be read as a
// package is reported in a message box that names it, and no dialog opens.
void showDependencies(App& app, const std::string& file, const std::string& packageName);

// "Dependencies..." of the Cache tab's list: the current entry's cache file.
void cacheEntryDependencies(App& app);

// "Dependencies of a package file...": the open-file dialog, then the
// dialog for the chosen file.
void packageFileDependencies(App& app);

// Adds the two menu items to the Cache tab's list and wires them.
void wireCacheDependencies(App& app);

} // namespace sorv
