// SPDX-License-Identifier: GPL-3.0-or-later
// Twips, the forms' measure, and the pixels of a screen: 1440 twips are an
// inch, so 15 twips are one pixel at 96 dots per inch.
#pragma once

namespace forms {

inline constexpr int kTwipsPerInch = 1440;

// Pixels for twips at `dpi` dots per inch, rounded to the nearest pixel
// (halves away from zero).
int pixels(int twips, int dpi);
// Twips for pixels at `dpi`, rounded the same way.
int twipsFor(int pixels, int dpi);

// A rectangle in pixels: `right` and `bottom` lie just outside it.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

// A rectangle given in twips at `dpi`: each edge is rounded on its own, so
// controls that touch in twips touch on screen.
PixelRect pixelRect(int left, int top, int width, int height, int dpi);

} // namespace forms
