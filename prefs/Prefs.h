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

// Wires the tab buttons, Ok, Cancel and Restore of a dialog made by makeFPref.
void wireFPref(App& app, forms::Form& pref);

// Shows every setting the dialog edits in its field; saves nothing.
void loadPreferences(App& app, forms::Form& pref);

// Writes every field to the settings store, in a fixed order.
void savePreferences(App& app, forms::Form& pref);

// 0 brings "General" to the front and focuses txtPref(0); 1 brings "Unreal"
// to the front and focuses txtPref(1000); any other index shows "General".
void swapTabs(forms::Form& pref, int index);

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

// Click of btnRegRestore(0): asks, then rewrites the game's registry entry.
void restoreRegistry(App& app, forms::Form& pref);

inline constexpr const char* kPrefCaption = "Sorvane Preferences";
inline constexpr const char* kRegRestoreTitle = "Sorvane Registry Restore";

} // namespace sorv
