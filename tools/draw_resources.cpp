// draw_resources: draws the application's pictures, colour icons and cursor into
// src/resources/{pict,cicn,cursor}. The PNG files it writes are committed, so that the build does
// not need this tool; run it again only to change a picture:
//
//   g++ -std=c++20 -fPIC tools/draw_resources.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw_resources
//   QT_QPA_PLATFORM=offscreen ./draw_resources src/resources
//
// A mask is a grey picture of the same size as its image: black where the image is opaque, white
// where it is transparent, grey in between. Images carry the same transparency in their alpha.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Folder that receives the pictures. main sets it once, before the first save call, and save puts
// it in front of each name.
QString outDir;

// The drawings share this palette, so changing one colour changes several pictures: navy alone
// appears in the book, the globe, the clock rim and the text lines of the clipboard.
const QColor navy(31, 59, 115);
const QColor blue(52, 101, 178);
const QColor lightBlue(120, 165, 225);
const QColor red(198, 16, 46);
const QColor yellow(241, 191, 0);
const QColor green(46, 150, 60);
const QColor orange(232, 120, 20);
const QColor ink(40, 40, 48);
const QColor paper(252, 250, 243);

using Drawing = std::function<void(QPainter&)>;

// An image of size x size pixels, drawn on a 32 x 32 design grid.
QImage draw(int size, const Drawing& body, qreal grid = 32)
{
    // The fill that follows is needed because a new QImage has undefined pixels. What the body
    // leaves unpainted stays at alpha 0 and turns white in the mask.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Both factors are floating point because grid is a qreal. With the default grid a 64-pixel
    // image is scaled by 2 and a 16-pixel one by 0.5, and pen widths and font sizes scale along
    // with the coordinates.
    p.scale(size / grid, size / grid);
    body(p);
    // Painting has to finish before the image is handed out, since the painter still refers to
    // img.
    p.end();
    return img;
}

// Builds the mask from alpha alone by inverting it: alpha 255 gives 0 (black), alpha 0 gives 255
// (white), and an edge pixel with alpha 64 gives 191.
QImage maskOf(const QImage& img)
{
    QImage mask(img.size(), QImage::Format_Grayscale8);
    // The pixel loop reads each row as QRgb values, so the image must first be in a 32-bit ARGB
    // layout, whatever format it came in.
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // The address is fetched again for each row because the rows of an 8-bit image are padded
        // to a multiple of four bytes, so width alone does not lead to the next row.
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < img.width(); ++x)
            out[x] = uchar(255 - qAlpha(in[x]));
    }
    return mask;
}

void save(const QImage& img, const QString& name)
{
    const QString path = outDir + QLatin1Char('/') + name;
    // The names contain a subfolder, as in "pict/196.png", and saving an image does not create
    // folders. mkpath also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(path).path());
    // For PNG the quality value only sets the compression: 0 asks for the smallest file and loses
    // no detail. A failed write is reported and the run goes on to the next picture.
    if (!img.save(path, "PNG", 0))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Takes both names in full because the mask numbers follow no single rule: picture 191 has its
// mask at 192, but 174 has it at 173.
void saveWithMask(const QImage& img, const QString& name, const QString& maskName)
{
    save(img, name);
    save(maskOf(img), maskName);
}

// Round caps and joins keep sharp corners, such as arrow tips, from growing long spikes. The width
// is in grid units, so it scales with the picture.
QPen pen(const QColor& c, qreal w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// If the family is not installed, Qt substitutes another one, so the lettering in the pictures
// depends on the fonts of the machine that runs the tool.
QFont font(const char* family, qreal px, bool bold = false)
{
    QFont f(QString::fromLatin1(family));
    // Sizes are whole units of at least 1, because setPixelSize takes an int and rejects zero. A
    // book 24 units high asks for 24 * 0.42 = 10.08 and gets 10.
    f.setPixelSize(qMax(1, qRound(px)));  // in the units of the painter's grid
    f.setBold(bold);
    return f;
}

// --- shared motifs -------------------------------------------------------------------------

// An open book filling the rect, its left page showing "A" and its right page "Ñ".
void book(QPainter& p, const QRectF& r, bool letters = true)
{
    // Everything below is a fraction of r, so the same code serves the small icons and the large
    // book on the splash picture.
    const qreal w = r.width(), h = r.height(), x = r.x(), y = r.y();
    const qreal mid = x + w / 2;
    // Cover behind the pages.
    QPainterPath cover;
    cover.moveTo(x, y + h * 0.18);
    cover.lineTo(mid, y + h * 0.30);
    cover.lineTo(x + w, y + h * 0.18);
    cover.lineTo(x + w, y + h * 0.92);
    cover.lineTo(mid, y + h);
    cover.lineTo(x, y + h * 0.92);
    cover.closeSubpath();
    QLinearGradient cg(r.topLeft(), r.bottomLeft());
    cg.setColorAt(0, blue);
    cg.setColorAt(1, navy);
    p.setPen(pen(navy.darker(130), w / 40));
    p.setBrush(cg);
    p.drawPath(cover);
    // The two pages, curved at the top.
    for (int side = 0; side < 2; ++side) {
        // The sign of outer - mid mirrors the page, so one set of curves draws both sides. For a
        // book at x = 1 with width 30, mid is 16 and outer is 2.8 or 29.2, which puts the first
        // control point at 11.38 or 20.62.
        const qreal outer = side == 0 ? x + w * 0.06 : x + w * 0.94;
        QPainterPath page;
        page.moveTo(mid, y + h * 0.24);
        page.cubicTo(mid + (outer - mid) * 0.35, y + h * 0.06, mid + (outer - mid) * 0.7, y + h * 0.06,
                     outer, y + h * 0.10);
        page.lineTo(outer, y + h * 0.82);
        page.cubicTo(mid + (outer - mid) * 0.7, y + h * 0.78, mid + (outer - mid) * 0.35, y + h * 0.80,
                     mid, y + h * 0.92);
        page.closeSubpath();
        // Runs sideways from the spine to the outer edge. The darker start fades out within the
        // first quarter of the page and looks like the shadow of the fold.
        QLinearGradient pg(QPointF(mid, 0), QPointF(outer, 0));
        pg.setColorAt(0, paper.darker(112));
        pg.setColorAt(0.25, paper);
        pg.setColorAt(1, paper);
        p.setPen(pen(QColor(150, 140, 120), w / 60));
        p.setBrush(pg);
        p.drawPath(page);
    }
    if (!letters)
        return;
    p.setPen(red);
    p.setFont(font("DejaVu Serif", h * 0.42, true));
    p.drawText(QRectF(x + w * 0.08, y + h * 0.16, w * 0.40, h * 0.58), Qt::AlignCenter, QStringLiteral("A"));
    p.setPen(navy);
    // The letter is given as UTF-8 bytes, so it does not depend on the encoding the compiler
    // assumes for the source. It keeps the font set for the left page; only the colour changes.
    p.drawText(QRectF(x + w * 0.52, y + h * 0.16, w * 0.40, h * 0.58), Qt::AlignCenter,
               QString::fromUtf8("\xc3\x91"));
}

// A globe of radius rad around c, with meridians and parallels.
void globe(QPainter& p, const QPointF& c, qreal rad)
{
    // The centre of the gradient lies up and to the left of the globe's centre, which puts the
    // highlight there and makes the disc look round.
    QRadialGradient g(c - QPointF(rad * 0.4, rad * 0.4), rad * 1.6);
    g.setColorAt(0, lightBlue.lighter(120));
    g.setColorAt(1, blue);
    p.setPen(pen(navy, rad / 8));
    p.setBrush(g);
    p.drawEllipse(c, rad, rad);
    // Without this the narrow ellipse of the meridians would be filled too and would cover the
    // shading.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(255, 255, 255, 200), rad / 12));
    p.drawEllipse(c, rad * 0.45, rad);
    p.drawLine(QPointF(c.x(), c.y() - rad), QPointF(c.x(), c.y() + rad));
    p.drawLine(QPointF(c.x() - rad, c.y()), QPointF(c.x() + rad, c.y()));
    // Half the chord at height dy, by Pythagoras, so that both parallels end exactly on the
    // circle. For rad = 10, dy is 5 and dx is about 8.66.
    const qreal dy = rad * 0.5, dx = std::sqrt(rad * rad - dy * dy);
    p.drawLine(QPointF(c.x() - dx, c.y() - dy), QPointF(c.x() + dx, c.y() - dy));
    p.drawLine(QPointF(c.x() - dx, c.y() + dy), QPointF(c.x() + dx, c.y() + dy));
}

// A filled arrow pointing down, its tip at the bottom of r.
void downArrow(QPainter& p, const QRectF& r, const QColor& fill)
{
    const qreal w = r.width(), h = r.height();
    QPainterPath a;
    // The outline runs clockwise from the top left of the shaft. The shaft takes the middle 36% of
    // the width, and the head begins at half the height and uses the full width.
    a.moveTo(r.x() + w * 0.32, r.y());
    a.lineTo(r.x() + w * 0.68, r.y());
    a.lineTo(r.x() + w * 0.68, r.y() + h * 0.5);
    a.lineTo(r.x() + w, r.y() + h * 0.5);
    a.lineTo(r.x() + w / 2, r.y() + h);
    a.lineTo(r.x(), r.y() + h * 0.5);
    a.lineTo(r.x() + w * 0.32, r.y() + h * 0.5);
    a.closeSubpath();
    p.setPen(pen(fill.darker(150), w / 14));
    p.setBrush(fill);
    p.drawPath(a);
}

// Sound waves going right from (x, cy).
void waves(QPainter& p, qreal x, qreal cy, qreal scale, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(c, 2.2 * scale));
    // The radii grow in equal steps: 3.2, 6.4 and 9.6 units at scale 1. The scale also applies to
    // the pen, so smaller waves are thinner too.
    for (int i = 1; i <= 3; ++i) {
        const qreal r = 3.2 * i * scale;
        // drawArc counts in sixteenths of a degree, with zero at three o'clock and positive angles
        // counter-clockwise. Starting at -45 and sweeping 90 degrees centres the arc on the
        // rightward direction.
        p.drawArc(QRectF(x - r, cy - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

// A small window frame in r with a title bar.
void windowFrame(QPainter& p, const QRectF& r)
{
    p.setPen(pen(ink, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 1.5, 1.5);
    // The title bar is painted over the top 5 units of the white frame and keeps the same ink pen,
    // so it must come second and r must be taller than 5.
    p.setBrush(lightBlue);
    p.drawRoundedRect(QRectF(r.x(), r.y(), r.width(), 5), 1.5, 1.5);
}

// A thick arrow from tail to tip.
void arrow(QPainter& p, const QPointF& tail, const QPointF& tip, const QColor& c)
{
    QPointF d = tip - tail;
    // Makes d a unit vector, so tail and tip must differ or this divides by zero. From (13, 17) to
    // (5, 11) the length is 10, d becomes (-0.8, -0.6) and the normal n is (0.6, -0.8).
    d /= std::hypot(d.x(), d.y());
    const QPointF n(-d.y(), d.x());
    p.setPen(pen(c, 2.6));
    // The shaft stops 3 units short of the tip, inside the head, which is 5.5 long. Drawn to the
    // tip itself, its thick round end would blunt the point. In the example above it ends at (7.4,
    // 12.8).
    p.drawLine(tail, tip - d * 3);
    p.setPen(pen(c, 1));
    p.setBrush(c);
    QPolygonF head;
    head << tip << tip - d * 5.5 + n * 3.8 << tip - d * 5.5 - n * 3.8;
    p.drawPolygon(head);
}

// --- the resources ------------------------------------------------------------------------

QImage appIcon(int size)
{
    return draw(size, [](QPainter& p) { book(p, QRectF(1, 4, 30, 24)); });
}

QImage updateIcon(int size, const QColor& badge)
{
    // Capturing badge by reference works because draw runs the body before it returns and does not
    // keep it.
    return draw(size, [&](QPainter& p) {
        book(p, QRectF(1, 2, 26, 21));
        QRadialGradient g(QPointF(22, 22), 9);
        g.setColorAt(0, badge.lighter(140));
        g.setColorAt(1, badge);
        p.setPen(pen(Qt::white, 1.2));
        p.setBrush(g);
        // The badge goes over the lower right corner of the book, so it is drawn after it. Its
        // right edge is at 23 + 8 plus half the pen, 31.6, just inside the grid of 32.
        p.drawEllipse(QPointF(23, 23), 8, 8);
        downArrow(p, QRectF(18.5, 17.5, 9, 11), Qt::white);
    });
}

QImage splash()
{
    // This picture has no alpha channel, so the background fill below must cover every pixel. It
    // is drawn in real pixels, without the 32-unit grid that draw sets up.
    QImage img(495, 229, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient bg(0, 0, 0, 229);
    bg.setColorAt(0, QColor(238, 243, 250));
    bg.setColorAt(1, QColor(200, 215, 238));
    p.fillRect(img.rect(), bg);
    // The two languages' colours as bands along the bottom.
    p.fillRect(QRectF(0, 205, 495, 8), red);
    // The three bands are 8 pixels high and meet without gaps: 205, 213 and 221, ending at 229,
    // the height of the picture.
    p.fillRect(QRectF(0, 213, 495, 8), yellow);
    p.fillRect(QRectF(0, 221, 495, 8), red);
    // The book, with a soft shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is drawn before the book so that the book covers its upper part.
    p.drawEllipse(QRectF(28, 170, 170, 22));
    book(p, QRectF(24, 28, 180, 150));
    // Titles, below the home-page button's place at the top right.
    p.setPen(navy);
    p.setFont(font("DejaVu Serif", 29, true));
    p.drawText(QRectF(214, 62, 270, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("English-Spanish"));
    p.setFont(font("DejaVu Serif", 27));
    p.drawText(QRectF(214, 104, 270, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dictionary"));
    p.setPen(pen(red, 2));
    p.drawLine(QPointF(216, 150), QPointF(470, 150));
    p.setPen(ink);
    p.setFont(font("DejaVu Sans", 14));
    p.drawText(QRectF(216, 156, 260, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("Ingl\xc3\xa9s \xc2\xb7 Espa\xc3\xb1ol"));
    p.setFont(font("DejaVu Sans", 12, true));
    p.drawText(QRectF(216, 178, 260, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    p.end();
    return img;
}

QImage generalIcon()  // the General page: the results' font
{
    return draw(32, [](QPainter& p) {
        p.setPen(pen(QColor(150, 140, 120), 1));
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(3, 2, 26, 28), 2, 2);
        p.setPen(navy);
        p.setFont(font("DejaVu Serif", 20, true));
        p.drawText(QRectF(3, 1, 17, 26), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(red);
        p.setFont(font("DejaVu Serif", 14));
        // The two letter boxes overlap between x = 16 and x = 20, which lets the small letter
        // stand close to the large one.
        p.drawText(QRectF(16, 7, 13, 20), Qt::AlignCenter, QStringLiteral("a"));
        p.setPen(pen(QColor(160, 160, 170), 1.2));
        p.drawLine(QPointF(7, 26), QPointF(25, 26));
    });
}

QImage updatesIcon()  // the Updates page: a globe with a circling arrow
{
    return draw(32, [](QPainter& p) {
        globe(p, QPointF(16, 16), 10);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(green, 2.6));
        // Starts at 100 degrees, just left of the top, and sweeps 250 degrees counter-clockwise to
        // 350. The gap of 110 degrees at the upper right leaves room for the arrow head.
        p.drawArc(QRectF(2.5, 2.5, 27, 27), 100 * 16, 250 * 16);
        p.setPen(pen(green.darker(130), 1));
        p.setBrush(green);
        QPolygonF head;
        // The base of the head sits at the start of the arc near (13.7, 2.7) and its tip points
        // right into the gap, so the arrow reads as turning clockwise. Changing the start angle
        // means moving these points as well.
        head << QPointF(12.5, -0.5) << QPointF(12.5, 8.5) << QPointF(18.5, 3.5);
        p.drawPolygon(head);
    });
}

QImage speechIcon()  // the Speech page: a speech bubble with waves
{
    return draw(32, [](QPainter& p) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2, 4, 22, 16), 6, 6);
        QPainterPath tail;
        tail.moveTo(7, 18);
        tail.lineTo(5, 27);
        tail.lineTo(14, 19);
        tail.closeSubpath();
        // Merging the shapes gives one outline. Drawn separately, a line would cross the place
        // where the tail meets the bubble. The tail starts at y = 18, inside the bubble's lower
        // edge at 20, so the two overlap.
        bubble = bubble.united(tail);
        QLinearGradient g(0, 4, 0, 24);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(222, 232, 246));
        p.setPen(pen(navy, 1.4));
        p.setBrush(g);
        p.drawPath(bubble);
        p.setPen(pen(navy, 1.6));
        p.drawLine(QPointF(7, 9.5), QPointF(19, 9.5));
        p.drawLine(QPointF(7, 14), QPointF(15, 14));
        waves(p, 23, 12, 0.85, red);
    });
}

QImage printIcon()
{
    return draw(32, [](QPainter& p) {
        p.setPen(pen(QColor(120, 120, 120), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 11));  // paper going in
        QLinearGradient g(0, 11, 0, 24);
        g.setColorAt(0, QColor(200, 204, 212));
        g.setColorAt(1, QColor(130, 136, 150));
        p.setPen(pen(ink, 1.3));
        p.setBrush(g);
        // The order makes the depth: the body covers the lowest 3 units of the sheet going in, and
        // the printed page, drawn afterwards, covers the front of the body.
        p.drawRoundedRect(QRectF(3, 11, 26, 13), 2.5, 2.5);
        p.setBrush(Qt::white);
        p.setPen(pen(QColor(110, 110, 110), 1));
        p.drawRect(QRectF(8, 19, 16, 10));  // the printed page
        p.setPen(pen(navy, 1));
        for (qreal y : {22.0, 24.5, 27.0})
            p.drawLine(QPointF(10.5, y), QPointF(21.5, y));
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
    });
}

void magnifier(QPainter& p, const QPointF& c, qreal r)
{
    p.setPen(pen(QColor(90, 60, 30), r * 0.55));
    // The handle starts at about the rim, since 0.7 * r in both directions is 0.99 * r from the
    // centre, and the lens drawn afterwards hides its inner end.
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.75, r * 1.75));
    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.3);
    // The glass is slightly transparent, so what was painted before it shows through, such as the
    // clipboard's text lines. Over an empty background it leaves light grey values in the mask
    // where the mask would otherwise be black.
    g.setColorAt(0, QColor(255, 255, 255, 230));
    g.setColorAt(1, QColor(170, 205, 245, 210));
    p.setPen(pen(ink, r * 0.3));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

QImage findClipboardIcon()
{
    return draw(32, [](QPainter& p) {
        p.setPen(pen(QColor(110, 70, 30), 1.2));
        p.setBrush(QColor(196, 140, 80));
        p.drawRoundedRect(QRectF(4, 4, 20, 26), 2, 2);
        p.setPen(pen(QColor(150, 150, 150), 0.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 8, 15, 19.5));
        p.setPen(pen(QColor(90, 90, 100), 1.1));
        p.setBrush(QColor(190, 195, 205));
        p.drawRoundedRect(QRectF(9.5, 2, 9, 5), 1.5, 1.5);
        p.setPen(pen(navy, 1));
        for (qreal y : {12.0, 15.0, 18.0})
            p.drawLine(QPointF(9, y), QPointF(19, y));
        magnifier(p, QPointF(21, 21), 5.2);
    });
}

QImage recentsIcon()
{
    return draw(32, [](QPainter& p) {
        QRadialGradient g(QPointF(13, 12), 16);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(215, 222, 235));
        p.setPen(pen(navy, 2.2));
        p.setBrush(g);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(pen(ink, 1.2));
        for (int i = 0; i < 12; ++i) {
            const qreal a = i * M_PI / 6;
            // Every third tick, at the quarter hours, starts further in and is 2.2 units long; the
            // others are 1 unit long. All end at radius 11, inside the rim.
            const qreal r1 = i % 3 == 0 ? 8.8 : 10;
            p.drawLine(QPointF(16 + r1 * std::cos(a), 16 + r1 * std::sin(a)),
                       QPointF(16 + 11 * std::cos(a), 16 + 11 * std::sin(a)));
        }
        p.setPen(pen(ink, 2.2));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.setPen(pen(red, 1.8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The hub is drawn last to cover the point where the two hands meet.
        p.drawEllipse(QPointF(16, 16), 1.6, 1.6);
    });
}

QImage windowArrowsIcon(bool out)  // out: expand to the full window; in: the mini window
{
    return draw(32, [out](QPainter& p) {
        if (out) {
            windowFrame(p, QRectF(2, 4, 28, 24));
            // For the full window the arrows start inside the frame and point to opposite corners;
            // for the mini window they start outside and point at the corners of a smaller frame.
            arrow(p, QPointF(13, 17), QPointF(5, 11), red);
            arrow(p, QPointF(19, 17), QPointF(27, 25), red);
        } else {
            windowFrame(p, QRectF(9, 11, 14, 11));
            arrow(p, QPointF(1.5, 3.5), QPointF(9, 9.5), red);
            arrow(p, QPointF(30.5, 29.5), QPointF(23, 23.5), red);
        }
    });
}

QImage findIcon()
{
    return draw(32, [](QPainter& p) { magnifier(p, QPointF(13, 13), 9); });
}

QImage speakIcon()
{
    return draw(32, [](QPainter& p) {
        QPainterPath s;
        s.moveTo(3, 12);
        s.lineTo(9, 12);
        s.lineTo(17, 5);
        s.lineTo(17, 27);
        s.lineTo(9, 20);
        s.lineTo(3, 20);
        s.closeSubpath();
        QLinearGradient g(0, 5, 0, 27);
        g.setColorAt(0, QColor(120, 128, 145));
        g.setColorAt(1, QColor(55, 60, 75));
        p.setPen(pen(ink, 1.3));
        p.setBrush(g);
        p.drawPath(s);
        // The waves start at the speaker's wide end, x = 17, and at the middle of its height,
        // since (5 + 27) / 2 = 16.
        waves(p, 17, 16, 1.0, blue);
    });
}

QImage visitIcon()  // 16 x 16, on the About box's home-page button
{
    // The coordinates are still those of the 32-unit grid: the radius of 13.5 comes out as 6.75
    // pixels in this image.
    return draw(16, [](QPainter& p) { globe(p, QPointF(16, 16), 13.5); });
}

// The cursor over the home-page button: a pointing hand, its fingertip (the hot spot) at (9, 1).
QImage handCursor()
{
    return draw(32, [](QPainter& p) {
        QPainterPath h;
        // The PNG holds only the pixels and not the hot spot, so moving this finger means changing
        // the hot spot wherever the cursor is set up.
        h.addRoundedRect(QRectF(7, 1, 5, 16), 2.5, 2.5);    // the index finger
        for (int i = 0; i < 3; ++i)                         // the folded fingers
            h.addRoundedRect(QRectF(11.5 + i * 4.2, 10 + i * 0.8, 4.6, 9), 2.3, 2.3);
        QPainterPath palm;
        palm.moveTo(7, 14);
        palm.lineTo(24, 13);
        palm.lineTo(24, 22);
        palm.cubicTo(24, 27, 21, 30, 17, 30);
        palm.lineTo(13, 30);
        palm.cubicTo(9, 30, 7.5, 27, 6, 24);
        palm.lineTo(2.5, 18);
        palm.cubicTo(1.5, 16, 3.5, 14.5, 5, 16);
        palm.lineTo(7, 18.5);
        palm.closeSubpath();
        // Joining the palm to the fingers removes the finger edges that lie inside it, which would
        // otherwise be stroked across the hand.
        h = h.united(palm);
        p.setPen(pen(Qt::black, 1.6));
        p.setBrush(Qt::white);
        p.drawPath(h);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before the argument check because Qt removes its own options, such as -platform, from
    // argc and argv here. The text in the pictures also needs it, since fonts require an
    // application object.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_resources RESOURCES_FOLDER\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);

    save(splash(), QStringLiteral("pict/196.png"));
    // The icon is drawn once and used for both files, so image and mask come from the same pixels.
    const QImage icon = appIcon(64);
    save(icon, QStringLiteral("pict/177.png"));
    save(maskOf(icon), QStringLiteral("pict/176.png"));
    save(updateIcon(64, green), QStringLiteral("pict/178.png"));
    save(updateIcon(64, orange), QStringLiteral("pict/175.png"));
    saveWithMask(generalIcon(), QStringLiteral("pict/191.png"), QStringLiteral("pict/192.png"));
    saveWithMask(updatesIcon(), QStringLiteral("pict/174.png"), QStringLiteral("pict/173.png"));

    save(visitIcon(), QStringLiteral("cicn/5002.png"));
    const struct { int number; QImage image; } toolbar[] = {
        {5014, printIcon()},
        {5015, findClipboardIcon()},
        {5016, recentsIcon()},
        {5017, windowArrowsIcon(true)},
        {5018, windowArrowsIcon(false)},
        {5019, findIcon()},
        {5020, speakIcon()},
        {5021, speechIcon()},
    };
    // The mask number is the image number plus 1000: 5014 is paired with 6014, and 5021 with 6021.
    // New entries must keep clear of both ranges, or one file would overwrite another.
    for (const auto& t : toolbar)
        saveWithMask(t.image, QStringLiteral("cicn/%1.png").arg(t.number),
                     QStringLiteral("cicn/%1.png").arg(t.number + 1000));

    save(handCursor(), QStringLiteral("cursor/3001.png"));
    return 0;
}
