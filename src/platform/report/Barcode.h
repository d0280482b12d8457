#pragma once
// Barcodes of labels and posters, drawn from libzint's vector output: a GTIN of 8 digits is an EAN-8 and
// one of 13 digits an EAN-13, each only with a right check digit; anything else is a Code 128. Data that
// cannot be encoded (a wrong check digit, a blank inside, characters Code 128 cannot carry) gives no bars, and
// the item shows the text alone.
#include "platform/report/DisplayList.h"

#include <QString>

namespace platform::report {

// The symbology a text gets by the rule above (None for an empty text).
Symbology symbologyFor(const QString &data);
// True when the last digit of `digits` is the GS1 check digit of the others.
bool gtinCheckDigitOk(const QString &digits);

// A code as a text column holds it, before it becomes bars. Blanks around it are not part of it ("7891000315507 "
// is 7891000315507). A text with a blank inside ("789 1000 315507") is no whole code, nor is one that fills its
// column to the last character (`columnWidth` above 0): the column may have cut it, and a cut code is the code of
// no product. A code that is not whole never becomes bars; it shows as the text it is.
struct ColumnCode
{
    QString code; // without the blanks around it
    bool whole = true;
};
ColumnCode codeInColumn(const QString &text, int columnWidth = 0);
// Whether `text` fills a column of `columnWidth` characters (0: a column without a limit) to the last one.
bool fillsColumn(const QString &text, int columnWidth);

// A symbol in libzint's own units (one module is about two units), before it is scaled into a rectangle.
struct EncodedBarcode
{
    QString data;
    Symbology symbology = Symbology::None; // None: not encodable
    QSizeF size;                           // whole symbol, quiet zones and digits included
    QVector<QRectF> bars;
    QVector<BarcodeText> texts; // baseline and size in the same units
};

// Encodes `data` as `wanted` (None: by the rule above).
EncodedBarcode encodeBarcode(const QString &data, Symbology wanted, bool showText);
// Scales the symbol into `item.rect` (kind, bars, texts, symbology and text set).
void placeBarcode(DisplayItem &item, const EncodedBarcode &code);

// Fills `item` (kind Barcode, `rect` set) with the bars and texts of `data` scaled into `rect`, quiet zones
// included. `showText` adds the digits under the bars. On an encoding error the item's symbology is None
// and its `text` is the data.
void layoutBarcode(DisplayItem &item, const QString &data, Symbology wanted, bool showText);

} // namespace platform::report
