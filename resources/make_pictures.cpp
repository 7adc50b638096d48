// Draws the program's own pictures: the About box logo (284 x 143, baseline JPEG) and the
// 64 x 64 program icon. Run once; the outputs are committed beside this file.
//   zarv-make-pictures <output directory>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const QColor ViewerBack(0, 2, 86);
const QColor ViewerText(0, 255, 8);

// Fills the area with faint rows of dashes that look like words. The fixed seed repeats the same
// random sequence, so the dashes fall in the same places on each run. lineHeight must be above
// zero or y never advances.
void logLines(QPainter &p, const QRect &area, int lineHeight, int seed)
{
    QRandomGenerator random(seed);
    QColor ink = ViewerText;
    ink.setAlpha(70);
    p.setPen(QPen(ink, lineHeight * 0.45, Qt::SolidLine, Qt::RoundCap));
    for (int y = area.top() + lineHeight; y < area.bottom(); y += lineHeight) {
        int x = area.left() + 4;
        while (x < area.right() - 10) {
            // Dashes are 4 to 25 pixels long and gaps 5 to 10. The loop condition leaves more than
            // 10 pixels to the right edge, so clamping the end cannot make a dash shorter than 4.
            const int word = 4 + int(random.bounded(22));
            const int end = std::min(x + word, area.right() - 4);
            p.drawLine(QPointF(x, y), QPointF(end, y));
            x = end + 5 + int(random.bounded(6));
            if (random.bounded(7) == 0)
                break;
        }
    }
}

// The handle is drawn first because its round cap reaches under the rim, which then covers the
// joint. It starts 0.72 radius along both axes, about 1.02 radius from the centre, and ends at
// 1.62 radius on each axis.
void magnifier(QPainter &p, QPointF centre, qreal radius, qreal stroke)
{
    p.setPen(QPen(QColor(150, 95, 40), stroke * 1.9, Qt::SolidLine, Qt::RoundCap));
    const QPointF from = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(from, from + QPointF(radius * 0.9, radius * 0.9));
    QRadialGradient glass(centre - QPointF(radius / 3, radius / 3), radius * 1.3);
    glass.setColorAt(0, QColor(220, 255, 230, 200));
    glass.setColorAt(1, QColor(60, 200, 120, 90));
    p.setBrush(glass);
    p.setPen(QPen(QColor(235, 235, 240), stroke));
    p.drawEllipse(centre, radius, radius);
}

QImage logo()
{
    // An opaque format, since JPEG keeps no alpha. A new QImage starts uninitialised, so the
    // gradient fill has to cover the whole rectangle.
    QImage image(284, 143, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(10, 20, 120));
    sky.setColorAt(1, ViewerBack);
    p.fillRect(image.rect(), sky);
    logLines(p, image.rect().adjusted(0, 0, 0, -4), 9, 7);

    // the name
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(58);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    QPainterPath name;
    name.addText(18, 78, big, QStringLiteral("ZARV"));
    // The 5 pixel pen is centred on the glyph edge, so the fill drawn afterwards covers its inner
    // half and about 2.5 pixels of dark rim remain outside.
    p.setPen(QPen(QColor(0, 60, 10), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(name);
    QLinearGradient fill(0, 25, 0, 80);
    fill.setColorAt(0, QColor(190, 255, 190));
    fill.setColorAt(1, ViewerText);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(name);

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(19);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(small);
    p.setPen(QColor(230, 235, 255));
    p.drawText(QRect(20, 88, 250, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("LOGFILE VIEWER"));

    p.setPen(QPen(ViewerText, 2));
    p.drawLine(20, 120, 205, 120);
    magnifier(p, QPointF(243, 60), 24, 4);
    return image;
}

QImage programIcon()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    // Pixels outside the page and the magnifier are not painted later, so they must be cleared
    // here.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // a log page in the viewer's colours
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(6, 3, 42, 54), 4, 4);
    p.setPen(QPen(QColor(200, 210, 255), 2));
    p.setBrush(ViewerBack);
    p.drawPath(sheet);
    p.setPen(QPen(ViewerText, 3, Qt::SolidLine, Qt::RoundCap));
    const int widths[] = {30, 22, 27, 16, 25, 19};
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(13, 12 + i * 7.5), QPointF(13 + widths[i], 12 + i * 7.5));
    // The handle ends at 40 + 1.62 * 13 = 61.06, and half its 5.7 pen width takes it to about
    // 63.9, just inside the 64 pixel image.
    magnifier(p, QPointF(40, 40), 13, 3);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // The font and text work in logo() needs the application object to exist first.
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    QImageWriter jpeg(out.filePath(QStringLiteral("logo.jpg")), "jpeg");
    jpeg.setQuality(92);
    jpeg.setProgressiveScanWrite(false);  // baseline JFIF
    if (!jpeg.write(logo())) {
        std::fprintf(stderr, "logo.jpg: %s\n", qPrintable(jpeg.errorString()));
        return 1;
    }
    // A failed logo returns before this point, so no icon is attempted; a failed icon leaves
    // logo.jpg already written.
    if (!programIcon().save(out.filePath(QStringLiteral("zarv-viewer.png")), "png")) {
        std::fprintf(stderr, "zarv-viewer.png: cannot write\n");
        return 1;
    }
    return 0;
}
