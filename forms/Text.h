// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the forms for display: the forms hold bytes, which the renderers
// show as UTF-8 when they are valid UTF-8, else as Windows-1252.
#pragma once

#include <string>

namespace forms {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(const std::string& bytes);

// Bytes as UTF-16 for display: UTF-8 when valid, else Windows-1252 (the five
// bytes Windows-1252 leaves unassigned stand for the C1 controls of the same
// value). Line ends are left as they are.
std::u16string displayText(const std::string& bytes);

// A caption as shown without its access-key markers: "&x" shows "x", "&&"
// one "&", and a lone "&" at the end nothing.
std::string stripMnemonic(const std::string& caption);

// Where the caret goes when a text box's text is replaced while the user
// types in it: as far from the end as it was, so that the next key lands
// after what the replacement kept ("" with the caret at 0 replaced by "0"
// puts the caret after the "0"). Lengths and positions in the renderer's
// units; the result lies within 0..newLength.
int caretAfterReplace(int oldLength, int oldCaret, int newLength);

} // namespace forms
