// SPDX-License-Identifier: GPL-3.0-or-later
// Icons by name: the program's own pictures, the desktop theme's where it
// has the name, a drawn picture of our own where it does not.
#include "gui/qt/Icons.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// The colour of the middle pixel of the icon drawn at 32 pixels.
QRgb middle(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().pixel(16, 16);
}

QImage premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage at48(const QIcon& icon)
{
    return premultiplied(icon.pixmap(48, 48).toImage());
}

TEST(Icons, TheProgramsIconIsTheCommittedPictureInEverySize)
{
    const QIcon icon = sorvqt::programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 22, 24, 32, 48, 64, 128})
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    const QImage want(QStringLiteral(":/icons/48x48/sorvane2004.png"));
    ASSERT_FALSE(want.isNull());
    EXPECT_EQ(at48(icon), premultiplied(want));
    // The form's icon names give the same picture.
    for (const char* name : {"sorvane", "sorvane2004"})
        EXPECT_EQ(at48(sorvqt::iconFor(name)), premultiplied(want)) << name;
}

TEST(Icons, TheDesktopThemeServesItsNamesButNotTheProgramsOwn)
{
    // A theme that carries a pure green picture under every name asked for.
    sorv::testing::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    QDir().mkpath(root + QStringLiteral("/testtheme/32x32/actions"));
    QFile index(root + QStringLiteral("/testtheme/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=testtheme\nDirectories=32x32/actions\n\n"
                "[32x32/actions]\nSize=32\nContext=Actions\nType=Fixed\n");
    index.close();
    QImage green(32, 32, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    for (const char* name : {"user-trash", "sorvane-ut99", "sorvane2004"})
        ASSERT_TRUE(green.save(root + QStringLiteral("/testtheme/32x32/actions/%1.png").arg(QLatin1String(name))));

    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({root});
    QIcon::setThemeName(QStringLiteral("testtheme"));
    struct Case {
        const char* name;
        bool fromTheme;
    };
    const Case cases[] = {
        {"user-trash", true},    // a theme name the program draws too: the theme's
        {"sorvane-ut99", false}, // a game badge: always our own
        {"sorvane2004", false},  // the program's icon: always our own
    };
    for (const Case& c : cases) {
        const QIcon icon = sorvqt::iconFor(c.name);
        EXPECT_FALSE(icon.isNull()) << c.name;
        EXPECT_EQ(middle(icon) == qRgb(0, 255, 0), c.fromTheme) << c.name;
    }
    QIcon::setThemeName(oldTheme);
    QIcon::setThemeSearchPaths(oldPaths);

    // Without a desktop theme a known name is drawn, and any other name
    // still gives a picture.
    for (const char* name : {"edit-rename", "no-such-icon-anywhere"}) {
        const QIcon icon = sorvqt::iconFor(name);
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_NE(qAlpha(middle(icon)), 0) << name;
    }
}

} // namespace
