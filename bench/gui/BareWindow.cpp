// SPDX-License-Identifier: GPL-3.0-or-later
// A bare Qt window of the size given as WIDTHxHEIGHT pixels, shown at once:
// the floor a Qt program's start-up to its first window stands on. With a
// second argument "label" the window holds one label, "Sorvane" in the
// program's heading font, so the floor includes the start of the font
// machinery (fontconfig, FreeType) that any window with text pays.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int w = 385, h = 427;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &w, &h);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(w, h);
    if (argc > 2 && std::strcmp(argv[2], "label") == 0) {
        // Tahoma 21.75 pt at 96 dpi, with the families the program tries for it.
        QFont font;
        font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                          QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(29);
        auto* label = new QLabel(QStringLiteral("Sorvane"), &window);
        label->setFont(font);
        label->setGeometry(8, 8, 121, 33);
        label->setWordWrap(label->height() >= 2 * label->fontMetrics().height());
    }
    window.show();
    return app.exec();
}
