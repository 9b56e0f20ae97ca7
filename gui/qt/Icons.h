// SPDX-License-Identifier: GPL-3.0-or-later
// Icons by freedesktop name: the desktop's theme when it has the name (or
// one of its usual aliases), else a drawn picture of our own, so every
// name gives a clear icon even without an icon theme. Each name is looked
// up once a run, and the program's own names never in the theme.
#pragma once

#include <QIcon>

#include <string>

namespace sorvqt {

QIcon iconFor(const std::string& name);

// The program's own icon (also for the names "sorvane" and "sorvane2004"):
// the committed pictures of packaging/icons, compiled in.
QIcon programIcon();

// True when `name` has a picture of our own (not the generic letter badge).
bool hasDrawnIcon(const std::string& name);

} // namespace sorvqt
