// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the forms for display: the forms hold bytes, which the renderers
// show as UTF-8 when they are valid UTF-8, else as Windows-1252.
#pragma once

#include <string>

namespace forms {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(const std::string& bytes);

} // namespace forms
