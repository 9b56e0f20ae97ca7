// The main window FSorvane: its declaration, the game identity's look, the
// tab switch and the About links.
#pragma once

#include "app/App.h"

#include <memory>

namespace sorv {

std::unique_ptr<forms::Form> makeFSorvane();

// Wires every handler of the main window (tabs, links, focus rule, and the
// handlers of the Profiles, Cache and Demo pages and the btnGo buttons).
void wireFSorvane(App& app);

// Takes caption, colour and package-list mode of the game identity.
void showGameIdentity(App& app);

void swapTabs(App& app, int index);

// The version text "v0.4 build 23".
std::string versionText();

// Addresses of the About page's two links.
extern const char* const kProjectPage;
extern const char* const kContactAddress;

} // namespace sorv
