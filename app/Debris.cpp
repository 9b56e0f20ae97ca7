// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up clean-up: the temporaries that killed or crashed writes left in
// the folders the program writes to.
#include "app/App.h"
#include "app/Launcher.h"

#include "platform/Platform.h"
#include "settings/Schema.h"

#include <set>
#include <string>
#include <vector>

namespace sorv {

namespace {

std::string withBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

} // namespace

std::vector<std::string> foldersWrittenTo(App& app)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto add = [&](const std::string& folder) {
        if (!folder.empty() && seen.insert(plat::toNative(folder)).second)
            out.push_back(folder);
    };
    add(app.programFolder);
    add(app.toolFolder());
    add(dataFolder(app)); // the stored profiles and configs
    if (!plat::isWindows())
        add(plat::userConfigFolder()); // the registry stand-in's file
    // The game's folders, in the install and in the player folder of a
    // native port, which takes what the install's folders cannot.
    for (const std::string& base : {withBackslash(app.gameFolder()), userFolder(app)}) {
        if (base.empty())
            continue;
        add(base + "System");
        add(base + "Cache");
        const std::string demos = app.settings.getValue(kSecPaths, "UDemos");
        if (!demos.empty())
            add(base + demos);
        // Every destination of the extraction map (Maps, Textures, Sounds, ...).
        const int destinations = app.settings.sectionLen(kSecExtensions);
        for (int i = 1; i <= destinations; ++i) {
            const std::string folder = app.settings.getValueIdx(kSecExtensions, i);
            if (!folder.empty())
                add(base + folder);
        }
    }
    return out;
}

void removeCrashDebris(App& app)
{
    for (const std::string& folder : foldersWrittenTo(app))
        plat::removeStaleTemporaries(folder);
}

} // namespace sorv
