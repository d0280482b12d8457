// Draws the preview picture of each label type: a banner with the label at scale (a roll label, or an A4
// sheet with the label enlarged beside it), so the person who opened a shelf-label window sees what the
// chosen tile prints. Run with QT_QPA_PLATFORM=offscreen; the output is deterministic for one font set.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr QSize BannerSize(640, 192);
const QColor Ink(0x22, 0x2b, 0x36);
const QColor Accent(0x1f, 0x6f, 0xb2);
const QColor Paper(0xff, 0xff, 0xff);
const QColor Liner(0xe9, 0xdc, 0xb8);

struct Preview
{
    const char *file;
    const char *title;
    const char *subtitle;
    QSizeF labelMm;   // one label
    int columns = 0;  // labels across an A4 sheet; 0 for a roll
    int rows = 0;
    bool atacado = false;
};

const Preview previews[] = {
    {"faixapageetiq100x30.png", "Etiqueta de Gôndola 100 x 30 mm", "Rolo térmico, uma etiqueta por produto", {100, 30}},
    {"faixapageetiq102x25.png", "Etiqueta 102 x 25 mm", "Folha A4, 2 colunas", {102, 25}, 2, 11},
    {"faixapageetiq.atac100x30.png", "Etiqueta Atacarejo 100 x 30 mm", "Preço de varejo, preço de atacado e quantidade mínima", {100, 30}, 0, 0, true},
    {"faixapageetiq38x21.png", "Etiqueta 38 x 21 mm", "Folha A4, 5 colunas", {38, 21}, 5, 13},
    {"faixapageetiq63x25.png", "Etiqueta 63 x 25 mm", "Folha A4, 3 colunas", {63, 25}, 3, 11},
    {"faixapageetiqa4.png", "Etiqueta A4", "Folha A4, etiquetas grandes de preço", {99, 57}, 2, 5},
};

// EAN-13 bars for the sample GTIN drawn on every label: 95 modules, true where a bar is.
QList<bool> ean13(const char *digits)
{
    static const char *const L[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char *const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    QList<bool> bars;
    auto put = [&bars](const QString &pattern) {
        for (QChar c : pattern)
            bars << (c == u'1');
    };
    auto invert = [](QString p) {
        for (QChar &c : p)
            c = c == u'1' ? u'0' : u'1';
        return p;
    };
    const int first = digits[0] - '0';
    put(QStringLiteral("101"));
    for (int i = 1; i <= 6; ++i) {
        const QString l = QString::fromLatin1(L[digits[i] - '0']);
        if (parity[first][i - 1] == 'L') {
            put(l);
        } else {
            QString g = invert(l);
            std::reverse(g.begin(), g.end());
            put(g);
        }
    }
    put(QStringLiteral("01010"));
    for (int i = 7; i <= 12; ++i)
        put(invert(QString::fromLatin1(L[digits[i] - '0'])));
    put(QStringLiteral("101"));
    return bars;
}

QFont font(qreal pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, int(pixels)));
    f.setBold(bold);
    return f;
}

void drawBarcode(QPainter &p, const QRectF &r)
{
    static const char gtin[] = "7891234567895";
    const QList<bool> bars = ean13(gtin);
    // Whole pixels per module and no smoothing, so a barcode reader decodes the picture.
    const int module = std::max(1, int(r.width()) / int(bars.size()));
    const int left = int(r.left()), top = int(r.top());
    const int barHeight = int(std::min(r.height() * 0.78, module * 60.0));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < bars.size(); ++i)
        if (bars[i])
            p.fillRect(QRect(left + i * module, top, module, barHeight), Ink);
    p.restore();
    const int width = module * int(bars.size());
    p.setFont(font(std::min(r.height() - barHeight, width / 7.0)));
    p.setPen(Ink);
    p.drawText(QRectF(left, top + barHeight, width, r.height() - barHeight), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromLatin1(gtin));
}

// One label, drawn into `r` (its proportions are the label's); `detail` is false for the tiny labels of a
// sheet, which show only where the texts go.
void drawLabel(QPainter &p, const QRectF &r, bool atacado, bool detail)
{
    p.setPen(QPen(Ink, detail ? 1.5 : 0.6));
    p.setBrush(Paper);
    p.drawRoundedRect(r, r.height() * 0.08, r.height() * 0.08);
    const qreal m = r.height() * 0.08;
    const QRectF in = r.adjusted(m, m, -m, -m);
    if (!detail) {
        p.fillRect(QRectF(in.left(), in.top(), in.width() * 0.7, in.height() * 0.14), QColor(0x9a, 0xa5, 0xb1));
        p.fillRect(QRectF(in.left(), in.bottom() - in.height() * 0.4, in.width() * 0.4, in.height() * 0.4), Ink);
        p.fillRect(QRectF(in.right() - in.width() * 0.4, in.bottom() - in.height() * 0.5, in.width() * 0.4,
                          in.height() * 0.5),
                   Accent);
        return;
    }
    // Texts follow the smaller of the label's height and a third of its width, so tall labels stay inside.
    const qreal unit = std::min(in.height(), in.width() / 3.3);
    p.setPen(Ink);
    p.setFont(font(unit * 0.15, true));
    p.drawText(QRectF(in.left(), in.top(), in.width(), in.height() * 0.22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("CAFÉ TORRADO E MOÍDO 500G"));
    const QRectF code(in.left(), in.bottom() - unit * 0.58, in.width() * 0.42, unit * 0.58);
    drawBarcode(p, code);
    const QRectF priceBox(in.left() + in.width() * 0.47, in.bottom() - unit * 0.74, in.width() * 0.53, unit * 0.74);
    if (atacado) {
        const QRectF varejo(priceBox.left(), priceBox.top(), priceBox.width(), priceBox.height() * 0.4);
        p.setFont(font(varejo.height() * 0.34));
        p.drawText(varejo, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Varejo UN"));
        p.setFont(font(varejo.height() * 0.62, true));
        p.drawText(varejo, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("R$ 12,90"));
        const QRectF atac(priceBox.left(), varejo.bottom() + priceBox.height() * 0.06, priceBox.width(),
                          priceBox.height() * 0.54);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0x7a, 0x1f));
        p.drawRoundedRect(atac, 4, 4);
        p.setPen(Paper);
        p.setFont(font(atac.height() * 0.24, true));
        p.drawText(atac.adjusted(6, 2, -6, -2), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("A partir de 6 UN"));
        p.setFont(font(atac.height() * 0.46, true));
        p.drawText(atac.adjusted(6, 2, -6, -2), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("R$ 11,50"));
        return;
    }
    p.setFont(font(priceBox.height() * 0.2));
    p.drawText(priceBox, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("R$   UN"));
    p.setPen(Accent);
    p.setFont(font(priceBox.height() * 0.52, true));
    p.drawText(priceBox, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("12,90"));
}

// A roll of labels on its liner: two labels at scale, the second cut by the edge.
void drawRoll(QPainter &p, const QRectF &area, const Preview &v)
{
    const qreal labelH = area.height() * 0.62;
    const qreal labelW = labelH * v.labelMm.width() / v.labelMm.height();
    const qreal gap = labelH * 0.1;
    const QRectF liner(area.left(), area.center().y() - labelH / 2 - gap, area.width(), labelH + 2 * gap);
    p.fillRect(liner, Liner);
    p.save();
    p.setClipRect(liner);
    for (int i = 0; i < 2; ++i)
        drawLabel(p, QRectF(liner.left() + gap + i * (labelW + gap), liner.top() + gap, labelW, labelH), v.atacado,
                  true);
    p.restore();
}

// An A4 sheet with its grid of labels, and the label enlarged beside it.
void drawSheet(QPainter &p, const QRectF &area, const Preview &v)
{
    const qreal pageH = area.height();
    const qreal pageW = pageH * 210.0 / 297.0;
    const QRectF page(area.left(), area.top(), pageW, pageH);
    p.setPen(QPen(QColor(0xb0, 0xb8, 0xc2), 1));
    p.setBrush(Paper);
    p.drawRect(page);
    const qreal scale = pageW / 210.0;
    const qreal cellW = v.labelMm.width() * scale, cellH = v.labelMm.height() * scale;
    const qreal marginX = (pageW - v.columns * cellW) / (v.columns + 1);
    const qreal marginY = (pageH - v.rows * cellH) / (v.rows + 1);
    for (int row = 0; row < v.rows; ++row)
        for (int col = 0; col < v.columns; ++col)
            drawLabel(p, QRectF(page.left() + marginX + col * (cellW + marginX),
                                page.top() + marginY + row * (cellH + marginY), cellW, cellH),
                      false, false);
    // The first label, enlarged.
    const QRectF first(page.left() + marginX, page.top() + marginY, cellW, cellH);
    const QRectF room(page.right() + 24, area.top(), area.right() - page.right() - 24, area.height());
    qreal bigH = room.height() * 0.72;
    qreal bigW = bigH * v.labelMm.width() / v.labelMm.height();
    if (bigW > room.width()) {
        bigW = room.width();
        bigH = bigW * v.labelMm.height() / v.labelMm.width();
    }
    const QRectF big(room.left(), room.center().y() - bigH / 2, bigW, bigH);
    p.setPen(QPen(Accent, 1.2, Qt::DashLine));
    p.drawLine(first.topRight(), big.topLeft());
    p.drawLine(first.bottomRight(), big.bottomLeft());
    drawLabel(p, big, v.atacado, true);
}

QImage draw(const Preview &v)
{
    QImage image(BannerSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient back(0, 0, BannerSize.width(), BannerSize.height());
    back.setColorAt(0, QColor(0xf4, 0xf7, 0xfb));
    back.setColorAt(1, QColor(0xdd, 0xe7, 0xf2));
    p.fillRect(image.rect(), back);
    p.fillRect(QRect(0, 0, 8, BannerSize.height()), v.atacado ? QColor(0xe0, 0x7a, 0x1f) : Accent);

    const QRectF text(22, 18, 200, BannerSize.height() - 36);
    p.setPen(Ink);
    p.setFont(font(19, true));
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromUtf8(v.title));
    p.setPen(QColor(0x4a, 0x55, 0x63));
    p.setFont(font(12));
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, QString::fromUtf8(v.subtitle));

    const QRectF art(text.right() + 16, 12, BannerSize.width() - text.right() - 16 - 12, BannerSize.height() - 24);
    if (v.columns > 0)
        drawSheet(p, art, v);
    else
        drawRoll(p, art, v);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: preview-pictures PASTA\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "não foi possível criar %s\n", argv[1]);
        return 1;
    }
    for (const Preview &v : previews) {
        const QString path = dir.filePath(QString::fromLatin1(v.file));
        if (!draw(v).save(path, "PNG")) {
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
