// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FolderChoice.h"

namespace sorv {

using forms::Kind;

// The click handlers hold references to the form, its controls and `chosen`, so the caller's
// `chosen` must outlive the returned form. Handing the form on by unique_ptr does not disturb
// them, since the Form itself stays at its heap address.
std::unique_ptr<forms::Form> makeFFolders(const std::string& gameName, const std::vector<std::string>& folders,
                                          std::string& chosen)
{
    auto form = std::make_unique<forms::Form>("FFolders");
    forms::Form& f = *form;
    f.setCaption("Sorvane Setup");
    f.setSize(6735, 3135);
    f.border = forms::BorderStyle::FixedToolWindow;
    f.minButton = false;
    f.maxButton = false;
    f.showInTaskbar = false;
    f.startPosition = forms::StartPosition::CenterScreen;

    f.add(Kind::Label, "lblFolders")
        .at(120, 120, 6495, 435)
        .caption(gameName + " is installed in several folders. Which one should Sorvane use?")
        .mnemonic(false);
    forms::Control& list = f.add(Kind::List, "lstFolders").at(120, 600, 6495, 1860);
    list.addItems(folders);
    forms::Control& ok = f.add(Kind::Button, "btnFolders", 0).at(4080, 2580, 1215, 375).caption("OK");
    forms::Control& cancel = f.add(Kind::Button, "btnFolders", 1).at(5400, 2580, 1215, 375).caption("Cancel");
    f.setDefaultButton(&ok);
    f.setCancelButton(&cancel);

    // Cleared before a handler can run, so a dialog closed without either button also leaves "",
    // the same result as Cancel.
    chosen.clear();
    ok.onClick = [&f, &list, &chosen] {
        chosen = list.text();
        f.markShown(false);
        f.unload();
    };
    list.onDblClick = [&ok] { ok.activate(); };
    cancel.onClick = [&f, &chosen] {
        chosen.clear();
        f.markShown(false);
        f.unload();
    };
    // The first folder starts out selected, so OK pressed at once yields a folder. A list without
    // rows has no row 0 to select.
    if (list.listCount() > 0)
        list.setListIndex(0);
    return form;
}

std::string chooseGameFolder(forms::Dialogs& dialogs, const std::string& gameName,
                             const std::vector<std::string>& folders)
{
    if (folders.empty())
        return {};
    if (folders.size() == 1)
        return folders.front();
    // Declared ahead of the form, whose handlers write to it, so that it is destroyed after the
    // form.
    std::string chosen;
    auto form = makeFFolders(gameName, folders, chosen);
    dialogs.showModal(*form, nullptr);
    return chosen;
}

} // namespace sorv
