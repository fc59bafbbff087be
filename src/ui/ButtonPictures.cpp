/*
 * Paints the program's button pictures and the splash logo with QPainter, so no image files are
 * used. draw paints each picture on a 48-unit square, and render scales that square to the
 * requested pixel size on a transparent pixmap, fading the whole picture for the disabled state.
 * buttonPicture packs five sizes in both states into one QIcon so Qt can choose the closest size.
 * productLogo draws on its own 100-unit square.
 */
#include "ui/ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace torvale {

namespace {

// Every coordinate in draw and its helpers lies on this 0 to 48 square, whatever the output size.
constexpr int side = 48;

const QColor ink(0x2b, 0x4c, 0x7e);
const QColor accent(0xd9, 0x82, 0x1e);
const QColor paper(0xfb, 0xfb, 0xf7);
const QColor green(0x2e, 0x8b, 0x57);
const QColor red(0xc0, 0x39, 0x2b);

// Round caps and joins keep line ends and corners soft at small sizes.
QPen pen(const QColor &color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The tip is at (x, 24) and the upright base is 16 units away, from y 10 to 38; dir 1 points the
// tip left and dir -1 points it right. triangle(p, 16, 1) has its tip at 16 and its base at 32;
// Next's triangle(p, 32, -1) mirrors it.
void triangle(QPainter &p, double x, double dir)
{
    QPainterPath path;
    path.moveTo(x, 24);
    path.lineTo(x + dir * 16, 10);
    path.lineTo(x + dir * 16, 38);
    path.closeSubpath();
    p.fillPath(path, ink);
}

// The pen and brush set here stay in effect for whatever the caller draws next.
void page(QPainter &p, const QRectF &r)
{
    p.setPen(pen(ink, 2));
    p.setBrush(paper);
    p.drawRoundedRect(r, 2, 2);
}

// Draws count lines gap apart from top down: top 14, count 4 and gap 7 give lines at y 14, 21, 28
// and 35.
void lines(QPainter &p, double left, double right, double top, int count, double gap)
{
    p.setPen(pen(ink.lighter(160), 2));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * gap), QPointF(right, top + i * gap));
}

// The handle starts at 0.72 of the radius along the down-right diagonal and runs 11 units further
// in each direction. For radius 12 at (20, 20) it runs from (28.64, 28.64) to (39.64, 39.64).
void magnifier(QPainter &p, const QPointF &centre, double radius)
{
    p.setPen(pen(ink, 4));
    p.setBrush(QColor(0xdc, 0xec, 0xfa));
    p.drawEllipse(centre, radius, radius);
    p.setPen(pen(accent, 6));
    const double d = radius * 0.72;
    p.drawLine(centre + QPointF(d, d), centre + QPointF(d + 11, d + 11));
}

// The long hand points straight up at 0.65 of the radius and the short one right at half the
// radius.
void clock(QPainter &p, const QPointF &c, double r)
{
    p.setPen(pen(ink, 3));
    p.setBrush(paper);
    p.drawEllipse(c, r, r);
    p.setPen(pen(accent, 3));
    p.drawLine(c, c + QPointF(0, -r * 0.65));
    p.drawLine(c, c + QPointF(r * 0.5, 0));
}

// The head is a circle of radius 7 times scale, and the shoulders are a cubic curve from 24 below
// the head up to 8 below it and back, closed into a filled shape.
void person(QPainter &p, const QPointF &head, double scale)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(head, 7 * scale, 7 * scale);
    QPainterPath body;
    body.moveTo(head.x() - 14 * scale, head.y() + 24 * scale);
    body.cubicTo(head.x() - 14 * scale, head.y() + 8 * scale, head.x() + 14 * scale, head.y() + 8 * scale,
                 head.x() + 14 * scale, head.y() + 24 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

// A fresh painter is passed in for each picture, but within one case each helper's pen and brush
// carry over to the next step; that is why cases reset the pen before their own strokes.
void draw(QPainter &p, Picture picture)
{
    switch (picture) {
    case Picture::First:
        // First puts a bar at the left, then two left-pointing triangles 12 units apart; Last
        // mirrors this at the right.
        p.fillRect(QRectF(9, 10, 4, 28), ink);
        triangle(p, 14, 1);
        triangle(p, 26, 1);
        break;
    case Picture::Previous:
        triangle(p, 16, 1);
        break;
    case Picture::Next:
        triangle(p, 32, -1);
        break;
    case Picture::Last:
        triangle(p, 22, -1);
        triangle(p, 34, -1);
        p.fillRect(QRectF(35, 10, 4, 28), ink);
        break;
    case Picture::Search:
        magnifier(p, QPointF(20, 20), 12);
        break;
    case Picture::Recall: {
        clock(p, QPointF(22, 26), 16);
        p.setPen(pen(red, 3));
        // Qt arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of
        // the circle.
        p.drawArc(QRectF(30, 4, 14, 14), 0, 180 * 16);
        break;
    }
    case Picture::EditRecalls:
        page(p, QRectF(6, 6, 30, 36));
        lines(p, 11, 31, 14, 4, 7);
        clock(p, QPointF(35, 35), 9);
        break;
    case Picture::Invoices:
        page(p, QRectF(10, 4, 28, 40));
        lines(p, 15, 33, 13, 3, 7);
        p.setPen(pen(accent, 3));
        p.drawLine(QPointF(24, 36), QPointF(33, 36));
        break;
    case Picture::Payments: {
        p.setPen(pen(green.darker(130), 2));
        p.setBrush(QColor(0xcf, 0xe8, 0xd5));
        p.drawRoundedRect(QRectF(4, 12, 40, 24), 3, 3);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(green.darker(150));
        // The sign is centred in the same rectangle as the note, so it sits in the middle of the
        // note.
        p.drawText(QRectF(4, 12, 40, 24), Qt::AlignCenter, QStringLiteral("$"));
        break;
    }
    case Picture::Advice: {
        p.setPen(pen(ink, 3));
        p.setBrush(QColor(0xdc, 0xec, 0xfa));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(4, 6, 40, 28), 8, 8);
        QPainterPath tail;
        tail.moveTo(14, 32);
        tail.lineTo(10, 44);
        tail.lineTo(24, 33);
        // Uniting the bubble and the tail gives one outline, so the seam between them is not
        // stroked.
        p.drawPath(bubble.united(tail));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(22);
        p.setFont(f);
        p.setPen(accent);
        p.drawText(QRectF(4, 6, 40, 28), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Picture::SendToAgency: {
        QPainterPath plane;
        plane.moveTo(4, 22);
        plane.lineTo(44, 6);
        plane.lineTo(34, 42);
        plane.lineTo(24, 30);
        plane.closeSubpath();
        p.setPen(pen(ink, 2.5));
        p.setBrush(QColor(0xdc, 0xec, 0xfa));
        p.drawPath(plane);
        // The fold line runs from the nose to the inner corner of the wing.
        p.drawLine(QPointF(44, 6), QPointF(24, 30));
        p.setPen(pen(accent, 3));
        p.drawLine(QPointF(24, 30), QPointF(22, 42));
        break;
    }
    case Picture::ZoomNotes:
        page(p, QRectF(4, 4, 28, 36));
        lines(p, 9, 27, 12, 4, 6);
        magnifier(p, QPointF(30, 28), 9);
        break;
    case Picture::AddNote:
        page(p, QRectF(6, 4, 28, 38));
        lines(p, 11, 29, 13, 3, 7);
        p.setPen(pen(green, 5));
        p.drawLine(QPointF(36, 26), QPointF(36, 44));
        p.drawLine(QPointF(27, 35), QPointF(45, 35));
        break;
    case Picture::Contact:
        p.setPen(pen(ink, 2));
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(3, 8, 42, 32), 4, 4);
        person(p, QPointF(16, 19), 0.75);
        lines(p, 28, 40, 18, 3, 6);
        break;
    case Picture::Restrict: {
        p.setPen(pen(ink, 4));
        p.setBrush(Qt::NoBrush);
        // The shackle is an upper half arc with two short legs that reach down into the body drawn
        // next.
        p.drawArc(QRectF(14, 4, 20, 24), 0, 180 * 16);
        p.drawLine(QPointF(14, 16), QPointF(14, 22));
        p.drawLine(QPointF(34, 16), QPointF(34, 22));
        p.setPen(pen(ink, 2));
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(9, 21, 30, 23), 3, 3);
        p.setPen(pen(ink, 3));
        p.drawLine(QPointF(24, 29), QPointF(24, 36));
        break;
    }
    case Picture::Start: {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QRectF(4, 4, 40, 40));
        QPainterPath play;
        play.moveTo(19, 14);
        play.lineTo(35, 24);
        play.lineTo(19, 34);
        play.closeSubpath();
        p.fillPath(play, Qt::white);
        break;
    }
    case Picture::Quit:
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QRectF(4, 4, 40, 40));
        p.setPen(pen(Qt::white, 5));
        p.drawLine(QPointF(16, 16), QPointF(32, 32));
        p.drawLine(QPointF(32, 16), QPointF(16, 32));
        break;
    }
}

QPixmap render(Picture picture, int size, bool disabled)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 48-unit square onto size pixels: for 16 it is one third, so the point
    // (48, 48) lands on (16, 16).
    p.scale(size / double(side), size / double(side));
    if (disabled)
        p.setOpacity(0.35);
    draw(p, picture);
    return pixmap;
}

} // namespace

QIcon buttonPicture(Picture picture)
{
    QIcon icon;
    // Each size is added for both the normal and the disabled mode, ten pixmaps in all.
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(render(picture, size, false), QIcon::Normal);
        icon.addPixmap(render(picture, size, true), QIcon::Disabled);
    }
    return icon;
}

QPixmap productLogo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The logo is drawn on a 100-unit square and scaled the same way as the buttons.
    p.scale(size / 100.0, size / 100.0);
    // A globe under a cargo plane's wing: the client's air freight, worked
    // account by account.
    p.setPen(QPen(ink, 4));
    p.setBrush(QColor(0xdc, 0xec, 0xfa));
    p.drawEllipse(QRectF(8, 18, 74, 74));
    p.setPen(QPen(ink.lighter(150), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(27, 18, 36, 74));
    // The equator and two parallels, drawn over the globe's outline.
    p.drawLine(QPointF(8, 55), QPointF(82, 55));
    p.drawLine(QPointF(14, 36), QPointF(76, 36));
    p.drawLine(QPointF(14, 74), QPointF(76, 74));
    QPainterPath plane;
    plane.moveTo(40, 30);
    plane.lineTo(96, 6);
    plane.lineTo(82, 48);
    plane.lineTo(66, 30);
    plane.closeSubpath();
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(accent);
    p.drawPath(plane);
    // The same fold line as the send-to-agency picture, from the nose to the inner corner.
    p.drawLine(QPointF(96, 6), QPointF(66, 30));
    return pixmap;
}

} // namespace torvale
