// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Measure.h"

#include <cmath>

namespace forms {

// Converts between twips and pixels by scaling in double, which keeps the product from overflowing
// int, and then rounding.
int pixels(int twips, int dpi)
{
    return int(std::lround(double(twips) * dpi / kTwipsPerInch));
}

int twipsFor(int pixels, int dpi)
{
    // A dpi of zero or less yields 0 rather than a division by zero.
    return dpi > 0 ? int(std::lround(double(pixels) * kTwipsPerInch / dpi)) : 0;
}

PixelRect pixelRect(int left, int top, int width, int height, int dpi)
{
    return PixelRect{pixels(left, dpi), pixels(top, dpi), pixels(left + width, dpi), pixels(top + height, dpi)};
}

} // namespace forms
