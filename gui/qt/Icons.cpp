// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/Icons.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace sorvqt {
namespace {

// Pictures are drawn on a 32 x 32 canvas and scaled to the asked size.
using Draw = std::function<void(QPainter&)>;

// Turns an icon name into a QIcon, from the desktop's theme, from pictures drawn in code, or from
// a lettered badge when nothing else fits. iconFor is the way in: it keeps each result in a static
// map and calls resolve for a new name. resolve tries the program's own icon, the theme, the table
// in known and the game badges, in that order. The drawing functions take a painter with 32 x 32
// units, and DrawnIconEngine scales it to the size Qt asks for. hasDrawnIcon answers from the same
// table and badge rules without asking the theme.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(Draw draw) : draw_(std::move(draw)) {}

    void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State state) override
    {
        p->drawPixmap(r, pixmap(r.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before drawing.
        img.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read and changed below.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // The picture keeps its square shape and is centred. For 64 x 48, side is 48, so the
            // canvas moves 8 pixels right and is scaled by 1.5. The move comes before the scale,
            // which keeps it in pixels.
            const qreal side = qMin(size.width(), size.height());
            p.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
            p.scale(side / 32.0, side / 32.0);
            draw_(p);
        }
        if (mode == QIcon::Disabled) {
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = line[x];
                    // Pixels are premultiplied, so no colour part may exceed alpha. Grey is at
                    // most alpha, and halving both keeps it so: opaque white, 255 throughout,
                    // becomes 127 throughout. The result is the grey picture at half strength.
                    const int a = qAlpha(c) / 2;
                    const int g = qGray(c) / 2;
                    line[x] = qRgba(g, g, g, a);
                }
            }
        }
        return QPixmap::fromImage(img);
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }
    QString key() const override { return QStringLiteral("sorvane-drawn"); }

private:
    Draw draw_;
};

const QColor kOutline(60, 60, 70);

void sheet(QPainter& p, QRectF r, bool lines)
{
    QPainterPath path;
    const qreal fold = 5;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1.4));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.setBrush(QColor(210, 214, 222));
    p.drawPolygon(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                             QPointF(r.right(), r.top() + fold)}));
    if (lines) {
        p.setPen(QPen(QColor(120, 140, 170), 1.6));
        // Lines run from 8 below the top to 3 above the bottom. The front sheet of drawCopy, from
        // 9 to 29, gets lines at 17, 21 and 25.
        for (qreal y = r.top() + 8; y < r.bottom() - 3; y += 4)
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void drawCopy(QPainter& p)
{
    sheet(p, QRectF(4, 3, 16, 20), false);
    sheet(p, QRectF(12, 9, 16, 20), true);
}

void drawDelete(QPainter& p)
{
    // The cross is drawn twice, 7.5 wide in dark red and then 5 wide in bright red, which leaves a
    // dark edge of 1.25 on each side.
    QPen pen(QColor(140, 20, 20), 7.5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(24, 8), QPointF(8, 24));
    pen.setColor(QColor(225, 50, 45));
    pen.setWidthF(5);
    p.setPen(pen);
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(24, 8), QPointF(8, 24));
}

void pencil(QPainter& p, QPointF tip, qreal angleDeg, qreal length)
{
    p.save();
    p.translate(tip);
    p.rotate(angleDeg);
    // Along +x from the tip.
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(QColor(240, 200, 150));
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(6, -3), QPointF(6, 3)}));
    p.setBrush(QColor(245, 175, 30));
    // The wood takes 6 units at the tip and the eraser 4 at the end, so length must be above 10.
    // With 22 the body runs from 6 to 18 and the eraser from 18 to 22.
    p.drawRect(QRectF(6, -3, length - 10, 6));
    p.setBrush(QColor(230, 110, 120));
    p.drawRect(QRectF(length - 4, -3, 4, 6));
    p.setBrush(kOutline);
    p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(2, -1), QPointF(2, 1)}));
    p.restore();
}

void drawEdit(QPainter& p)
{
    sheet(p, QRectF(4, 3, 18, 26), true);
    // A negative angle turns the pencil anticlockwise from +x: its tip stays at (13, 26) and it
    // leans up to the right, ending near (27, 9).
    pencil(p, QPointF(13, 26), -50, 22);
}

void drawRename(QPainter& p)
{
    p.setPen(QPen(kOutline, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 9, 28, 14), 2, 2);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Pixel size, not points, so the text is measured in canvas units and scales with the picture.
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(40, 40, 60));
    p.drawText(QRectF(4, 9, 17, 14), Qt::AlignCenter, QStringLiteral("ab"));
    p.setPen(QPen(QColor(30, 90, 200), 1.8));
    p.drawLine(QPointF(23, 6), QPointF(23, 26));
    p.drawLine(QPointF(20, 6), QPointF(26, 6));
    p.drawLine(QPointF(20, 26), QPointF(26, 26));
}

void drawPlay(QPainter& p)
{
    QLinearGradient g(0, 6, 0, 26);
    g.setColorAt(0, QColor(110, 210, 90));
    g.setColorAt(1, QColor(30, 140, 40));
    p.setPen(QPen(QColor(20, 90, 30), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPolygon(QPolygonF({QPointF(9, 5), QPointF(27, 16), QPointF(9, 27)}));
}

// An arrow down onto a tray.
void drawDownload(QPainter& p)
{
    QLinearGradient g(0, 3, 0, 22);
    g.setColorAt(0, QColor(110, 170, 240));
    g.setColorAt(1, QColor(30, 90, 190));
    p.setPen(QPen(QColor(20, 50, 120), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(20, 3), QPointF(20, 12), QPointF(26, 12), QPointF(16, 22),
                             QPointF(6, 12), QPointF(12, 12)}));
    p.setPen(QPen(QColor(60, 60, 70), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4, 21), QPointF(4, 28), QPointF(28, 28), QPointF(28, 21)}));
}

void drawGear(QPainter& p)
{
    QPainterPath gear;
    const int teeth = 8;
    const QPointF c(16, 16);
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? 14.0 : 10.5;
        // Sixteen steps of 22.5 degrees, each centred on i times that angle, alternate between a
        // tooth at radius 14 and a gap at 10.5. One step ends at the angle where the next begins,
        // so the line between them is the straight side of a tooth.
        const qreal a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0 = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
        const QPointF p1 = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    gear.addEllipse(c, 4.5, 4.5);
    // With odd-even filling the inner circle becomes a hole.
    gear.setFillRule(Qt::OddEvenFill);
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, QColor(150, 170, 200));
    g.setColorAt(1, QColor(70, 90, 130));
    p.setPen(QPen(QColor(40, 50, 80), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(gear);
}

void drawFolder(QPainter& p)
{
    p.setPen(QPen(QColor(140, 100, 20), 1.3));
    p.setBrush(QColor(235, 190, 80));
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(14, 11);
    back.lineTo(29, 11);
    back.lineTo(29, 27);
    back.lineTo(3, 27);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 215, 110));
    p.drawPolygon(QPolygonF({QPointF(6, 15), QPointF(31, 15), QPointF(28, 27), QPointF(3, 27)}));
}

void drawGamepad(QPainter& p)
{
    p.setPen(QPen(QColor(30, 30, 40), 1.3));
    p.setBrush(QColor(90, 95, 110));
    p.drawRoundedRect(QRectF(2, 9, 28, 15), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 15.5, 8, 2));
    p.drawRect(QRectF(9, 12.5, 2, 8));
    p.setBrush(QColor(230, 70, 60));
    p.drawEllipse(QPointF(22, 14), 2, 2);
    p.setBrush(QColor(70, 170, 230));
    p.drawEllipse(QPointF(25.5, 18), 2, 2);
}

void badge(QPainter& p, QColor fill, const QString& text)
{
    p.setPen(QPen(fill.darker(170), 1.4));
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, fill.lighter(120));
    g.setColorAt(1, fill.darker(115));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // Longer text gets smaller letters to fit the 28 unit square: one letter 18, "UT" 14, "2004"
    // 9.
    f.setPixelSize(text.size() <= 1 ? 18 : text.size() == 2 ? 14 : 9);
    p.setFont(f);
    // Light fills get dark text. The blue of "2004" has a lightness of 185, the mean of 247 and
    // 123, and gets dark; the teal of "UT" has 88 and gets white.
    p.setPen(fill.lightness() > 150 ? QColor(20, 20, 30) : Qt::white);
    p.drawText(QRectF(1, 1, 30, 30), Qt::AlignCenter, text);
}

struct Known {
    Draw draw;
    std::vector<const char*> aliases; // theme names that mean the same
};

const std::map<std::string, Known>& known()
{
    static const std::map<std::string, Known> table = [] {
        std::map<std::string, Known> t;
        auto add = [&](const std::vector<const char*>& names, const Draw& d) {
            // Each name of a group leads to the same drawing and the whole group. Names must be in
            // lower case here, as they are looked up after lowered.
            for (const char* n : names)
                t[n] = Known{d, names};
        };
        add({"edit-copy"}, drawCopy);
        add({"edit-delete", "user-trash", "list-remove"}, drawDelete);
        add({"document-edit", "accessories-text-editor", "text-editor", "document-properties"}, drawEdit);
        add({"edit-rename", "document-save-as", "insert-text"}, drawRename);
        add({"media-playback-start"}, drawPlay);
        add({"go-down", "document-save", "emblem-downloads"}, drawDownload);
        add({"applications-development", "applications-engineering", "preferences-system"}, drawGear);
        add({"document-open", "folder-open", "folder"}, drawFolder);
        add({"applications-games", "input-gaming"}, drawGamepad);
        return t;
    }();
    return table;
}

// Badges for the three games, by a name that mentions the game.
bool gameBadge(const std::string& lower, Draw* out)
{
    // The years come first, since a name may hold both "unrealtournament" and a year and must get
    // the badge of the year. out is left alone when nothing matches.
    if (lower.find("2004") != std::string::npos) {
        *out = [](QPainter& p) { badge(p, QColor(0x7B, 0xC2, 0xF7), QStringLiteral("2004")); };
        return true;
    }
    if (lower.find("2003") != std::string::npos) {
        *out = [](QPainter& p) { badge(p, QColor(0xFF, 0xE8, 0x00), QStringLiteral("2003")); };
        return true;
    }
    if (lower.find("ut99") != std::string::npos || lower.find("unrealtournament") != std::string::npos ||
        lower == "ut" || lower.find("-ut") != std::string::npos) {
        *out = [](QPainter& p) { badge(p, QColor(0x00, 0xB0, 0xB0), QStringLiteral("UT")); };
        return true;
    }
    return false;
}

std::string lowered(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

} // namespace

bool hasDrawnIcon(const std::string& name)
{
    Draw d;
    const std::string lower = lowered(name);
    return lower == "sorvane" || lower == "sorvane2004" || known().count(lower) > 0 || gameBadge(lower, &d);
}

namespace {

// The names that belong to this program: its own icon and the game badges.
// No desktop theme carries them.
bool ownName(const std::string& lower)
{
    // A backwards search from position 0 can match just at the start, so this is a prefix test.
    // "sorvane-ut" passes it, skips the theme and gets the "UT" badge.
    return lower.rfind("sorvane", 0) == 0;
}

// The theme's icon for the first of `names` it has, or a null icon. With no
// desktop theme set (none, or only "hicolor", which holds the programs' own
// icons and no action pictures) there is nothing to look up.
QIcon fromTheme(const std::vector<std::string>& names)
{
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        return QIcon();
    for (const std::string& n : names) {
        const QString qn = QString::fromStdString(n);
        QIcon icon = QIcon::fromTheme(qn);
        // QIcon::fromTheme may fall back to a shorter name, such as "edit" for "edit-copy".
        // Comparing names turns that down, so that an alias or the drawn picture gets its turn.
        if (!icon.isNull() && icon.name() == qn)
            return icon;
    }
    return QIcon();
}

QIcon resolve(const std::string& name)
{
    const std::string lower = lowered(name);
    if (lower == "sorvane" || lower == "sorvane2004")
        return programIcon();
    const auto it = known().find(lower);
    if (!ownName(lower)) {
        // The desktop's theme first, by the name and its aliases.
        std::vector<std::string> names{name};
        // For "folder" the theme is asked for "folder", then "document-open", then "folder-open".
        if (it != known().end())
            for (const char* alias : it->second.aliases)
                if (alias != lower)
                    names.emplace_back(alias);
        QIcon themed = fromTheme(names);
        if (!themed.isNull())
            return themed;
    }
    if (it != known().end())
        return QIcon(new DrawnIconEngine(it->second.draw));
    Draw d;
    if (gameBadge(lower, &d))
        return QIcon(new DrawnIconEngine(d));
    // Anything else: a neutral badge with the name's first letter.
    QChar first = QChar(QLatin1Char('?'));
    // The first ASCII letter or digit is taken, so "_tool" gives T; with none in the name, the
    // question mark stays.
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            first = QChar(QLatin1Char(c)).toUpper();
            break;
        }
    return QIcon(new DrawnIconEngine([first](QPainter& p) { badge(p, QColor(150, 160, 175), QString(first)); }));
}

} // namespace

QIcon iconFor(const std::string& name)
{
    if (name.empty())
        return QIcon();
    // Each name is resolved once a run.
    static std::map<std::string, QIcon> resolved;
    // The theme in force at the first request decides: a later change of theme does not reach
    // names already kept. The key is the name as given, so "Folder" and "folder" are two entries.
    auto it = resolved.find(name);
    if (it == resolved.end())
        it = resolved.emplace(name, resolve(name)).first;
    return it->second;
}

QIcon programIcon()
{
    // The committed pictures, compiled into the program, read as PNG: no
    // image plugin is loaded to find out what they are.
    static const QIcon icon = [] {
        // QPixmap needs the GUI application, so the first call must come after it has been
        // created.
        QIcon i;
        for (int s : {16, 22, 24, 32, 48, 64, 128}) {
            QImageReader reader(QStringLiteral(":/icons/%1x%1/sorvane2004.png").arg(s), "png");
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            // A picture that cannot be read is left out, and the icon makes do with the other
            // sizes.
            if (!image.isNull())
                i.addPixmap(QPixmap::fromImage(image));
        }
        return i;
    }();
    return icon;
}

} // namespace sorvqt
