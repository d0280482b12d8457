/*
 * Paints each picture in memory with QPainter, from no image file and with no state kept between
 * calls. The tile painters start from card, which gives the shaded rounded base, then draw over it
 * with drawLabel and text from font or fitted. The logos and the tray icon use fixed pixel
 * coordinates; the other pictures derive theirs wholly or partly from the size passed in, so a
 * resized control needs a new call.
 */
#include "brisvane/artwork/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

namespace artwork {
namespace {

const QColor Navy(0x0b, 0x2e, 0x4f);
const QColor Teal(0x13, 0x8a, 0x99);
// The hourglass in TelaPrincipal.cpp repeats Amber's value as a literal, so changing the accent
// colour means changing both.
const QColor Amber(0xf2, 0x8c, 0x28);

QPixmap transparent(QSize size)
{
    QPixmap p(size);
    p.fill(Qt::transparent);
    return p;
}

QFont font(int pixels, bool bold = true)
{
    QFont f(QStringLiteral("Segoe UI"));
    // Pixels rather than points keep the text in proportion to the shapes, which are drawn in
    // pixels too.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// `pixels` high, or smaller where `text` would not fit `width` (a tile shrunk with a small window).
QFont fitted(int pixels, const QString &text, qreal width)
{
    QFont f = font(pixels);
    // Tries one pixel less at a time and stops at 10 even when the text is still too wide, so the
    // loop ends for any width, zero or negative included.
    while (f.pixelSize() > 10 && QFontMetricsF(f).horizontalAdvance(text) > width)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

// A shelf label seen from the front: a white tag with a name line, a barcode and a price.
void drawLabel(QPainter &p, const QRectF &r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(r.translated(3, 4), 6, 6);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 6, 6);
    const qreal m = r.height() * 0.12;
    p.setBrush(QColor(0x9a, 0xa5, 0xb1));
    p.drawRoundedRect(QRectF(r.left() + m, r.top() + m, r.width() * 0.62, r.height() * 0.1), 2, 2);
    const QRectF bars(r.left() + m, r.top() + r.height() * 0.34, r.width() * 0.36, r.height() * 0.5);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    static const int widths[] = {2, 1, 1, 3, 1, 2, 1, 1, 2, 3, 1, 1, 2, 1, 3, 1, 2, 1};
    qreal x = bars.left();
    const qreal unit = bars.width() / 30.0;
    // Even entries are bars, odd ones gaps. Each advances 1.15 times its width: the first bar
    // covers 0 to 2 units, the gap starts at 2.3 and the next bar at 3.45. The entries add up to
    // 29 units, 33.35 when stretched, so the test on x ends the row before the last entry.
    for (int i = 0; i < int(std::size(widths)) && x < bars.right(); ++i) {
        if (i % 2 == 0)
            p.drawRect(QRectF(x, bars.top(), widths[i] * unit, bars.height()));
        x += widths[i] * unit * 1.15;
    }
    p.setPen(Navy);
    // The tighter side decides: a tag 104 by 48 gives the smaller of 10.56 and 12.48, cut to 10
    // pixels.
    p.setFont(font(int(std::min(r.height() * 0.22, r.width() * 0.12))));
    p.drawText(QRectF(bars.right(), bars.top(), r.right() - bars.right() - m * 0.5, bars.height()),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("R$ 9,99"));
    p.restore();
}

QPixmap card(QSize size, QColor colour, int radius)
{
    QPixmap pix = transparent(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(135));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return pix;
}

} // namespace

QPixmap background(QSize size)
{
    QPixmap pix(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, Navy);
    g.setColorAt(1, Teal);
    p.fillRect(pix.rect(), g);
    p.setPen(Qt::NoPen);
    // Centres are fractions of width and height, but radii are fractions of the width alone, so
    // the glows stay round. At 800 by 300 the first is centred on (96, 270) with radius 224. A y
    // of 1.1 or -0.1 puts the centre outside, leaving only part of the glow in view.
    const struct { qreal x, y, r; int alpha; } circles[] = {
        {0.12, 0.9, 0.28, 28}, {0.85, 0.15, 0.22, 22}, {0.6, 1.1, 0.35, 18}, {0.35, -0.1, 0.18, 16}};
    for (const auto &c : circles) {
        const QPointF centre(c.x * size.width(), c.y * size.height());
        QRadialGradient rg(centre, c.r * size.width());
        rg.setColorAt(0, QColor(255, 255, 255, c.alpha));
        rg.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(rg);
        p.drawEllipse(centre, c.r * size.width(), c.r * size.width());
    }
    return pix;
}

QPixmap logoBrisvane()
{
    // The coordinates below are laid out for 300 by 72: the name's box starts at 78 and is 222
    // wide, ending exactly at the right edge. Another LogoBrisvaneSize needs them adjusted.
    QPixmap pix = transparent(LogoBrisvaneSize);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // A price tag with its hole.
    QPainterPath tag;
    tag.moveTo(14, 36);
    tag.lineTo(30, 14);
    tag.lineTo(66, 14);
    tag.lineTo(66, 58);
    tag.lineTo(30, 58);
    tag.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    p.drawPath(tag);
    p.setBrush(Navy);
    p.drawEllipse(QPointF(30, 36), 5, 5);
    p.setPen(Qt::white);
    p.setFont(font(26));
    p.drawText(QRectF(40, 14, 26, 44), Qt::AlignCenter, QStringLiteral("B"));
    p.setFont(font(38));
    p.drawText(QRectF(78, 0, 222, 72), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Brisvane"));
    return pix;
}

QPixmap logoVelmor()
{
    QPixmap pix = transparent(LogoVelmorSize);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    p.setFont(font(34));
    p.drawText(QRectF(0, 0, 150, 72), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Velmor"));
    p.setPen(QPen(Amber, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(158, 24, 54, 26), 5, 5);
    p.setPen(Amber);
    p.setFont(font(15));
    p.drawText(QRectF(158, 24, 54, 26), Qt::AlignCenter, QStringLiteral("ERP"));
    return pix;
}

QPixmap tallTile(QSize size, const QString &title, const QString &footer, QColor colour)
{
    QPixmap pix = card(size, colour, 12);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    drawLabel(p, QRectF(w * 0.12, h * 0.14, w * 0.76, h * 0.2));
    p.setPen(Qt::white);
    p.setFont(font(14, false));
    p.drawText(QRectF(0, h * 0.42, w, 22), Qt::AlignCenter, QStringLiteral("Etiqueta"));
    // At h = 300 this title's box spans 146 to 190 and the strip starts at 240. Both have fixed
    // heights, so on a tile lower than about 214 the strip reaches into the title's box.
    p.setFont(fitted(30, title, w - 8));
    p.drawText(QRectF(0, h * 0.42 + 20, w, 44), Qt::AlignCenter, title);
    // Footer strip
    const QRectF strip(0, h - 60, w, 60);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), 12, 12);
    // The clip has the card's radius of 12; without it the strip's square ends would fill the
    // transparent bottom corners.
    p.setClipPath(clip);
    p.fillRect(strip, QColor(0, 0, 0, 70));
    p.setClipping(false);
    p.setFont(font(15));
    p.drawText(strip, Qt::AlignCenter, footer);
    return pix;
}

QPixmap wideTile(QSize size, const QString &title, const QString &subtitle, QColor colour)
{
    QPixmap pix = card(size, colour, 10);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = size.height();
    if (title.isEmpty()) {
        p.setPen(QPen(QColor(255, 255, 255, 50), 10));
        // Starting at minus the height lets the slanted stripes cover the left edge too, as each
        // runs from (x, h) up to (x + h, 0).
        for (int x = -int(h); x < size.width(); x += 36)
            p.drawLine(QPointF(x, h), QPointF(x + h, 0));
        return pix;
    }
    drawLabel(p, QRectF(16, h * 0.26, 104, h * 0.48));
    p.setPen(Qt::white);
    p.setFont(fitted(24, title, size.width() - 144));
    p.drawText(QRectF(134, h * 0.18, size.width() - 144, h * 0.4), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(font(13, false));
    p.drawText(QRectF(134, h * 0.56, size.width() - 144, h * 0.26), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    return pix;
}

QPixmap hover(QSize size)
{
    QPixmap pix = transparent(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 220), 4));
    p.setBrush(QColor(255, 255, 255, 45));
    // The 4-pixel pen is centred on the rectangle, so an inset of 2 brings its outer edge to the
    // pixmap's border uncut.
    p.drawRoundedRect(QRectF(2, 2, size.width() - 4, size.height() - 4), 11, 11);
    return pix;
}

QPixmap key(QSize size)
{
    QPixmap pix = transparent(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = size.height();
    p.setPen(QPen(Amber.darker(120), 2.2));
    p.setBrush(Qt::NoBrush);
    // The height sets the ring, while the width places only the shaft's end and the teeth. At h =
    // 20 the ring has its centre at 8.4 and radius 6, and the shaft starts where it ends, at 14.4.
    p.drawEllipse(QPointF(h * 0.42, h / 2), h * 0.3, h * 0.3);
    p.drawLine(QPointF(h * 0.72, h / 2), QPointF(size.width() - 2, h / 2));
    p.drawLine(QPointF(size.width() - 4, h / 2), QPointF(size.width() - 4, h * 0.8));
    p.drawLine(QPointF(size.width() - 8, h / 2), QPointF(size.width() - 8, h * 0.75));
    return pix;
}

QIcon trayIcon()
{
    QPixmap pix = transparent(QSize(32, 32));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
    p.setPen(Qt::white);
    p.setFont(font(20));
    p.drawText(pix.rect(), Qt::AlignCenter, QStringLiteral("B"));
    return QIcon(pix);
}

} // namespace artwork
