// SPDX-License-Identifier: GPL-3.0-or-later
// The number at the start of a stored text, read by one set of rules that
// each caller narrows: the purge days, the stored list positions, the
// preferences' check boxes and the demo playback options.
#pragma once

#include <string_view>

namespace sorv {

// What the number may hold after its blanks and sign.
struct NumberRules {
    bool fraction = true;  // a '.' and the digits after it
    bool exponent = false; // 'e' or 'E', a sign and digits (without digits the 'e' ends the number)
};

// The number `text` starts with: blanks (space, tab) skipped, then a sign,
// digits and what `rules` allow; the first character that does not fit ends
// it, and a text without a digit there reads as 0. A number too large for a
// double reads as an infinity of its sign; one too small but not zero as
// the smallest non-zero double of its sign, so that it still reads as
// non-zero and rounds to 0.
double leadingNumber(std::string_view text, NumberRules rules = {});

} // namespace sorv
