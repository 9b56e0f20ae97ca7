// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/Text.h"

#include "forms/Measure.h"
#include "forms/Text.h"

namespace sorvqt {

// Converts between the bytes and twips of the forms layer and the strings and pixels of Qt,
// leaving measuring and decoding to the forms functions.
int px(int twips)
{
    return forms::pixels(twips, kDpi);
}

QRect rectFromTwips(int left, int top, int width, int height)
{
    const forms::PixelRect r = forms::pixelRect(left, top, width, height, kDpi);
    return QRect(r.left, r.top, r.width(), r.height());
}

QString fromBytes(const std::string& bytes)
{
    const std::u16string text = forms::displayText(bytes);
    QString out = QString::fromUtf16(text.data(), qsizetype(text.size()));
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
    return fromBytes(forms::stripMnemonic(toBytes(caption)));
}
bool hasMnemonic(const QString& caption)
{
    // An ampersand marks a letter when another character follows it: "&Open" is true, "A && B"
    // skips the pair and is false, and a last "&" is not looked at.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace sorvqt
