// SPDX-License-Identifier: GPL-3.0-or-later
// The main window FSorvane: its declaration, the game identity's look, the
// tab switch and the About links.
#pragma once

#include "app/App.h"

#include <memory>

namespace sorv {

// Declares FSorvane: the header, the pages of the features through
// hooks.declarePage (their controls' references go into `states`, beside
// the main window's own), the Play and UnrealEd buttons and the About page.
std::unique_ptr<forms::Form> makeFSorvane(const AppHooks& hooks, StateSlots& states);

// Wires the main window's own handlers: tabs, links and the btnGo buttons,
// then the pages' handlers through app.hooks.wireMainWindow.
void wireFSorvane(App& app);

// Takes the caption and colour of the game identity.
void showGameIdentity(App& app);

// Brings tab `index` to the front, runs its loading steps (app.hooks.loadTab),
// then sets its default button and focus. Each step that fails is skipped.
void swapTabs(App& app, int index);

// Gives the focus to the control that takes it when the tab comes to the front.
void focusPage(App& app, Tab tab);

// The look the pages share.
inline const forms::Font kSmallFonts{"Small Fonts", 6.75};
inline const forms::Font kArialBold{"Arial", 9.75, true};

// A borderless read-only box on the button-face colour inside `page`.
forms::Control& infoBox(forms::Form& f, forms::Control& page, const char* name, int index);

// The version text "v0.4 build 23".
std::string versionText();

// Addresses of the About page's two links.
extern const char* const kProjectPage;
extern const char* const kContactAddress;

} // namespace sorv
