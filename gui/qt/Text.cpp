// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/Text.h"

#include "forms/Text.h"

#include <cmath>

namespace sorvqt {

// Rounds twips to whole pixels, turns stored bytes into QString and back, and reads the "&"
// markers in captions. The rectangle helper builds on the rounding one. The text helpers work on
// their arguments alone, and nothing here keeps state between calls.
int px(int twips)
{
    return int(std::lround(double(twips) / kTwipsPerPixel));
}

QRect rectFromTwips(int left, int top, int width, int height)
{
    // Rounding the edges, not the size, keeps neighbours touching: left 22 and width 22 give edges
    // 1 and 3, so 2 pixels, where px(22) alone is 1.
    const int x1 = px(left), y1 = px(top);
    const int x2 = px(left + width), y2 = px(top + height);
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned bytes map to the C1
// controls of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString fromBytes(const std::string& bytes)
{
    QString out;
    if (forms::isValidUtf8(bytes)) {
        out = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    } else {
        out.reserve(qsizetype(bytes.size()));
        // Outside 0x80 to 0x9F the byte value is already the code point; 0x80 itself becomes
        // 0x20AC.
        for (unsigned char c : bytes)
            out.append(QChar(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : char16_t(c)));
    }
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

std::string toBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

QString stripMnemonic(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A single marker is dropped, even at the end: "A&&B &C" becomes "A&B C".
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                out.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        out.append(caption[i]);
    }
    return out;
}

bool hasMnemonic(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            // Steps over the pair's second "&", which would otherwise pass for a marker.
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace sorvqt
