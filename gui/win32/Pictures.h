// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the picture buttons, drawn with GDI by freedesktop icon
// name, so every button shows a clear picture without image files.
#pragma once

#include "gui/win32/Ui.h"

#include <string>

namespace sorvw32 {

// Draws the picture `name` into the square `r`; a name without a drawing
// of its own gives a badge with its first letter. Disabled pictures are grey.
void drawPicture(HDC dc, const RECT& r, const std::string& name, bool enabled);

// True when `name` has a drawing of its own.
bool hasPicture(const std::string& name);

} // namespace sorvw32
