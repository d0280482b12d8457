// The ESC/Label writer through the label printer component into a capturing port: its setup commands,
// colours, limits and PNG upload; everything else is the ZPL II writer's.
#include "CapturedETQ.h"
#include "labelprinter/BrsETQEscLabel.h"

#include <functional>

using testsupport::messageOf;

namespace {

// The default colour command, expected in every drawing but images: opaque black (0,0,0 with 255)
// on a fully transparent white (255,255,255 with 0).
const std::string kCor = "^F(C0,0,0,255,D,255,255,255,0,D";

using EscLabelTest = WriterTest<etqEscLabel, TBrsETQEscLabel>;

} // namespace

TEST_F(EscLabelTest, WriterIdentity)
{
    EXPECT_EQ(c.etq.ModeloStr(), QStringLiteral("EscLabel"));
    EXPECT_EQ(w().LimiteCopias(), 99999999);
    // The limit itself is still accepted. The two calls below step just outside the range, to
    // 100000000 and to 0, and get the same message.
    EXPECT_EQ(w().ComandoCopias(99999999), "^PQ99999999");
    EXPECT_EQ(messageOf([&] { w().ComandoCopias(100000000); }), QStringLiteral("NumCopias deve ser de 1 a 99999999"));
    EXPECT_EQ(messageOf([&] { w().ComandoCopias(0); }), QStringLiteral("NumCopias deve ser de 1 a 99999999"));
}

TEST_F(EscLabelTest, WholeJob)
{
    TBrsETQ &e = c.etq;
    // The image goes in as multiplier 2, vertical 20, horizontal 10. At 8 dots per millimetre that
    // becomes ^FO80,160, horizontal first, and the multiplier is repeated for both axes.
    printExampleLabel(e, [&] { e.ImprimirImagem(2, 20, 10, QStringLiteral("logo")); });
    e.Imprimir(1, 0);
    // The whole job is compared byte for byte, so the order of the setup commands and the line
    // ends count too. In the text field \87 is the ç of page 850.
    EXPECT_EQ(c.take(), "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n^S(CLR,R,200\r\n^S(CLR,P,200\r\n^S(CLR,Z,200\r\n"
                        "^PON\r\n^CI13\r\n"
                        "^FO80,40^A0N,30,30" + kCor + "^FH\\^FDPre\\87o^FS\r\n"
                        "^FO80,120" + kCor + "^BY2,,80^BEN,80,Y,N^FD7891000315507^FS\r\n"
                        "^FO80,160^XGR:LOGO.GRF,2,2^FS\r\n"
                        "^PQ2\r\n^XZ\r\n^MCY\r\n");
}

TEST_F(EscLabelTest, StartBlockSettings)
{
    // One resolution setting feeds three commands, which therefore have to change together, as the
    // 300 and 600 dpi cases show.
    const std::string res200 = "^S(CLR,R,200\r\n^S(CLR,P,200\r\n^S(CLR,Z,200";
    struct Case
    {
        // An empty message means that no error is expected. In the refused case the block stays
        // empty, because the exception comes before the assignment. Speed 0 sends no speed
        // command, 1 to 14 send one, and 15 is refused.
        const char *name;
        std::function<void(TBrsETQ &)> set;
        std::string block;
        QString message = QString();
    } cases[] = {
        {"defaults", [](TBrsETQ &) {}, "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON"},
        {"no darkness command", [](TBrsETQ &e) { e.setTemperatura(99); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON"},
        {"sensing none", [](TBrsETQ &e) { e.setDeteccaoEtiqueta(mdeNone); },
         "^XA\r\n^S(CLM,D,N\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON"},
        {"black mark", [](TBrsETQ &e) { e.setDeteccaoEtiqueta(mdeBlackMark); },
         "^XA\r\n^S(CLM,D,M\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON"},
        {"300 dpi", [](TBrsETQ &e) { e.setDPI(dpi300); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n^S(CLR,R,300\r\n^S(CLR,P,300\r\n^S(CLR,Z,300\r\n^PON"},
        {"600 dpi", [](TBrsETQ &e) { e.setDPI(dpi600); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n^S(CLR,R,600\r\n^S(CLR,P,600\r\n^S(CLR,Z,600\r\n^PON"},
        {"speed 1", [](TBrsETQ &e) { e.setVelocidade(1); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON\r\n^S(CMP,S,1"},
        {"speed 14", [](TBrsETQ &e) { e.setVelocidade(14); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON\r\n^S(CMP,S,14"},
        {"speed 15", [](TBrsETQ &e) { e.setVelocidade(15); }, "", "Velocidade deve ser de 1 a 14"},
        {"speed 0", [](TBrsETQ &e) { e.setVelocidade(0); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON"},
        {"width only", [](TBrsETQ &e) { e.setUnidade(etqMilimetros); e.DefinirDimensoes(50, -1, 0, -1); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^S(CLS,P,400\r\n^MCY\r\n" + res200 + "\r\n^PON"},
        {"whole size",
         [](TBrsETQ &e) {
             // Millimetres become dots at 8 per millimetre: 50, 30, 3 and 2 give 400, 240, 24 and
             // 16. In the case before this one, the -1 and 0 arguments leave their commands out
             // altogether.
             e.setUnidade(etqMilimetros);
             e.DefinirDimensoes(50, 30, 3, 2);
         },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^S(CLS,P,400\r\n^S(CLS,L,240\r\n^S(CLS,C,24\r\n^S(CLS,G,16\r\n^MCY\r\n" +
             res200 + "\r\n^PON"},
        {"cutter, back feed, origin",
         [](TBrsETQ &e) {
             // Four settings that each change a different place: the cutter turns ^MMT into ^MMC,
             // back feed off puts ~JSO ahead of ^XA, the bottom origin turns ^PON into ^POI, and
             // keeping the memory drops ^MCY.
             e.setGuilhotina(true);
             e.setBackFeed(bfOff);
             e.setOrigem(ogBottom);
             e.setLimparMemoria(false);
         },
         "~JSO\r\n^XA\r\n^S(CLM,D,W\r\n^MMC\r\n" + res200 + "\r\n^POI"},
        {"page 437", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce437); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON\r\n^CI0"},
        {"page 852", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce852); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON\r\n^CI13"},
        {"page 1250", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce1250); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON\r\n^CI31"},
        {"page 1252", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce1252); },
         "^XA\r\n^S(CLM,D,W\r\n^MMT\r\n^MCY\r\n" + res200 + "\r\n^PON\r\n^CI27"},
    };
    for (const auto &k : cases) {
        // A new component for each case, since settings persist and would otherwise carry over
        // into the next block.
        CapturedETQ e(etqEscLabel);
        // Runs outside messageOf, so the setter has to accept speed 15; the refusal must come from
        // building the block below.
        k.set(e.etq);
        std::string block;
        const QString msg = messageOf([&] { block = e.etq.ETQ().ComandosIniciarEtiqueta(); });
        EXPECT_EQ(msg, k.message.isEmpty() ? kNoError : k.message) << k.name;
        EXPECT_EQ(block, k.block) << k.name;
    }
}

TEST_F(EscLabelTest, AccentsInEachCodePage)
{
    // This dialect announces 1250 as such, so the text stays in 1250; 852 and 860 go as 850.
    struct Case
    {
        TBrsETQPaginaCodigo page;
        std::string field;
    } cases[] = {
        {pce850, "^FH\\^FD\\87\\C6\\E4\\82\\88\\A0\\85\\80\\C7^FS"},
        {pce852, "^FH\\^FD\\87\\C6\\E4\\82\\88\\A0\\85\\80\\C7^FS"},
        {pce860, "^FH\\^FD\\87\\C6\\E4\\82\\88\\A0\\85\\80\\C7^FS"},
        {pce1250, "^FH\\^FD\\E7??\\E9?\\E1?\\C7?^FS"}, // 1250 has neither ã, õ, à nor ê
        {pce1252, "^FH\\^FD\\E7\\E3\\F5\\E9\\EA\\E1\\E0\\C7\\C3^FS"},
        {pceNone, "^FDcaoeeaaCA^FS"},
    };
    // The page is read when the text is printed, so one component can serve all rows. Without a
    // page the letters lose their accents, nothing needs escaping, and ^FH is left out.
    for (const auto &k : cases) {
        c.etq.setPaginaDeCodigo(k.page);
        c.etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, QStringLiteral("çãõéêáàÇÃ"));
        EXPECT_EQ(last(), "^FO0,0^A0N,1,1" + kCor + k.field) << enumName(k.page);
    }
}

TEST_F(EscLabelTest, ColourInEveryDrawingButImages)
{
    // The low byte of a colour is red: 0x0000FF gives 255,0,0 and 0x00FFFF gives 255,255,0. Each
    // colour is followed by its own opacity.
    c.etq.DefinirCor(0x0000FFu, 255, 0x00FFFFu, 128); // red on yellow
    const std::string cor = "^F(C255,0,0,255,D,255,255,0,128,D";
    EXPECT_EQ(w().ComandoCor(), cor);
    c.etq.ImprimirTexto(orNormal, 0, 1, 1, 1, 2, QStringLiteral("x"), 0, true);
    // The colour has to stand inside the field, between ^FO and the data; in a reversed text it
    // comes after ^FR. The position is passed vertical first, so 1, 2 is written as ^FO2,1.
    EXPECT_EQ(last(), "^FO2,1^A0N,1,1^FR" + cor + "^FDx^FS");
    c.etq.ImprimirBarras(orNormal, barCODE128, 3, 2, 1, 2, QStringLiteral("1"), 40, becNAO);
    EXPECT_EQ(last(), "^FO2,1" + cor + "^BY2,,40^BCN,40,N,N^FD1^FS");
    c.etq.ImprimirQRCode(1, 2, QStringLiteral("1"), 3, 3, 2);
    EXPECT_EQ(last(), "^FO2,1" + cor + "^BQN,2,3,^FDHA,1^FS");
    c.etq.ImprimirLinha(1, 2, 100, 3);
    EXPECT_EQ(last(), "^FO2,1" + cor + "^GB100,3,3,B,0^FS");
    c.etq.ImprimirCaixa(1, 2, 100, 50, 2, 4, 1);
    // Of the two thicknesses passed, 2 and 4, the command carries a single one, 4.
    EXPECT_EQ(last(), "^FO2,1" + cor + "^GB100,50,4,B,1^FS");
    c.etq.ImprimirImagem(1, 1, 2, QStringLiteral("logo"));
    // The stored image is recalled without a colour command, although the red on yellow is still
    // set.
    EXPECT_EQ(last(), "^FO2,1^XGR:LOGO.GRF,1,1^FS");

    // The overload with eight numbers takes both colours as separate red, green, blue and opacity
    // values and writes them in that same order.
    c.etq.DefinirCor(10, 20, 30, 40, 50, 60, 70, 80);
    EXPECT_EQ(w().ComandoCor(), "^F(C10,20,30,40,D,50,60,70,80,D");
    c.etq.DefinirCorPadrao();
    EXPECT_EQ(w().ComandoCor(), kCor);
}

TEST_F(EscLabelTest, ZplChecksStillApply)
{
    EXPECT_EQ(messageOf([&] { c.etq.ImprimirTexto(orNormal, QStringLiteral("a"), 1, 1, 0, 0, QStringLiteral("x")); }),
              QStringLiteral("Fonte deve \"0\" a \"9\" e \"A\" a \"Z\""));
    // The second argument is the horizontal position, so -1 is reported under that name while the
    // vertical 0 passes.
    EXPECT_EQ(messageOf([&] { c.etq.ImprimirCaixa(0, -1, 1, 1, 1, 1, 0); }),
              QStringLiteral("Horizontal deve estar entre 0 e 32000"));
    EXPECT_EQ(messageOf([&] { c.etq.ImprimirImagem(11, 0, 0, QStringLiteral("logo")); }),
              QStringLiteral("Multiplicador Imagem deve ser de 1 a 10"));
    c.etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, QStringLiteral("a^b~c\\"));
    EXPECT_EQ(last(), "^FO0,0^A0N,1,1" + kCor + "^FH\\^FDa\\5Eb\\7Ec\\5C^FS");
}

TEST_F(EscLabelTest, RfidAddsNothing)
{
    c.etq.IniciarEtiqueta();
    // Counted after the label is started, so that only commands added by the two RFID calls could
    // change the number. They are accepted without an error.
    const int before = c.etq.ListaCmd().Count();
    c.etq.ComandoGravaRFIDHexaDecimal(QStringLiteral("0123"));
    c.etq.ComandoGravaRFIDASCII(QStringLiteral("abc"));
    EXPECT_EQ(c.etq.ListaCmd().Count(), before);
}

TEST_F(EscLabelTest, UploadImages)
{
    struct Case
    {
        // With an empty tipo the format comes from the name's extension. The stored name is upper
        // case, without blanks and at most eight characters: "Selo Verde.png" becomes
        // SELOVERD.PNG. For the BMP, keeping the memory selects E: instead of R:, and its rows 3C
        // 81 are sent inverted as C37E. An existing image of that name is deleted first.
        const char *file;
        QString nome, tipo;
        bool limparMemoria;
        QString nomeOut;
        std::string sent;
        QString message = QString();
    } cases[] = {
        // PNG of any depth, always to RAM, sent as it is.
        {"color_8bit.png", "selo", ".png", true, "SELO.PNG",
         "^IDR:SELO.PNG^FS~DYR:SELO.PNG,B,P,68,0," + imageBytes("color_8bit.png")},
        {"mono_1bit.png", "Selo Verde.png", "", false, "SELOVERD.PNG",
         "^IDR:SELOVERD.PNG^FS~DYR:SELOVERD.PNG,B,P,69,0," + imageBytes("mono_1bit.png")},
        {"mono.pcx", "falso.png", "", true, "", "", "Imagem não é PNG"},
        {"short.png", "falso.png", "", true, "", "", "Imagem não é PNG"},
        {"truncated.png", "falso.png", "", true, "", "", "Imagem não é PNG"},
        {"hostile_length.png", "falso.png", "", true, "", "", "Imagem não é PNG"},
        // Other pictures go the ZPL II way.
        {"mono_8x2.bmp", "logo", ".bmp", false, "LOGO.GRF", "^IDE:LOGO.GRF^FS~DGE:LOGO.GRF,2,1,C37E"},
        {"color_8bit.png", "selo.bmp", "", true, "", "", "Imagem não é BMP Monocromática"},
        {"color.pcx", "marca", ".pcx", true, "", "", "Imagem não é PCX Monocromática"},
        {"mono.pcx", "marca", ".gif", true, "", "", "Formato de Imagem deve ser: PNG, BMP, GRF ou PCX e Monocromática"},
    };
    for (const auto &k : cases) {
        c.etq.setLimparMemoria(k.limparMemoria);
        MemoryStream stream(imageBytes(k.file));
        // The upload has to send the picture from its first byte even when the caller's stream
        // stands elsewhere.
        stream.seek(3);
        QString nome = k.nome;
        const QString msg = messageOf([&] { c.etq.CarregarImagem(stream, nome, false, k.tipo); });
        EXPECT_EQ(msg, k.message.isEmpty() ? kNoError : k.message) << k.file << " " << k.nome.toStdString();
        // A refused picture must send nothing at all, not even the command that deletes the old
        // image.
        EXPECT_EQ(c.take(), k.sent) << k.file << " " << k.nome.toStdString();
        if (k.message.isEmpty()) {
            // The name is passed by reference and comes back as the stored one, which is what a
            // later print has to refer to.
            EXPECT_EQ(nome, k.nomeOut);
        }
    }
}

TEST_F(EscLabelTest, ShelfLabelAtEachResolution)
{
    expectShelfLabels(etqEscLabel, "esclabel", [](TBrsETQ &e) {
        // Red 0xC0 on transparent white, so the output differs from the default colour.
        e.DefinirCor(0x0000C0u, 255, 0xFFFFFFu, 0);
        e.DefinirDimensoes(60, 40, 3, 0);
    });
}
