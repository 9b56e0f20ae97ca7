// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on a form's window reach the form (forms::Form::dropFiles)
// while the form takes drops.
#pragma once

#include "gui/qt/FormWindow.h"

namespace sorvqt {

// Lets `window` take drops of local files for its form.
void acceptFileDrops(FormWindow& window);

} // namespace sorvqt
