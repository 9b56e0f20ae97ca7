// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a demo file handed to the program from outside: the command line,
// a second start, a drop on the window.
#include "demo/Demo.h"

#include "app/MainWindow.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace sorv {

namespace {

std::string lastName(const std::string& path)
{
    const auto sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string folderOf(const std::string& path)
{
    const auto sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string(".") : path.substr(0, sep + 1);
}

// The Demo tab in front, its list read again, the demo's row selected.
bool selectDemo(App& app, const std::string& demoName)
{
    forms::Form& f = *app.main;
    forms::Control& tab = f.ctl("optTab", int(Tab::Demo));
    if (tab.value())
        swapTabs(app, int(Tab::Demo));
    else
        tab.setValue(1);
    forms::Control& list = f.ctl("lstDemos");
    int row = -1;
    for (int i = 0; i < list.listCount() && row < 0; ++i)
        if (list.item(i) == demoName)
            row = i;
    for (int i = 0; i < list.listCount() && row < 0; ++i)
        if (plat::equalsNoCase(list.item(i), demoName))
            row = i;
    if (row < 0)
        return false;
    list.setListIndex(row);
    list.setFocus();
    return true;
}

bool sameBytes(const std::string& a, const std::string& b)
{
    const auto x = plat::readFile(a);
    const auto y = plat::readFile(b);
    return x && y && *x == *y;
}

void refuse(App& app, const std::string& path, const std::string& why)
{
    plat::logLine("demo refused: " + path + ": " + why);
    app.msg("The file '" + path + "' cannot be opened:\r\n" + why + ".", forms::mb::OkOnly | forms::mb::Exclamation);
}

} // namespace

bool openDemoFile(App& app, const std::string& path)
{
    if (!app.main)
        return false;
    const std::string name = lastName(path);
    const std::string ext = app.id.demoExtension;
    const auto dot = name.rfind('.');
    if (ext.empty() || dot == std::string::npos || dot == 0 || !plat::equalsNoCase(name.substr(dot + 1), ext)) {
        refuse(app, path,
               ext.empty() ? std::string("no game is chosen")
                           : "the demos of " + app.id.gameCaption + " are ." + ext + " files");
        return false;
    }
    if (refuseUnfitChoice(app, path))
        return false;
    if (!plat::fileExists(path)) {
        std::string why;
        plat::readFileBytes(path, 0, 1, &why);
        refuse(app, path, why.empty() ? std::string("it is no readable file") : why);
        return false;
    }
    const std::string demoName = name.substr(0, dot);
    const std::string folder = demoFolder(app);

    const std::string here = plat::resolvedPath(folderOf(path));
    if (!here.empty() && here == plat::resolvedPath(folder))
        return selectDemo(app, demoName);

    const std::vector<std::string> present = plat::findFileNoCase(folder, name);
    const std::string target = folder + (present.empty() ? name : present.front());
    if (!present.empty() && sameBytes(path, target))
        return selectDemo(app, lastName(target).substr(0, lastName(target).rfind('.')));

    if (!present.empty()) {
        const int answer = app.msg("The demo folder '" + plat::toNative(folder) + "' holds a different demo named '" +
                                       present.front() + "'.\r\nReplace it with '" + path + "'?",
                                   forms::mb::YesNo | forms::mb::Exclamation | forms::mb::DefaultButton2);
        if (answer != forms::mb::Yes)
            return false;
    } else {
        const int answer = app.msg("The demo '" + path + "' is not in the game's demo folder.\r\nCopy it into '" +
                                       plat::toNative(folder) + "'?",
                                   forms::mb::YesNo | forms::mb::Question);
        if (answer != forms::mb::Yes)
            return false;
    }
    if (!plat::folderExists(folder))
        plat::makeFolder(folder);
    const plat::Result copied = plat::copyFile(path, target);
    if (!copied) {
        plat::logLine("demo copy failed: " + path + " to " + plat::toNative(target) + ": " + copied.error);
        app.msg("Unable to copy the demo '" + path + "' to '" + plat::toNative(target) + "':\r\n" + copied.error,
                forms::mb::OkOnly | forms::mb::Exclamation);
        return false;
    }
    plat::logLine("demo copied: " + path + " to " + plat::toNative(target));
    return selectDemo(app, lastName(target).substr(0, lastName(target).rfind('.')));
}

} // namespace sorv
