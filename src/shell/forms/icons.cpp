/*
 * Draws the program's icons with QPainter instead of loading image files. picture chooses a
 * drawing by name, with folder, page and person as building blocks shared by several of them.
 * Coordinates are fractions of the requested size, so a drawing keeps its proportions at 40 or 160
 * pixels. Shapes are painted back to front on a transparent pixmap, later ones covering earlier
 * ones. The finished pixmap is then copied into a pale version for disabled commands, and both go
 * into one QIcon.
 */
#include "shell/forms/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace shell {

namespace {

// The tab on the left starts a quarter down the rectangle and slopes to the body's top edge at 35
// percent. Like the other helpers it draws its outline with the caller's pen and leaves its own
// brush set.
void folder(QPainter &p, const QRectF &r, QColor c)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top() + r.height() * 0.25);
    path.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.25);
    path.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.35);
    path.lineTo(r.right(), r.top() + r.height() * 0.35);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(c);
    p.drawPath(path);
}

// The sheet is inset by 15 percent of the width on each side, so a square rectangle still gives an
// upright page. The text lines lie at 20, 40, 60 and 80 percent of the height.
void page(QPainter &p, const QRectF &r)
{
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(r.width() * 0.15, 0, -r.width() * 0.15, 0));
    for (int i = 1; i <= 4; ++i) {
        const double y = r.top() + r.height() * (0.2 * i);
        p.drawLine(QPointF(r.left() + r.width() * 0.28, y), QPointF(r.right() - r.width() * 0.28, y));
    }
}

// at is the middle of the figure and s its scale: the head sits above the point, the shoulders
// below.
void person(QPainter &p, QPointF at, double s, QColor c)
{
    p.setBrush(c);
    p.drawEllipse(at + QPointF(0, -s * 0.35), s * 0.22, s * 0.22);
    // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse, closed
    // by a flat line at at.y + 0.35 s.
    p.drawChord(QRectF(at.x() - s * 0.4, at.y() - s * 0.05, s * 0.8, s * 0.8), 0, 180 * 16);
}

}  // namespace

// size is in pixels and must be above zero, or there is no pixmap to paint on. A new picture needs
// a branch here; a name without one gets the plain grey square at the end.
QIcon picture(const QString &name, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // A margin of 12 percent on each side; at size 64 the square runs from 7.68 to 56.32.
    const QRectF r(s * 0.12, s * 0.12, s * 0.76, s * 0.76);
    // This outline holds for each branch until it sets a pen of its own, and its width grows with
    // the picture: about 2.3 pixels at size 64.
    p.setPen(QPen(QColor(40, 40, 60), s / 28.0));
    const QColor blue(40, 110, 200), green(50, 150, 70), red(200, 60, 50), gold(220, 170, 40),
        grey(120, 120, 130);
    if (name == QLatin1String("open") || name == QLatin1String("open-toolbar") ||
        name == QLatin1String("new")) {
        folder(p, r, gold);
        p.setBrush(blue);
        QPolygonF arrow;
        arrow << QPointF(s * 0.5, s * 0.42) << QPointF(s * 0.68, s * 0.6) << QPointF(s * 0.32, s * 0.6);
        p.drawPolygon(arrow);
    } else if (name == QLatin1String("folder")) {
        folder(p, r, gold);
    } else if (name == QLatin1String("phone")) {
        // A phone with a camera lens on its screen.
        p.setBrush(QColor(40, 40, 60));
        p.drawRoundedRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.8), s * 0.07, s * 0.07);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.34, s * 0.18, s * 0.32, s * 0.58));
        p.setBrush(blue);
        p.drawEllipse(QPointF(s * 0.5, s * 0.47), s * 0.1, s * 0.1);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(s * 0.5, s * 0.83), s * 0.03, s * 0.03);
    } else if (name == QLatin1String("create")) {
        page(p, r);
        // The plus is centred on (0.68, 0.71) with arms of 0.16, over the page's lower right
        // corner.
        p.setPen(QPen(green, s / 8.0));
        p.drawLine(QPointF(s * 0.68, s * 0.55), QPointF(s * 0.68, s * 0.87));
        p.drawLine(QPointF(s * 0.52, s * 0.71), QPointF(s * 0.84, s * 0.71));
    } else if (name == QLatin1String("delete") || name == QLatin1String("close") ||
               name == QLatin1String("wzclose")) {
        p.setBrush(red);
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, s / 9.0));
        // The cross runs from 0.32 to 0.68 both ways, so its ends stay inside the disc of radius
        // 0.38.
        p.drawLine(r.topLeft() + QPointF(s * 0.2, s * 0.2), r.bottomRight() - QPointF(s * 0.2, s * 0.2));
        p.drawLine(r.topRight() + QPointF(-s * 0.2, s * 0.2), r.bottomLeft() + QPointF(s * 0.2, -s * 0.2));
    } else if (name == QLatin1String("clock") || name == QLatin1String("time")) {
        p.setBrush(Qt::white);
        p.drawEllipse(r);
        p.drawLine(r.center(), r.center() + QPointF(0, -s * 0.28));
        p.drawLine(r.center(), r.center() + QPointF(s * 0.2, 0));
    } else if (name == QLatin1String("dollar") || name == QLatin1String("prop")) {
        p.setBrush(green);
        p.drawRoundedRect(r.adjusted(0, s * 0.15, 0, -s * 0.15), s * 0.06, s * 0.06);
        p.setBrush(Qt::white);
        p.drawEllipse(r.center(), s * 0.14, s * 0.14);
    } else if (name == QLatin1String("users") || name == QLatin1String("prospect")) {
        person(p, QPointF(s * 0.38, s * 0.48), s * 0.55, blue);
        if (name == QLatin1String("users")) person(p, QPointF(s * 0.66, s * 0.52), s * 0.5, green);
    } else if (name == QLatin1String("printer")) {
        p.setBrush(Qt::white);
        // The order makes the printer: the body covers the foot of the upper sheet, and the lower
        // sheet is laid over the body.
        p.drawRect(QRectF(s * 0.3, s * 0.15, s * 0.4, s * 0.3));
        p.setBrush(grey);
        p.drawRoundedRect(QRectF(s * 0.15, s * 0.4, s * 0.7, s * 0.3), s * 0.05, s * 0.05);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.6, s * 0.4, s * 0.25));
    } else if (name == QLatin1String("document") || name == QLatin1String("notebook")) {
        page(p, r);
    } else if (name == QLatin1String("undo") || name == QLatin1String("redo")) {
        const bool undo = name == QLatin1String("undo");
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(blue, s / 10.0));
        p.drawArc(r.adjusted(s * 0.1, s * 0.15, -s * 0.1, s * 0.05), undo ? 30 * 16 : 30 * 16,
                  undo ? 150 * 16 : 150 * 16);
        p.setBrush(blue);
        QPolygonF head;
        const double x = undo ? s * 0.22 : s * 0.78;
        head << QPointF(x - s * 0.12, s * 0.5) << QPointF(x + s * 0.12, s * 0.5) << QPointF(x, s * 0.68);
        p.drawPolygon(head);
    } else if (name == QLatin1String("cut")) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(s * 0.32, s * 0.72), s * 0.12, s * 0.12);
        p.drawEllipse(QPointF(s * 0.68, s * 0.72), s * 0.12, s * 0.12);
        p.drawLine(QPointF(s * 0.38, s * 0.62), QPointF(s * 0.7, s * 0.15));
        p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.3, s * 0.15));
    } else if (name == QLatin1String("copy") || name == QLatin1String("paste") ||
               name == QLatin1String("selectall")) {
        page(p, QRectF(s * 0.05, s * 0.05, s * 0.6, s * 0.7));
        // The second page comes later and so lies over the first; selectall keeps the single page.
        if (name != QLatin1String("selectall")) page(p, QRectF(s * 0.35, s * 0.25, s * 0.6, s * 0.7));
        if (name == QLatin1String("paste")) {
            p.setBrush(gold);
            // The clip is centred on x = 0.35, the middle of the first page.
            p.drawRect(QRectF(s * 0.25, s * 0.02, s * 0.2, s * 0.1));
        }
    } else if (name == QLatin1String("pencil")) {
        // A pencil across a page: edit this record.
        page(p, QRectF(s * 0.14, s * 0.12, s * 0.56, s * 0.76));
        p.save();
        // The pencil is drawn upright around the origin, tip down. The 45 degree turn is clockwise
        // because y grows downwards, so the tip ends at the lower left, near (0.38, 0.74).
        p.translate(s * 0.62, s * 0.5);
        p.rotate(45);
        p.setBrush(gold);
        p.drawRect(QRectF(-s * 0.07, -s * 0.36, s * 0.14, s * 0.56));
        p.setBrush(red);
        p.drawRect(QRectF(-s * 0.07, -s * 0.44, s * 0.14, s * 0.08));
        p.setBrush(QColor(240, 220, 180));
        QPolygonF tip;
        tip << QPointF(-s * 0.07, s * 0.2) << QPointF(s * 0.07, s * 0.2) << QPointF(0, s * 0.34);
        p.drawPolygon(tip);
        p.restore();
    } else if (name == QLatin1String("curavellogo")) {
        // The program's own mark: a blue disc with a magnifier over a gold tag.
        p.setBrush(QColor(0x2f, 0x8f, 0xd7));
        p.drawEllipse(r.adjusted(s * 0.02, s * 0.02, -s * 0.02, -s * 0.02));
        p.setBrush(gold);
        p.drawRoundedRect(QRectF(s * 0.22, s * 0.3, s * 0.42, s * 0.3), s * 0.05, s * 0.05);
        p.setBrush(Qt::NoBrush);
        QPen lens(Qt::white, s * 0.07);
        p.setPen(lens);
        p.drawEllipse(QPointF(s * 0.56, s * 0.5), s * 0.16, s * 0.16);
        // The handle starts at the lens's lower right edge, since 0.56 + 0.16 * 0.71 is about
        // 0.67.
        p.drawLine(QPointF(s * 0.67, s * 0.62), QPointF(s * 0.8, s * 0.77));
    } else {
        p.setBrush(grey);
        p.drawRoundedRect(r, s * 0.1, s * 0.1);
    }
    // The painter must let go of the pixmap before its pixels are read and it is copied into the
    // icon.
    p.end();
    // A disabled command looks it: the picture in grey, faded.
    QImage faded = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    // ARGB32 keeps colour apart from alpha, so each can be set alone; in a premultiplied format a
    // grey above its alpha would be invalid.
    for (int y = 0; y < faded.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(faded.scanLine(y));
        for (int x = 0; x < faded.width(); ++x) {
            // Black becomes 160 and white 245, so outlines stay visible but pale. Alpha drops to
            // two fifths, 255 to 102, and clear pixels stay clear.
            const int g = 160 + qGray(line[x]) / 3;
            line[x] = qRgba(g, g, g, qAlpha(line[x]) * 2 / 5);
        }
    }
    QIcon icon(pm);
    // Qt picks this pixmap by itself when the action or button is disabled, so callers set one
    // icon and never swap it.
    icon.addPixmap(QPixmap::fromImage(faded), QIcon::Disabled);
    return icon;
}

}  // namespace shell
