// SPDX-License-Identifier: GPL-3.0-or-later
// A bare Qt window of the size given as WIDTHxHEIGHT pixels, shown at once:
// the floor a Qt program's start-up to its first window stands on.
#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int w = 385, h = 427;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &w, &h);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(w, h);
    window.show();
    return app.exec();
}
