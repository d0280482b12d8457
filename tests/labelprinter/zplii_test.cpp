// The ZPL II writer through the label printer component into a capturing port: whole jobs byte for byte,
// every command's ranges and messages, field escapes, code pages, pictures and shelf labels.
#include "CapturedETQ.h"
#include "labelprinter/BrsETQZplII.h"

#include <QDir>
#include <functional>

using testsupport::messageOf;

namespace {

// Exposes the writer's own helpers.
class ZplExposto : public TBrsETQZplII
{
public:
    using TBrsETQZplII::TBrsETQZplII;
    using TBrsETQZplII::ComandoCampoTexto;
    using TBrsETQZplII::DispositivoMemoria;
    using TBrsETQZplII::NomeImagemZPL;
    using TBrsETQZplII::OrientacaoZPL;
    using TBrsETQZplII::ValidarMultiplicadorImagem;
};

using ZplTest = WriterTest<etqZPLII, TBrsETQZplII>;

} // namespace

// Pins what the component reports once this writer is chosen: the model name that also ends the
// message for an unsupported barcode kind, and the copy limit of 999 that
// FinishBlockCopiesAndAdvance tests from both sides.
TEST_F(ZplTest, WriterIdentity)
{
    EXPECT_EQ(c.etq.ModeloStr(), QStringLiteral("ZPLII"));
    EXPECT_EQ(w().LimiteCopias(), 999);
    // A separate component is needed because the fixture's one works in dots: TextCommand below
    // gets the position 10,40 back unchanged as ^FO40,10. This one shows the unit that holds when
    // no caller has set any.
    TBrsETQ fresh;
    fresh.setModelo(etqZPLII);
    EXPECT_EQ(fresh.Unidade(), etqDecimoDeMilimetros); // carried over from the writer without a language
}

// Follows one label from the component's calls to the bytes at the port. At 203 dpi a millimetre
// is about 8 dots, so the text at 5 down and 10 across becomes ^FO80,40 and the barcode height of
// 10 becomes 80. The ç of the text is byte 87 in page 850, written as \87 behind ^FH\.
TEST_F(ZplTest, WorkedExampleJob)
{
    TBrsETQ &e = c.etq;
    // These settings are spelled out so that the expected start block is fixed: memory clearing
    // gives ^MCY, 10 gives ~SD10, and no cutter gives ^MMT. A speed of -1 leaves out ^PR
    // altogether, and bfNone leaves out the ~JS line.
    e.setLimparMemoria(true);
    e.setTemperatura(10);
    e.setVelocidade(-1);
    e.setBackFeed(bfNone);
    e.setGuilhotina(false);
    e.setDPI(dpi203);
    printExampleLabel(e);
    e.Imprimir(1, 0);
    // The label ends with ^PQ2 although Imprimir is given 1 copy: the label was already finished
    // with its own count, so the arguments of Imprimir add no second closing block.
    const std::string label = "^XA\r\n^MMT\r\n^MCY\r\n~SD10\r\n^PON\r\n^CI13\r\n"
                              "^FO80,40^A0N,30,30^FH\\^FDPre\\87o^FS\r\n"
                              "^FO80,120^BY2,,80^BEN,80,Y,N^FD7891000315507^FS\r\n"
                              "^PQ2\r\n^XZ\r\n";
    // The last ^MCY comes after ^XZ. It belongs to the end of the job, not to the label, and so
    // appears once however many labels are sent.
    EXPECT_EQ(c.take(), label + "^MCY\r\n");

    // A further label in the same job repeats the label's lines before the final memory clearing.
    for (int i = 0; i < 2; ++i) {
        // Unit and code page are not set again here. They stay in the component after the first
        // job, and the comparison with the same label text depends on that.
        e.IniciarEtiqueta();
        e.ImprimirTexto(orNormal, 0, 30, 30, 5, 10, QStringLiteral("Preço"));
        e.ImprimirBarras(orNormal, barEAN13, 2, 2, 15, 10, QStringLiteral("7891000315507"), 10, becSIM);
        e.FinalizarEtiqueta(2, 0);
    }
    // Both labels were closed by FinalizarEtiqueta with 2 copies, so Imprimir only has to add the
    // final clearing and send the list.
    e.Imprimir(1, 0);
    EXPECT_EQ(c.take(), label + label + "^MCY\r\n");
}

// Each case changes the settings it names and compares the whole block, so a command that moves,
// vanishes or appears unasked fails too. The order is ~JS before ^XA, then cutter mode, clearing,
// darkness, orientation, speed and code page.
TEST_F(ZplTest, StartBlockSettings)
{
    // Common beginning of most expected blocks. Cases that change the cutter or the memory
    // clearing spell out their own beginning, since those commands sit inside this part.
    const std::string tail = "^XA\r\n^MMT\r\n^MCY\r\n";
    struct Case
    {
        const char *name;
        std::function<void(TBrsETQ &)> set;
        // Lines are joined with CR LF, and the last one has no line end of its own. Darkness is
        // padded to two digits, as in ~SD05. Speed 1 is raised to ^PR2, while 0 leaves the command
        // out and 13 is refused.
        std::string block; // empty when the message is expected
        // The default lets the accepted cases leave the message out, and its emptiness is what the
        // loop uses to tell the two sorts of case apart.
        QString message = QString();
    } cases[] = {
        {"defaults", [](TBrsETQ &) {}, tail + "~SD10\r\n^PON"},
        {"darkness 5", [](TBrsETQ &e) { e.setTemperatura(5); }, tail + "~SD05\r\n^PON"},
        {"darkness 0", [](TBrsETQ &e) { e.setTemperatura(0); }, tail + "~SD00\r\n^PON"},
        {"darkness 30", [](TBrsETQ &e) { e.setTemperatura(30); }, tail + "~SD30\r\n^PON"},
        {"darkness 31", [](TBrsETQ &e) { e.setTemperatura(31); }, "", "Temperatura deve ser de 0 a 30"},
        {"darkness -1", [](TBrsETQ &e) { e.setTemperatura(-1); }, "", "Temperatura deve ser de 0 a 30"},
        {"speed 1", [](TBrsETQ &e) { e.setVelocidade(1); }, tail + "~SD10\r\n^PON\r\n^PR2"},
        {"speed 2", [](TBrsETQ &e) { e.setVelocidade(2); }, tail + "~SD10\r\n^PON\r\n^PR2"},
        {"speed 12", [](TBrsETQ &e) { e.setVelocidade(12); }, tail + "~SD10\r\n^PON\r\n^PR12"},
        {"speed 13", [](TBrsETQ &e) { e.setVelocidade(13); }, "", "Velocidade deve ser de 2 a 12 "},
        {"speed 0", [](TBrsETQ &e) { e.setVelocidade(0); }, tail + "~SD10\r\n^PON"},
        {"back feed on", [](TBrsETQ &e) { e.setBackFeed(bfOn); }, "~JSA\r\n" + tail + "~SD10\r\n^PON"},
        {"back feed off", [](TBrsETQ &e) { e.setBackFeed(bfOff); }, "~JSO\r\n" + tail + "~SD10\r\n^PON"},
        {"cutter", [](TBrsETQ &e) { e.setGuilhotina(true); }, "^XA\r\n^MMC\r\n^MCY\r\n~SD10\r\n^PON"},
        {"origin bottom", [](TBrsETQ &e) { e.setOrigem(ogBottom); }, tail + "~SD10\r\n^POI"},
        {"origin top", [](TBrsETQ &e) { e.setOrigem(ogTop); }, tail + "~SD10\r\n^PON"},
        {"no memory clearing", [](TBrsETQ &e) { e.setLimparMemoria(false); }, "^XA\r\n^MMT\r\n~SD10\r\n^PON"},
        {"page 437", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce437); }, tail + "~SD10\r\n^PON\r\n^CI0"},
        {"page 850", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce850); }, tail + "~SD10\r\n^PON\r\n^CI13"},
        {"page 852", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce852); }, tail + "~SD10\r\n^PON\r\n^CI13"},
        {"page 860", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce860); }, tail + "~SD10\r\n^PON\r\n^CI13"},
        {"page 1250", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce1250); }, tail + "~SD10\r\n^PON\r\n^CI27"},
        {"page 1252", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce1252); }, tail + "~SD10\r\n^PON\r\n^CI27"},
        {"speed before page", [](TBrsETQ &e) { e.setVelocidade(5); e.setPaginaDeCodigo(pce850); },
         tail + "~SD10\r\n^PON\r\n^PR5\r\n^CI13"},
        {"no sensing, size or resolution commands",
         [](TBrsETQ &e) {
             // Sensing mode, label size and resolution are all set away from their defaults, yet
             // the block must equal that of the defaults case.
             e.setDeteccaoEtiqueta(mdeBlackMark);
             e.DefinirDimensoes(500, 300, 20, 10);
             e.setDPI(dpi600);
         },
         tail + "~SD10\r\n^PON"},
    };
    for (const auto &k : cases) {
        // Settings stay in a component from one label to the next, so a new one for each case
        // keeps a darkness or speed from leaking into the cases after it.
        CapturedETQ e(etqZPLII);
        k.set(e.etq);
        std::string block;
        // The writer is asked directly, which gives the bare block before the component adds it to
        // a job. If the call throws, block stays empty and msg holds the text.
        const QString msg = messageOf([&] { block = e.etq.ETQ().ComandosIniciarEtiqueta(); });
        if (k.message.isEmpty()) {
            EXPECT_EQ(msg, kNoError) << k.name;
            EXPECT_EQ(block, k.block) << k.name;
        } else {
            EXPECT_EQ(msg, k.message) << k.name;
            // Checked when the label starts: nothing reaches the printer.
            EXPECT_EQ(messageOf([&] { e.etq.IniciarEtiqueta(); }), k.message) << k.name;
            // The settings are checked before the first line is added, so a refused start leaves
            // no half-written block in the list.
            EXPECT_EQ(e.etq.ListaCmd().Count(), 0) << k.name;
        }
    }
}

// The closing block is the copy count, ^XZ and, when an advance is wanted, ^PH after the label has
// ended.
TEST_F(ZplTest, FinishBlockCopiesAndAdvance)
{
    // Zero copies are taken as 1 by the method that builds the whole block, while ComandoCopias,
    // called directly below, refuses the same 0. A caller of the smaller method has to supply 1 to
    // 999 itself.
    EXPECT_EQ(w().ComandosFinalizarEtiqueta(0, 0), "^PQ1\r\n^XZ");
    // The size of the advance is not written: 3 gives a single ^PH, just as 4 does at the end of
    // this test.
    EXPECT_EQ(w().ComandosFinalizarEtiqueta(999, 3), "^PQ999\r\n^XZ\r\n^PH");
    // With an advance argument of 0 the component's own setting decides, so 2 here still brings
    // ^PH.
    c.etq.setAvanco(2);
    EXPECT_EQ(w().ComandosFinalizarEtiqueta(1, 0), "^PQ1\r\n^XZ\r\n^PH");
    EXPECT_EQ(messageOf([&] { w().ComandoCopias(1000); }), QStringLiteral("NumCopias deve ser de 1 a 999"));
    EXPECT_EQ(messageOf([&] { w().ComandoCopias(0); }), QStringLiteral("NumCopias deve ser de 1 a 999"));

    // A refused copy count loses the job: nothing is sent and the next job starts clean.
    c.etq.IniciarEtiqueta();
    // The label is still open, so Imprimir has to close it and meets the copy limit while doing
    // so.
    EXPECT_EQ(messageOf([&] { c.etq.Imprimir(1000, 0); }), QStringLiteral("NumCopias deve ser de 1 a 999"));
    EXPECT_EQ(c.take(), "");
    EXPECT_EQ(c.etq.ListaCmd().Count(), 0);
    // The setting goes back to 0 so that the ^PH expected next can come from nothing but the 4
    // passed to Imprimir.
    c.etq.setAvanco(0);
    // No IniciarEtiqueta comes before this call, yet the expected job starts with the full start
    // block: Imprimir opens and closes a label by itself when the list is empty.
    c.etq.Imprimir(1, 4);
    EXPECT_EQ(c.take(), "^XA\r\n^MMT\r\n^MCY\r\n~SD10\r\n^PON\r\n^PQ1\r\n^XZ\r\n^PH\r\n^MCY\r\n");
}

TEST_F(ZplTest, FieldDataEscapes)
{
    struct Case
    {
        // Bytes, not characters: the text has already been through the code page. The case with a
        // zero byte passes its length of 3 explicitly, because a plain literal would stop at the
        // x.
        std::string text;
        std::string field;
    } cases[] = {
        {"ABC", "^FDABC^FS"},
        {"", "^FD^FS"},
        {"Abc 123", "^FDAbc 123^FS"},
        {"10^2", "^FH\\^FD10\\5E2^FS"},
        {"a~b", "^FH\\^FDa\\7Eb^FS"},
        {"\\x41", "^FH\\^FD\\5Cx41^FS"},
        {"\x87", "^FH\\^FD\\87^FS"},
        {"A\r\nB\tC", "^FH\\^FDA\\0D\\0AB\\09C^FS"},
        {std::string("x\0y", 3), "^FH\\^FDx\\00y^FS"},
        {"\x7F\x80\xFF", "^FH\\^FD\x7F\\80\\FF^FS"},
        {"^XZ~JR^XA", "^FH\\^FD\\5EXZ\\7EJR\\5EXA^FS"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(ZplExposto::ComandoCampoTexto(k.text), k.field) << k.text;
}

// Covers the three elements that carry caller data, each through the component. The expected job
// has exactly one ^XA and one ^XZ, with the ones from the data turned into \5EXA and \5EXZ.
TEST_F(ZplTest, ProductNameCannotEndOrAlterTheLabel)
{
    // Whatever a product name holds, it stays inside one field of one label.
    c.etq.IniciarEtiqueta();
    // No code page is set, so ã is folded to a before escaping. The line break in the name becomes
    // \0D\0A inside the field and does not split the command.
    c.etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, QStringLiteral("Sabão ^XZ^XA~JA\\ \r\nFim"));
    c.etq.ImprimirBarras(orNormal, barCODE128, 2, 2, 0, 0, QStringLiteral("12^FS~JR"), 50, becPadrao);
    // The level and mode letters LA, are put before the data in the same field, and the escapes
    // apply to the data that follows them.
    c.etq.ImprimirQRCode(0, 0, QStringLiteral("a^XZ"), 3, 0, 2);
    c.etq.Imprimir(1, 0);
    EXPECT_EQ(c.take(), "^XA\r\n^MMT\r\n^MCY\r\n~SD10\r\n^PON\r\n"
                        "^FO0,0^A0N,1,1^FH\\^FDSabao \\5EXZ\\5EXA\\7EJA\\5C \\0D\\0AFim^FS\r\n"
                        "^FO0,0^BY2,,50^BCN,50,N,N^FH\\^FD12\\5EFS\\7EJR^FS\r\n"
                        "^FO0,0^BQN,2,3,^FH\\^FDLA,a\\5EXZ^FS\r\n"
                        "^PQ1\r\n^XZ\r\n^MCY\r\n");
}

// The same nine letters go through each page, so the announced ^CI and the bytes can be compared
// side by side. Page 437 has no ã, õ or Ã: those three come out as question marks while the other
// six keep their codes.
TEST_F(ZplTest, AccentsInEachCodePage)
{
    // The printer reads the field in the page ^CI announces; 852 and 860 are announced (and written) as
    // 850, 1250 as 1252; without a page the accents are folded away.
    struct Case
    {
        TBrsETQPaginaCodigo page;
        // Carries its own line end, so that with pceNone the whole line disappears from the
        // expected job instead of leaving an empty one.
        std::string ci;
        std::string field;
    } cases[] = {
        {pceNone, "", "^FDcaoeeaaCA^FS"},
        {pce437, "^CI0\r\n", "^FH\\^FD\\87??\\82\\88\\A0\\85\\80?^FS"},
        {pce850, "^CI13\r\n", "^FH\\^FD\\87\\C6\\E4\\82\\88\\A0\\85\\80\\C7^FS"},
        {pce852, "^CI13\r\n", "^FH\\^FD\\87\\C6\\E4\\82\\88\\A0\\85\\80\\C7^FS"},
        {pce860, "^CI13\r\n", "^FH\\^FD\\87\\C6\\E4\\82\\88\\A0\\85\\80\\C7^FS"},
        {pce1250, "^CI27\r\n", "^FH\\^FD\\E7\\E3\\F5\\E9\\EA\\E1\\E0\\C7\\C3^FS"},
        {pce1252, "^CI27\r\n", "^FH\\^FD\\E7\\E3\\F5\\E9\\EA\\E1\\E0\\C7\\C3^FS"},
    };
    // One component serves all cases: each Imprimir ends its job, and the page is set before
    // IniciarEtiqueta because the start block is where ^CI is written.
    for (const auto &k : cases) {
        c.etq.setPaginaDeCodigo(k.page);
        c.etq.IniciarEtiqueta();
        c.etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, QStringLiteral("çãõéêáàÇÃ"));
        c.etq.Imprimir(1, 0);
        EXPECT_EQ(c.take(), "^XA\r\n^MMT\r\n^MCY\r\n~SD10\r\n^PON\r\n" + k.ci + "^FO0,0^A0N,1,1" + k.field +
                                "\r\n^PQ1\r\n^XZ\r\n^MCY\r\n")
            << enumName(k.page);
    }
}

TEST_F(ZplTest, CharactersThePageLacksBecomeAQuestionMark)
{
    // "€" is in the host page but not in 850; "ł" is not even in the host page.
    c.etq.setPaginaDeCodigo(pce850);
    c.etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, QStringLiteral("R€ 1 ł"));
    EXPECT_EQ(last(), "^FO0,0^A0N,1,1^FDR? 1 ?^FS");
    c.etq.setPaginaDeCodigo(pce1252);
    c.etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, QStringLiteral("R€ 1 ł"));
    EXPECT_EQ(last(), "^FO0,0^A0N,1,1^FH\\^FDR\\80 1 ?^FS");
}

// Checks the text command piece by piece on the writer, with the bytes already converted. A
// refused case has to give its exact message and no command.
TEST_F(ZplTest, TextCommand)
{
    struct Case
    {
        TBrsETQOrientacao orientacao;
        // Only the first character names the font, so "0Z" gives font 0, and an empty string falls
        // back to A. Lower case is refused, not raised to upper case.
        std::string fonte;
        // The command turns both pairs round. Multipliers 20 and 30 are written as 30,20, height
        // first, and the position 10 down and 40 across as ^FO40,10. Multipliers below 1 are
        // raised to 1, but positions below 0 are refused.
        int multH, multV, v, h;
        bool reverso;
        std::string cmd; // empty when the message is expected
        QString message = QString();
    } cases[] = {
        {orNormal, "0", 20, 30, 10, 40, false, "^FO40,10^A0N,30,20^FDx^FS"},
        {or270, "A", 1, 1, 0, 0, false, "^FO0,0^AAB,1,1^FDx^FS"},
        {or180, "Z", 1, 1, 0, 0, false, "^FO0,0^AZI,1,1^FDx^FS"},
        {or90, "9", 1, 1, 0, 0, true, "^FO0,0^A9R,1,1^FR^FDx^FS"},
        {orNormal, "", 5, 5, 0, 0, false, "^FO0,0^AAN,5,5^FDx^FS"},
        {orNormal, "0Z", 5, 5, 0, 0, false, "^FO0,0^A0N,5,5^FDx^FS"},
        {orNormal, "0", 0, 0, 0, 0, false, "^FO0,0^A0N,1,1^FDx^FS"},
        {orNormal, "0", -5, -7, 0, 0, false, "^FO0,0^A0N,1,1^FDx^FS"},
        {orNormal, "0", 32000, 32000, 32000, 32000, false, "^FO32000,32000^A0N,32000,32000^FDx^FS"},
        {orNormal, "a", 1, 1, 0, 0, false, "", "Fonte deve \"0\" a \"9\" e \"A\" a \"Z\""},
        {orNormal, "@", 1, 1, 0, 0, false, "", "Fonte deve \"0\" a \"9\" e \"A\" a \"Z\""},
        {orNormal, "\xC7", 1, 1, 0, 0, false, "", "Fonte deve \"0\" a \"9\" e \"A\" a \"Z\""},
        {orNormal, "0", 1, 32001, 0, 0, false, "", "Multiplicador Vertical deve estar entre 10 e 32000"},
        {orNormal, "0", 32001, 1, 0, 0, false, "", "Multiplicador Horizontal deve estar entre 10 e 32000"},
        {orNormal, "a", 32001, 32001, 0, 0, false, "", "Multiplicador Vertical deve estar entre 10 e 32000"},
        {orNormal, "0", 1, 1, -1, 0, false, "", "Vertical deve estar entre 0 e 32000"},
        {orNormal, "0", 1, 1, 0, -1, false, "", "Horizontal deve estar entre 0 e 32000"},
        {orNormal, "0", 1, 1, 32001, -1, false, "", "Vertical deve estar entre 0 e 32000"},
        {orNormal, "0", 1, 1, 0, 32001, false, "", "Horizontal deve estar entre 0 e 32000"},
    };
    for (const auto &k : cases) {
        // Declared inside the loop so that it starts empty: after a refusal the comparison with
        // the empty expected command proves that nothing was assigned, and no earlier result can
        // hide in it.
        std::string cmd;
        const QString msg = messageOf(
            [&] { cmd = w().ComandoImprimirTexto(k.orientacao, k.fonte, k.multH, k.multV, k.v, k.h, "x", 7, k.reverso); });
        EXPECT_EQ(msg, k.message.isEmpty() ? kNoError : k.message) << k.fonte << " " << k.v << "," << k.h;
        EXPECT_EQ(cmd, k.cmd) << k.fonte << " " << k.v << "," << k.h;
    }
    // The limit is inclusive: 255 bytes pass and 256 do not.
    EXPECT_EQ(messageOf([&] { w().ComandoImprimirTexto(orNormal, "0", 1, 1, 0, 0, std::string(255, 'x'), 0, false); }),
              kNoError);
    EXPECT_EQ(messageOf([&] { w().ComandoImprimirTexto(orNormal, "0", 1, 1, 0, 0, std::string(256, 'x'), 0, false); }),
              QStringLiteral("Tamanho máximo para o texto 255 caracteres"));

    // A refused request adds nothing to the job.
    c.etq.IniciarEtiqueta();
    // Counted after the start block, which has already put lines in the list, so the later
    // comparison is with a job that is not empty.
    const int before = c.etq.ListaCmd().Count();
    EXPECT_NE(messageOf([&] { c.etq.ImprimirTexto(orNormal, QStringLiteral("a"), 1, 1, 0, 0, QStringLiteral("x")); }),
              kNoError);
    EXPECT_EQ(c.etq.ListaCmd().Count(), before);
}

// The writer takes vertical before horizontal but writes them the other way round. At 203 dpi, 5
// mm is 39.96 dots and 10 mm is 79.92, rounded to 40 and 80. At 300 dpi the same measures give 59
// and 118.
TEST_F(ZplTest, PositionsAreConvertedAfterTheRangeCheck)
{
    c.etq.setUnidade(etqMilimetros);
    EXPECT_EQ(w().ComandoCoordenadas(5, 10), "^FO80,40");
    c.etq.setDPI(dpi300);
    EXPECT_EQ(w().ComandoCoordenadas(5, 10), "^FO118,59");
    c.etq.setDPI(dpi600);
    EXPECT_EQ(w().ComandoCoordenadas(5, 10), "^FO236,118");
    // In tenths of a millimetre, 50 and 100 are the same distances as 5 and 10 mm before, and must
    // give the same dots.
    c.etq.setUnidade(etqDecimoDeMilimetros);
    EXPECT_EQ(w().ComandoCoordenadas(50, 100), "^FO236,118");
    // The printer's range is in dots: converted, a position must still be within 32000 dots, vertical first.
    c.etq.setUnidade(etqMilimetros);
    c.etq.setDPI(dpi203);
    // 4004 mm is 32000.5 dots before rounding and still gives 32000, the last allowed position.
    // 4005 mm is about 32008 and is refused below.
    EXPECT_EQ(w().ComandoCoordenadas(4004, 4004), "^FO32000,32000");
    // The pair 32000, 32000 is within the range as plain numbers and fails only once converted
    // from millimetres. Both parts are wrong there, so it also shows that the vertical one is
    // reported.
    const struct
    {
        int v, h;
        QString message;
    } beyond[] = {{4005, 0, QStringLiteral("Vertical deve estar entre 0 e 32000")},
                  {0, 4005, QStringLiteral("Horizontal deve estar entre 0 e 32000")},
                  {32000, 32000, QStringLiteral("Vertical deve estar entre 0 e 32000")},
                  {0, 31939, QStringLiteral("Horizontal deve estar entre 0 e 32000")}};
    for (const auto &b : beyond)
        EXPECT_EQ(messageOf([&] { w().ComandoCoordenadas(b.v, b.h); }), b.message) << b.v << "," << b.h;
    c.etq.setDPI(dpi600);
    // The edge moves with the resolution: at 600 dpi 1354 mm is 31984 dots, and one millimetre
    // more is about 32008.
    EXPECT_EQ(w().ComandoCoordenadas(0, 1354), "^FO31984,0");
    EXPECT_EQ(messageOf([&] { w().ComandoCoordenadas(0, 1355); }), QStringLiteral("Horizontal deve estar entre 0 e 32000"));
}

// Each kind maps to the letter after ^B, followed by orientation, height and the flag for the
// readable text. The content is not checked against the kind: "123" is accepted for all of them,
// EAN-13 included.
TEST_F(ZplTest, Barcodes)
{
    struct Case
    {
        TBrsTipoCodBarra tipo;
        const char *letra;
    } kinds[] = {
        {barEAN13, "E"},  {barEAN8, "8"},     {barSTANDARD, "J"}, {barINTERLEAVED, "2"},
        {barCODE128, "C"}, {barCODE39, "3"},  {barCODE93, "A"},   {barUPCA, "U"},
        {barCODABAR, "K"}, {barMSI, "M"},     {barCODE11, "1"},
    };
    for (const auto &k : kinds) {
        // Of the two bar widths only the second, 2, reaches the command. ^BY leaves the ratio
        // empty, so the 3 has no trace in the result. becPadrao gives N here, the same as becNAO.
        c.etq.ImprimirBarras(orNormal, k.tipo, 3, 2, 10, 20, QStringLiteral("123"), 50, becPadrao);
        EXPECT_EQ(last(), std::string("^FO20,10^BY2,,50^B") + k.letra + "N,50,N,N^FD123^FS") << k.letra;
    }
    c.etq.ImprimirBarras(or90, barEAN8, 3, 2, 0, 0, QStringLiteral("1234567"), 30, becSIM);
    EXPECT_EQ(last(), "^FO0,0^BY2,,30^B8R,30,Y,N^FD1234567^FS");
    c.etq.ImprimirBarras(or180, barUPCA, 3, 2, 0, 0, QStringLiteral("1"), 30, becNAO);
    EXPECT_EQ(last(), "^FO0,0^BY2,,30^BUI,30,N,N^FD1^FS");
    // Kind codes given as text: the whole code follows ^B.
    c.etq.ImprimirBarras(orNormal, QStringLiteral("Q"), 3, 2, 0, 0, QStringLiteral("1"), 30, becPadrao);
    EXPECT_EQ(last(), "^FO0,0^BY2,,30^BQN,30,N,N^FD1^FS");
    // This overload takes the widths as text too, and must give the same command as the one with
    // numbers.
    c.etq.ImprimirBarras(orNormal, QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("2"), 0, 0,
                         QStringLiteral("1"), 30, becPadrao);
    EXPECT_EQ(last(), "^FO0,0^BY2,,30^BCN,30,N,N^FD1^FS");

    const QString kind = QStringLiteral("Tipo Cod.Barras deve estar \"0\" a \"9\" ou \"A\" a \"Z\"");
    // The code must be exactly one character from 0 to 9 or A to Z. The longer entries begin with
    // a valid E and would bring commands of their own if only the first character were checked.
    for (const char *bad : {"", "e", "-", "E^FS", "E~JA", "C\r\n"}) {
        const int before = c.etq.ListaCmd().Count();
        EXPECT_EQ(messageOf([&] {
                      c.etq.ImprimirBarras(orNormal, QString::fromLatin1(bad), 3, 2, 0, 0, QStringLiteral("1"), 30,
                                           becPadrao);
                  }),
                  kind)
            << bad;
        EXPECT_EQ(c.etq.ListaCmd().Count(), before);
    }
    // A kind the component has no code for gets another message than a bad text code, one that
    // names the model.
    EXPECT_EQ(messageOf([&] {
                  c.etq.ImprimirBarras(orNormal, TBrsTipoCodBarra(11), 3, 2, 0, 0, QStringLiteral("1"), 30, becPadrao);
              }),
              QStringLiteral("Código não suportado por: ZPLII"));
    // The position check belongs to the writer, so it also holds for barcodes given by kind.
    EXPECT_EQ(messageOf([&] {
                  c.etq.ImprimirBarras(orNormal, barEAN13, 3, 2, -1, 0, QStringLiteral("1"), 30, becPadrao);
              }),
              QStringLiteral("Vertical deve estar entre 0 e 32000"));
}

// 10000000 inches at 600 dpi would be 6000000000 dots, more than a 32-bit int can hold. The
// conversion refuses it, and the message quotes the measure as the caller gave it, not the dots.
TEST_F(ZplTest, HugeMeasuresGiveAClearMessage)
{
    c.etq.setUnidade(etqPolegadas);
    c.etq.setDPI(dpi600);
    EXPECT_EQ(messageOf([&] {
                  c.etq.ImprimirBarras(orNormal, barEAN13, 3, 2, 0, 0, QStringLiteral("1"), 10000000, becPadrao);
              }),
              QStringLiteral("Medida fora do intervalo permitido: 10000000"));
}

// ^BQ gets the model first and then the magnification. The field begins with the error correction
// letter and A for automatic input mode, then a comma and the data.
TEST_F(ZplTest, QRCode)
{
    c.etq.ImprimirQRCode(10, 20, QStringLiteral("https://loja.example/p?id=7^x"), 4, 2, 2);
    EXPECT_EQ(last(), "^FO20,10^BQN,2,4,^FH\\^FDQA,https://loja.example/p?id=7\\5Ex^FS");
    struct Case
    {
        int level;
        // The numbers 0 to 3 run from the lowest correction level to the highest. One outside that
        // range, such as 7, falls back to L and raises no error.
        const char *letter;
    } levels[] = {{0, "L"}, {1, "M"}, {2, "Q"}, {3, "H"}, {7, "L"}};
    for (const auto &k : levels) {
        c.etq.ImprimirQRCode(0, 0, QStringLiteral("1"), 1, k.level, 1);
        EXPECT_EQ(last(), std::string("^FO0,0^BQN,1,1,^FD") + k.letter + "A,1^FS") << k.level;
    }
    // The component limits the model to 1..2 and the magnification to at least 1.
    c.etq.ImprimirQRCode(0, 0, QStringLiteral("1"), 0, 0, 5);
    EXPECT_EQ(last(), "^FO0,0^BQN,2,1,^FDLA,1^FS");
}

// Lines and boxes share ^GB, whose values are width, height, thickness, colour and corner
// rounding.
TEST_F(ZplTest, LinesAndBoxes)
{
    c.etq.setUnidade(etqMilimetros);
    // A line is a box as thick as its smaller side, hence solid. 50 by 1 mm gives 400 by 8 dots
    // with thickness 8, and the upright line below gets 8 from its width.
    c.etq.ImprimirLinha(1, 2, 50, 1);
    EXPECT_EQ(last(), "^FO16,8^GB400,8,8,B,0^FS");
    c.etq.ImprimirLinha(0, 0, 1, 30);
    EXPECT_EQ(last(), "^FO0,0^GB8,240,8,B,0^FS");
    c.etq.setUnidade(etqDots);
    struct Case
    {
        // The command has room for one thickness, so the larger of the two is used, and at least
        // 1: 1 and 3 give 3, 0 and 0 give 1. The corner is held between 0 and 8, so 12 becomes 8
        // and -2 becomes 0.
        int largura, altura, espV, espH, canto;
        std::string cmd;
    } boxes[] = {
        {300, 100, 1, 3, 0, "^FO20,10^GB300,100,3,B,0^FS"},
        {300, 100, 4, 2, 12, "^FO20,10^GB300,100,4,B,8^FS"},
        {300, 100, 2, 2, -2, "^FO20,10^GB300,100,2,B,0^FS"},
        {300, 100, 0, 0, 5, "^FO20,10^GB300,100,1,B,5^FS"},
    };
    for (const auto &k : boxes) {
        c.etq.ImprimirCaixa(10, 20, k.largura, k.altura, k.espV, k.espH, k.canto);
        EXPECT_EQ(last(), k.cmd);
    }
    EXPECT_EQ(messageOf([&] { c.etq.ImprimirCaixa(32001, 0, 1, 1, 1, 1, 0); }),
              QStringLiteral("Vertical deve estar entre 0 e 32000"));
}

// Stored names are built the same way for uploading, printing and erasing, so a picture sent under
// one name is found again under the same name. Letters go to upper case, other characters than
// letters and digits are dropped, and the name is cut to 8 and the extension to 3.
TEST_F(ZplTest, ImageNames)
{
    struct Case
    {
        // An extension given apart is used with or without its dot. Otherwise the part after the
        // last dot counts: "a.b.jpeg" gives AB and JPE. A missing extension and bmp both become
        // GRF.
        std::string nome, extensao;
        std::string result, extensaoOut;
    } cases[] = {
        {"logo", "", "LOGO.GRF", "GRF"},
        {"Logo-Loja 2.bmp", "", "LOGOLOJA.GRF", "GRF"},
        {"selo.png", "", "SELO.PNG", "PNG"},
        {"marca", ".pcx", "MARCA.PCX", "PCX"},
        {"marca", ".bmp", "MARCA.GRF", "GRF"},
        {"a.b.jpeg", "", "AB.JPE", "JPE"},
        {"Promoção", "png", "PROMOO.PNG", "PNG"},
        {"nomemuitolongo", "", "NOMEMUIT.GRF", "GRF"},
        {"x.p^g", "", "X.PG", "PG"},
    };
    for (auto k : cases) {
        // The extension is read and rewritten by the call, so it needs a variable of its own, and
        // the value that comes back is checked as well.
        std::string ext = k.extensao;
        EXPECT_EQ(ZplExposto::NomeImagemZPL(k.nome, ext), k.result) << k.nome;
        EXPECT_EQ(ext, k.extensaoOut) << k.nome;
    }
}

// The magnification is written for both directions. 0 is raised to 1, while 11 is refused.
TEST_F(ZplTest, PrintStoredImage)
{
    c.etq.ImprimirImagem(0, 10, 20, QStringLiteral("logo"));
    EXPECT_EQ(last(), "^FO20,10^XGR:LOGO.GRF,1,1^FS");
    c.etq.ImprimirImagem(3, 0, 0, QStringLiteral("Logo-Loja 2.bmp"));
    EXPECT_EQ(last(), "^FO0,0^XGR:LOGOLOJA.GRF,3,3^FS");
    c.etq.ImprimirImagem(10, 0, 0, QStringLiteral("selo.png"));
    EXPECT_EQ(last(), "^FO0,0^XGR:SELO.PNG,10,10^FS");
    EXPECT_EQ(messageOf([&] { c.etq.ImprimirImagem(11, 0, 0, QStringLiteral("logo")); }),
              QStringLiteral("Multiplicador Imagem deve ser de 1 a 10"));
    // The memory clearing setting chooses the drive: R: when labels clear the memory, E: when they
    // do not. Upload and print must be done under the same setting to meet on one drive.
    c.etq.setLimparMemoria(false);
    c.etq.ImprimirImagem(1, 0, 0, QStringLiteral("logo"));
    EXPECT_EQ(last(), "^FO0,0^XGE:LOGO.GRF,1,1^FS");
}

// Each accepted upload first erases the picture of the same name and then sends the new one.
// Bitmaps go as hexadecimal graphics with ~DG; PCX and PNG files go with ~DY.
TEST_F(ZplTest, UploadImages)
{
    struct Case
    {
        const char *file;
        QString nome, tipo;
        // The name argument is changed by the call to the name used in the printer, which the
        // caller needs for printing it later. It is compared for accepted files only.
        QString nomeOut;
        // For the 8 by 2 bitmap, 2 is the total number of bytes and 1 the bytes in a row, followed
        // by the two rows as C3 and 7E. In the PCX case 130 is the size of the file, whose bytes
        // follow unchanged.
        std::string sent; // empty when the message is expected
        QString message = QString();
    } cases[] = {
        {"mono_8x2.bmp", "logo", ".bmp", "LOGO.GRF", "^IDR:LOGO.GRF^FS~DGR:LOGO.GRF,2,1,C37E"},
        {"mono_8x2.bmp", "Logo-Loja 2.bmp", "", "LOGOLOJA.GRF", "^IDR:LOGOLOJA.GRF^FS~DGR:LOGOLOJA.GRF,2,1,C37E"},
        {"mono_10x2.bmp", "logo", ".BMP", "LOGO.GRF", ""}, // checked below against its own golden file
        {"mono.pcx", "marca", ".pcx", "MARCA.PCX", "^IDR:MARCA.PCX^FS~DYR:MARCA.PCX,B,X,130,0," + imageBytes("mono.pcx")},
        {"color.pcx", "marca", ".pcx", "", "", "Imagem não é PCX Monocromática"},
        {"color_8bit.png", "selo", ".png", "", "", "Imagem não é PNG Monocromático"},
        // Only the bit depth counts: a 1-bit palette picture passes; a file whose header cannot be found or
        // read does not.
        {"palette_1bit.png", "selo", ".png", "SELO.PNG", ""},
        {"first_chunk_empty.png", "selo", ".png", "", "", "Imagem não é PNG Monocromático"},
        {"truncated.png", "selo", ".png", "", "", "Imagem não é PNG Monocromático"},
        {"hostile_length.png", "selo", ".png", "", "", "Imagem não é PNG Monocromático"},
        {"mono.pcx", "selo", ".png", "", "", "Imagem não é PNG Monocromático"},
        {"color_24bit.bmp", "logo", ".bmp", "", "", "Imagem não é BMP Monocromática"},
        {"mono_height_minus5.bmp", "logo", ".bmp", "", "", "Altura do Bitmap [-5] inválida"},
        // Bitmaps whose rows do not fit in the file are refused, never read past its end.
        {"mono_truncated.bmp", "logo", ".bmp", "", "", "Imagem não é BMP Monocromática"},
        {"mono_hostile_sizes.bmp", "logo", ".bmp", "", "", "Imagem não é BMP Monocromática"},
        {"header_only.bmp", "logo", ".bmp", "", "", "Imagem não é BMP Monocromática"},
        // A file already in the printer's graphic format is taken for a bitmap, and refused.
        {"mono.pcx", "pronta.grf", "", "", "", "Imagem não é BMP Monocromática"},
        {"mono_8x2.bmp", "foto", ".jpg", "", "", "Formato de Imagem deve ser: PNG, BMP, GRF ou PCX e Monocromática"},
        // Only the four names themselves: a part of one is not a picture format.
        {"mono.pcx", "marca.cx", "", "", "", "Formato de Imagem deve ser: PNG, BMP, GRF ou PCX e Monocromática"},
        {"mono_1bit.png", "selo.ng", "", "", "", "Formato de Imagem deve ser: PNG, BMP, GRF ou PCX e Monocromática"},
        {"mono.pcx", "marca", ".", "", "", "Formato de Imagem deve ser: PNG, BMP, GRF ou PCX e Monocromática"},
    };
    for (const auto &k : cases) {
        MemoryStream stream(imageBytes(k.file));
        stream.seek(stream.size()); // the writer rewinds
        QString nome = k.nome;
        const QString msg = messageOf([&] { c.etq.CarregarImagem(stream, nome, false, k.tipo); });
        // Taken before the message is looked at, so that the port is empty again for the next case
        // whatever the outcome.
        const std::string sent = c.take();
        if (!k.message.isEmpty()) {
            EXPECT_EQ(msg, k.message) << k.file << " " << k.nome.toStdString();
            EXPECT_EQ(sent, "") << k.file;
            continue;
        }
        EXPECT_EQ(msg, kNoError) << k.file;
        EXPECT_EQ(nome, k.nomeOut) << k.file;
        if (!k.sent.empty()) {
            EXPECT_EQ(sent, k.sent) << k.file;
        } else if (std::string(k.file) == "mono_10x2.bmp") {
            // An empty expectation without a message means that the bytes are checked elsewhere.
            // At 10 pixels a row no longer fills whole bytes, which the 8-pixel bitmap does not
            // exercise.
            expectGolden(QStringLiteral("zpl/upload_bmp_10x2.prn"), sent);
        } else {
            // Reached by the 1-bit palette PNG. The 34 characters compared are the erase command
            // and the upload header up to the file's size.
            EXPECT_EQ(sent.substr(0, 34), "^IDR:SELO.PNG^FS~DYR:SELO.PNG,P,P,") << k.file;
        }
    }
    // The image goes to the port at once and leaves the job alone.
    EXPECT_EQ(c.etq.ListaCmd().Count(), 0);
}

// Here the type comes from the name, as the type argument is empty, and the whole upload is
// compared with a stored file.
TEST_F(ZplTest, UploadPngWithBase64AndCrc)
{
    MemoryStream stream(imageBytes("mono_1bit.png"));
    QString nome = QStringLiteral("selo.png");
    c.etq.CarregarImagem(stream, nome, true, QString());
    EXPECT_EQ(nome, QStringLiteral("SELO.PNG"));
    expectGolden(QStringLiteral("zpl/upload_png_mono.prn"), c.take());

    // Kept in flash memory when the memory is not cleared with each label.
    c.etq.setLimparMemoria(false);
    nome = QStringLiteral("selo");
    // The stream was read to its end by the first upload and is used again without a seek, which
    // works because the writer goes back to its start.
    c.etq.CarregarImagem(stream, nome, false, QStringLiteral(".png"));
    const std::string sent = c.take();
    // 33 characters cover both commands, so the drive letter E is checked in the erasing as well
    // as in the upload.
    EXPECT_EQ(sent.substr(0, 33), "^IDE:SELO.PNG^FS~DYE:SELO.PNG,P,P");
}

// The overload that reads the file itself must send the same bytes as the stream did for this
// bitmap, with the space dropped from the name.
TEST_F(ZplTest, UploadFromFile)
{
    testsupport::TempAppDir dir;
    const QString file = dir.file(QStringLiteral("Logo Loja.bmp"));
    testsupport::writeFile(file, imageBytes("mono_8x2.bmp"));
    QString nome = QStringLiteral("Logo Loja.bmp");
    c.etq.CarregarImagem(file, nome, false);
    EXPECT_EQ(nome, QStringLiteral("LOGOLOJA.GRF"));
    EXPECT_EQ(c.take(), "^IDR:LOGOLOJA.GRF^FS~DGR:LOGOLOJA.GRF,2,1,C37E");
}

// The command goes to the port at once. With no label open it needs ^XA and ^XZ of its own; after
// IniciarEtiqueta it is sent without them.
TEST_F(ZplTest, EraseImages)
{
    c.etq.ApagarImagem(QStringLiteral("*"));
    EXPECT_EQ(c.take(), "^XA^IDR:*.*^FS^XZ");
    // The name passes through the same rules as an upload, so asking for Logo.bmp erases LOGO.GRF,
    // the form in which the bitmap was stored.
    c.etq.ApagarImagem(QStringLiteral("Logo.bmp"));
    EXPECT_EQ(c.take(), "^XA^IDR:LOGO.GRF^FS^XZ");
    c.etq.IniciarEtiqueta();
    c.etq.ApagarImagem(QStringLiteral("selo.png"));
    EXPECT_EQ(c.take(), "^IDR:SELO.PNG^FS");
    // The drive follows the setting here too, so the wildcard erases the pictures on E: and leaves
    // R: alone.
    c.etq.setLimparMemoria(false);
    c.etq.ApagarImagem(QStringLiteral("*"));
    EXPECT_EQ(c.take(), "^IDE:*.*^FS");
}

// One setting acts in three places of the same job: ^MCY is missing from the start block and from
// the end, and the picture is fetched from E:.
TEST_F(ZplTest, NoMemoryClearingAnywhere)
{
    c.etq.setLimparMemoria(false);
    c.etq.IniciarEtiqueta();
    c.etq.ImprimirImagem(1, 0, 0, QStringLiteral("logo"));
    c.etq.Imprimir(1, 0);
    EXPECT_EQ(c.take(), "^XA\r\n^MMT\r\n~SD10\r\n^PON\r\n^FO0,0^XGE:LOGO.GRF,1,1^FS\r\n^PQ1\r\n^XZ\r\n");
}

// The letter after ^RFW, tells how the value is to be read: H for hexadecimal, A for ASCII. The
// value goes in a field built with the same escapes as a text.
TEST_F(ZplTest, Rfid)
{
    c.etq.ComandoGravaRFIDHexaDecimal(QStringLiteral("0123ABCD"));
    EXPECT_EQ(last(), "^RFW,H^FD0123ABCD^FS");
    c.etq.ComandoGravaRFIDASCII(QStringLiteral("lote 7"));
    EXPECT_EQ(last(), "^RFW,A^FDlote 7^FS");
    // A value cannot close the field and start commands of its own.
    c.etq.ComandoGravaRFIDASCII(QStringLiteral("a^FS^XZ"));
    EXPECT_EQ(last(), "^RFW,A^FH\\^FDa\\5EFS\\5EXZ^FS");
}

// Lone CR and lone LF each become CR LF, and an existing CR LF is kept as one. LF followed by CR
// counts as two line ends, so "D\n\r" grows to two. Text made of blanks alone comes back
// untouched.
TEST_F(ZplTest, LineEnds)
{
    EXPECT_EQ(w().TratarComandoAntesDeEnviar("A\r\nB\rC\nD\n\r"), "A\r\nB\r\nC\r\nD\r\n\r\n");
    EXPECT_EQ(w().TratarComandoAntesDeEnviar(""), "");
    EXPECT_EQ(w().TratarComandoAntesDeEnviar("  \r"), "  \r");
    EXPECT_EQ(w().TratarComandoAntesDeEnviar("\x87\r"), "\x87\r\n");
}

// Pins the small pieces from which the larger commands are built.
TEST_F(ZplTest, SmallHelpers)
{
    // 31C3 is the known check value of the CRC-16 with polynomial 1021 and initial value 0, which
    // also explains 0000 for empty data. The result has four upper-case hexadecimal digits.
    EXPECT_EQ(w().CalcularCRC("123456789"), "31C3");
    EXPECT_EQ(w().CalcularCRC(""), "0000");
    EXPECT_EQ(w().CalcularCRC("A"), "58E5");
    EXPECT_EQ(ZplExposto::OrientacaoZPL(orNormal), "N");
    EXPECT_EQ(ZplExposto::OrientacaoZPL(or270), "B");
    EXPECT_EQ(ZplExposto::OrientacaoZPL(or180), "I");
    EXPECT_EQ(ZplExposto::OrientacaoZPL(or90), "R");
    EXPECT_EQ(ZplExposto::ValidarMultiplicadorImagem(-3), "1");
    EXPECT_EQ(ZplExposto::ValidarMultiplicadorImagem(10), "10");
    EXPECT_EQ(w().ComandoReverso(false), "");
    EXPECT_EQ(w().ComandoCor(), "");
    EXPECT_EQ(w().ConverterPaginaDeCodigo(pceNone), "");
    // The width written is the first argument here, while ImprimirBarras takes it as the second of
    // its two. The 9 is dropped.
    EXPECT_EQ(w().ComandoConfigBarras(3, 9, 40), "^BY3,,40");
    // Height comes before width here, the reverse of ImprimirCaixa. Thickness 0 is raised to 1 and
    // corner 9 lowered to 8, so these limits hold for direct calls too.
    EXPECT_EQ(w().ComandoCaixa(10, 20, 0, 9), "^GB20,10,1,B,8^FS");
    c.etq.setPaginaDeCodigo(pceNone);
    EXPECT_EQ(w().ComandoPaginaDeCodigo(), "");
}

// The name "zpl" is also the folder of the golden files used by the upload tests.
TEST_F(ZplTest, ShelfLabelAtEachResolution)
{
    expectShelfLabels(etqZPLII, "zpl");
}

// Encoding the job must give the bytes that printing it sends, final memory clearing included.
TEST_F(ZplTest, Base64StreamIsThePrintedJob)
{
    printExampleLabel(c.etq);
    const std::string b64 = c.etq.GerarStreamBase64(1, 0);
    // Nothing reached the port, and the job was used up by the encoding. The label therefore has
    // to be built again for Imprimir, and one left in the list would show up there twice.
    EXPECT_EQ(c.take(), "");
    printExampleLabel(c.etq);
    c.etq.Imprimir(1, 0);
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    EXPECT_EQ(decoded.toStdString(), c.take());
}

// The order of the checks is part of what callers see, so most cases break at least two rules at
// once. Changing the order in which a command is put together changes the message.
TEST_F(ZplTest, FirstRefusedPieceIsTheOneReported)
{
    // With several wrong arguments, the message is that of the first piece of the command.
    const QString vertical = QStringLiteral("Vertical deve estar entre 0 e 32000");
    const QString medida = QStringLiteral("Medida fora do intervalo permitido: ");
    const struct
    {
        const char *name;
        // Takes the writer, not the component, so the arguments reach the command methods as
        // written.
        std::function<void(TBrsETQZplII &)> run;
        QString message;
    } cases[] = {
        {"text: length before position",
         [](TBrsETQZplII &z) { z.ComandoImprimirTexto(orNormal, "a", 1, 1, -1, 0, std::string(256, 'x'), 0, false); },
         QStringLiteral("Tamanho máximo para o texto 255 caracteres")},
        {"text: position before font",
         [](TBrsETQZplII &z) { z.ComandoImprimirTexto(orNormal, "a", 1, 1, -1, 0, "x", 0, false); }, vertical},
        {"text: multiplier before font",
         [](TBrsETQZplII &z) { z.ComandoImprimirTexto(orNormal, "a", 1, 32001, 0, 0, "x", 0, false); },
         QStringLiteral("Multiplicador Vertical deve estar entre 10 e 32000")},
        {"barcode: position before kind",
         [](TBrsETQZplII &z) { z.ComandoImprimirBarras(orNormal, "e", 1, 1, -1, 0, "x", 10, becSIM); }, vertical},
        {"barcode: height before kind",
         [](TBrsETQZplII &z) { z.ComandoImprimirBarras(orNormal, "e", 1, 1, 0, 0, "x", 10000000, becSIM); },
         medida + "10000000"},
        {"picture: position before magnification", [](TBrsETQZplII &z) { z.ComandoImprimirImagem(11, -1, 0, "x"); },
         vertical},
        {"box: position before sizes", [](TBrsETQZplII &z) { z.ComandoImprimirCaixa(32001, 0, 10000000, 1, 1, 1, 0); },
         vertical},
        {"box: width before height",
         [](TBrsETQZplII &z) { z.ComandoImprimirCaixa(0, 0, 10000001, 10000002, 1, 1, 0); }, medida + "10000001"},
        {"line: position before sizes", [](TBrsETQZplII &z) { z.ComandoImprimirLinha(0, -1, 10000001, 10000002); },
         QStringLiteral("Horizontal deve estar entre 0 e 32000")},
        {"QR code: position", [](TBrsETQZplII &z) { z.ComandoImprimirQRCode(0, 32001, "x", 1, 0, 2); },
         QStringLiteral("Horizontal deve estar entre 0 e 32000")},
    };
    for (const auto &k : cases) {
        // The component must live as long as the case runs, since the writer is obtained from it
        // and works with the unit and resolution set on it.
        CapturedETQ e(etqZPLII);
        e.etq.setUnidade(etqPolegadas); // so that large sizes overflow in dots
        e.etq.setDPI(dpi600);
        // The two sizes of the box differ in their last digit, 10000001 and 10000002, so the
        // number in the message tells that the width was converted first.
        EXPECT_EQ(messageOf([&] { k.run(e.writer<TBrsETQZplII>()); }), k.message) << k.name;
    }
}
