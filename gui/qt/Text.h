// SPDX-License-Identifier: GPL-3.0-or-later
// Text and measure conversions between the forms layer and Qt: the forms
// keep bytes (UTF-8 or Windows-1252, as read from the game's files) and
// twips; Qt wants QString and device-independent pixels.
#pragma once

#include <QRect>
#include <QString>

#include <string>

namespace sorvqt {

// Qt's device-independent pixels are those of a 96 dpi screen.
constexpr int kDpi = 96;
constexpr int kTwipsPerPixel = 15; // at 96 dpi

// Pixels for twips, rounded to the nearest pixel.
int px(int twips);
// Twips for pixels.
inline int twips(int pixels)
{
    return pixels * kTwipsPerPixel;
}
// A rectangle given in twips, with both edges rounded so that adjacent
// controls stay adjacent.
QRect rectFromTwips(int left, int top, int width, int height);

// Bytes for display: UTF-8 when valid, else Windows-1252. CR LF becomes LF.
QString fromBytes(const std::string& bytes);
// Text typed by the user, as UTF-8 bytes.
std::string toBytes(const QString& text);

// A caption with its mnemonic markers removed ("&&" stays a single "&").
QString stripMnemonic(const QString& caption);
// True when the caption marks a mnemonic letter.
bool hasMnemonic(const QString& caption);

} // namespace sorvqt
