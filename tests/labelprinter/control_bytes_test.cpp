// Control bytes inside product data never reach the printer as commands: in PPLA, PPLB, EPL 2 and TSPL every
// byte below 0x20 and DEL inside a text, a barcode or a QR code prints as a blank, whatever the code page;
// ZPL II and ESC/Label keep writing the bytes below 0x20 as hexadecimal escapes in their field data.
#include "CapturedETQ.h"

#include <gtest/gtest.h>

namespace {

// ESC ! R resets some printers; SOH # resets a PPLA printer; CAN cancels; STX starts a PPLA command.
const QString kDirtyText = QStringLiteral("CAFE\x1B!R\x7F\x01#\x18X\x02L\tY");
const QString kBlankText = QStringLiteral("CAFE !R  # X L Y");
const QString kDirtyCode = QStringLiteral("789\x1B\x7F" "12\x01\x05");
const QString kBlankCode = QStringLiteral("789  12  ");
const QString kDirtyQr = QStringLiteral("WIFI:\x1B\x04;P:\x7F");
const QString kBlankQr = QStringLiteral("WIFI:  ;P: ");
} // namespace

TEST(ControlBytesInData, PrintAsBlanksInTheLineLanguages)
{
    for (TBrsETQModelo modelo : {etqPpla, etqPplb, etqEpl2, etqTSPL}) {
        for (TBrsETQPaginaCodigo pagina : {pceNone, pce850, pce1252}) {
            SCOPED_TRACE(std::string(enumName(modelo)) + " " + enumName(pagina));
            const std::string dirty = elementsJob(modelo, pagina, kDirtyText, kDirtyCode, kDirtyQr);
            const std::string clean = elementsJob(modelo, pagina, kBlankText, kBlankCode, kBlankQr);
            // The same bytes as the job whose data had blanks in their place.
            EXPECT_EQ(dirty, clean);
            EXPECT_NE(dirty.find("CAFE !R  # X L Y"), std::string::npos);
            EXPECT_NE(dirty.find("789  12  "), std::string::npos);
            for (char c : {'\x1B', '\x7F', '\x01', '\x18', '\x05', '\x04', '\t'})
                EXPECT_EQ(dirty.find(c), std::string::npos) << int(c);
        }
    }
}

TEST(ControlBytesInData, TheFieldLanguagesStillEscapeThem)
{
    for (TBrsETQModelo modelo : {etqZPLII, etqEscLabel}) {
        SCOPED_TRACE(enumName(modelo));
        CapturedETQ c(modelo);
        c.etq.setUnidade(etqMilimetros);
        c.etq.setPaginaDeCodigo(pce850);
        c.etq.ImprimirTexto(orNormal, QStringLiteral("0"), 20, 20, 5, 5, kDirtyText);
        c.etq.ImprimirBarras(orNormal, barCODE128, 4, 2, 10, 5, kDirtyCode, 10, becSIM);
        c.etq.Imprimir(1, 0);
        const std::string sent = c.take();
        for (char ch : {'\x1B', '\x01', '\x18', '\x05'})
            EXPECT_EQ(sent.find(ch), std::string::npos) << int(ch);
    }
}
