// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/DemoLibrary.h"

#include "app/App.h"
#include "forms/Dialogs.h"

namespace sorv {

namespace {

// The library calls its message handler through a plain function pointer,
// so the dialogs of the run that bound it are kept here.
forms::Dialogs* g_messageDialogs = nullptr;

} // namespace

extern "C" {

// Keeps only the icon bits of `type` and forces a single OK button, so the library's messages can
// inform but not ask. A null text or title becomes an empty string, and without bound dialogs the
// answer is Ok with no box shown.
static int VD_API showLibraryMessage(const char* text, const char* title, unsigned int type)
{
    forms::Dialogs* dialogs = g_messageDialogs;
    if (!dialogs)
        return forms::mb::Ok;
    try {
        const unsigned style = (type & forms::mb::IconMask) | forms::mb::OkOnly;
        return dialogs->msgBox(text ? text : "", style, title ? title : "");
    } catch (...) {
        // Nothing may unwind through the library.
        return forms::mb::Ok;
    }
}

} // extern "C"

// Unhooks the handler only while messages still go to this run's dialogs: if another run has taken
// them over, its routing must stay. The body runs before the member `lib` is destroyed, so the
// function behind `setHandler` can still be called here.
DemoLibrary::~DemoLibrary()
{
    if (setHandler && dialogs && g_messageDialogs == dialogs) {
        setHandler(nullptr);
        g_messageDialogs = nullptr;
    }
}

std::string demoLibraryFile(const std::string& folder)
{
    return plat::toNative(folder + "\\" + plat::sharedLibraryFileName("Vandrel"));
}

std::unique_ptr<DemoLibrary> openDemoLibrary(App& app, const std::string& folder)
{
    auto dl = std::make_unique<DemoLibrary>();
    dl->file = demoLibraryFile(folder);
    dl->dialogs = &app.dialogs;

    const std::string consequence = "The level, tick rate and packages of the demos cannot be shown.";
    if (!dl->lib.load(dl->file)) {
        app.msg("Unable to load the library Vandrel.\r\n\r\nLooked for the file '" +
                    plat::sharedLibraryFileName("Vandrel") + "' in the folder '" + folder + "':\r\n" + dl->lib.error() +
                    "\r\n\r\n" + consequence,
                forms::mb::Exclamation);
        // The result still has null function pointers, so ready() is false; demoLibrary keeps it
        // in the slot and does not try, or report, again.
        return dl;
    }

    void* ff = dl->lib.symbol("FindFirstPack");
    void* fn = dl->lib.symbol("FindNextPack");
    void* fc = dl->lib.symbol("FindClosePack");
    void* sh = dl->lib.symbol("Vd_SetMessageHandler");
    // All four addresses are checked before the first is stored in `dl`. A library that lacks one
    // therefore leaves the pointers null, and the destructor does not call a handler setter.
    const std::pair<const char*, void*> wanted[] = {
        {"FindFirstPack", ff}, {"FindNextPack", fn}, {"FindClosePack", fc}, {"Vd_SetMessageHandler", sh}};
    std::string missing;
    for (const auto& [name, address] : wanted)
        if (!address)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    if (!missing.empty()) {
        app.msg("The library '" + dl->file + "' lacks the function(s) " + missing + ".\r\n\r\n" + consequence,
                forms::mb::Exclamation);
        return dl;
    }

    dl->findFirst = reinterpret_cast<PFN_FindFirstPack>(ff);
    dl->findNext = reinterpret_cast<PFN_FindNextPack>(fn);
    dl->findClose = reinterpret_cast<PFN_FindClosePack>(fc);
    dl->setHandler = reinterpret_cast<PFN_Vd_SetMessageHandler>(sh);
    // Set before the handler is installed, so that a message arriving at once already finds its
    // dialogs.
    g_messageDialogs = dl->dialogs;
    dl->setHandler(&showLibraryMessage);
    return dl;
}

DemoLibrary* demoLibrary(App& app)
{
    DemoLibrary* dl = app.state<DemoLibrary>();
    if (!dl)
        dl = app.setState(openDemoLibrary(app, plat::executableFolder()));
    if (!dl->ready())
        return nullptr;
    // The handler shows the messages of the run that walks now.
    g_messageDialogs = dl->dialogs;
    return dl;
}

} // namespace sorv
