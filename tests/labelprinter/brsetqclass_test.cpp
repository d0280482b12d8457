// The writer base class: start and finish blocks, copies, unit conversion, line ends, colours, messages.
#include "TestWriter.h"
#include "labelprinter/BrsETQ.h"
#include "labelprinter/BrsImage.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::messageOf;

namespace {


// owner is declared first because both writers take its address when they are built, and members
// are destroyed in reverse order. w answers each command with the text a test puts in its single
// table, while base is the class itself, without a language.
class BaseWriterTest : public ::testing::Test
{
protected:
    TBrsETQ owner;
    TestWriter w{&owner};
    TBrsETQClass base{&owner};
};

} // namespace

TEST_F(BaseWriterTest, CreationValues)
{
    EXPECT_TRUE(base.LimparMemoria);
    EXPECT_EQ(base.Origem, ogNone);
    EXPECT_EQ(base.DeteccaoEtiqueta, mdeGap);
    EXPECT_EQ(base.BackFeed, bfNone);
    EXPECT_FALSE(base.Guilhotina);
    EXPECT_EQ(base.PaginaDeCodigo, pceNone);
    EXPECT_EQ(base.Unidade, etqDecimoDeMilimetros);
    EXPECT_EQ(base.Temperatura, 10);
    EXPECT_EQ(base.Velocidade, -1);
    EXPECT_EQ(base.DPI, dpi203);
    EXPECT_EQ(base.Avanco, 0);
    EXPECT_EQ(base.CorFrente().Color(), 0u);
    EXPECT_EQ(base.CorFrente().Opacidade(), 255);
    EXPECT_EQ(base.CorFundo().Color(), 0xFFFFFFu);
    EXPECT_EQ(base.CorFundo().Opacidade(), 0);
    EXPECT_EQ(base.Dimensoes().Largura, -1);
    EXPECT_EQ(base.Dimensoes().Altura, -1);
    EXPECT_EQ(base.Dimensoes().EspacoEsquerda, -1);
    EXPECT_EQ(base.Dimensoes().EspacoEntreEtiquetas, -1);
    EXPECT_EQ(base.ModeloStr(), QStringLiteral("Não Definida"));
    EXPECT_EQ(base.LimiteCopias(), 999);
    EXPECT_EQ(base.Owner(), &owner);
}

TEST_F(BaseWriterTest, CreationWithoutOwnerIsRefused)
{
    // The constructor throws on a null owner, so a writer without one never exists.
    EXPECT_EQ(messageOf([] { TBrsETQClass w(nullptr); }), QStringLiteral("Essa Classe deve ser instanciada por TBrsETQ"));
}

// The ordinals are part of the behaviour: some of them are written into commands as numbers, such
// as the 3 of or90 in the marker texts. Reordering an enumeration would change the output without
// any compile error.
TEST(EnumerationsTest, OrdinalsAndNames)
{
    EXPECT_EQ(int(etqDecimoDeMilimetros), 3);
    EXPECT_EQ(int(dpi600), 2);
    EXPECT_EQ(int(or90), 3);
    EXPECT_EQ(int(becNAO), 2);
    EXPECT_EQ(int(bfOff), 2);
    EXPECT_EQ(int(ogBottom), 2);
    EXPECT_EQ(int(pce1252), 6);
    EXPECT_EQ(int(mdeBlackMark), 2);
    EXPECT_EQ(int(barCODE11), 10);
    EXPECT_EQ(int(etqTSPL), 6);
    EXPECT_STREQ(enumName(etqDots), "etqDots");
    EXPECT_STREQ(enumName(or270), "or270");
    EXPECT_STREQ(enumName(becPadrao), "becPadrao");
    EXPECT_STREQ(enumName(bfOn), "bfOn");
    EXPECT_STREQ(enumName(ogTop), "ogTop");
    EXPECT_STREQ(enumName(pce860), "pce860");
    EXPECT_STREQ(enumName(mdeNone), "mdeNone");
    EXPECT_STREQ(enumName(dpi300), "dpi300");
    EXPECT_STREQ(enumName(barINTERLEAVED), "barINTERLEAVED");
    EXPECT_STREQ(enumName(etqZPLII), "etqZPLII");
    // A value outside the enumeration gives an empty string and not a null pointer, so the result
    // can be put into a message directly.
    EXPECT_STREQ(enumName(TBrsETQModelo(9)), "");
}

// The base class answers each command with an empty text, and choosing a code page alone adds
// nothing to the block.
TEST_F(BaseWriterTest, BaseBlocksAreEmpty)
{
    EXPECT_EQ(base.ComandosIniciarEtiqueta(), "");
    EXPECT_EQ(base.ComandosFinalizarEtiqueta(1, 0), "");
    base.PaginaDeCodigo = pce850;
    EXPECT_EQ(base.ComandosIniciarEtiqueta(), "");
}

// Commands that return nothing leave no blank line behind. The CR LF stands only between two
// commands, so the block has none at its end.
TEST_F(BaseWriterTest, StartBlockOnlyOpeningAndTemperature)
{
    w.single = {{"Abertura", "OPEN"}, {"Temperatura", "TEMP"}};
    EXPECT_EQ(w.ComandosIniciarEtiqueta(), "OPEN\r\nTEMP");
}

// The letters spell the expected order, whatever the order of the table: back feed goes before the
// opening command and the code page comes last.
TEST_F(BaseWriterTest, StartBlockOrder)
{
    w.single = {{"Abertura", "b"},   {"BackFeed", "a"},   {"Deteccao", "c"}, {"Guilhotina", "d"},
                {"Dimensoes", "e"},  {"Unidade", "f"},    {"Limpar", "g"},   {"Temperatura", "h"},
                {"Resolucao", "i"},  {"Origem", "j"},     {"Velocidade", "k"}, {"Pagina", "l"}};
    // The l is absent because PaginaDeCodigo is still pceNone; the page command is asked for only
    // once a page is chosen.
    EXPECT_EQ(w.ComandosIniciarEtiqueta(), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk");
    w.PaginaDeCodigo = pce437;
    w.LimparMemoria = false;
    // With a page chosen l appears at the end, and with LimparMemoria off g drops out; the rest
    // keeps its order.
    EXPECT_EQ(w.ComandosIniciarEtiqueta(), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\nh\r\ni\r\nj\r\nk\r\nl");
}

// The order is copies, print, advance. Copies below 1 become 1, and an advance below 1 falls back
// to Avanco: -4 and -1 give Q1 and AV5. When Avanco is 0 as well, no advance command is written.
TEST_F(BaseWriterTest, FinishBlockCopiesAndAdvance)
{
    w.single = {{"Imprimir", "P"}};
    w.Avanco = 5;
    EXPECT_EQ(w.ComandosFinalizarEtiqueta(0, 0), "Q1\r\nP\r\nAV5");
    EXPECT_EQ(w.ComandosFinalizarEtiqueta(3, 2), "Q3\r\nP\r\nAV2");
    EXPECT_EQ(w.ComandosFinalizarEtiqueta(-4, -1), "Q1\r\nP\r\nAV5");
    w.Avanco = 0;
    EXPECT_EQ(w.ComandosFinalizarEtiqueta(2, 0), "Q2\r\nP");
}

// Puts a CR LF in front of each command except the first and skips empty ones. The text is taken
// as it is, so the blanks around A and the break after B remain.
TEST_F(BaseWriterTest, AdicionarComando)
{
    std::string block;
    TestWriter::AdicionarComando("", block);
    EXPECT_EQ(block, "");
    TestWriter::AdicionarComando(" A ", block);
    TestWriter::AdicionarComando("", block);
    TestWriter::AdicionarComando("B\r\n", block);
    EXPECT_EQ(block, " A \r\nB\r\n");
}

TEST_F(BaseWriterTest, CopiesLimits)
{
    for (int n : {0, 1000, -1})
        EXPECT_EQ(messageOf([&] { base.ComandoCopias(n); }), QStringLiteral("NumCopias deve ser de 1 a 999")) << n;
    // Both ends of the range are allowed. The base class only checks the number and has no command
    // to return.
    EXPECT_EQ(base.ComandoCopias(1), "");
    EXPECT_EQ(base.ComandoCopias(999), "");
    w.setLimiteCopias(65535);
    EXPECT_EQ(messageOf([&] { w.ValidarCopias(65536); }), QStringLiteral("NumCopias deve ser de 1 a 65535"));
}

TEST(ConversionTest, ConverterUnidadeRoundsToEven)
{
    TBrsETQ owner;
    TBrsETQClass w(&owner);
    w.Unidade = etqMilimetros;
    // 10 mm at 203 dpi is 79.92 dots, at 300 dpi 118.11 and at 600 dpi 236.22, each rounded to the
    // nearest whole dot.
    struct Case { TBrsETQDPI dpi; int expected; } cases[] = {{dpi203, 80}, {dpi300, 118}, {dpi600, 236}};
    for (auto c : cases) {
        w.DPI = c.dpi;
        EXPECT_EQ(w.ConverterUnidade(etqDots, 10), c.expected) << enumName(c.dpi);
    }
    EXPECT_EQ(w.ConverterUnidade(etqMilimetros, 12345), 12345);
    // Halves go to the even neighbour: 25 tenths = 2.5 mm, 35 tenths = 3.5 mm.
    w.Unidade = etqDecimoDeMilimetros;
    EXPECT_EQ(w.ConverterUnidade(etqMilimetros, 25), 2);
    EXPECT_EQ(w.ConverterUnidade(etqMilimetros, 35), 4);
    EXPECT_EQ(w.ConverterUnidade(etqMilimetros, -25), -2);
    w.Unidade = etqPolegadas;
    w.DPI = dpi600;
    // Two thousand million inches at 600 dpi do not fit an int; the conversion throws instead of
    // returning a wrapped number.
    EXPECT_THROW(w.ConverterUnidade(etqDots, 2000000000), platform::Exception);
}

TEST(ConversionTest, ConverterMedidaTable)
{
    const double dpmm203 = 203 / 2.54 / 10;
    // Results are not rounded here, in contrast to ConverterUnidade: 80 dots at 203 dpi are 80 /
    // 7.992, about 10.01 mm. 254 tenths are 25.4 mm and so one inch. The last row shows that an
    // unknown resolution is treated as 203 dpi.
    struct Case { TBrsETQUnidade from, to; TBrsETQDPI dpi; double in, out; } cases[] = {
        {etqDecimoDeMilimetros, etqMilimetros, dpi203, 250, 25},
        {etqPolegadas, etqMilimetros, dpi203, 1, 25.4},
        {etqMilimetros, etqPolegadas, dpi203, 25.4, 1},
        {etqMilimetros, etqDots, dpi203, 10, 10 * dpmm203},
        {etqPolegadas, etqDots, dpi300, 2, 600},
        {etqDots, etqMilimetros, dpi203, 80, 80 / dpmm203},
        {etqDots, etqPolegadas, dpi600, 300, 0.5},
        {etqDecimoDeMilimetros, etqPolegadas, dpi203, 254, 1},
        {etqDecimoDeMilimetros, etqDots, dpi203, 100, 10 * dpmm203},
        {etqDots, etqDots, dpi600, 7, 7},
        {etqMilimetros, etqDots, TBrsETQDPI(7), 10, 10 * dpmm203},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(ConverterMedida(c.from, c.to, c.dpi, c.in), c.out, 1e-9) << c.from << "->" << c.to;
    EXPECT_NEAR(dpmm203, 7.992125984, 1e-8);
}

// CR LF and a lone CR both become a single LF, and other bytes such as 02 or E7 stay as they are.
TEST_F(BaseWriterTest, TratarComandoAntesDeEnviar)
{
    EXPECT_EQ(base.TratarComandoAntesDeEnviar("A\r\nB\rC\n"), "A\nB\nC\n");
    EXPECT_EQ(base.TratarComandoAntesDeEnviar(""), "");
    // A text made up of nothing but blanks and breaks is returned unchanged.
    EXPECT_EQ(base.TratarComandoAntesDeEnviar(" \r\n\t\r"), " \r\n\t\r");
    // The first CR stands alone and the second belongs to the CR LF pair, so three characters
    // become two line feeds.
    EXPECT_EQ(base.TratarComandoAntesDeEnviar("\r\r\n\x02Q\r"), std::string("\n\n\x02Q\n"));
    EXPECT_EQ(base.TratarComandoAntesDeEnviar(std::string("\xE7\r\n", 3)), std::string("\xE7\n", 2));
}

// The colour is one number with red in the lowest byte, then green, then blue: blue 1 is 65536,
// and 256 is green 1.
TEST(ColourTest, ChannelsAndColour)
{
    TBrsETQCor c;
    EXPECT_EQ(c.Color(), 0u);
    EXPECT_EQ(c.Opacidade(), 0);
    c.setB(1);
    EXPECT_EQ(c.Color(), 65536u);
    c.setColor(256);
    EXPECT_EQ(c.R(), 0);
    EXPECT_EQ(c.G(), 1);
    EXPECT_EQ(c.B(), 0);
    c.setColor(0xFFFFFF);
    c.setR(0);
    EXPECT_EQ(c.Color(), 0xFFFF00u);
    c.setColor(0xAB123456);
    EXPECT_EQ(c.Color(), 0xAB123456u);
    EXPECT_EQ(c.B(), 0x12);
    c.setG(0x34);
    // setColor keeps the fourth byte, AB, but setting a channel rebuilds the number from the three
    // channels. Green already was 34, so the only change is that AB is gone.
    EXPECT_EQ(c.Color(), 0x123456u);
    c.setOpacidade(9);
    c.Clear();
    EXPECT_EQ(c.Color(), 0u);
    EXPECT_EQ(c.Opacidade(), 0);
}

TEST_F(BaseWriterTest, ErrorLevelsAndBarcodeKinds)
{
    // Levels 0 to 3 stand for L, M, Q and H; any other number, negative ones included, falls back
    // to L.
    const char *expected[] = {"L", "M", "Q", "H", "L", "L", "L", "L"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(base.ConverterErrorLevel(i), expected[i]);
    EXPECT_EQ(base.ConverterErrorLevel(-1), "L");
    // Without a language the kind of barcode is simply its ordinal as text, so a real writer has
    // to supply its own codes.
    EXPECT_EQ(base.ConverterTipoBarras(barEAN13), "0");
    EXPECT_EQ(base.ConverterTipoBarras(barCODE11), "10");
}

// A language that leaves out one of these requests fails with the name of the request and of the
// model, instead of printing a label that lacks something.
TEST_F(BaseWriterTest, DrawingRequestsAreNotImplemented)
{
    const QString tail = QStringLiteral(" não implementada em: Não Definida");
    MemoryStream s;
    std::string nome = "X";
    const std::pair<QString, std::function<void()>> cases[] = {
        {"ComandoImprimirTexto", [&] { base.ComandoImprimirTexto(orNormal, "0", 1, 1, 0, 0, "a", 0, false); }},
        {"ComandoImprimirBarras", [&] { base.ComandoImprimirBarras(orNormal, "0", 2, 1, 0, 0, "1", 10, becPadrao); }},
        {"ComandoImprimirQRCode", [&] { base.ComandoImprimirQRCode(0, 0, "a", 1, 0, 1); }},
        {"ComandoImprimirLinha", [&] { base.ComandoImprimirLinha(0, 0, 1, 1); }},
        {"ComandoImprimirCaixa", [&] { base.ComandoImprimirCaixa(0, 0, 1, 1, 1, 1, 0); }},
        {"ComandoImprimirImagem", [&] { base.ComandoImprimirImagem(1, 0, 0, "a"); }},
        {"ComandoCarregarImagem", [&] { base.ComandoCarregarImagem(s, nome, false, "BMP"); }},
        {"ComandoApagarImagem", [&] { base.ComandoApagarImagem("a"); }},
        {"ComandoGravaRFIDHexaDecimal", [&] { base.ComandoGravaRFIDHexaDecimal("a"); }},
        {"ComandoGravaRFIDASCII", [&] { base.ComandoGravaRFIDASCII("a"); }},
    };
    for (const auto &[name, call] : cases)
        EXPECT_EQ(messageOf(call), QStringLiteral("Metodo: ") + name + tail);
    // The model name in the message comes from the writer in use, here the test writer's "Teste".
    EXPECT_EQ(messageOf([&] { w.ErroNaoImplementado(QStringLiteral("X")); }),
              QStringLiteral("Metodo: X não implementada em: Teste"));
}

TEST_F(BaseWriterTest, VerificarFormatoImagem)
{
    MemoryStream notAnImage(std::string(100, 'z'));
    // A start other than 0 tells a restored position apart from a stream that was merely rewound.
    notAnImage.seek(7);
    EXPECT_EQ(messageOf([&] { w.VerificarFormatoImagem(notAnImage, "PCX"); }), QStringLiteral("Imagem não é PCX Monocromática"));
    EXPECT_EQ(messageOf([&] { w.VerificarFormatoImagem(notAnImage, "PNG"); }), QStringLiteral("Imagem não é PNG Monocromático"));
    EXPECT_EQ(messageOf([&] { w.VerificarFormatoImagem(notAnImage, "BMP"); }), QStringLiteral("Imagem não é BMP Monocromática"));
    // The check puts the position back even when it fails, so the caller can go on reading from
    // where it was.
    EXPECT_EQ(notAnImage.position(), 7);
    // The type is compared in upper case only. Lower-case names, GRF and an empty type are not
    // examined at all, so a caller that wants the check must pass the type in capitals.
    for (const char *tipo : {"bmp", "pcx", "png", "GRF", ""})
        EXPECT_NO_THROW(w.VerificarFormatoImagem(notAnImage, tipo)) << tipo;
}
