// The EPL 2 writer (also for PPLB): the printed test label byte for byte through the component, a shelf
// label at 203 and 300 dpi, and a table of single requests: settings, ranges, messages and text escapes.
#include "LanguageJobs.h"
#include "labelprinter/BrsETQEpl2.h"


namespace {

using W = TBrsETQClass;

// Two hex digits in parentheses stand for one byte, so (22) is a double quote and each accented
// letter is a single byte in the code page chosen by I8,1,001, which is what ComandoPaginaDeCodigo
// gives for pce850. The start block comes first, then the printed items, then the copies. The N
// after P1 does not come from ComandosFinalizarEtiqueta, which returns the P line alone in the
// table below. There is no S line, as with a Velocidade of -1.
const std::string kSimpleLabel = jobFromLines({
    "R0,0",
    "O",
    "N",
    "D10",
    "ZT",
    "I8,1,001",
    "A24,24,0,2,2,2,R,(22)RA(80)(C7)O PARA C(C7)ES (B5)(90)(D6)(E0)(E9) 5KG(22)",
    "A24,64,0,2,2,1,N,(22)M(90)DIO PORTE(22)",
    "B40,104,0,E30,2,2,80,B,(22)7896003701685(22)",
    "X256,80,8,703,184",
    "A280,128,0,3,3,2,N,(22)R$(22)",
    "A400,96,0,3,4,4,N,(22)20,59(22)",
    "P1",
    "N",
});

} // namespace

TEST(Epl2Writer, SimpleTestLabelByteForByte)
{
    // Both models must give the same bytes and the same model name, so a change meant for one of
    // them alone breaks this loop. The trace names the model, since the expected text is identical
    // for the two and would not tell which one failed.
    for (TBrsETQModelo modelo : {etqEpl2, etqPplb}) {
        SCOPED_TRACE(enumName(modelo));
        CapturingETQ etq(modelo);
        EXPECT_EQ(etq.ModeloStr(), QStringLiteral("EPL2"));
        configureExample(etq);
        printSimpleLabel(etq);
        // The whole label has to reach the sink as one write. This is an ASSERT because the next
        // line indexes the first write, which would be out of bounds if nothing had been sent.
        ASSERT_EQ(etq.sink.writes.size(), 1u);
        EXPECT_EQ(etq.sink.writes[0], kSimpleLabel);
    }
}

// The two resolutions round differently, so both are needed: 1 mm is 203 / 25.4 = 7.99 dots,
// written as 8, but 300 / 25.4 = 11.81 dots, written as 12.
TEST(Epl2Writer, ShelfLabelAt203And300Dpi)
{
    expectAccentedShelfLabels(etqEpl2, "epl2");
}

TEST(Epl2Writer, ConstructorValues)
{
    CapturingETQ etq(etqEpl2);
    // This limit has to agree with the range that ComandoCopias enforces: the table accepts 65535
    // and refuses 65536 and 0 with a message.
    EXPECT_EQ(etq.ETQ().LimiteCopias(), 65535);
    // The component carries the unit over from the previous writer; a fresh writer works in dots.
    TBrsETQEpl2 fresh(&etq);
    // Dots as the starting unit is what lets the rows in the table below pass 10 and 20 and find
    // the same numbers in the command. The TSPL writer starts in millimetres instead.
    EXPECT_EQ(fresh.Unidade, etqDots);
    EXPECT_EQ(fresh.ModeloStr(), QStringLiteral("EPL2"));
}

TEST(Epl2Writer, PictureUploadAndEraseGoOutAtOnce)
{
    CapturingETQ etq(etqEpl2);
    MemoryStream pcx = imageStream("mono.pcx");
    // The bytes are copied before the upload, so the expected size and content do not depend on
    // what the upload does to the stream.
    const std::string data = pcx.bytes();
    QString nome = QStringLiteral("logo-marca_2024");
    etq.CarregarImagem(pcx, nome, false, QStringLiteral(".pcx"));
    // The name is passed by reference and comes back as the one used in the printer commands:
    // punctuation dropped, capitals, cut to eight characters. Here logo-marca_2024 becomes
    // LOGOMARCA2024 and then LOGOMARC. A caller needs this returned name to refer to the picture
    // later.
    EXPECT_EQ(nome, QStringLiteral("LOGOMARC"));
    etq.ApagarImagem(QStringLiteral("logo"));
    etq.ApagarImagem(QStringLiteral("*"));
    ASSERT_EQ(etq.sink.writes.size(), 3u);
    // The erase command goes out twice before the store command, so an old picture of that name is
    // removed first. The byte count and a line feed come before the raw data, and nothing follows
    // the data. These commands end in a bare line feed, while the start block in the table joins
    // its lines with CR LF.
    EXPECT_EQ(etq.sink.writes[0], "GK\"LOGOMARC\"\nGK\"LOGOMARC\"\nGM\"LOGOMARC\"" + std::to_string(data.size()) +
                                      "\n" + data);
    EXPECT_EQ(etq.sink.writes[1], "GK\"LOGO\"\nGK\"LOGO\"\n");
    // The wildcard keeps its asterisk, which the name clean-up would otherwise drop as
    // punctuation, and its erase command is sent once instead of twice.
    EXPECT_EQ(etq.sink.writes[2], "GK\"*\"\n");
    // An empty list shows that the three calls wrote directly to the sink and left nothing behind
    // to be sent again with the next label.
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
}

TEST(Epl2Writer, UnsupportedBarcodeKinds)
{
    expectUnsupportedKinds(etqEpl2, QStringLiteral("EPL2"));
}

TEST(Epl2Writer, Requests)
{
    // Sets a row to millimetres; the result is rounded to the nearest dot. A far corner is added
    // up before it is converted: for the box at 32 mm with a width of 56 mm, 88 mm gives 703.3 and
    // so 703, whereas converting the parts would give 256 + 448 = 704. The 10 mm top and 13 mm
    // height give 23 mm, or 184 dots.
    auto mm = [](W &w, TBrsETQDPI dpi = dpi203) {
        w.Unidade = etqMilimetros;
        w.DPI = dpi;
    };
    // Only the argument under test needs to be given, as the defaults are valid. Text is wrapped
    // in double quotes, with a backslash put before each inner quote or backslash, so a\b is sent
    // as a\\b. Each CR or LF becomes one blank, which is why a CR LF pair leaves two. Fonts 0 and
    // empty are written as 3, and font 5 turns the letters into capitals.
    auto texto = [](W &w, const char *fonte, const std::string &t, int mh = 1, int mv = 1, bool rev = false,
                    TBrsETQOrientacao o = orNormal) {
        // The vertical position is passed before the horizontal one, but the command writes them
        // the other way round: 20, 10 here comes out as A10,20. Swapping them would still compile,
        // since both are plain numbers.
        return w.ComandoImprimirTexto(o, fonte, mh, mv, 20, 10, t, 0, rev);
    };
    // The kind is the writer's own code, such as E30, not the enum value. The wide bar comes first
    // in the call but second in the command: larga 3 and fina 2 give 2,3. becPadrao prints no
    // readable line, just like becNAO, and becSIM gives B.
    auto barras = [](W &w, const char *kind, int larga, int fina, TBrsETQBarraExibeCodigo e = becPadrao) {
        return w.ComandoImprimirBarras(orNormal, kind, larga, fina, 20, 10, "123", 50, e);
    };
    // The narrow bar's range depends on the kind: 2 to 4 for E30, 2 and 3, 3 to 4 for 2G, 1 to 10
    // for K. The rows that expect this message keep the wide bar valid and no narrower than the
    // narrow one, so that no other check can answer first.
    const QString kindMsg = QStringLiteral("Barra Fina para o Cod.Barras %1 deve ser de %2 a %3");
    // Each row holds a name, a request, the expected text and, for a refused request, the expected
    // message with an empty text. Rows rely on a writer with default settings: "back feed none"
    // expects nothing although the row before it set bfOff. The [&] lambdas borrow the helpers
    // above, so they must run before this test returns. The upload prefix of 14 characters is two
    // erase commands of 6 each plus GM, which stops before the size and binary data.
    runWriterCases(etqEpl2, {
        // Start and finish blocks.
        {"start block with the defaults", [](W &w) { return w.ComandosIniciarEtiqueta(); }, "R0,0\r\nO\r\nN\r\nD10\r\nZB"},
        {"start block, everything on",
         [](W &w) {
             // The order of these assignments has no bearing on the output: the block has a fixed
             // order, with back feed first and code page last. Settings that yield nothing, such
             // as a speed of -1, leave no blank line, as the row with the defaults shows. Cutting
             // only changes O to OC.
             w.BackFeed = bfOn; w.Guilhotina = true; w.Velocidade = 3; w.PaginaDeCodigo = pce1252; w.Origem = ogTop;
             return w.ComandosIniciarEtiqueta();
         },
         "JF\r\nR0,0\r\nOC\r\nN\r\nD10\r\nZT\r\nS3\r\nI8,A,001"},
        {"start block without memory clearing", [](W &w) { w.LimparMemoria = false; return w.ComandosIniciarEtiqueta(); },
         "R0,0\r\nO\r\nD10\r\nZB"},
        {"finish block", [](W &w) { return w.ComandosFinalizarEtiqueta(3, 7); }, "P3"},
        {"finish block with no copies", [](W &w) { return w.ComandosFinalizarEtiqueta(0, 0); }, "P1"},
        {"back feed off", [](W &w) { w.BackFeed = bfOff; return w.ComandoBackFeed(); }, "JB"},
        {"back feed none", [](W &w) { return w.ComandoBackFeed(); }, ""},
        {"memory clearing", [](W &w) { return w.ComandoLimparMemoria(); }, "N"},
        // Darkness, speed, origin, code pages, copies.
        {"temperature 0", [](W &w) { w.Temperatura = 0; return w.ComandoTemperatura(); }, "D0"},
        {"temperature 15", [](W &w) { w.Temperatura = 15; return w.ComandoTemperatura(); }, "D15"},
        {"temperature 16", [](W &w) { w.Temperatura = 16; return w.ComandoTemperatura(); }, "", QStringLiteral("Temperatura deve ser de 0 a 15")},
        {"temperature -1", [](W &w) { w.Temperatura = -1; return w.ComandoTemperatura(); }, "", QStringLiteral("Temperatura deve ser de 0 a 15")},
        {"speed -1", [](W &w) { return w.ComandoVelocidade(); }, ""},
        {"speed 0", [](W &w) { w.Velocidade = 0; return w.ComandoVelocidade(); }, "S0"},
        {"speed 6", [](W &w) { w.Velocidade = 6; return w.ComandoVelocidade(); }, "S6"},
        {"speed 7", [](W &w) { w.Velocidade = 7; return w.ComandoVelocidade(); }, "", QStringLiteral("Velocidade deve ser de 0 a 6")},
        {"origin none", [](W &w) { w.Origem = ogNone; return w.ComandoOrigemCoordenadas(); }, "ZB"},
        {"origin bottom", [](W &w) { w.Origem = ogBottom; return w.ComandoOrigemCoordenadas(); }, "ZB"},
        {"code page 437", [](W &w) { w.PaginaDeCodigo = pce437; return w.ComandoPaginaDeCodigo(); }, "I8,0,001"},
        {"code page 850", [](W &w) { w.PaginaDeCodigo = pce850; return w.ComandoPaginaDeCodigo(); }, "I8,1,001"},
        {"code page 852", [](W &w) { w.PaginaDeCodigo = pce852; return w.ComandoPaginaDeCodigo(); }, "I8,2,001"},
        {"code page 860", [](W &w) { w.PaginaDeCodigo = pce860; return w.ComandoPaginaDeCodigo(); }, "I8,3,001"},
        {"code page 1250", [](W &w) { w.PaginaDeCodigo = pce1250; return w.ComandoPaginaDeCodigo(); }, "I8,B,001"},
        {"code page none", [](W &w) { return w.ComandoPaginaDeCodigo(); }, ""},
        {"copies 65535", [](W &w) { return w.ComandoCopias(65535); }, "P65535"},
        {"copies 65536", [](W &w) { return w.ComandoCopias(65536); }, "", QStringLiteral("NumCopias deve ser de 1 a 65535")},
        {"copies 0", [](W &w) { return w.ComandoCopias(0); }, "", QStringLiteral("NumCopias deve ser de 1 a 65535")},
        // Texts: fonts, multipliers, rotation, reverse, escapes, units.
        {"text in dots", [&](W &w) { return texto(w, "2", "abc"); }, "A10,20,0,2,1,1,N,\"abc\""},
        {"font 0 written as 3", [&](W &w) { return texto(w, "0", "abc"); }, "A10,20,0,3,1,1,N,\"abc\""},
        {"empty font is 3", [&](W &w) { return texto(w, "", "abc"); }, "A10,20,0,3,1,1,N,\"abc\""},
        {"font 5 capitals only", [&](W &w) { return texto(w, "5", "abc"); }, "A10,20,0,5,1,1,N,\"ABC\""},
        {"font 6", [&](W &w) { return texto(w, "6", "abc"); }, "", QStringLiteral("Fonte deve ser de \"0\" a \"5\"")},
        {"font A", [&](W &w) { return texto(w, "A", "abc"); }, "", QStringLiteral("Fonte deve ser de \"0\" a \"5\"")},
        {"multipliers 24", [&](W &w) { return texto(w, "1", "x", 24, 24); }, "A10,20,0,1,24,24,N,\"x\""},
        {"horizontal multiplier 0", [&](W &w) { return texto(w, "1", "x", 0, 1); }, "", QStringLiteral("Multiplicador deve ser de 1 a 24")},
        {"vertical multiplier 25", [&](W &w) { return texto(w, "1", "x", 1, 25); }, "", QStringLiteral("Multiplicador deve ser de 1 a 24")},
        {"reverse", [&](W &w) { return texto(w, "1", "x", 1, 1, true); }, "A10,20,0,1,1,1,R,\"x\""},
        {"rotation 270", [&](W &w) { return texto(w, "1", "x", 1, 1, false, or270); }, "A10,20,3,1,1,1,N,\"x\""},
        {"rotation 180", [&](W &w) { return texto(w, "1", "x", 1, 1, false, or180); }, "A10,20,2,1,1,1,N,\"x\""},
        {"rotation 90", [&](W &w) { return texto(w, "1", "x", 1, 1, false, or90); }, "A10,20,1,1,1,1,N,\"x\""},
        {"double quote escaped", [&](W &w) { return texto(w, "1", "a\"b"); }, "A10,20,0,1,1,1,N,\"a\\\"b\""},
        {"backslash doubled", [&](W &w) { return texto(w, "1", "a\\b"); }, "A10,20,0,1,1,1,N,\"a\\\\b\""},
        {"backslash then quote", [&](W &w) { return texto(w, "1", "\\\"x"); }, "A10,20,0,1,1,1,N,\"\\\\\\\"x\""},
        {"already quoted", [&](W &w) { return texto(w, "1", "\"a\"b"); }, "A10,20,0,1,1,1,N,\"a\"b"},
        {"empty text", [&](W &w) { return texto(w, "1", ""); }, "A10,20,0,1,1,1,N,\"\""},
        // A line break would end the command and make the rest a command of its own.
        {"line breaks print as blanks", [&](W &w) { return texto(w, "1", "a\r\nP9\nb\r"); }, "A10,20,0,1,1,1,N,\"a  P9 b \""},
        {"line breaks in a quoted text", [&](W &w) { return texto(w, "1", "\"a\nP9\""); }, "A10,20,0,1,1,1,N,\"a P9\""},
        {"line breaks in barcode data", [](W &w) { return w.ComandoImprimirBarras(orNormal, "1", 2, 1, 0, 0, "12\nP9", 5, becNAO); },
         "B0,0,0,1,1,2,5,N,\"12 P9\""},
        {"line breaks in QR code data", [](W &w) { return w.ComandoImprimirQRCode(0, 0, "a\r\nb", 3, 0, 2); },
         "b0,0,Q,m2,s3,eL,iA,\"a  b\""},
        {"millimetres at 203 dpi", [&](W &w) { mm(w); return texto(w, "1", "x"); }, "A80,160,0,1,1,1,N,\"x\""},
        {"millimetres at 300 dpi", [&](W &w) { mm(w, dpi300); return texto(w, "1", "x"); }, "A118,236,0,1,1,1,N,\"x\""},
        // Barcodes.
        {"kind EAN-13", [](W &w) { return w.ConverterTipoBarras(barEAN13); }, "E30"},
        {"kind EAN-8", [](W &w) { return w.ConverterTipoBarras(barEAN8); }, "E80"},
        {"kind interleaved", [](W &w) { return w.ConverterTipoBarras(barINTERLEAVED); }, "2"},
        {"kind Code 128", [](W &w) { return w.ConverterTipoBarras(barCODE128); }, "1"},
        {"kind Code 39", [](W &w) { return w.ConverterTipoBarras(barCODE39); }, "3"},
        {"kind Code 93", [](W &w) { return w.ConverterTipoBarras(barCODE93); }, "9"},
        {"kind UPC-A", [](W &w) { return w.ConverterTipoBarras(barUPCA); }, "UA0"},
        {"kind Codabar", [](W &w) { return w.ConverterTipoBarras(barCODABAR); }, "K"},
        {"kind MSI", [](W &w) { return w.ConverterTipoBarras(barMSI); }, "L"},
        {"kind standard", [](W &w) { return w.ConverterTipoBarras(barSTANDARD); }, ""},
        {"kind Code 11", [](W &w) { return w.ConverterTipoBarras(barCODE11); }, ""},
        {"EAN-13 narrow 1", [&](W &w) { return barras(w, "E30", 2, 1); }, "", kindMsg.arg("E30").arg(2).arg(4)},
        {"EAN-13 narrow 2", [&](W &w) { return barras(w, "E30", 3, 2); }, "B10,20,0,E30,2,3,50,N,\"123\""},
        {"Code 128 narrow 1", [&](W &w) { return barras(w, "1", 2, 1, becNAO); }, "B10,20,0,1,1,2,50,N,\"123\""},
        {"interleaved narrow 5", [&](W &w) { return barras(w, "2", 6, 5); }, "", kindMsg.arg("2").arg(2).arg(4)},
        {"Code 39 narrow 1", [&](W &w) { return barras(w, "3", 2, 1); }, "", kindMsg.arg("3").arg(2).arg(4)},
        {"kind 2G narrow 2", [&](W &w) { return barras(w, "2G", 4, 2); }, "", kindMsg.arg("2G").arg(3).arg(4)},
        {"kind 2G narrow 3", [&](W &w) { return barras(w, "2G", 4, 3); }, "B10,20,0,2G,3,4,50,N,\"123\""},
        {"Codabar narrow 11", [&](W &w) { return barras(w, "K", 20, 11); }, "", kindMsg.arg("K").arg(1).arg(10)},
        {"wide 1", [&](W &w) { return barras(w, "1", 1, 1); }, "", QStringLiteral("Barra Larga deve ser de 2 a 30")},
        {"wide 31", [&](W &w) { return barras(w, "1", 31, 1); }, "", QStringLiteral("Barra Larga deve ser de 2 a 30")},
        {"narrow above wide", [&](W &w) { return barras(w, "1", 2, 3); }, "", QStringLiteral("Barra Fina deve ser inferior ou Igual a Barra Larga")},
        {"human-readable line", [&](W &w) { return barras(w, "K", 3, 1, becSIM); }, "B10,20,0,K,1,3,50,B,\"123\""},
        {"bar height in millimetres",
         [](W &w) { w.Unidade = etqMilimetros; return w.ComandoImprimirBarras(or90, "E30", 2, 2, 1, 2, "78", 10, becSIM); },
         "B16,8,1,E30,2,2,80,B,\"78\""},
        // QR codes, lines, boxes.
        {"QR code", [&](W &w) { mm(w); return w.ComandoImprimirQRCode(10, 20, "abc", 4, 0, 2); }, "b160,80,Q,m2,s4,eL,iA,\"abc\""},
        {"QR code level H", [](W &w) { return w.ComandoImprimirQRCode(1, 2, "a\"b", 3, 3, 1); }, "b2,1,Q,m1,s3,eH,iA,\"a\\\"b\""},
        {"QR code level M", [](W &w) { return w.ComandoImprimirQRCode(1, 2, "x", 3, 1, 1); }, "b2,1,Q,m1,s3,eM,iA,\"x\""},
        {"QR code level Q", [](W &w) { return w.ComandoImprimirQRCode(1, 2, "x", 3, 2, 1); }, "b2,1,Q,m1,s3,eQ,iA,\"x\""},
        {"line", [&](W &w) { mm(w); return w.ComandoImprimirLinha(10, 5, 40, 1); }, "LO40,80,320,8"},
        {"box, thickness at least 1", [](W &w) { return w.ComandoImprimirCaixa(10, 20, 100, 50, 0, 0, 3); }, "X20,10,1,120,60"},
        {"box, thicker side wins", [](W &w) { return w.ComandoImprimirCaixa(10, 20, 100, 50, 2, 5, 0); }, "X20,10,5,120,60"},
        {"box in millimetres", [&](W &w) { mm(w); return w.ComandoImprimirCaixa(10, 32, 56, 13, 1, 1, 0); }, "X256,80,8,703,184"},
        {"box past the largest measure", [](W &w) { return w.ComandoImprimirCaixa(0, 2147483647, 1, 1, 1, 1, 0); }, "",
         QStringLiteral("Medida fora do intervalo permitido: 2147483648")},
        // Stored pictures.
        {"stored picture", [](W &w) { return w.ComandoImprimirImagem(3, 10, 20, "logo-marca_2024"); }, "GG20,10,\"LOGOMARC\""},
        {"picture name short", [](W &w) { return w.ComandoImprimirImagem(1, 0, 0, "a.b"); }, "GG0,0,\"AB\""},
        {"upload without type is PCX", [](W &w) { return uploadTo(w, "mono.pcx", "", true).substr(0, 14); }, "GK\"X\"\nGK\"X\"\nGM"},
        {"upload of a bitmap", [](W &w) { return uploadTo(w, "mono_8x2.bmp", ".bmp"); }, "", QStringLiteral("Imagem não é PCX Monocromática")},
        {"upload of a colour PCX", [](W &w) { return uploadTo(w, "color.pcx", "PCX"); }, "", QStringLiteral("Imagem não é PCX Monocromática")},
        {"upload, type in lower case", [](W &w) { return uploadTo(w, "mono.pcx", "logo.pcx").substr(0, 6); }, "GK\"X\"\n"},
        {"RFID not implemented", [](W &w) { return w.ComandoGravaRFIDASCII("x"); }, "",
         QStringLiteral("Metodo: ComandoGravaRFIDASCII não implementada em: EPL2")},
    });
}
