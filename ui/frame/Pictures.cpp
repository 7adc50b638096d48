/*
 * Paints the small pictures with QPainter on first use and keeps them. pixmap() looks in its cache
 * and otherwise has draw() paint a transparent image, where a switch composes each picture from
 * the shape helpers and a few polygons; icon() wraps the result. Coordinates are pixels of a 16 x
 * 16 canvas with the origin at the top left, and later shapes cover earlier ones, so the order of
 * calls matters. The helpers leave their pen and brush set in the painter, so code that draws
 * after one sets its own first.
 */
#include "ui/frame/Pictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Ink(40, 40, 48);
const QColor Paper(252, 252, 252);
const QColor FolderYellow(240, 196, 70);
const QColor DiskBlue(46, 92, 176);
const QColor Red(206, 38, 38);
const QColor Green(30, 150, 50);
const QColor WindowBlue(70, 110, 200);

// A sheet with its top right corner cut off by 3 pixels and grey lines for text.
void page(QPainter &p, QRectF r)
{
    const qreal fold = 3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawPath(path);
    p.setPen(QPen(QColor(150, 150, 160), 1));
    // The lines start 4 below the top and stop more than 1 above the bottom: a page from y 1.5 to
    // 11.5 gets them at 5.5 and 8, while 10.5 is already too low.
    for (qreal y = r.top() + 4; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void disk(QPainter &p, QRectF r, const QColor &body = DiskBlue)
{
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    p.drawRoundedRect(r, 1.5, 1.5);
    // label and shutter
    p.setPen(Qt::NoPen);
    // The label and the shutter are mostly fractions of the body, so the disk can be drawn at
    // several sizes. At 13 x 13 the label is 8 wide and about 5.5 high, the shutter 5.2 wide and
    // about 4.2 high.
    p.setBrush(Paper);
    p.drawRect(QRectF(r.left() + 2.5, r.top() + 0.5, r.width() - 5, r.height() * 0.42));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(r.left() + r.width() * 0.3, r.bottom() - r.height() * 0.36, r.width() * 0.4,
                      r.height() * 0.36 - 0.5));
}

void magnifier(QPainter &p, QPointF centre, qreal radius)
{
    p.setPen(QPen(QColor(90, 60, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
    // The handle starts just outside the rim, as 0.75 of the radius on both axes is about 1.06
    // radii along the diagonal. For a lens at (9, 8.5) with radius 3.6 it runs from (11.7, 11.2)
    // to (15.12, 14.62), still inside the canvas.
    const QPointF handle = centre + QPointF(radius * 0.75, radius * 0.75);
    p.drawLine(handle, handle + QPointF(radius * 0.95, radius * 0.95));
    p.setPen(QPen(Ink, 1.4));
    p.setBrush(QColor(190, 225, 255));
    p.drawEllipse(centre, radius, radius);
}

// r is the reach along each axis, to which the round caps add half the pen's width: at 11.5 with r
// 3.2 the strokes end at 14.7 and the caps at 15.8.
void redCross(QPainter &p, QPointF centre, qreal r)
{
    p.setPen(QPen(Red, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-r, -r), centre + QPointF(r, r));
    p.drawLine(centre + QPointF(-r, r), centre + QPointF(r, -r));
}

// The body is filled, so a window drawn later hides what lies under it.
void miniWindow(QPainter &p, QRectF r)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(WindowBlue);
    p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 2.5));
}

// at is the rightmost point of the head, not its centre, which lies 2.6 * scale to the left. The
// body reaches 3.4 * scale to either side of that centre and ends 11.2 * scale below at: for y 4
// and scale 0.95, at about 14.6.
void person(QPainter &p, QPointF at, qreal scale, const QColor &colour)
{
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawEllipse(at + QPointF(-2.6 * scale, 0), 2.6 * scale, 2.6 * scale);
    QPainterPath body;
    const QPointF base = at + QPointF(0, 3.2 * scale);
    body.moveTo(base + QPointF(-6 * scale, 8 * scale));
    body.cubicTo(base + QPointF(-6 * scale, 0), base + QPointF(-4 * scale, 0), base + QPointF(-2.6 * scale, 0));
    body.cubicTo(base + QPointF(-1.2 * scale, 0), base + QPointF(0.8 * scale, 0), base + QPointF(0.8 * scale, 8 * scale));
    body.closeSubpath();
    p.drawPath(body.translated(-0.0, 0));
}

void draw(QPainter &p, Picture picture)
{
    switch (picture) {
    case Picture::Open: { // open: a folder, opened
        p.setPen(QPen(FolderYellow.darker(160), 1));
        p.setBrush(FolderYellow.darker(115));
        p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
        p.setBrush(FolderYellow);
        // The front panel comes second and covers the lower part of the darker back; both share
        // the bottom edge from 1.5 to 13.5.
        p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
        break;
    }
    case Picture::Save: // save
        disk(p, QRectF(1.5, 1.5, 13, 13));
        break;
    case Picture::SaveAs: { // save as: a disk and a pencil
        // Smaller than the plain save disk, which leaves the lower right corner to the pencil.
        disk(p, QRectF(0.5, 0.5, 11, 11));
        p.setPen(QPen(QColor(120, 70, 20), 1));
        p.setBrush(QColor(250, 190, 60));
        p.drawPolygon(QPolygonF({{8, 14}, {9, 11}, {14, 6}, {16, 8}, {11, 13}}));
        break;
    }
    case Picture::SaveAll: // save all: two disks
        // The disk behind is lighter and drawn first, so that the two stay apart where they
        // overlap.
        disk(p, QRectF(0.5, 0.5, 10, 10), DiskBlue.lighter(130));
        disk(p, QRectF(5.5, 5.5, 10, 10));
        break;
    case Picture::Copy: // copy: two pages
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 4.5, 8, 10.5));
        break;
    case Picture::Find: // find
        page(p, QRectF(1.5, 0.5, 9, 12));
        magnifier(p, QPointF(9, 8.5), 3.6);
        break;
    case Picture::Extract: { // extract: a funnel over a page
        page(p, QRectF(1.5, 7.5, 13, 8));
        p.setPen(QPen(QColor(20, 100, 40), 1));
        p.setBrush(QColor(90, 190, 110));
        // The funnel narrows from 11 pixels to 3, and its spout ends below the page's top edge at
        // 7.5, so the page has to be drawn first.
        p.drawPolygon(QPolygonF({{2.5, 0.5}, {13.5, 0.5}, {9.5, 6}, {9.5, 10}, {6.5, 11.5}, {6.5, 6}}));
        break;
    }
    case Picture::Close: // close
        page(p, QRectF(1.5, 1.5, 10, 13));
        redCross(p, QPointF(11.5, 11.5), 3.2);
        break;
    case Picture::CloseAll: // close all
        page(p, QRectF(0.5, 0.5, 8, 10));
        page(p, QRectF(4.5, 3.5, 8, 11.5));
        redCross(p, QPointF(12, 12), 3.2);
        break;
    case Picture::SelectAll: { // select all: text under a dashed frame
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(170, 200, 255));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setPen(QPen(Ink, 1));
        for (qreal y = 5.5; y < 12; y += 2)
            p.drawLine(QPointF(4, y), QPointF(12, y));
        p.setPen(QPen(Ink, 1, Qt::DashLine));
        // The blue brush is still set from the selection; without this the frame would be filled
        // and cover the text.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 1.5, 15, 13));
        break;
    }
    case Picture::FindNext: { // find next: magnifier and arrow
        magnifier(p, QPointF(5.5, 5.5), 3.8);
        p.setPen(QPen(Green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(9, 13), QPointF(15, 13));
        // The middle point of the arrow head is the end of the shaft, so both have to move
        // together.
        p.drawPolyline(QPolygonF({{12.5, 10.5}, {15, 13}, {12.5, 15.5}}));
        break;
    }
    case Picture::MatchingLines: { // matching lines: a page with two marked rows and a magnifier
        page(p, QRectF(0.5, 0.5, 11, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 170, 40));
        p.drawRect(QRectF(2, 4, 8, 2));
        p.drawRect(QRectF(2, 9, 8, 2));
        magnifier(p, QPointF(10.5, 9.5), 3.4);
        break;
    }
    case Picture::Cascade: // cascade
        // Each window lies 3 to the right of the one before and 4 below it, which leaves the 2.5
        // high title strips uncovered.
        miniWindow(p, QRectF(0.5, 0.5, 9, 7));
        miniWindow(p, QRectF(3.5, 4.5, 9, 7));
        miniWindow(p, QRectF(6.5, 8.5, 9, 7));
        break;
    case Picture::TileVertically: // tile vertically: side by side
        miniWindow(p, QRectF(0.5, 1.5, 7, 13));
        miniWindow(p, QRectF(8.5, 1.5, 7, 13));
        break;
    case Picture::TileHorizontally: // tile horizontally: one above the other
        miniWindow(p, QRectF(0.5, 0.5, 15, 7));
        miniWindow(p, QRectF(0.5, 8.5, 15, 7));
        break;
    case Picture::Exit: { // exit: a door and an arrow out of it
        p.setPen(QPen(QColor(90, 55, 25), 1));
        p.setBrush(QColor(170, 110, 60));
        p.drawRect(QRectF(1.5, 1.5, 8, 13));
        p.setBrush(QColor(240, 220, 120));
        p.drawEllipse(QPointF(7.5, 8.5), 0.8, 0.8);
        p.setPen(QPen(Red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The shaft starts at x 8, inside the door, whose right edge is at 9.5, so the arrow seems
        // to come out of it.
        p.drawLine(QPointF(8, 8), QPointF(15, 8));
        p.drawPolyline(QPolygonF({{12.5, 5.5}, {15, 8}, {12.5, 10.5}}));
        break;
    }
    case Picture::Players: // players: two people
        // The smaller, paler person is drawn first and so stands behind the other.
        person(p, QPointF(8.5, 1.5), 0.75, QColor(120, 170, 235));
        person(p, QPointF(12.5, 4.0), 0.95, QColor(60, 130, 220));
        break;
    case Picture::Cheaters: { // cheaters: a person and a warning sign
        person(p, QPointF(9.5, 1.0), 0.95, QColor(150, 150, 150));
        p.setPen(QPen(QColor(120, 20, 20), 1));
        p.setBrush(QColor(240, 200, 30));
        // The sign is drawn over the lower part of the person, whose body reaches down to about y
        // 11.6.
        p.drawPolygon(QPolygonF({{10.5, 6.5}, {15.5, 15.5}, {5.5, 15.5}}));
        p.setPen(QPen(Qt::black, 1.4));
        p.drawLine(QPointF(10.5, 9.5), QPointF(10.5, 12.5));
        p.drawPoint(QPointF(10.5, 14.3));
        break;
    }
    case Picture::Follow: { // follow: a page with an arrow down to its last line
        page(p, QRectF(1.5, 0.5, 10, 14));
        p.setPen(QPen(Green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(12.5, 2), QPointF(12.5, 13));
        p.drawPolyline(QPolygonF({{10, 10.5}, {12.5, 13}, {15, 10.5}}));
        p.setPen(QPen(Ink, 1.6));
        // The page's own lines end at y 12; this thicker one is added below them as the last line.
        p.drawLine(QPointF(3, 14), QPointF(9, 14));
        break;
    }
    // A number cast to Picture that has no case paints nothing: pixmap() then returns a
    // transparent picture, not a null one.
    default:
        break;
    }
}

} // namespace

namespace Pictures {

QPixmap pixmap(Picture picture)
{
    if (picture == Picture::None)
        return QPixmap();
    // The cache has no lock and QPixmap belongs to the GUI thread, so call this only from there.
    // Copies of a cached pixmap share its data.
    static QHash<int, QPixmap> cache;
    const int index = int(picture);
    if (auto it = cache.constFind(index); it != cache.constEnd())
        return *it;
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    {
        // The block destroys the painter, which ends the painting, before the image is converted.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, picture);
    }
    const QPixmap result = QPixmap::fromImage(image);
    cache.insert(index, result);
    return result;
}

QIcon icon(Picture picture)
{
    const QPixmap drawn = pixmap(picture);
    return drawn.isNull() ? QIcon() : QIcon(drawn);
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/zarv/zarv-viewer.png"));
}

} // namespace Pictures
