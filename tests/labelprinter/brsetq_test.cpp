// The label printer component: label state, copies and advance, margin, text conversion, Base64 stream,
// direct image commands, model switch, activation with the USB probe, and the log.
#include "TestWriter.h"
#include "testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::messageOf;

namespace {

// The start block of the marker writer with the default settings, and its job ends.
const std::string kStart = "<L>\nCLR\nD10\n";

// GoogleTest builds a new fixture for each test, so no label, setting or captured write carries
// over to the next one. The constructor sets a port because with an empty one the component
// becomes active but writes nothing, and sent() would stay empty. sent() joins the captured
// writes, so a test that prints more than once clears etq.sink.writes in between to look at one
// job alone.
class ComponentTest : public ::testing::Test
{
protected:
    ComponentTest() { etq.setPorta("LPT1"); }
    std::string sent() const { return etq.sink.all(); }
    TestETQ etq;
};

} // namespace

// Uses a TBrsETQ of its own instead of the fixture's TestETQ, so the values checked are the
// component's and not those of the test subclass.
TEST_F(ComponentTest, CreationDefaults)
{
    TBrsETQ plain;
    EXPECT_EQ(plain.Modelo(), etqNenhum);
    EXPECT_EQ(plain.Porta(), "LPT1");
    EXPECT_EQ(plain.Device().TimeOut(), 1000);
    EXPECT_EQ(plain.Device().TipoHardwareUSB, htLabelPrinter);
    EXPECT_EQ(plain.ModeloStr(), QStringLiteral("Não Definida"));
    EXPECT_FALSE(plain.Ativo());
    EXPECT_EQ(plain.MargemEsquerda(), 0);
    EXPECT_EQ(plain.Unidade(), etqDecimoDeMilimetros);
    EXPECT_TRUE(plain.LimparMemoria());
    EXPECT_EQ(plain.ListaCmd().Count(), 0);
    EXPECT_EQ(NumeroPaginaDeCodigo(pce1250), 1250);
    EXPECT_EQ(NumeroPaginaDeCodigo(pceNone), 0);
}

// Add returns the index of the new item, or -1 for an empty text, which is not stored. Insert
// skips empty texts as well, so the list never gains a blank line this way.
TEST(CmdListTest, AddAndInsertIgnoreEmptyTexts)
{
    TBrsETQCmdList l;
    EXPECT_EQ(l.Add(""), -1);
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.Add("b"), 1); // duplicates kept
    l.Insert(0, "");
    l.Insert(0, "a");
    EXPECT_EQ(l.Count(), 3);
    // Text() puts a CR LF after each item, the last one included.
    EXPECT_EQ(l.Text(), "a\r\nb\r\nb\r\n");
    // Items keep their own line breaks; inserting moves the later items, past the end appends.
    l.Insert(2, "x\r\ny");
    l.Insert(99, "z");
    // From a, b, b: the insert at 2 pushes the second b to index 3, and index 99 lies past the
    // end, so z is appended. The two-line item still counts as one.
    EXPECT_EQ(l.items(), (std::vector<std::string>{"a", "b", "x\r\ny", "b", "z"}));
    EXPECT_EQ(l[3], "b");
    EXPECT_EQ(l.Text(), "a\r\nb\r\nx\r\ny\r\nb\r\nz\r\n");
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
    EXPECT_EQ(l.Add("c"), 0);
    EXPECT_EQ(l[0], "c");
}

// Where a label's print command ends stays on its bytes when an item is put before it.
TEST(CmdListTest, PrintMarksStayOnTheirCommand)
{
    // AddPrinting takes the end of the print command as an offset inside its own item, while
    // printMarks() gives it as an offset into the whole Text(). An item inserted earlier must
    // therefore shift the mark by its length plus two for the CR LF.
    TBrsETQCmdList l;
    EXPECT_EQ(l.AddPrinting("", 0, 1), -1);
    l.Add("<L>");
    // The 5 covers "Q3", CR LF and "E", so the trailing F220 lies outside the mark. In the whole
    // text the mark is 10, as "<L>" and its line break take 5 more.
    EXPECT_EQ(l.AddPrinting("Q3\r\nE\r\nF220", 5, 3), 1);
    l.AddPrinting("P1", 2, 1);
    // Two marks, not three: the empty text was refused with -1 and left no mark.
    ASSERT_EQ(l.printMarks().size(), 2u);
    EXPECT_EQ(l.Text().substr(0, size_t(l.printMarks()[0].end)), "<L>\r\nQ3\r\nE");
    l.Insert(0, "inicio");
    l.Insert(2, "x");
    ASSERT_EQ(l.printMarks().size(), 2u);
    // The mark moved from 10 to 21: "inicio" adds 6 + 2 and "x" adds 1 + 2.
    EXPECT_EQ(l.Text().substr(0, size_t(l.printMarks()[0].end)), "inicio\r\n<L>\r\nx\r\nQ3\r\nE");
    EXPECT_EQ(l.printMarks()[0].labels, 3);
    EXPECT_EQ(l.Text().substr(0, size_t(l.printMarks()[1].end)), "inicio\r\n<L>\r\nx\r\nQ3\r\nE\r\nF220\r\nP1");
    // The marks must go together with the items, since an offset into a cleared text would point
    // at nothing.
    l.Clear();
    EXPECT_TRUE(l.printMarks().empty());
}

TEST_F(ComponentTest, PortChangeRefusedWhileActive)
{
    // With an empty port the component can become active without opening a device.
    etq.setPorta("");
    etq.Ativar();
    EXPECT_TRUE(messageOf([&] { etq.setPorta("LPT2"); }).startsWith("Não é possível mudar a Porta"));
    // Assigning the value the port already has is no change, so it is accepted even while active.
    EXPECT_NO_THROW(etq.setPorta(""));
    etq.Desativar();
    etq.setPorta("LPT2");
    EXPECT_EQ(etq.Porta(), "LPT2");
}

// Imprimir supplies whatever is lacking: with no label begun it adds the start block and the
// finish block itself. The list is emptied afterwards.
TEST_F(ComponentTest, EmptyPrintSendsOneEmptyLabel)
{
    etq.Imprimir(1, 0);
    EXPECT_EQ(sent(), kStart + "Q1\n</L>\nCLR\n");
    // The whole job goes out in a single write, not one write per command.
    EXPECT_EQ(etq.sink.writes.size(), 1u);
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
    etq.setLimparMemoria(false);
    etq.sink.writes.clear();
    etq.Imprimir(1, 0);
    // LimparMemoria governs both CLR commands, the one in the start block and the one that closes
    // the job.
    EXPECT_EQ(sent(), "<L>\nD10\nQ1\n</L>\n");
}

// The first IniciarEtiqueta has to put its block ahead of what is already on the list. Were it
// appended, the first line would reach the printer before the label is opened.
TEST_F(ComponentTest, DrawingBeforeFirstStartGoesAfterStartBlock)
{
    etq.ImprimirLinha(1, 2, 3, 4);
    etq.IniciarEtiqueta();
    etq.ImprimirLinha(5, 6, 7, 8);
    etq.Imprimir(1, 0);
    EXPECT_EQ(sent(), kStart + "LN1,2,3,4\nLN5,6,7,8\nQ1\n</L>\nCLR\n");
}

// FinalizarEtiqueta only remembers the copies and the advance. The finish block is added later, by
// the next start or by Imprimir, which is why the second line still lands ahead of Q2.
TEST_F(ComponentTest, DrawingAfterFinishPrintsOnFinishedLabel)
{
    etq.IniciarEtiqueta();
    etq.ImprimirLinha(1, 1, 1, 1);
    etq.FinalizarEtiqueta(2, 0);
    etq.ImprimirLinha(2, 2, 2, 2);
    etq.IniciarEtiqueta();
    etq.ImprimirLinha(3, 3, 3, 3);
    etq.FinalizarEtiqueta(1, 0);
    etq.Imprimir(1, 0);
    // Each label has its own start block, while the closing CLR comes once, after the last label.
    EXPECT_EQ(sent(), kStart + "LN1,1,1,1\nLN2,2,2,2\nQ2\n</L>\n" + kStart + "LN3,3,3,3\nQ1\n</L>\nCLR\n");
}

// Copies above 1 given to Imprimir replace those of the finished label, and an advance above 0
// replaces its advance. Otherwise the values from FinalizarEtiqueta hold, and an advance of 0
// there falls back to the writer's default.
TEST_F(ComponentTest, CopiesAndAdvance)
{
    // In the second row 5 copies beat the finished 3 and advance 2 beats the default 7. In the
    // third, 0 and -1 count as not given, so the label keeps its 3 copies and its advance of 4.
    struct Case { bool finish; int finCopias, finAvanco, copias, avanco; std::string end; } cases[] = {
        {true, 3, 0, 1, 0, "Q3\n</L>\nAV7\n"},
        {true, 3, 0, 5, 2, "Q5\n</L>\nAV2\n"},
        {true, 3, 4, 0, -1, "Q3\n</L>\nAV4\n"},
        {false, 0, 0, 1, 0, "Q1\n</L>\nAV7\n"}, // no finished label: the writer's default advance
        {false, 0, 0, 4, 3, "Q4\n</L>\nAV3\n"},
    };
    // A default that differs from the other advances in the table shows which source was used.
    etq.setAvanco(7);
    for (const auto &c : cases) {
        // All rows share one component, so the earlier output has to go before the next
        // comparison.
        etq.sink.writes.clear();
        etq.IniciarEtiqueta();
        if (c.finish)
            etq.FinalizarEtiqueta(c.finCopias, c.finAvanco);
        etq.Imprimir(c.copias, c.avanco);
        EXPECT_EQ(sent(), kStart + c.end + "CLR\n") << c.copias << "," << c.avanco;
    }
}

// The second finish finds no open label and starts one itself. That start writes out the pending
// Q2 block first, so the first label keeps its two copies.
TEST_F(ComponentTest, TwoFinishesMakeASecondEmptyLabel)
{
    etq.IniciarEtiqueta();
    etq.FinalizarEtiqueta(2, 0);
    etq.FinalizarEtiqueta(1, 0);
    EXPECT_TRUE(etq.EtqFinalizada());
    EXPECT_FALSE(etq.EtqInicializada());
    etq.Imprimir(1, 0);
    EXPECT_EQ(sent(), kStart + "Q2\n</L>\n" + kStart + "Q1\n</L>\nCLR\n");
}

// Follows the two flags through a job: starting sets EtqInicializada, finishing swaps it for
// EtqFinalizada, and printing clears both together with the list.
TEST_F(ComponentTest, StateMachine)
{
    EXPECT_FALSE(etq.EtqInicializada());
    etq.IniciarEtiqueta();
    // Starting a label activates the component; no call to Ativar is needed.
    EXPECT_TRUE(etq.Ativo());
    EXPECT_TRUE(etq.EtqInicializada());
    EXPECT_FALSE(etq.EtqFinalizada());
    etq.IniciarEtiqueta(); // only adds another start block
    EXPECT_EQ(etq.ListaCmd().Count(), 2);
    etq.FinalizarEtiqueta(1, 0);
    EXPECT_FALSE(etq.EtqInicializada());
    EXPECT_TRUE(etq.EtqFinalizada());
    etq.Desativar();
    // The count is still 2, the two start blocks: finishing added nothing and deactivating removed
    // nothing. The finish is kept as well and takes effect in the Imprimir below.
    EXPECT_EQ(etq.ListaCmd().Count(), 2); // the list is kept
    etq.Imprimir(1, 0);
    EXPECT_FALSE(etq.EtqInicializada());
    EXPECT_FALSE(etq.EtqFinalizada());
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
}

// FinalizarEtiqueta accepts any number of copies; the limit is checked when Imprimir builds the
// finish block. That happens before the write, so a bad count never leaves half a job at the
// printer.
TEST_F(ComponentTest, FailedPrintLosesTheJobAndSendsNothing)
{
    etq.IniciarEtiqueta();
    etq.ImprimirLinha(1, 1, 1, 1);
    etq.FinalizarEtiqueta(10000, 0);
    EXPECT_EQ(messageOf([&] { etq.Imprimir(1, 0); }), QStringLiteral("NumCopias deve ser de 1 a 9999"));
    EXPECT_TRUE(etq.sink.writes.empty());
    // The list and the flags are reset on failure too. If they were kept, each later Imprimir
    // would meet the same 10000 copies again.
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
    EXPECT_FALSE(etq.EtqFinalizada());
    etq.Imprimir(1, 0); // the next job starts clean
    EXPECT_EQ(sent(), kStart + "Q1\n</L>\nCLR\n");
}

// Dropping a job resets the list and the state without sending anything; the next Imprimir then
// gives the same bytes as on a new component.
TEST_F(ComponentTest, DiscardJobStartsClean)
{
    etq.IniciarEtiqueta();
    etq.ImprimirLinha(1, 1, 1, 1);
    etq.discardJob();
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
    EXPECT_FALSE(etq.EtqInicializada());
    etq.Imprimir(1, 0);
    EXPECT_EQ(sent(), kStart + "Q1\n</L>\nCLR\n");
}

// Needs a plain TBrsETQ, whose writer has no language and refuses every drawing. The sink's
// factory goes in first because IniciarEtiqueta activates the component and would otherwise open a
// real port.
TEST_F(ComponentTest, FailedDrawingAddsNothing)
{
    TBrsETQ plain;
    plain.Device().setPortFactory(etq.sink.factory());
    plain.IniciarEtiqueta();
    // Taken after the start, so the comparison covers the refused drawing alone.
    const int before = plain.ListaCmd().Count();
    EXPECT_EQ(messageOf([&] { plain.ImprimirTexto(orNormal, 1, 1, 1, 0, 0, "x"); }),
              QStringLiteral("Metodo: ComandoImprimirTexto não implementada em: Não Definida"));
    EXPECT_EQ(plain.ListaCmd().Count(), before);
}

// The left margin is added to the horizontal position of each kind of drawing, never to the
// vertical one: horizontal 5 with margin 10 gives 15. A numeric font becomes one character, digits
// up to 9 and then letters, so 10 is A and 35 is Z, while a font given as text passes unchanged.
TEST_F(ComponentTest, MarginAndFonts)
{
    // With dots as the unit the positions are not rescaled, so the sums can be read straight from
    // the commands.
    etq.setUnidade(etqDots);
    etq.setMargemEsquerda(10);
    etq.ImprimirTexto(orNormal, 10, 1, 2, 3, 5, "a");
    etq.ImprimirTexto(or90, 9, 1, 1, 0, 0, "b", 2, true);
    etq.ImprimirTexto(orNormal, 35, 1, 1, 0, 0, "c");
    etq.ImprimirTexto(orNormal, QStringLiteral("Ab"), 1, 1, 0, 0, "d");
    etq.ImprimirBarras(orNormal, barEAN13, 2, 1, 0, 5, "789", 40);
    etq.ImprimirQRCode(0, 5, "q", 3, 1, 1);
    etq.ImprimirLinha(0, 5, 1, 1);
    etq.ImprimirCaixa(0, 5, 1, 1, 1, 1, 0);
    etq.ImprimirImagem(1, 0, 5, "LOGO");
    const auto &l = etq.ListaCmd();
    // Nine drawings give nine items, as no label was started and so no start block is on the list.
    // The assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(l.Count(), 9);
    EXPECT_EQ(l[0], "T0,A,1,2,3,15,0:a");
    // The fields are orientation, font, the two multipliers, vertical, horizontal and subfont,
    // then the text. An R before the colon, as in the next item, marks reverse printing.
    EXPECT_EQ(l[1], "T3,9,1,1,0,10,2,R:b");
    EXPECT_EQ(l[2], "T0,Z,1,1,0,10,0:c");
    EXPECT_EQ(l[3], "T0,Ab,1,1,0,10,0:d");
    EXPECT_EQ(l[4], "B0,E13,2,1,0,15,40,0:789");
    EXPECT_EQ(l[5], "QR0,15,3,M,1:q");
    EXPECT_EQ(l[6], "LN0,15,1,1");
    EXPECT_EQ(l[7], "BX0,15,1,1,1,1,0");
    EXPECT_EQ(l[8], "IM1,0,15:LOGO");
}

TEST_F(ComponentTest, MarginOverflowIsRefused)
{
    etq.setMargemEsquerda(10);
    // The largest int plus the margin of 10 does not fit an int. The sum is refused before a
    // command is built, so no wrapped position reaches the list.
    EXPECT_TRUE(messageOf([&] { etq.ImprimirLinha(0, std::numeric_limits<int>::max(), 1, 1); })
                    .startsWith("Posição horizontal fora do intervalo"));
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
}

// A language that announces code page 850 for 852 and 860 gets its texts in 850.
class AnnouncingWriter : public MarkerWriter
{
public:
    using MarkerWriter::MarkerWriter;
    // PaginaDeCodigo keeps the caller's choice; the override changes only the page the texts are
    // encoded in. Other pages are returned as they are.
    TBrsETQPaginaCodigo PaginaDeCodigoTexto() const override
    {
        return PaginaDeCodigo == pce852 || PaginaDeCodigo == pce860 ? pce850 : PaginaDeCodigo;
    }
};

TEST(TextCodePageTest, WriterChoosesThePageOfItsTexts)
{
    struct Etq : TestETQ
    {
        // Ignores the model asked for, so any setModelo that changes the model installs this
        // writer.
        std::unique_ptr<TBrsETQClass> CriarEscritor(TBrsETQModelo) override { return std::make_unique<AnnouncingWriter>(this); }
    } etq;
    // Has to come before the code page: the switch brings in the new writer, whose page starts as
    // pceNone.
    etq.setModelo(etqZPLII);
    etq.setPaginaDeCodigo(pce860);
    EXPECT_EQ(etq.AjustarTextoPaginaDeCodigo(QStringLiteral("ã")), "\xC6"); // 850, not 860's 0x84
}

TEST_F(ComponentTest, TextFoldingAndCodePages)
{
    // An emoji (two UTF-16 units) is one character the pages lack: one "?".
    const QString text = QStringLiteral("AçãoºÉ~\t\u20AC\u4E2D\U0001F600z");
    // Twelve characters give twelve bytes on each page. A character the page lacks becomes "?": ã
    // exists in 850 as C6 but not in 437, and the euro sign exists in 1252 and 1250 as 80 but not
    // in the DOS pages here.
    struct Case { TBrsETQPaginaCodigo page; std::string bytes; } cases[] = {
        {pceNone, "Acao E~  ??z"},                                        // º, TAB, € fold to blanks; 中 is "?" already
        {pce850, std::string("A\x87\xC6o\xA7\x90~\t?\?\?z", 12)},
        {pce437, std::string("A\x87?o\xA7\x90~\t?\?\?z", 12)},
        {pce1252, std::string("A\xE7\xE3o\xBA\xC9~\t\x80?\?z", 12)},
        {pce860, std::string("A\x87\x84o\xA7\x90~\t?\?\?z", 12)},
        {pce852, std::string("A\x87?o?\x90~\t?\?\?z", 12)},
        {pce1250, std::string("A\xE7?o?\xC9~\t\x80?\?z", 12)},
    };
    for (const auto &c : cases) {
        etq.setPaginaDeCodigo(c.page);
        EXPECT_EQ(etq.AjustarTextoPaginaDeCodigo(text), c.bytes) << enumName(c.page);
    }
    // Every byte of the fold table, A0 to FF.
    etq.setPaginaDeCodigo(pceNone);
    QString all;
    for (int c = 0xC0; c <= 0xFF; ++c)
        all += QChar(c);
    // The 64 characters from C0 to FF give one byte each. Accented letters lose their accent, and
    // some signs take a lookalike: × becomes x, ÷ becomes /, Ø becomes 0 and ß becomes B.
    EXPECT_EQ(etq.AjustarTextoPaginaDeCodigo(all), "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby");
    // Backspace, CR and LF survive the fold, while another control character such as 01 turns into
    // a blank.
    EXPECT_EQ(etq.AjustarTextoPaginaDeCodigo(QStringLiteral("a\bb\r\nc\x01")), "a\bb\r\nc ");

    // Only texts are adjusted: barcodes keep the host bytes.
    etq.setPaginaDeCodigo(pce850);
    etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, QStringLiteral("ç"));
    etq.ImprimirBarras(orNormal, QStringLiteral("X"), 1, 1, 0, 0, QStringLiteral("ç"), 1);
    // The same ç ends as 87 in the text, its place in page 850, and as E7 in the barcode, its
    // Latin-1 value.
    EXPECT_EQ(etq.ListaCmd()[0].back(), '\x87');
    EXPECT_EQ(etq.ListaCmd()[1].back(), '\xE7');
}

// Values out of range are brought to the nearest bound instead of being refused: module widths 0
// and -5 become 1, type 0 becomes 1 and type 5 becomes 2. Error levels 3 and 2 are in range and
// give H and Q.
TEST_F(ComponentTest, QrCodeLimits)
{
    etq.ImprimirQRCode(1, 2, "a", 0, 3, 0);
    etq.ImprimirQRCode(1, 2, "a", -5, 2, 5);
    EXPECT_EQ(etq.ListaCmd()[0], "QR1,2,1,H,1:a");
    EXPECT_EQ(etq.ListaCmd()[1], "QR1,2,1,Q,2:a");
}

TEST_F(ComponentTest, BarcodeWidthsAndKinds)
{
    // Bar widths may come as text. A single character is a digit or a letter counting on from A as
    // 10, in either case, so "b" is 11 and "Z" is 35. A longer number such as "12" is read as
    // decimal, and an empty text gives 10.
    struct Case { const char *larga, *fina; int l, f; } cases[] = {
        {"2", "3", 2, 3}, {"A", "b", 10, 11}, {"", "Z", 10, 35}, {"12", "0", 12, 0}};
    for (const auto &c : cases) {
        // A kind given as text goes into the command as it is; the enumeration used further down
        // is translated by the writer and can be refused.
        etq.ImprimirBarras(orNormal, QStringLiteral("K"), QString::fromLatin1(c.larga), QString::fromLatin1(c.fina), 0,
                           0, "1", 9);
        EXPECT_EQ(etq.ListaCmd()[etq.ListaCmd().Count() - 1],
                  "B0,K," + std::to_string(c.l) + "," + std::to_string(c.f) + ",0,0,9,0:1");
    }
    EXPECT_EQ(messageOf([&] { etq.ImprimirBarras(orNormal, barCODE39, 1, 1, 0, 0, "1", 9); }),
              QStringLiteral("Código barCODE39não suportado por: etqPpla"));
    // The 2 just before the colon is the ordinal of becNAO.
    etq.ImprimirBarras(orNormal, barCODE128, 3, 1, 0, 0, "1", 9, becNAO);
    EXPECT_EQ(etq.ListaCmd()[etq.ListaCmd().Count() - 1], "B0,C128,3,1,0,0,9,2:1");
}

// Builds the same job as Imprimir but returns it encoded and writes nothing. The lines end in CR
// LF here, where the written job has bare LF. The job counts as done, so the list and the state
// are reset.
TEST_F(ComponentTest, Base64Stream)
{
    etq.ImprimirTexto(orNormal, 0, 1, 1, 0, 0, "x");
    const std::string b64 = etq.GerarStreamBase64(1, 0);
    const std::string crlf = "<L>\r\nCLR\r\nD10\r\nT0,0,1,1,0,0,0:x\r\nQ1\r\n</L>\r\nCLR\r\n";
    const QByteArray expected = QByteArray::fromStdString(crlf).toBase64();
    EXPECT_EQ(b64, expected.toStdString());
    EXPECT_TRUE(etq.sink.writes.empty());
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
    EXPECT_FALSE(etq.EtqInicializada());
}

// A language that keeps its own line ends: the Base64 stream still has CR LF after every line, empty
// lines kept, and a last line without a break gains one.
TEST(Base64StreamTest, LinesAreRewrittenWithCrLf)
{
    struct RawEndsWriter : MarkerWriter
    {
        using MarkerWriter::MarkerWriter;
        // Mixes a lone CR, a lone LF and an empty line, so each kind of break has to be recognised
        // by itself.
        std::string ComandoAbertura() override { return "A\rB\n\nC"; }
        std::string ComandoTemperatura() override { return {}; }
        std::string ComandoLimparMemoria() override { return {}; }
        // Replaces the base class's line-end handling, so the mixed breaks reach the stream step,
        // and adds a last line that has no break.
        std::string TratarComandoAntesDeEnviar(const std::string &aCmd) override { return aCmd + "fim"; }
    };
    struct Etq : TestETQ
    {
        std::unique_ptr<TBrsETQClass> CriarEscritor(TBrsETQModelo) override { return std::make_unique<RawEndsWriter>(this); }
    } etq;
    etq.setModelo(etqZPLII);
    etq.setPorta("LPT1");
    std::vector<QString> log;
    // Setting tratado tells the component that the handler has dealt with the line.
    etq.OnGravarLog = [&](const QString &line, bool &tratado) {
        log.push_back(line);
        tratado = true;
    };
    const std::string b64 = etq.GerarStreamBase64(2, 0);
    // The text A, CR, B, LF, LF, C, CR LF and so on is split into A, B, an empty line, C, Q2, </L>
    // and fim, and each of them gets a CR LF.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(b64)).toStdString(),
              "A\r\nB\r\n\r\nC\r\nQ2\r\n</L>\r\nfim\r\n");
    EXPECT_EQ(b64, QByteArray("A\r\nB\r\n\r\nC\r\nQ2\r\n</L>\r\nfim\r\n").toBase64().toStdString());
    EXPECT_EQ(b64.find('\n'), std::string::npos);
    EXPECT_TRUE(etq.sink.writes.empty());
    ASSERT_FALSE(log.empty());
    // The log shows the bytes as the writer left them, before the line ends are rewritten.
    EXPECT_EQ(log.back(), "A[CR]B[LF][LF]C[CR][LF]Q2[CR][LF]</L>[CR][LF]fim");
    EXPECT_TRUE(std::find(log.begin(), log.end(), QStringLiteral("- Gerar Stream. Copias:2, AvancoEtq:0")) != log.end());
    // The handler refers to log, which is declared after etq and so destroyed before it. Clearing
    // the handler keeps the component from calling into a dead vector while it is being destroyed.
    etq.OnGravarLog = nullptr;
}

// Image commands bypass the command list and go to the port immediately, so they can be used in
// the middle of a label without changing it.
TEST_F(ComponentTest, ImagesAreSentAtOnce)
{
    testsupport::TempAppDir dir;
    const QString file = dir.file("logo.bmp");
    testsupport::writeFile(file, testsupport::readFile(testsupport::dataPath("images/mono_8x2.bmp")));
    etq.IniciarEtiqueta();
    QString nome = QStringLiteral("LOGO");
    // The name is passed by reference and may come back changed; later commands must use the
    // returned one, here IMG_LOGO.
    etq.CarregarImagem(file, nome, true);
    EXPECT_EQ(nome, "IMG_LOGO");
    etq.ApagarImagem(QStringLiteral("IMG_LOGO"));
    ASSERT_EQ(etq.sink.writes.size(), 2u);
    // The 70 is the size of the file: 14 and 40 bytes of headers, 8 of palette and two rows padded
    // to 4 bytes each.
    EXPECT_EQ(etq.sink.writes[0], "UP:IMG_LOGO,.bmp,70,F\r\n"); // not passed through the line-end rule
    EXPECT_EQ(etq.sink.writes[1], "DEL:IMG_LOGO");
    EXPECT_EQ(etq.ListaCmd().Count(), 1); // the job being built is untouched

    MemoryStream notPcx(std::string(10, 'x'));
    QString n2 = "P";
    EXPECT_EQ(messageOf([&] { etq.CarregarImagem(notPcx, n2, false, "PCX"); }), QStringLiteral("Imagem não é PCX Monocromática"));
    const QString missing = dir.file("nao_existe.bmp");
    EXPECT_EQ(messageOf([&] { etq.CarregarImagem(missing, n2, false); }),
              QStringLiteral("Arquivo ") + missing + QStringLiteral(" não encontrado"));
    // Both failures, the wrong format and the missing file, came before anything was written.
    EXPECT_EQ(etq.sink.writes.size(), 2u);
}

// A switch by the caller builds a new writer and carries over only temperature, memory clearing,
// advance, unit, resolution and speed. Code page, back feed, origin, cutter, detection, dimensions
// and colours return to the new writer's defaults.
TEST_F(ComponentTest, ModelSwitch)
{
    etq.setModelo(etqZPLII);
    etq.setTemperatura(25);
    etq.setLimparMemoria(false);
    etq.setAvanco(3);
    etq.setUnidade(etqMilimetros);
    etq.setDPI(dpi300);
    etq.setVelocidade(4);
    etq.setPaginaDeCodigo(pce850);
    etq.setBackFeed(bfOn);
    etq.setOrigem(ogTop);
    etq.setGuilhotina(true);
    etq.setDeteccaoEtiqueta(mdeBlackMark);
    etq.DefinirDimensoes(100, 50, 3, 2);
    etq.DefinirCor(0x123456u, 7, 0u, 8);
    etq.setModelo(etqPpla);
    EXPECT_EQ(etq.ModeloStr(), "etqPpla");
    EXPECT_EQ(etq.Temperatura(), 25);
    EXPECT_FALSE(etq.LimparMemoria());
    EXPECT_EQ(etq.Avanco(), 3);
    EXPECT_EQ(etq.Unidade(), etqMilimetros);
    EXPECT_EQ(etq.DPI(), dpi300);
    EXPECT_EQ(etq.Velocidade(), 4);
    EXPECT_EQ(etq.PaginaDeCodigo(), pceNone);
    EXPECT_EQ(etq.BackFeed(), bfNone);
    EXPECT_EQ(etq.Origem(), ogNone);
    EXPECT_FALSE(etq.Guilhotina());
    EXPECT_EQ(etq.DeteccaoEtiqueta(), mdeGap);
    EXPECT_EQ(etq.ETQ().Dimensoes().Largura, -1);
    EXPECT_EQ(etq.ETQ().CorFrente().Opacidade(), 255);

    TBrsETQClass *writer = &etq.ETQ();
    etq.setModelo(etqPpla); // same value: only logs
    // The same address shows that no new writer was built, so the settings made on the current one
    // are kept.
    EXPECT_EQ(&etq.ETQ(), writer);
    etq.Ativar();
    EXPECT_EQ(messageOf([&] { etq.setModelo(etqTSPL); }), QStringLiteral("Não é possível mudar o Modelo com BrsETQ Ativo"));
    EXPECT_EQ(&etq.ETQ(), writer);
    EXPECT_EQ(etq.Modelo(), etqPpla);
    etq.setAtivo(false);
    // Works only because the component was deactivated on the line above; while active, the switch
    // to etqTSPL was refused.
    etq.setModelo(TBrsETQModelo(42)); // outside the enumeration: the writer without a language
    EXPECT_EQ(etq.ModeloStr(), QStringLiteral("Não Definida"));
}

TEST(WriterFactoryTest, EveryModelHasItsWriter)
{
    // limite is the highest number of copies and unidade the unit the writer starts with. The
    // value 7 is the first one after etqTSPL and -1 lies below the enumeration; both get the
    // writer without a language.
    struct Case { TBrsETQModelo modelo; const char *nome; int limite; TBrsETQUnidade unidade; } cases[] = {
        {etqNenhum, "Não Definida", 999, etqDecimoDeMilimetros},
        {etqPpla, "PPLA", 9999, etqMilimetros},
        {etqPplb, "EPL2", 65535, etqDots}, // PPLB printers take the EPL 2 commands
        {etqZPLII, "ZPLII", 999, etqDecimoDeMilimetros},
        {etqEpl2, "EPL2", 65535, etqDots},
        {etqEscLabel, "EscLabel", 99999999, etqDecimoDeMilimetros},
        {etqTSPL, "TSPL", 65535, etqMilimetros},
        {TBrsETQModelo(7), "Não Definida", 999, etqDecimoDeMilimetros},
        {TBrsETQModelo(-1), "Não Definida", 999, etqDecimoDeMilimetros},
    };
    TBrsETQ owner;
    for (const auto &c : cases) {
        const auto writer = CriarEscritorETQ(c.modelo, &owner);
        EXPECT_EQ(writer->ModeloStr(), QString::fromUtf8(c.nome)) << int(c.modelo);
        EXPECT_EQ(writer->LimiteCopias(), c.limite) << int(c.modelo);
        EXPECT_EQ(writer->Unidade, c.unidade) << int(c.modelo);
        EXPECT_EQ(writer->Owner(), &owner);
    }
    // Through the component the writer's own unit gives way to the one the caller set last.
    TBrsETQ etq;
    // Set before the switch: the EPL2 writer starts in dots, yet the component goes on in inches.
    etq.setUnidade(etqPolegadas);
    etq.setModelo(etqEpl2);
    EXPECT_EQ(etq.ModeloStr(), QStringLiteral("EPL2"));
    EXPECT_EQ(etq.Unidade(), etqPolegadas);
    etq.setModelo(etqPplb);
    // Modelo() returns what the caller chose, even though the writer behind it names itself EPL2.
    EXPECT_EQ(etq.Modelo(), etqPplb);
    EXPECT_EQ(etq.ModeloStr(), QStringLiteral("EPL2"));
}

TEST_F(ComponentTest, ColoursAndDimensions)
{
    etq.DefinirCor(1, 2, 3, 4, 5, 6, 7, 8);
    // Red sits in the lowest byte, so channels 1, 2, 3 make 0x030201. The arguments are red,
    // green, blue and opacity of the front, then the same four of the background.
    EXPECT_EQ(etq.ETQ().CorFrente().Color(), 0x030201u);
    EXPECT_EQ(etq.ETQ().CorFrente().Opacidade(), 4);
    EXPECT_EQ(etq.ETQ().CorFundo().Color(), 0x070605u);
    EXPECT_EQ(etq.ETQ().CorFundo().Opacidade(), 8);
    etq.DefinirCorPadrao();
    EXPECT_EQ(etq.ETQ().CorFrente().Color(), 0u);
    EXPECT_EQ(etq.ETQ().CorFrente().Opacidade(), 255);
    EXPECT_EQ(etq.ETQ().CorFundo().Color(), 0xFFFFFFu);
    EXPECT_EQ(etq.ETQ().CorFundo().Opacidade(), 0);
    etq.DefinirDimensoes(1, 2, 3, 4);
    const auto &d = etq.ETQ().Dimensoes();
    // Packs the four sizes into the digits of one number, so any two of them swapped would change
    // it.
    EXPECT_EQ(d.Largura * 1000 + d.Altura * 100 + d.EspacoEntreEtiquetas * 10 + d.EspacoEsquerda, 1234);
}

// Ativar looks up the printer named by the USB port and picks the model from the command set it
// reports. The writer is then replaced on the caller's behalf, so all settings are carried over,
// unlike a switch made with setModelo.
TEST_F(ComponentTest, ActivationProbesUsbAndCarriesSettings)
{
    QTemporaryDir dir;
    const QString sys = dir.path() + "/sys/class/usbmisc/lp0/device";
    QDir().mkpath(sys);
    testsupport::writeFile(sys + "/ieee1284_id", "MFG:Zebra;MDL:ZD;CMD:ZPL;");
    QDir().mkpath(dir.path() + "/sys/class/usbmisc/lp1/device");
    testsupport::writeFile(dir.path() + "/sys/class/usbmisc/lp1/device/ieee1284_id", "MFG:Epson;MDL:TM;CMD:ESC/POS;");
    // Points the probe at the temporary tree, so the result does not depend on the printers
    // connected to the machine.
    etq.Device().setSysfsRoot(dir.path() + "/sys");
    // Every setting the caller made survives the writer the probe puts in place.
    etq.setPaginaDeCodigo(pce850);
    etq.setOrigem(ogBottom);
    etq.setTemperatura(12);
    etq.setLimparMemoria(false);
    etq.setAvanco(4);
    etq.setUnidade(etqDots);
    etq.setDPI(dpi600);
    etq.setVelocidade(3);
    etq.setBackFeed(bfOff);
    etq.setGuilhotina(true);
    etq.setDeteccaoEtiqueta(mdeBlackMark);
    etq.DefinirDimensoes(500, 300, 24, 8);
    etq.DefinirCor(0x102030u, 200, 0x405060u, 100);
    // Kept for its address only. After Ativar this writer has been replaced, and the pointer must
    // not be followed.
    const TBrsETQClass *before = &etq.ETQ();
    etq.setPorta("USB:Zebra ZD");
    etq.Ativar();
    EXPECT_EQ(etq.Modelo(), etqZPLII);
    EXPECT_NE(&etq.ETQ(), before);
    EXPECT_EQ(etq.ModeloStr(), QStringLiteral("etqZPLII"));
    EXPECT_EQ(etq.PaginaDeCodigo(), pce850);
    EXPECT_EQ(etq.Origem(), ogBottom);
    EXPECT_EQ(etq.Temperatura(), 12);
    EXPECT_FALSE(etq.LimparMemoria());
    EXPECT_EQ(etq.Avanco(), 4);
    EXPECT_EQ(etq.Unidade(), etqDots);
    EXPECT_EQ(etq.DPI(), dpi600);
    EXPECT_EQ(etq.Velocidade(), 3);
    EXPECT_EQ(etq.BackFeed(), bfOff);
    EXPECT_TRUE(etq.Guilhotina());
    EXPECT_EQ(etq.DeteccaoEtiqueta(), mdeBlackMark);
    const TBrsETQDimensoes &d = etq.ETQ().Dimensoes();
    EXPECT_EQ(std::vector<int>({d.Largura, d.Altura, d.EspacoEntreEtiquetas, d.EspacoEsquerda}),
              std::vector<int>({500, 300, 24, 8}));
    EXPECT_EQ(etq.ETQ().CorFrente().Color(), 0x102030u);
    EXPECT_EQ(etq.ETQ().CorFrente().Opacidade(), 200);
    EXPECT_EQ(etq.ETQ().CorFundo().Color(), 0x405060u);
    EXPECT_EQ(etq.ETQ().CorFundo().Opacidade(), 100);
    EXPECT_EQ(etq.sink.opens, 1);
    etq.Desativar();
    EXPECT_EQ(etq.sink.closes, 1);

    etq.setPorta("USB:Epson TM");
    // The Epson entry reports ESC/POS, which is not a label language. Activation fails before the
    // port is opened, so the count of opens stays at 1.
    EXPECT_EQ(messageOf([&] { etq.Ativar(); }),
              QStringLiteral("Porta: USB:Epson TM não está conectada a uma Impressora de Etiquetas"));
    EXPECT_FALSE(etq.Ativo());
    EXPECT_EQ(etq.sink.opens, 1);

    etq.setPorta(""); // no port: active without opening anything
    etq.Ativar();
    EXPECT_TRUE(etq.Ativo());
    etq.Imprimir(1, 0);
    EXPECT_EQ(etq.sink.opens, 1);
    EXPECT_TRUE(etq.sink.writes.empty());
}

// Collects the entries of one call after another and compares text and order, then checks the
// entry that shows the job as sent.
TEST_F(ComponentTest, LogEventAndTranslation)
{
    std::vector<QString> lines;
    bool handled = true;
    etq.OnGravarLog = [&](const QString &line, bool &tratado) {
        lines.push_back(line);
        tratado = handled;
    };
    etq.setModelo(etqPpla);
    etq.ImprimirTexto(orNormal, 0, 1, 2, 3, 4, QStringLiteral("Pão"), 5, true);
    etq.ImprimirBarras(or270, barEAN13, 2, 1, 3, 4, "789", 40, becSIM);
    // The log has the values after limiting: module width 0 appears as 1 and type 9 as 2.
    etq.ImprimirQRCode(1, 2, "q", 0, 1, 9);
    etq.ImprimirLinha(1, 2, 3, 4);
    etq.ImprimirCaixa(1, 2, 3, 4, 5, 6, 7);
    etq.ImprimirImagem(1, 2, 3, "N");
    etq.ComandoGravaRFIDASCII("abc");
    etq.ComandoGravaRFIDHexaDecimal("0A");
    etq.DefinirCor(0xABu, 1, 0xFFFFFFu, 2);
    etq.DefinirCor(1, 2, 3, 4, 5, 6, 7, 8);
    etq.DefinirDimensoes(1, 2, 3, 4);
    etq.FinalizarEtiqueta(2, 3);
    // The flag asks for control characters in readable form: those with a name are shown by it,
    // others as their decimal value, so 7F becomes [127] and E7 becomes [231].
    etq.GravarLog(std::string("a\x02\x1B\x7F\xE7\r\n", 7), true);
    const std::vector<QString> expected = {
        "- SetModelo. etqPpla",
        "- ImprimirTexto:  Orientacao:orNormal, Fonte:0, MultiplicadorH:1, MultiplicadorV:2, Vertical:3, "
        "Horizontal:4, Texto:Pão, SubFonte:5, ImprimirReverso:True",
        "- ImprimirBarras:  Orientacao:or270, TipoBarras:E13, LarguraBarraLarga:2, LarguraBarraFina:1, Vertical:3, "
        "Horizontal:4, Texto:789, AlturaCodBarras:40, ExibeCodigo:becSIM",
        "- ImprimirQRCode:  Vertical:1, Horizontal:2, Texto:q, LarguraModulo:1, ErrorLevel:1, Tipo:2",
        "- ImprimirLinha:  Vertical:1, Horizontal:2, Largura:3, Altura:4",
        "- ImprimirCaixa:  Vertical:1, Horizontal:2, Largura:3, Altura:4, EspessuraVertical:5, "
        "EspessuraHorizontal:6, Canto:7",
        "- ImprimirImagem:  MultiplicadorImagem:1, Vertical:2, Horizontal:3, NomeImagem:N",
        "- GravarRFIDASCII : abc",
        "- GravarRFIDHEXADecimal : 0A",
        "- DefinirCor:  Frente:0000AB, FrenteOpacidade:1  Fundo:FFFFFF, FundoOpacidade:2",
        "- DefinirCor:  FrenteR:1, FrenteG:2, FrenteB:3, FrenteOpacidade:4, FundoR:5, FundoG:6, FundoB:7, "
        "FundoOpacidade:8",
        "- DefinirDimensoes:  Largura:1, Altura:2, EspacoEntreEtiquetas:3, EspacoEsquerda:4",
        "- FinalizarEtiqueta: Copias:2, AvancoEtq:3",
        "- IniciarEtiqueta",
        "a[STX][ESC][127][231][CR][LF]",
    };
    // The label started by FinalizarEtiqueta activates the component, which logs its own entry.
    std::vector<QString> got;
    // The activation entry holds the time and falls between the others, so it is left out here and
    // matched by a pattern below.
    for (const QString &l : lines)
        if (!l.startsWith("\r\n---"))
            got.push_back(l);
    EXPECT_EQ(got, expected);
    const auto ativar = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.contains("ATIVAR"); });
    ASSERT_NE(ativar, lines.end());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\r\n-{80}\r\nATIVAR - \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - "
                                                  "Modelo: etqPpla - Porta: LPT1 - Device: Paralela: /dev/lp0\r\n-{80}\r\n$"))
                    .match(*ativar)
                    .hasMatch())
        << ativar->toStdString();

    lines.clear();
    etq.Imprimir(1, 0);
    EXPECT_EQ(lines.front(), "- Imprimir. Copias:1, AvancoEtq:0");
    // The drawings stand after the start block although they were made first, and ã is folded
    // because no code page is set. Vertical 3 and horizontal 4 are tenths of a millimetre at 203
    // dpi, or 2.4 and 3.2 dots, and come out as 2 and 3.
    EXPECT_TRUE(lines.back().startsWith("<L>[LF]CLR[LF]D10[LF]T0,0,1,2,2,3,5,R:Pao[LF]B1,E13,")) << lines.back().toStdString();
    // Copies 2 and advance 3 come from FinalizarEtiqueta; Imprimir(1, 0) leaves them as they are.
    EXPECT_TRUE(lines.back().endsWith("[LF]Q2[LF]</L>[LF]AV3[LF]CLR[LF]"));
    etq.OnGravarLog = nullptr; // the handler's captures end with this test
}

TEST_F(ComponentTest, LogFile)
{
    testsupport::TempAppDir dir;
    const QString log = dir.file("etq.log");
    etq.setArqLOG(log);
    bool handled = false;
    // The file gets a line only when the handler leaves tratado false, so "tratada" must not
    // appear in it.
    etq.OnGravarLog = [&](const QString &, bool &tratado) { tratado = handled; };
    etq.GravarLog("primeira");
    handled = true;
    etq.GravarLog("tratada");
    handled = false;
    etq.GravarLog(std::string("\r", 1), true);
    const QString text = QString::fromLatin1(testsupport::readFile(log));
    // Anchored at both ends, the pattern allows exactly two lines. The times vary, so only their
    // shape is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} primeira\r\n"
                                                  "-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} \\[CR\\]\r\n$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    // A log file that cannot be opened must not stop the printing, so the failure raises nothing.
    etq.setArqLOG(dir.file("pasta/que/nao/existe.log"));
    EXPECT_NO_THROW(etq.GravarLog("x"));
    etq.OnGravarLog = nullptr;
}

// A whole two-label job, compared with its golden file byte for byte.
TEST_F(ComponentTest, GoldenTwoLabelJob)
{
    etq.setUnidade(etqMilimetros);
    etq.setPaginaDeCodigo(pce850);
    etq.setMargemEsquerda(10);
    etq.setAvanco(2);
    for (int i = 0; i < 2; ++i) {
        etq.IniciarEtiqueta();
        etq.ImprimirTexto(orNormal, 2, 1, 1, 3, 4, QStringLiteral("Pão de Açúcar"));
        etq.ImprimirTexto(or270, QStringLiteral("T"), 2, 2, 10, 4, QStringLiteral("R$ 12,49"), 0, true);
        etq.ImprimirBarras(orNormal, barEAN13, 2, 2, 15, 30, QStringLiteral("7891234567895"), 10, becSIM);
        etq.ImprimirCaixa(1, 1, 98, 38, 1, 1, 0);
        // The first label asks for 1 copy without an advance and so takes the default 2; the
        // second asks for 2 copies with its own advance of 3.
        etq.FinalizarEtiqueta(i + 1, i == 0 ? 0 : 3);
    }
    etq.Imprimir(1, 0);
    const QString golden = testsupport::dataPath("labelprinter/marker_two_labels_pce850.prn");
    EXPECT_EQ(sent(), testsupport::readFile(golden));
    // On a mismatch the actual bytes are saved in the temporary directory under the golden file's
    // name, ready to be compared.
    if (sent() != testsupport::readFile(golden))
        testsupport::writeFile(QDir::temp().filePath("marker_two_labels_pce850.prn"), sent());
}
