// SPDX-License-Identifier: GPL-3.0-or-later
// The main window FSorvane: its declaration, the game identity's look, the
// tab switch and the About links.
#pragma once

#include "app/App.h"

#include <memory>

namespace sorv {

std::unique_ptr<forms::Form> makeFSorvane();

// Wires every handler of the main window: tabs, links, focus rule and the
// btnGo buttons, then the pages' handlers through app.hooks.wireMainWindow.
void wireFSorvane(App& app);

// Takes caption, colour and package-list mode of the game identity.
void showGameIdentity(App& app);

// Brings tab `index` to the front, runs its loading steps (app.hooks.loadTab),
// then sets its default button and focus. Each step that fails is skipped.
void swapTabs(App& app, int index);

// The version text "v0.4 build 23".
std::string versionText();

// Addresses of the About page's two links.
extern const char* const kProjectPage;
extern const char* const kContactAddress;

} // namespace sorv
