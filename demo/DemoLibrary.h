// SPDX-License-Identifier: GPL-3.0-or-later
// The library Vandrel, loaded by name on the first call from the Demo tab and
// bound by its function names.
#pragma once

#include "app/App.h"
#include "packreader/Vandrel.h"
#include "platform/Platform.h"

#include <memory>
#include <string>

namespace sorv {

// Kept in the run's state slot of its type.
struct DemoLibrary : FeatureState {
    DemoLibrary() = default;
    ~DemoLibrary() override;
    DemoLibrary(const DemoLibrary&) = delete;
    DemoLibrary& operator=(const DemoLibrary&) = delete;

    // True when the file was loaded and all four functions are bound. A
    // library that failed stays in this state for the rest of the run.
    bool ready() const { return findFirst && findNext && findClose && setHandler; }

    plat::Library lib;
    std::string file;                  // the file that was loaded, or looked for first
    forms::Dialogs* dialogs = nullptr; // shows the library's messages
    PFN_FindFirstPack findFirst = nullptr;
    PFN_FindNextPack findNext = nullptr;
    PFN_FindClosePack findClose = nullptr;
    PFN_Vd_SetMessageHandler setHandler = nullptr;
};

// The library's file name in `folder`: folder + "/" + the platform's name of "Vandrel".
std::string demoLibraryFile(const std::string& folder);

// Loads the library from `folder` and binds its functions; routes its
// messages to the run's message boxes. A file that cannot be loaded or a
// function that is missing is reported in one message box; the result is
// then a library that is not ready.
std::unique_ptr<DemoLibrary> openDemoLibrary(App& app, const std::string& folder);

// The run's library: opened from the executable's folder on the first call.
// Nullptr when it is not ready (already reported).
DemoLibrary* demoLibrary(App& app);

} // namespace sorv
