// The TSPL writer: the printed test label byte for byte through the component, a shelf label at 203 and
// 300 dpi, the size estimates behind the reverse area, and a table of single requests: settings, ranges,
// messages and text escapes.
#include "LanguageJobs.h"
#include "labelprinter/BrsETQTspl.h"


namespace {

using W = TBrsETQClass;

// The REVERSE line follows the text it inverts and is derived from it. That text has 25 one-byte
// characters in font 2, doubled both ways, so its estimated size is 12 * 25 * 2 + 19 = 619 by 20 *
// 2 - 7 = 33. The area starts 3 dots left and 1 above the text and adds 8 and 3 to the size,
// giving 21,23,627,36. Counting UTF-8 bytes would make it too wide, as the accented letters take
// two each.
const std::string kSimpleLabel = jobFromLines({
    "SHIFT 0",
    "SET CUTTER OFF",
    "CLS",
    "DENSITY 10",
    "DIRECTION 0",
    "CODEPAGE 850",
    "TEXT 24,24,(22)2(22),0,2,2,(22)RA(80)(C7)O PARA C(C7)ES (B5)(90)(D6)(E0)(E9) 5KG(22)",
    "REVERSE 21,23,627,36",
    "TEXT 24,64,(22)2(22),0,2,1,(22)M(90)DIO PORTE(22)",
    "BARCODE 40,104,(22)EAN13(22),80,1,0,2,2,(22)7896003701685(22)",
    "BOX 256,80,703,184,8",
    "TEXT 280,128,(22)3(22),0,3,2,(22)R$(22)",
    "TEXT 400,96,(22)3(22),0,4,4,(22)20,59(22)",
    "PRINT 1",
    "CLS",
});

} // namespace

TEST(TsplWriter, SimpleTestLabelByteForByte)
{
    CapturingETQ etq(etqTSPL);
    EXPECT_EQ(etq.ModeloStr(), QStringLiteral("TSPL"));
    configureExample(etq);
    printSimpleLabel(etq);
    // One write for the whole label, checked with ASSERT because the next line reads the first
    // element. The closing CLS in that write is not returned by ComandosFinalizarEtiqueta, whose
    // row in the table gives the PRINT line alone.
    ASSERT_EQ(etq.sink.writes.size(), 1u);
    EXPECT_EQ(etq.sink.writes[0], kSimpleLabel);
}

// Rounding to dots differs between the two resolutions: 2 mm is 15.98 dots at 203 dpi and 23.62 at
// 300, written as 16 and 24.
TEST(TsplWriter, ShelfLabelAt203And300Dpi)
{
    expectAccentedShelfLabels(etqTSPL, "tspl");
}

TEST(TsplWriter, ConstructorValues)
{
    CapturingETQ etq(etqTSPL);
    // The same bound shows up in ComandoCopias, where 65535 is accepted and 65536 refused, so the
    // two have to change together.
    EXPECT_EQ(etq.ETQ().LimiteCopias(), 65535);
    TBrsETQTspl fresh(&etq);
    // A new TSPL writer works in millimetres, unlike the EPL 2 one. Rows in the table that want
    // plain dots must therefore set the unit themselves.
    EXPECT_EQ(fresh.Unidade, etqMilimetros);
}

// For fonts 1 to 8 the width is cell width * length * multiplier + cell width + 7, and the height
// is cell height * multiplier - 7. Font 3 with 4 characters at 3 by 2 gives 16 * 4 * 3 + 23 = 215
// by 24 * 2 - 7 = 41. The general estimate is 12 * length * multiplier + 6 by 24 * multiplier + 2.
// An empty text still has a width: 23 for font 8.
TEST(TsplWriter, TextSizeEstimates)
{
    // The sizes are long long because the last row reaches 32,000,000,039, far beyond 32 bits; the
    // LL suffix keeps the expected product itself from overflowing. The font texts cover how a
    // number is read: 03 is measured as font 3 and 10 as font 1, while 09, 0 and 2x fall back to
    // the general estimate.
    struct Case { const char *fonte; long long comprimento; int mh, mv; long long largura, altura; } cases[] = {
        {"1", 10, 1, 1, 8 * 10 + 15, 12 - 7},
        {"2", 25, 2, 2, 619, 33},
        {"3", 4, 3, 2, 16 * 4 * 3 + 23, 24 * 2 - 7},
        {"4", 2, 1, 3, 24 * 2 + 31, 32 * 3 - 7},
        {"5", 1, 1, 1, 32 + 39, 48 - 7},
        {"6", 5, 2, 1, 8 * 5 * 2 + 15, 14 - 7},
        {"7", 3, 1, 2, 12 * 3 + 19, 21 * 2 - 7},
        {"8", 0, 4, 4, 16 + 7, 27 * 4 - 7},
        // Font texts that are not numbers get the general estimate.
        {"", 3, 2, 3, 12 * 3 * 2 + 6, 3 * 24 + 2},
        {"A", 3, 1, 1, 12 * 3 + 6, 24 + 2},
        {"2x", 3, 1, 1, 12 * 3 + 6, 24 + 2},
        // Numbers without a size of their own: font 0 gets the general estimate, 10 is printed as font 1.
        {"0", 3, 1, 1, 12 * 3 + 6, 24 + 2},
        {"10", 3, 1, 1, 8 * 3 + 15, 12 - 7},
        // A whole number from 1 to 8 written with leading zeros is that font.
        {"03", 3, 1, 1, 16 * 3 + 23, 24 - 7},
        {"007", 2, 2, 3, 12 * 2 * 2 + 19, 21 * 3 - 7},
        {"09", 3, 1, 1, 12 * 3 + 6, 24 + 2},
        {"99999999999999999999", 3, 1, 1, 12 * 3 + 6, 24 + 2},
        {"200000000000000000001", 3, 1, 1, 12 * 3 + 19, 20 - 7}, // printed as font 2
        // A long text does not overflow.
        {"5", 100000000, 10, 10, 32LL * 100000000 * 10 + 39, 48 * 10 - 7},
    };
    for (const Case &c : cases) {
        // The font text identifies the row, but several rows share one, such as "5", so the sizes
        // in the failure message are needed to tell those apart.
        SCOPED_TRACE(c.fonte);
        // Both estimates are static and need no writer, so neither unit nor resolution plays a
        // part: the results are in dots. The width depends on the horizontal multiplier alone and
        // the height on the vertical one.
        EXPECT_EQ(TBrsETQTspl::LarguraEstimadaTexto(c.fonte, c.comprimento, c.mh), c.largura);
        EXPECT_EQ(TBrsETQTspl::AlturaEstimadaTexto(c.fonte, c.mv), c.altura);
    }
}

TEST(TsplWriter, PictureUploadAndEraseGoOutAtOnce)
{
    CapturingETQ etq(etqTSPL);
    MemoryStream pcx = imageStream("mono.pcx");
    const std::string data = pcx.bytes();
    QString nome = QStringLiteral("logo-marca_2024");
    etq.CarregarImagem(pcx, nome, false, QString());
    // The caller's variable now holds the cleaned name, which is the one to use when printing the
    // picture. Hyphen and underscore are gone, the letters are capitals, and the ninth and later
    // characters are cut.
    EXPECT_EQ(nome, QStringLiteral("LOGOMARC"));
    etq.ApagarImagem(QStringLiteral("Logo 1"));
    etq.ApagarImagem(QStringLiteral("*"));
    ASSERT_EQ(etq.sink.writes.size(), 3u);
    // The old picture is erased before the new one is stored. Size and raw data follow on the same
    // line after commas, and a line feed closes the command after the last data byte. The empty
    // type passed above is taken as PCX.
    EXPECT_EQ(etq.sink.writes[0], "KILL F,\"LOGOMARC\"\nDOWNLOAD F,\"LOGOMARC\"," + std::to_string(data.size()) + "," +
                                      data + "\n");
    // Erasing cleans the name in the same way as uploading, so "Logo 1" loses its blank and
    // matches a picture uploaded under that name. If the two differed, the erase would miss its
    // target. The asterisk below is exempt and is kept as it is.
    EXPECT_EQ(etq.sink.writes[1], "KILL F,\"LOGO1\"\n");
    EXPECT_EQ(etq.sink.writes[2], "KILL F,\"*\"\n");
}

TEST(TsplWriter, UnsupportedBarcodeKinds)
{
    expectUnsupportedKinds(etqTSPL, QStringLiteral("TSPL"));
}

TEST(TsplWriter, Requests)
{
    // With dots, the numbers passed in appear unchanged in the command. Rows that leave this out
    // work in millimetres at 203 dpi, where a box from 32 mm with a width of 56 mm ends at 88 mm,
    // or 703 dots.
    auto dotsUnit = [](W &w) { w.Unidade = etqDots; };
    // Position comes last here, so the corner row can set it alone: at 1,0 the reverse area would
    // start at -2,-1, and both are raised to 0 while the size stays 39 by 8. An inner double quote
    // is written as \["], a backslash stays single, and a text already containing that sequence
    // gets no more of them. Each CR or LF becomes one blank.
    auto texto = [&](W &w, const char *fonte, const std::string &t, int mh = 1, int mv = 1, bool rev = false,
                     TBrsETQOrientacao o = orNormal, int x = 10, int y = 20) {
        dotsUnit(w);
        // The vertical position goes in before the horizontal one, although this helper takes x
        // first and the TEXT command also writes x first.
        return w.ComandoImprimirTexto(o, fonte, mh, mv, y, x, t, 0, rev);
    };
    // The wide bar is given first, but BARCODE writes the narrow one before it: 4, 3 comes out as
    // 3,4. The digit after the height is 1 for becSIM and 0 for becNAO or becPadrao, and the one
    // after that is the rotation.
    auto barras = [&](W &w, const char *kind, int larga, int fina, TBrsETQBarraExibeCodigo e = becPadrao) {
        dotsUnit(w);
        return w.ComandoImprimirBarras(orNormal, kind, larga, fina, 20, 10, "123", 50, e);
    };
    // Limits belong to the TSPL kind names and differ from EPL 2: here EAN13 accepts a narrow bar
    // of 1 and 128 refuses it, while the EPL 2 writer does the opposite. Kinds 128 and 39 take 2
    // to 4, CODE128M 3 to 4, and MSI 1 to 10.
    const QString kindMsg = QStringLiteral("Barra Fina para o Cod.Barras %1 deve ser de %2 a %3");
    // The valid speeds have gaps, so the rows test 7, 9, 11 and 13 as well as their neighbours.
    // Speeds of 0 and -1 are no error: they write no command, whereas EPL 2 sends S0 for 0.
    const QString speedMsg = QStringLiteral("Velocidade inválida. Valores permitidos: 1,2,3,4,5,6,8,10,12");
    // The first character decides which font is printed, so "10" passes as font 1 while "9" and
    // "A" are refused. That is separate from the measuring: "03" is printed as font 0, yet its
    // reverse area uses the size of font 3.
    const QString fontMsg = QStringLiteral("Fonte deve ser de \"0\" a \"8\"");
    const QString multMsg = QStringLiteral("Multiplicador deve ser de 1 a 10");
    // Builds a request for one speed. The value is captured by copy because the parameter no
    // longer exists when the row is run; a reference would dangle. The code page helper below does
    // the same.
    auto speed = [](int v) { return [v](W &w) { w.Velocidade = v; return w.ComandoVelocidade(); }; };
    auto page = [](TBrsETQPaginaCodigo p) { return [p](W &w) { w.PaginaDeCodigo = p; return w.ComandoPaginaDeCodigo(); }; };
    // A refused request expects an empty text plus the message. Settings do not carry over between
    // rows: the row without a code page follows six that set one. A reversed text gives two
    // commands separated by a bare line feed, while the start block uses CR LF. The colour picture
    // is refused although its type is PCX, so the content is checked too. The 21 characters
    // compared in one upload are the 11 of the erase line plus "DOWNLOAD F".
    runWriterCases(etqTSPL, {
        // Start and finish blocks.
        {"start block with the defaults", [](W &w) { return w.ComandosIniciarEtiqueta(); },
         "SHIFT 0\r\nSET CUTTER OFF\r\nCLS\r\nDENSITY 10\r\nDIRECTION 1"},
        {"start block, everything on",
         [](W &w) {
             // The output order is fixed whatever the order of these assignments: SET BACK first,
             // then the shift, cutter, clearing, density and direction, with speed and code page
             // last. The cutter and direction lines are written even with the defaults, as OFF and
             // 1, whereas back feed, speed and code page appear only when set.
             w.BackFeed = bfOn; w.Guilhotina = true; w.Velocidade = 4; w.PaginaDeCodigo = pce437; w.Origem = ogTop;
             return w.ComandosIniciarEtiqueta();
         },
         "SET BACK ON\r\nSHIFT 0\r\nSET CUTTER BATCH\r\nCLS\r\nDENSITY 10\r\nDIRECTION 0\r\nSPEED 4\r\nCODEPAGE 437"},
        {"start block without memory clearing", [](W &w) { w.LimparMemoria = false; w.BackFeed = bfOff; return w.ComandosIniciarEtiqueta(); },
         "SET BACK OFF\r\nSHIFT 0\r\nSET CUTTER OFF\r\nDENSITY 10\r\nDIRECTION 1"},
        {"finish block", [](W &w) { return w.ComandosFinalizarEtiqueta(3, 7); }, "PRINT 3"},
        {"memory clearing", [](W &w) { return w.ComandoLimparMemoria(); }, "CLS"},
        // Darkness, speed, origin, code pages, copies.
        {"temperature 0", [](W &w) { w.Temperatura = 0; return w.ComandoTemperatura(); }, "DENSITY 0"},
        {"temperature 16", [](W &w) { w.Temperatura = 16; return w.ComandoTemperatura(); }, "", QStringLiteral("Temperatura deve ser de 0 a 15")},
        {"speed -1", speed(-1), ""},
        {"speed 0", speed(0), ""},
        {"speed 1", speed(1), "SPEED 1"},
        {"speed 6", speed(6), "SPEED 6"},
        {"speed 7", speed(7), "", speedMsg},
        {"speed 8", speed(8), "SPEED 8"},
        {"speed 9", speed(9), "", speedMsg},
        {"speed 10", speed(10), "SPEED 10"},
        {"speed 11", speed(11), "", speedMsg},
        {"speed 12", speed(12), "SPEED 12"},
        {"speed 13", speed(13), "", speedMsg},
        {"origin none", [](W &w) { w.Origem = ogNone; return w.ComandoOrigemCoordenadas(); }, "DIRECTION 1"},
        {"origin bottom", [](W &w) { w.Origem = ogBottom; return w.ComandoOrigemCoordenadas(); }, "DIRECTION 1"},
        {"code page 437", page(pce437), "CODEPAGE 437"},
        {"code page 850", page(pce850), "CODEPAGE 850"},
        {"code page 852", page(pce852), "CODEPAGE 852"},
        {"code page 860", page(pce860), "CODEPAGE 860"},
        {"code page 1250", page(pce1250), "CODEPAGE 1250"},
        {"code page 1252", page(pce1252), "CODEPAGE 1252"},
        {"code page none left out of the block", [](W &w) { return w.ComandosIniciarEtiqueta().find("CODEPAGE") == std::string::npos ? "ok" : "no"; }, "ok"},
        {"copies 65535", [](W &w) { return w.ComandoCopias(65535); }, "PRINT 65535"},
        {"copies 0", [](W &w) { return w.ComandoCopias(0); }, "", QStringLiteral("NumCopias deve ser de 1 a 65535")},
        {"copies 65536", [](W &w) { return w.ComandoCopias(65536); }, "", QStringLiteral("NumCopias deve ser de 1 a 65535")},
        // Texts: fonts, multipliers, rotation, reverse area, escapes, units.
        {"text", [&](W &w) { return texto(w, "2", "abc"); }, "TEXT 10,20,\"2\",0,1,1,\"abc\""},
        {"empty font is 3", [&](W &w) { return texto(w, "", "abc"); }, "TEXT 10,20,\"3\",0,1,1,\"abc\""},
        {"font 0", [&](W &w) { return texto(w, "0", "abc"); }, "TEXT 10,20,\"0\",0,1,1,\"abc\""},
        {"font 8", [&](W &w) { return texto(w, "8", "abc"); }, "TEXT 10,20,\"8\",0,1,1,\"abc\""},
        {"font 10 printed as 1", [&](W &w) { return texto(w, "10", "abc"); }, "TEXT 10,20,\"1\",0,1,1,\"abc\""},
        {"font 9", [&](W &w) { return texto(w, "9", "abc"); }, "", fontMsg},
        {"font A", [&](W &w) { return texto(w, "A", "abc"); }, "", fontMsg},
        {"multipliers 10", [&](W &w) { return texto(w, "1", "x", 10, 10); }, "TEXT 10,20,\"1\",0,10,10,\"x\""},
        {"horizontal multiplier 11", [&](W &w) { return texto(w, "1", "x", 11, 1); }, "", multMsg},
        {"vertical multiplier 0", [&](W &w) { return texto(w, "1", "x", 1, 0); }, "", multMsg},
        {"rotation 270", [&](W &w) { return texto(w, "1", "x", 1, 1, false, or270); }, "TEXT 10,20,\"1\",270,1,1,\"x\""},
        {"rotation 180", [&](W &w) { return texto(w, "1", "x", 1, 1, false, or180); }, "TEXT 10,20,\"1\",180,1,1,\"x\""},
        {"rotation 90", [&](W &w) { return texto(w, "1", "x", 1, 1, false, or90); }, "TEXT 10,20,\"1\",90,1,1,\"x\""},
        {"reverse, numbered font", [&](W &w) { return texto(w, "1", "ab", 1, 1, true); },
         "TEXT 10,20,\"1\",0,1,1,\"ab\"\nREVERSE 7,19,39,8"},
        {"reverse, font not a number", [&](W &w) { return texto(w, "", "abc", 2, 3, true); },
         "TEXT 10,20,\"3\",0,2,3,\"abc\"\nREVERSE 7,19,86,77"},
        {"reverse, font text 03 measured as font 3", [&](W &w) { return texto(w, "03", "ab", 1, 1, true); },
         "TEXT 10,20,\"0\",0,1,1,\"ab\"\nREVERSE 7,19,63,20"},
        {"reverse at the label's corner", [&](W &w) { return texto(w, "1", "ab", 1, 1, true, orNormal, 1, 0); },
         "TEXT 1,0,\"1\",0,1,1,\"ab\"\nREVERSE 0,0,39,8"},
        {"reverse in millimetres",
         [](W &w) { return w.ComandoImprimirTexto(orNormal, "2", 2, 2, 3, 3, std::string(25, 'x'), 0, true); },
         "TEXT 24,24,\"2\",0,2,2,\"" + std::string(25, 'x') + "\"\nREVERSE 21,23,627,36"},
        {"double quote escaped", [&](W &w) { return texto(w, "1", "a\"b\""); }, "TEXT 10,20,\"1\",0,1,1,\"a\\[\"]b\\[\"]\""},
        {"escape sequence kept", [&](W &w) { return texto(w, "1", "a\\[\"]b\"c"); }, "TEXT 10,20,\"1\",0,1,1,\"a\\[\"]b\"c\""},
        {"backslash kept", [&](W &w) { return texto(w, "1", "a\\b"); }, "TEXT 10,20,\"1\",0,1,1,\"a\\b\""},
        {"empty text", [&](W &w) { return texto(w, "1", ""); }, "TEXT 10,20,\"1\",0,1,1,\"\""},
        // A line break would end the command and make the rest a command of its own.
        {"line breaks print as blanks", [&](W &w) { return texto(w, "1", "a\r\nPRINT 9\nb"); }, "TEXT 10,20,\"1\",0,1,1,\"a  PRINT 9 b\""},
        {"line breaks beside the escape sequence", [&](W &w) { return texto(w, "1", "\\[\"]\n"); }, "TEXT 10,20,\"1\",0,1,1,\"\\[\"] \""},
        {"line breaks in barcode data", [&](W &w) { dotsUnit(w); return w.ComandoImprimirBarras(orNormal, "EAN13", 2, 1, 0, 0, "12\r9", 5, becNAO); },
         "BARCODE 0,0,\"EAN13\",5,0,0,1,2,\"12 9\""},
        {"line breaks in QR code data", [&](W &w) { dotsUnit(w); return w.ComandoImprimirQRCode(0, 0, "a\nb", 3, 0, 2); },
         "QRCODE 0,0,7,3,A,0,\"a b\""},
        {"millimetres at 300 dpi", [](W &w) { w.DPI = dpi300; return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 2, 1, "x", 0, false); },
         "TEXT 12,24,\"1\",0,1,1,\"x\""},
        // Barcodes.
        {"kind EAN-13", [](W &w) { return w.ConverterTipoBarras(barEAN13); }, "EAN13"},
        {"kind EAN-8", [](W &w) { return w.ConverterTipoBarras(barEAN8); }, "EAN8"},
        {"kind interleaved", [](W &w) { return w.ConverterTipoBarras(barINTERLEAVED); }, "25"},
        {"kind Code 128", [](W &w) { return w.ConverterTipoBarras(barCODE128); }, "128"},
        {"kind Code 39", [](W &w) { return w.ConverterTipoBarras(barCODE39); }, "39"},
        {"kind Code 93", [](W &w) { return w.ConverterTipoBarras(barCODE93); }, "99"},
        {"kind UPC-A", [](W &w) { return w.ConverterTipoBarras(barUPCA); }, "UPCA"},
        {"kind Codabar", [](W &w) { return w.ConverterTipoBarras(barCODABAR); }, "CODA"},
        {"kind MSI", [](W &w) { return w.ConverterTipoBarras(barMSI); }, "MSI"},
        {"kind standard", [](W &w) { return w.ConverterTipoBarras(barSTANDARD); }, ""},
        {"kind Code 11", [](W &w) { return w.ConverterTipoBarras(barCODE11); }, ""},
        {"Code 128 narrow 1", [&](W &w) { return barras(w, "128", 2, 1); }, "", kindMsg.arg("128").arg(2).arg(4)},
        {"Code 39 narrow 5", [&](W &w) { return barras(w, "39", 6, 5); }, "", kindMsg.arg("39").arg(2).arg(4)},
        {"CODE128M narrow 2", [&](W &w) { return barras(w, "CODE128M", 4, 2); }, "", kindMsg.arg("CODE128M").arg(3).arg(4)},
        {"CODE128M narrow 3", [&](W &w) { return barras(w, "CODE128M", 4, 3); }, "BARCODE 10,20,\"CODE128M\",50,0,0,3,4,\"123\""},
        {"EAN-13 narrow 1", [&](W &w) { return barras(w, "EAN13", 2, 1, becSIM); }, "BARCODE 10,20,\"EAN13\",50,1,0,1,2,\"123\""},
        {"Code 93 narrow 1", [&](W &w) { return barras(w, "99", 2, 1, becNAO); }, "BARCODE 10,20,\"99\",50,0,0,1,2,\"123\""},
        {"MSI narrow 11", [&](W &w) { return barras(w, "MSI", 20, 11); }, "", kindMsg.arg("MSI").arg(1).arg(10)},
        {"wide 1", [&](W &w) { return barras(w, "EAN13", 1, 1); }, "", QStringLiteral("Barra Larga deve ser de 2 a 30")},
        {"wide 31", [&](W &w) { return barras(w, "EAN13", 31, 1); }, "", QStringLiteral("Barra Larga deve ser de 2 a 30")},
        {"narrow above wide", [&](W &w) { return barras(w, "EAN13", 2, 3); }, "", QStringLiteral("Barra Fina deve ser inferior ou Igual a Barra Larga")},
        {"barcode text escaped", [](W &w) { return w.ComandoImprimirBarras(or180, "128", 3, 2, 1, 2, "a\"b", 10, becSIM); },
         "BARCODE 16,8,\"128\",80,1,180,2,3,\"a\\[\"]b\""},
        // QR codes, lines, boxes.
        {"QR code: level always 7, kind unused", [](W &w) { return w.ComandoImprimirQRCode(10, 20, "abc", 4, 3, 2); },
         "QRCODE 160,80,7,4,A,0,\"abc\""},
        {"line, no blank after BAR", [](W &w) { return w.ComandoImprimirLinha(10, 5, 40, 1); }, "BAR40,80,320,8"},
        {"box in millimetres", [](W &w) { return w.ComandoImprimirCaixa(10, 32, 56, 13, 1, 1, 0); }, "BOX 256,80,703,184,8"},
        {"box, thickness at least 1", [&](W &w) { dotsUnit(w); return w.ComandoImprimirCaixa(10, 20, 100, 50, 0, 0, 9); }, "BOX 20,10,120,60,1"},
        {"box, thicker side wins", [&](W &w) { dotsUnit(w); return w.ComandoImprimirCaixa(10, 20, 100, 50, 6, 2, 0); }, "BOX 20,10,120,60,6"},
        // Stored pictures.
        {"stored picture, no blank after PUTPCX", [](W &w) { return w.ComandoImprimirImagem(2, 10, 20, "logo.pcx"); },
         "PUTPCX160,80,\"LOGOPCX\""},
        {"upload without type is PCX", [](W &w) { return uploadTo(w, "mono.pcx", "", true).substr(0, 21); }, "KILL F,\"X\"\nDOWNLOAD F"},
        {"upload of a bitmap", [](W &w) { return uploadTo(w, "mono_8x2.bmp", ".bmp"); }, "", QStringLiteral("Imagem não é PCX Monocromática")},
        {"upload of a PNG", [](W &w) { return uploadTo(w, "mono_1bit.png", "PNG"); }, "", QStringLiteral("Imagem não é PCX Monocromática")},
        {"upload of a colour PCX", [](W &w) { return uploadTo(w, "color.pcx", ".pcx"); }, "", QStringLiteral("Imagem não é PCX Monocromática")},
        {"RFID not implemented", [](W &w) { return w.ComandoGravaRFIDHexaDecimal("x"); }, "",
         QStringLiteral("Metodo: ComandoGravaRFIDHexaDecimal não implementada em: TSPL")},
    });
}
