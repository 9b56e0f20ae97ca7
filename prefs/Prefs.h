// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog FPref and the game's registry restore.
#pragma once

#include "app/App.h"

#include <memory>
#include <optional>
#include <string>

namespace sorv {

// The declared dialog, with no handlers and no values loaded.
std::unique_ptr<forms::Form> makeFPref();

// Opens FPref modally over the main window.
void openPreferences(App& app);

// The state of a check box for a stored option: the number at the start of
// the text, rounded; 0 (also for no number) is clear, anything else checked.
int checkStateOf(const std::string& stored);

// The game's installation entry that the registry restore writes.
struct RegistryEntry {
    std::string keyPath; // below HKEY_LOCAL_MACHINE
    std::string folder;
    std::string version;
    std::string year;
};

// The entry for the chosen game and the text of the "Path" field (blanks at
// both ends removed; the game's default folder when nothing is left).
// Nothing for a game key other than "UT2004", "UT2003" and "UT".
std::optional<RegistryEntry> registryEntryFor(const std::string& gameKey, const std::string& pathField);

inline constexpr const char* kPrefCaption = "Sorvane Preferences";
inline constexpr const char* kRegRestoreTitle = "Sorvane Registry Restore";

} // namespace sorv
