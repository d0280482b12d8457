/*
 * Turns a text into bars in two steps: encodeBarcode() checks the data, has libzint encode it and
 * copies the result in libzint's units, then placeBarcode() scales that copy into an item's
 * rectangle. Keeping the steps apart lets one encoded symbol be placed many times. A refusal on
 * the way returns a result whose symbology is still None, and placeBarcode() then leaves the item
 * with its text and no bars.
 */
#include "platform/report/Barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace platform::report {

namespace {

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

} // namespace

bool gtinCheckDigitOk(const QString &digits)
{
    if (digits.size() < 2 || !allDigits(digits))
        return false;
    int sum = 0;
    const qsizetype n = digits.size() - 1;
    // Weights 3, 1, 3, ... from the digit next to the check digit leftwards.
    for (qsizetype i = 0; i < n; ++i) {
        // For 7891000315507 the twelve digits before the last give 73; 73 % 10 is 3 and 10 - 3 is
        // 7, the last digit. The outer % 10 below turns a 10 into 0 when the sum is a multiple of
        // ten.
        const int d = digits.at(n - 1 - i).digitValue();
        sum += (i % 2 == 0) ? 3 * d : d;
    }
    return (10 - sum % 10) % 10 == digits.at(n).digitValue();
}

bool fillsColumn(const QString &text, int columnWidth)
{
    return columnWidth > 0 && text.size() >= columnWidth;
}

ColumnCode codeInColumn(const QString &text, int columnWidth)
{
    ColumnCode out;
    out.code = text.trimmed();
    // The width is tested on the untrimmed text, since blanks take up room in the column too. An
    // empty code counts as whole, so callers test for emptiness themselves.
    out.whole = !fillsColumn(text, columnWidth) &&
                std::none_of(out.code.begin(), out.code.end(), [](QChar c) { return c.isSpace(); });
    return out;
}

Symbology symbologyFor(const QString &data)
{
    if (data.isEmpty() || !codeInColumn(data).whole)
        return Symbology::None;
    // Length alone decides here. A wrong check digit is found in encodeBarcode(), which then gives
    // no bars instead of falling back to Code 128.
    if (allDigits(data) && data.size() == 8)
        return Symbology::Ean8;
    if (allDigits(data) && data.size() == 13)
        return Symbology::Ean13;
    return Symbology::Code128;
}

EncodedBarcode encodeBarcode(const QString &data, Symbology wanted, bool showText)
{
    EncodedBarcode out;
    out.data = data;
    const Symbology kind = wanted == Symbology::None ? symbologyFor(data) : wanted;
    if (kind == Symbology::None || !codeInColumn(data).whole)
        return out;
    QByteArray input;
    int symbology = BARCODE_CODE128;
    if (kind == Symbology::Ean8 || kind == Symbology::Ean13) {
        // The check digit is ours to verify: a wrong one must not become a barcode of another product.
        const int length = kind == Symbology::Ean8 ? 8 : 13;
        if (data.size() != length || !gtinCheckDigitOk(data))
            return out;
        input = data.left(length - 1).toLatin1(); // zint adds the check digit it computes
        symbology = BARCODE_EANX;
    } else {
        input = data.toUtf8();
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return out;
    symbol->symbology = symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    symbol->show_hrt = showText ? 1 : 0;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(input.constData()),
                                                    int(input.size()), 0);
    // Codes below ZINT_ERROR are warnings and the symbol is still used.
    if (rc >= ZINT_ERROR || !symbol->vector)
        return out;
    const zint_vector *v = symbol->vector;
    out.size = QSizeF(v->width, v->height);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next)
        out.bars << QRectF(r->x, r->y, r->width, r->height);
    for (const zint_vector_string *s = v->strings; s; s = s->next) {
        BarcodeText t;
        t.text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        // libzint gives x as the left edge (1), the right edge (2) or the centre of the text,
        // while BarcodeText wants the centre: a left-aligned text at 10 with width 20 moves to 20.
        double x = s->x;
        if (s->halign == 1)
            x += s->width / 2;
        else if (s->halign == 2)
            x -= s->width / 2;
        t.baseline = QPointF(x, s->y);
        t.sizeMm = s->fsize;
        out.texts << t;
    }
    out.symbology = kind;
    return out;
}

void placeBarcode(DisplayItem &item, const EncodedBarcode &code)
{
    item.kind = ItemKind::Barcode;
    item.text = code.data;
    item.symbology = code.symbology;
    item.bars.clear();
    item.barcodeTexts.clear();
    // An empty size must stop here, because the scales below divide by it.
    if (code.symbology == Symbology::None || code.size.isEmpty())
        return;
    const QRectF &r = item.rect;
    const double sx = r.width() / code.size.width();
    const double sy = r.height() / code.size.height();
    item.bars.reserve(code.bars.size());
    for (const QRectF &b : code.bars)
        item.bars << QRectF(r.left() + b.left() * sx, r.top() + b.top() * sy, b.width() * sx, b.height() * sy);
    // Bars may stretch differently in each direction, but letters have one size, so the smaller
    // scale keeps them within their share of the rectangle.
    const double textScale = qMin(sx, sy);
    for (const BarcodeText &t : code.texts) {
        BarcodeText placed = t;
        placed.baseline = QPointF(r.left() + t.baseline.x() * sx, r.top() + t.baseline.y() * sy);
        placed.sizeMm = t.sizeMm * textScale;
        item.barcodeTexts << placed;
    }
}

void layoutBarcode(DisplayItem &item, const QString &data, Symbology wanted, bool showText)
{
    placeBarcode(item, encodeBarcode(data, wanted, showText));
}

} // namespace platform::report
