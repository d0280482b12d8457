// The PPLA writer through the label printer component into a capturing port: the settings window's test
// label and a shelf label byte for byte, the start and finish blocks, every record and its ranges, the
// reverse mode across labels and jobs, and the picture upload, print and erase commands.
#include "LanguageJobs.h"
#include "labelprinter/BrsETQ.h"
#include "labelprinter/BrsETQPpla.h"
#include "platform/device/CapturingPort.h"
#include "testsupport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using testsupport::messageOf;

namespace {

// Printer bytes written readably: "(02)" is byte 2, "(C7)" byte 0xC7; everything else as it stands.
std::string bytes(const std::string &readable)
{
    std::string out;
    // Walks the string once. A group is decoded only when four characters "(hh)" are left and both
    // inner ones are hex digits, so "R(80)O" becomes three bytes, while "(5)" or a lone "(" goes
    // through as written.
    for (size_t i = 0; i < readable.size(); ++i) {
        if (readable[i] == '(' && i + 3 < readable.size() && readable[i + 3] == ')' &&
            std::isxdigit(static_cast<unsigned char>(readable[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(readable[i + 2]))) {
            // Values above 7F may come out as a negative char where char is signed, but the byte
            // kept is the same, which is what the string comparisons look at.
            out.push_back(char(std::stoi(readable.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits and the closing bracket; the loop's own step passes the opening
            // one.
            i += 3;
        } else {
            out.push_back(readable[i]);
        }
    }
    return out;
}

// A job: every line followed by CR, the last one too.
std::string job(std::initializer_list<const char *> lines)
{
    std::string out;
    // The CR is added after decoding, so a line may end in a "(hh)" group without the two running
    // together.
    for (const char *l : lines)
        out += bytes(l) + '\r';
    return out;
}

// Returns the whole expected stream from the ppla data folder, to be compared byte for byte with
// what the port received.
std::string golden(const char *name)
{
    return testsupport::readFile(testsupport::dataPath(QStringLiteral("ppla/") + QLatin1String(name)));
}

// Loads the picture again at each call, so a test can let the writer consume one stream and still
// ask for the untouched bytes through another.
MemoryStream image(const char *name)
{
    return MemoryStream(testsupport::readFile(testsupport::dataPath(QStringLiteral("images/") + QLatin1String(name))));
}

// The component on the PPLA model with a capturing port, in the settings of the settings window's test.
class PplaTest : public ::testing::Test
{
protected:
    // The model is chosen before the settings, and every setting that shapes the start block is
    // fixed here, so kInicio and kFim hold for any test that changes none of them.
    PplaTest()
    {
        // Jobs are captured in sink from here on; the LPT1 named below is just a port name to the
        // component.
        etq.Device().setPortFactory(sink.factory());
        etq.setModelo(etqPpla);
        etq.setPorta(QStringLiteral("LPT1"));
        etq.setDPI(dpi203);
        etq.setTemperatura(10);
        // With -1 the writer gives no speed command, which is why kInicio has no line starting
        // with P.
        etq.setVelocidade(-1);
        etq.setPaginaDeCodigo(pce850);
        etq.setMargemEsquerda(0);
        etq.setLimparMemoria(true);
        etq.setUnidade(etqMilimetros); // a new writer keeps the unit the component had before
    }
    // The cast is unchecked and holds only while the model is etqPpla; WriterOfTheModel proves the
    // type with a dynamic_cast. Call it again after a change of model instead of keeping the
    // reference, since the writer is then another object.
    TBrsETQPpla &ppla() { return static_cast<TBrsETQPpla &>(etq.ETQ()); }
    // Covers what was written since sink.writes was last cleared, so a test that sends several
    // jobs clears it between them.
    std::string sent() const { return sink.all(); }

    // Declared before etq so that it is destroyed after it: the component uses a port factory that
    // comes from this sink.
    platform::device::CaptureSink sink;
    TBrsETQ etq;
};

// The start block under the fixture's settings. V0 stands for no cutter, m for metric units, Q for
// clearing the memory, H10 for temperature 10 and KI<2 for code page 850; StartBlockSettings
// changes these one by one and shows which line moves.
const std::string kInicio = job({"(02)L", "(02)V0", "(02)m", "(02)Q", "H10", "D11", "(02)KI<2"});
// The finish block of one copy with no advance. The advance is written as 220 plus the value asked
// for, hence f220, and the last line is there because memory clearing is on.
const std::string kFim = job({"Q0001", "E", "(02)f220", "(02)Q"});

} // namespace

// Checks the choice of writer and the two sources of its unit: a writer built directly starts in
// millimetres, while one made by setModelo takes over the component's unit.
TEST_F(PplaTest, WriterOfTheModel)
{
    EXPECT_NE(dynamic_cast<TBrsETQPpla *>(&etq.ETQ()), nullptr);
    EXPECT_EQ(etq.ModeloStr(), QStringLiteral("PPLA"));
    // The largest number the four digits of the Q command can hold.
    EXPECT_EQ(etq.ETQ().LimiteCopias(), 9999);
    TBrsETQ fresh;
    fresh.setModelo(etqPpla);
    EXPECT_EQ(fresh.Unidade(), etqDecimoDeMilimetros); // the previous writer's unit is carried over
    // Built on the same component, whose unit is tenths of a millimetre, and still in millimetres:
    // the constructor does not take the unit over.
    TBrsETQPpla own(&fresh);
    EXPECT_EQ(own.Unidade, etqMilimetros);
    EXPECT_FALSE(own.ImprimirReverso);
}

// The settings window's "Etiqueta Simples" for the models other than ZPL II and ESC/Label.
TEST_F(PplaTest, SettingsWindowTestLabel)
{
    etq.setUnidade(etqMilimetros);
    // Colours leave no trace in this language: the expected stream goes from the start block
    // straight to the first text.
    etq.DefinirCor(0, 0, 255, 0, 0, 0, 0, 0);
    // No IniciarEtiqueta comes first, yet the job has its start block, so printing supplies it.
    // The final true asks for reverse mode, which puts A5 before this record and A1 before the
    // next text.
    etq.ImprimirTexto(orNormal, 2, 2, 2, 3, 3, QStringLiteral("RAÇÃO PARA CÃES ÁÉÍÓÚ 5KG"), 0, true);
    // Becomes 1221000 0080 0030: orientation 1, font 2, multipliers 2 and 1, sub-font 000, then 8
    // mm down and 3 mm across in tenths.
    etq.ImprimirTexto(orNormal, 2, 2, 1, 8, 3, QStringLiteral("MÉDIO PORTE"));
    // becSIM keeps the kind letter F in upper case, and the height of 10 mm becomes 100 in the
    // three digits where a text has its sub-font.
    etq.ImprimirBarras(orNormal, barEAN13, 2, 2, 13, 5, QStringLiteral("7896003701685"), 10, becSIM);
    // Only the position is converted, 10 and 32 mm to 0100 and 0320; the sizes 56 and 13 go out as
    // 056 and 013.
    etq.ImprimirCaixa(10, 32, 56, 13, 1, 1, 0);
    etq.ImprimirTexto(orNormal, 3, 3, 2, 16, 35, QStringLiteral("R$"));
    etq.ImprimirTexto(orNormal, 3, 4, 4, 12, 50, QStringLiteral("20,59"));
    etq.Imprimir(1, 0);

    const std::string expected = job({
        "(02)L",
        "(02)V0",
        "(02)m",
        "(02)Q",
        "H10",
        "D11",
        "(02)KI<2",
        "A5",
        "1222000" "0030" "0030" "RA(80)(C7)O PARA C(C7)ES (B5)(90)(D6)(E0)(E9) 5KG",
        "A1",
        "1221000" "0080" "0030" "M(90)DIO PORTE",
        "1F22100" "0130" "0050" "7896003701685",
        "1X11000" "0100" "0320" "B" "056" "013" "001" "001",
        "1332000" "0160" "0350" "R$",
        "1344000" "0120" "0500" "20,59",
        "Q0001",
        "E",
        "(02)f220",
        "(02)Q",
    });
    // The whole job must reach the port in a single write, not one write a record.
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sent(), expected);
    // Ties the stored file to the list above, so a change in the stream has to be made in both.
    EXPECT_EQ(sent(), golden("etiqueta_simples.prn"));
}

// One shelf label (accented name, price, EAN-13, box) is the same stream at 203 and 300 dpi: PPLA places
// in tenths of a millimetre. Given in dots of each resolution, it still comes out the same.
TEST_F(PplaTest, ShelfLabelAt203And300Dpi)
{
    struct Case { TBrsETQDPI dpi; TBrsETQUnidade unidade; };
    for (const Case c : {Case{dpi203, etqMilimetros}, Case{dpi300, etqMilimetros}, Case{dpi203, etqDots},
                         Case{dpi300, etqDots}}) {
        // Each pass compares a whole job with the same file, so the previous pass's bytes must go
        // first.
        sink.writes.clear();
        etq.setDPI(c.dpi);
        // Unit and resolution are set before the label because positions are converted as each
        // record is built, not when the job is sent.
        etq.setUnidade(c.unidade);
        etq.setTemperatura(12);
        etq.setVelocidade(3);
        const double pontosPorMm = (c.dpi == dpi300 ? 300 : 203) / 25.4;
        // Rounds to the nearest dot, and the writer rounds back to whole millimetres. 4 mm is 32
        // dots at 203 dpi (31.97) and 47 at 300 dpi (47.24); 47 dots are 3.98 mm, which gives 0040
        // again. Only whole millimetres survive this round trip.
        auto pos = [&](int mm) { return c.unidade == etqDots ? int(std::lround(mm * pontosPorMm)) : mm; };

        etq.IniciarEtiqueta();
        etq.ImprimirCaixa(pos(2), pos(2), 96, 36, 2, 2, 0); // box sizes are written as given
        etq.ImprimirTexto(orNormal, 2, 1, 1, pos(4), pos(4), QStringLiteral("PÃO DE AÇÚCAR INTEGRAL 500G"));
        etq.ImprimirTexto(orNormal, 3, 2, 2, pos(14), pos(4), QStringLiteral("R$"));
        etq.ImprimirTexto(orNormal, 3, 4, 4, pos(12), pos(20), QStringLiteral("12,99"));
        etq.ImprimirBarras(orNormal, barEAN13, 2, 2, pos(24), pos(4), QStringLiteral("7891000100103"), pos(10),
                           becSIM);
        etq.FinalizarEtiqueta(2, 5);
        etq.Imprimir(1, 0);
        EXPECT_EQ(sent(), golden("etiqueta_gondola.prn")) << enumName(c.dpi) << " " << enumName(c.unidade);
    }
}

// The shelf label that the EPL 2 and TSPL tests print too, through the same settings.
TEST(PplaWriter, AccentedShelfLabelAt203And300Dpi)
{
    expectAccentedShelfLabels(etqPpla, "ppla");
}

// Each case prints an empty job, so the output is just the start block followed by the finish
// block, and a setting shows up as a line added, changed or dropped.
TEST_F(PplaTest, StartBlockSettings)
{
    struct Case { const char *name; std::function<void(TBrsETQ &)> set; std::string inicio; std::string fim; };
    // Temperature 0 and speed 0 drop their lines, and speeds 1 to 4 become PA to PD. Turning
    // memory clearing off removes the Q line from both blocks. Of the code pages listed, 437 gives
    // KI<0, pceNone gives no KI line and the others give KI<2.
    const Case cases[] = {
        {"padrao", [](TBrsETQ &) {}, kInicio, kFim},
        {"guilhotina", [](TBrsETQ &e) { e.setGuilhotina(true); },
         job({"(02)L", "(02)V1", "(02)m", "(02)Q", "H10", "D11", "(02)KI<2"}), kFim},
        {"polegadas", [](TBrsETQ &e) { e.setUnidade(etqPolegadas); },
         job({"(02)L", "(02)V0", "(02)n", "(02)Q", "H10", "D11", "(02)KI<2"}), kFim},
        {"sem limpar memoria", [](TBrsETQ &e) { e.setLimparMemoria(false); },
         job({"(02)L", "(02)V0", "(02)m", "H10", "D11", "(02)KI<2"}), job({"Q0001", "E", "(02)f220"})},
        {"temperatura 0, velocidade 0", [](TBrsETQ &e) { e.setTemperatura(0); e.setVelocidade(0); },
         job({"(02)L", "(02)V0", "(02)m", "(02)Q", "D11", "(02)KI<2"}), kFim},
        {"temperatura 20, velocidade 1", [](TBrsETQ &e) { e.setTemperatura(20); e.setVelocidade(1); },
         job({"(02)L", "(02)V0", "(02)m", "(02)Q", "H20", "D11", "PA", "(02)KI<2"}), kFim},
        {"temperatura 1, velocidade 4", [](TBrsETQ &e) { e.setTemperatura(1); e.setVelocidade(4); },
         job({"(02)L", "(02)V0", "(02)m", "(02)Q", "H01", "D11", "PD", "(02)KI<2"}), kFim},
        {"437", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce437); },
         job({"(02)L", "(02)V0", "(02)m", "(02)Q", "H10", "D11", "(02)KI<0"}), kFim},
        {"852", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce852); }, kInicio, kFim},
        {"860", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce860); }, kInicio, kFim},
        {"1250", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce1250); }, kInicio, kFim},
        {"1252", [](TBrsETQ &e) { e.setPaginaDeCodigo(pce1252); }, kInicio, kFim},
        {"sem pagina", [](TBrsETQ &e) { e.setPaginaDeCodigo(pceNone); },
         job({"(02)L", "(02)V0", "(02)m", "(02)Q", "H10", "D11"}), kFim},
        // Back feed, origin, label sensing and label size have no command in this language.
        {"sem efeito", [](TBrsETQ &e) { e.setBackFeed(bfOn); e.setOrigem(ogTop); e.setDeteccaoEtiqueta(mdeBlackMark);
                                        e.DefinirDimensoes(100, 40, 3, 2); e.setAvanco(50); },
         kInicio, kFim},
    };
    for (const auto &c : cases) {
        // A new component for each case keeps one case's settings out of the next. Apart from the
        // code page it runs on its own defaults, so "padrao" also proves that those give kInicio.
        TBrsETQ e;
        platform::device::CaptureSink s;
        e.Device().setPortFactory(s.factory());
        e.setModelo(etqPpla);
        e.setPaginaDeCodigo(pce850);
        // Runs after the model and code page are set, so a case can override either.
        c.set(e);
        e.Imprimir(1, 0);
        EXPECT_EQ(s.all(), c.inicio + c.fim) << c.name;
    }
}

TEST_F(PplaTest, LineEndsBecomeCR)
{
    TBrsETQPpla &w = ppla();
    // CR LF counts as one line end, so the pair gives one CR; a lone CR or LF gives one as well.
    EXPECT_EQ(w.TratarComandoAntesDeEnviar("A\r\nB\rC\nD\r\n"), "A\rB\rC\rD\r");
    EXPECT_EQ(w.TratarComandoAntesDeEnviar(""), "");
    // Input made up of nothing but blanks and line ends comes back unchanged, LF included.
    EXPECT_EQ(w.TratarComandoAntesDeEnviar(" \r\n\n"), " \r\n\n");
    // Empty lines are kept: two pairs give two CRs, not one.
    EXPECT_EQ(w.TratarComandoAntesDeEnviar("\x02L\r\n\r\n"), "\x02L\r\r");
}

// Every single command and record of the writer, with the messages of its ranges. Positions in mm.
TEST_F(PplaTest, CommandsAndRanges)
{
    // What messageOf returns when the call throws nothing, so one comparison covers both accepted
    // and refused cases.
    const QString ok = QStringLiteral("<nenhum erro>");
    // For a refused call, out is the empty string. Where two arguments are out of range, erro also
    // fixes the order of the checks: vertical before horizontal, positions before sizes, and
    // horizontal thickness before vertical.
    struct Case { const char *name; std::function<std::string(TBrsETQPpla &)> call; std::string out; QString erro; };
    // One character over the limit. A text this long is refused, while barcode data is cut to the
    // first 255 characters and still printed.
    const std::string texto256(256, 'X');
    const std::string texto255(255, 'X');
    // A text record is orientation, font, two multipliers, three sub-font digits, vertical,
    // horizontal and data. Multipliers from 10 up are letters, 10 as A and 23 as N, and the
    // sub-font is written for font 9 but stays 000 for font 2. Positions have four digits in
    // tenths, so 999 mm fits as 9990 and 1000 mm is refused. A box writes its last two arguments
    // in reverse order, 4 and 3 as 003 004, and picture names keep just letters and digits, in
    // upper case, up to 16.
    const Case cases[] = {
        // copies, advance
        {"copias 1", [](TBrsETQPpla &w) { return w.ComandoCopias(1); }, "Q0001", ok},
        {"copias 9999", [](TBrsETQPpla &w) { return w.ComandoCopias(9999); }, "Q9999", ok},
        {"copias 0", [](TBrsETQPpla &w) { return w.ComandoCopias(0); }, "", "NumCopias deve ser de 1 a 9999"},
        {"copias 10000", [](TBrsETQPpla &w) { return w.ComandoCopias(10000); }, "", "NumCopias deve ser de 1 a 9999"},
        {"fim 0", [](TBrsETQPpla &w) { return w.ComandosFinalizarEtiqueta(0, 0); }, bytes("Q0001\r\nE\r\n(02)f220"), ok},
        {"fim 779", [](TBrsETQPpla &w) { return w.ComandosFinalizarEtiqueta(3, 779); }, bytes("Q0003\r\nE\r\n(02)f999"), ok},
        {"fim 780", [](TBrsETQPpla &w) { return w.ComandosFinalizarEtiqueta(1, 780); }, "", "Avanço de Etiquetas deve ser de 0 a 779"},
        {"fim -1", [](TBrsETQPpla &w) { return w.ComandosFinalizarEtiqueta(1, -1); }, "", "Avanço de Etiquetas deve ser de 0 a 779"},
        {"avancar 0", [](TBrsETQPpla &w) { return w.ComandoAvancarEtiqueta(0); }, "", ok},
        {"avancar 7", [](TBrsETQPpla &w) { return w.ComandoAvancarEtiqueta(7); }, bytes("(02)f007"), ok},
        {"imprimir", [](TBrsETQPpla &w) { return w.ComandoImprimir(); }, "E", ok},
        {"limpar", [](TBrsETQPpla &w) { return w.ComandoLimparMemoria(); }, bytes("(02)Q"), ok},
        // temperature, speed
        {"temperatura 21", [](TBrsETQPpla &w) { w.Temperatura = 21; return w.ComandoTemperatura(); }, "", "Temperatura deve ser de 0 a 20"},
        {"temperatura -1", [](TBrsETQPpla &w) { w.Temperatura = -1; return w.ComandoTemperatura(); }, "", "Temperatura deve ser de 0 a 20"},
        {"velocidade -1", [](TBrsETQPpla &w) { w.Velocidade = -1; return w.ComandoVelocidade(); }, "", ok},
        {"velocidade 3", [](TBrsETQPpla &w) { w.Velocidade = 3; return w.ComandoVelocidade(); }, "PC", ok},
        {"velocidade 5", [](TBrsETQPpla &w) { w.Velocidade = 5; return w.ComandoVelocidade(); }, "", "Velocidade deve ser de 1 a 4 "},
        // texts: font, multipliers, sub-font, coordinates, length
        {"texto fonte 9 subfonte 12", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "9", 1, 1, 1, 1, "A", 12, false); }, "1911012" "0010" "0010" "A", ok},
        {"texto fonte 2 subfonte 12", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "2", 1, 1, 1, 1, "A", 12, false); }, "1211000" "0010" "0010" "A", ok},
        {"texto fonte vazia", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "", 0, 0, 0, 0, "A", 0, false); }, "1000000" "0000" "0000" "A", ok},
        {"texto fonte 10", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "10", 1, 1, 1, 1, "A", 0, false); }, "1111000" "0010" "0010" "A", ok},
        {"texto fonte A", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "A", 1, 1, 1, 1, "A", 0, false); }, "", "Fonte deve ser de 0 a 9"},
        {"texto multiplicadores 9 10", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 9, 10, 1, 1, "A", 0, false); }, "119A000" "0010" "0010" "A", ok},
        {"texto multiplicador 23", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 23, 0, 1, 1, "A", 0, false); }, "11N0000" "0010" "0010" "A", ok},
        {"texto multiplicador 24", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 24, 1, 1, 1, "A", 0, false); }, "", "Informe um valor entre 0 e 24"},
        {"texto multiplicador -1", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, -1, 1, 1, "A", 0, false); }, "", "Informe um valor entre 0 e 24"},
        {"texto subfonte 1000", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "2", 1, 1, 1, 1, "A", 1000, false); }, "", "Subfonte deve ser de 0 a 999"},
        {"texto subfonte -1", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "9", 1, 1, 1, 1, "A", -1, false); }, "", "Subfonte deve ser de 0 a 999"},
        {"texto 999 mm", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 999, 999, "A", 0, false); }, "1111000" "9990" "9990" "A", ok},
        {"texto vertical 1000 mm", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 1000, 1000, "A", 0, false); }, "", "Vertical deve ser de 0 a 9999"},
        {"texto vertical -1", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, -1, 1, "A", 0, false); }, "", "Vertical deve ser de 0 a 9999"},
        {"texto horizontal 1000 mm", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 5, 1000, "A", 0, false); }, "", "Horizontal deve ser de 0 a 9999"},
        {"texto enorme", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 1, 2147483647, "A", 0, false); }, "", "Horizontal deve ser de 0 a 9999"},
        {"texto 255", [&](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 1, 1, texto255, 0, false); }, "1111000" "0010" "0010" + texto255, ok},
        {"texto 256", [&](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 1, 1, texto256, 0, false); }, "", "Tamanho máximo para o texto 255 caracteres"},
        {"rotacoes", [](TBrsETQPpla &w) { std::string r; for (auto o : {orNormal, or270, or180, or90}) r += w.ComandoImprimirTexto(o, "1", 1, 1, 1, 1, "", 0, false).substr(0, 1); return r; }, "1234", ok},
        // barcodes
        {"barras sem texto legivel", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "F", 3, 1, 2, 3, "123", 10, becNAO); }, "1f31100" "0020" "0030" "123", ok},
        {"barras minuscula com texto", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(or90, "e", 2, 1, 2, 3, "123", 8, becPadrao); }, "4E21080" "0020" "0030" "123", ok},
        {"barras tipo vazio", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "", 2, 1, 2, 3, "1", 5, becSIM); }, "1A21050" "0020" "0030" "1", ok},
        {"barras tipo T", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "t", 2, 1, 2, 3, "1", 5, becNAO); }, "1t21050" "0020" "0030" "1", ok},
        {"barras tipo U", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "U", 2, 1, 2, 3, "1", 5, becSIM); }, "", "Tipo Cod.Barras deve ser de \"A\" a \"T\""},
        {"barras tipo 1", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "1", 2, 1, 2, 3, "1", 5, becSIM); }, "", "Tipo Cod.Barras deve ser de \"A\" a \"T\""},
        {"barras largura 24", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "F", 24, 1, 2, 3, "1", 5, becSIM); }, "", "Informe um valor entre 0 e 24"},
        {"barras altura 99 mm", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "F", 2, 1, 2, 3, "1", 99, becSIM); }, "1F21990" "0020" "0030" "1", ok},
        {"barras altura 100 mm", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "F", 2, 1, 2, 3, "1", 100, becSIM); }, "", "Altura Barras deve ser de 0 a 999"},
        {"barras dados cortados", [&](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "E", 2, 1, 2, 3, texto256, 5, becSIM); }, "1E21050" "0020" "0030" + texto255, ok},
        {"barras vertical", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "F", 2, 1, 1000, 3, "1", 5, becSIM); }, "", "Vertical deve ser de 0 a 9999"},
        // QR codes
        {"qrcode", [](TBrsETQPpla &w) { return w.ComandoImprimirQRCode(10, 5, "https://velmor.com.br/?a=1", 3, 2, 2); }, "1W1D33000" "0100" "0050" "2,QA,https://velmor.com.br/?a=1", ok},
        {"qrcode niveis", [](TBrsETQPpla &w) { std::string r; for (int l : {0, 1, 2, 3, 7}) r += w.ComandoImprimirQRCode(0, 0, "", 1, l, 1).substr(19, 2); return r; }, "LAMAQAHALA", ok},
        {"qrcode modulo 10", [](TBrsETQPpla &w) { return w.ComandoImprimirQRCode(1, 1, "x", 10, 0, 1); }, "1W1DAA000" "0010" "0010" "1,LA,x", ok},
        {"qrcode modulo 24", [](TBrsETQPpla &w) { return w.ComandoImprimirQRCode(1, 1, "x", 24, 0, 1); }, "", "Informe um valor entre 0 e 24"},
        {"qrcode horizontal", [](TBrsETQPpla &w) { return w.ComandoImprimirQRCode(1, 1000, "x", 2, 0, 1); }, "", "Horizontal deve ser de 0 a 9999"},
        // lines and boxes: sizes as given, positions converted
        {"linha", [](TBrsETQPpla &w) { return w.ComandoImprimirLinha(5, 6, 80, 2); }, "1X11000" "0050" "0060" "L" "080" "002", ok},
        {"linha largura 1000", [](TBrsETQPpla &w) { return w.ComandoImprimirLinha(5, 6, 1000, 2); }, "", "Largura deve ser de 0 a 999"},
        {"linha altura -1", [](TBrsETQPpla &w) { return w.ComandoImprimirLinha(5, 6, 10, -1); }, "", "Altura deve ser de 0 a 999"},
        {"linha posicao antes do tamanho", [](TBrsETQPpla &w) { return w.ComandoImprimirLinha(5, 1000, 1000, 2); }, "", "Horizontal deve ser de 0 a 9999"},
        {"caixa", [](TBrsETQPpla &w) { return w.ComandoImprimirCaixa(1, 2, 56, 13, 4, 3, 9); }, "1X11000" "0010" "0020" "B" "056" "013" "003" "004", ok},
        {"caixa espessura horizontal", [](TBrsETQPpla &w) { return w.ComandoImprimirCaixa(1, 2, 56, 13, 1000, 1000, 0); }, "", "Espessura Horizontal deve ser de 0 a 999"},
        {"caixa espessura vertical", [](TBrsETQPpla &w) { return w.ComandoImprimirCaixa(1, 2, 56, 13, 1000, 1, 0); }, "", "Espessura Vertical deve ser de 0 a 999"},
        {"caixa altura", [](TBrsETQPpla &w) { return w.ComandoImprimirCaixa(1, 2, 56, 1000, 1, 1, 0); }, "", "Altura deve ser de 0 a 999"},
        // stored pictures
        {"imagem", [](TBrsETQPpla &w) { return w.ComandoImprimirImagem(1, 1, 10, "Logo-1.pcx"); }, "1Y01000" "0010" "0100" "LOGO1PCX", ok},
        {"imagem multiplicador 0", [](TBrsETQPpla &w) { return w.ComandoImprimirImagem(0, 1, 10, "a"); }, "1Y01000" "0010" "0100" "A", ok},
        {"imagem multiplicador 99", [](TBrsETQPpla &w) { return w.ComandoImprimirImagem(99, 1, 10, "a"); }, "1Y99000" "0010" "0100" "A", ok},
        {"imagem multiplicador 100", [](TBrsETQPpla &w) { return w.ComandoImprimirImagem(100, 1, 10, "a"); }, "", "Multiplicador Imagem deve ser de 0 a 99"},
        {"imagem nome longo", [](TBrsETQPpla &w) { return w.ComandoImprimirImagem(1, 0, 0, "abcdefghij_klmnopqrstuv"); }, "1Y01000" "0000" "0000" "ABCDEFGHIJKLMNOP", ok},
        {"imagem sem nome", [](TBrsETQPpla &w) { return w.ComandoImprimirImagem(1, 0, 0, "-._"); }, "", "Defina um nome para a Imagem"},
        {"apagar todas", [](TBrsETQPpla &w) { return w.ComandoApagarImagem("*"); }, bytes("(02)qA"), ok},
        {"apagar uma", [](TBrsETQPpla &w) { return w.ComandoApagarImagem("Logo-1"); }, bytes("(02)xAGLOGO1\r"), ok},
        {"apagar sem nome", [](TBrsETQPpla &w) { return w.ComandoApagarImagem(""); }, "", "Defina um nome para a Imagem"},
        // line breaks inside data would end the record and make the rest a command
        {"texto com quebras", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 1, 1, "A\r\nQ9999\rE\n", 0, false); }, "1111000" "0010" "0010" "A  Q9999 E ", ok},
        {"barras com quebra", [](TBrsETQPpla &w) { return w.ComandoImprimirBarras(orNormal, "E", 2, 1, 1, 1, "12\r\x02" "L", 5, becSIM); }, "1E21050" "0010" "0010" "12  L", ok},
        {"qrcode com quebra", [](TBrsETQPpla &w) { return w.ComandoImprimirQRCode(1, 1, "BEGIN:VCARD\r\nN:Ana", 2, 1, 2); }, "1W1D22000" "0010" "0010" "2,MA,BEGIN:VCARD  N:Ana", ok},
        {"texto 850 sem mudanca", [](TBrsETQPpla &w) { return w.ComandoImprimirTexto(orNormal, "1", 1, 1, 1, 1, bytes("M(90)DIO (B5)"), 0, false); }, bytes("1111000" "0010" "0010" "M(90)DIO (B5)"), ok},
        // not in the language
        {"rfid", [](TBrsETQPpla &w) { return w.ComandoGravaRFIDASCII("x"); }, "", "Metodo: ComandoGravaRFIDASCII não implementada em: PPLA"},
        {"rfid hexa", [](TBrsETQPpla &w) { return w.ComandoGravaRFIDHexaDecimal("x"); }, "", "Metodo: ComandoGravaRFIDHexaDecimal não implementada em: PPLA"},
    };
    for (const auto &c : cases) {
        // Some cases assign Temperatura or Velocidade on the writer itself, so each gets a
        // component of its own.
        TBrsETQ e;
        e.setModelo(etqPpla);
        // Set after the model, because the writer would otherwise work in the component's default
        // tenths and 1 would be written 0001 instead of 0010.
        e.setUnidade(etqMilimetros);
        auto &w = static_cast<TBrsETQPpla &>(e.ETQ());
        // Stays empty if the call throws, since the assignment in the lambda is then never
        // reached.
        std::string out;
        const QString erro = messageOf([&] { out = c.call(w); });
        EXPECT_EQ(erro, c.erro) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
}

// Runs one number through each unit and checks it in two places that convert it: a record's
// position and a barcode's height.
TEST_F(PplaTest, MeasureUnits)
{
    struct Case { TBrsETQUnidade unidade; TBrsETQDPI dpi; int valor; const char *campo; };
    // Millimetres are multiplied by 10 and inches by 100, tenths pass unchanged, and dots are
    // first rounded to whole millimetres: 84 dots at 203 dpi are 10.51 mm, so 11 mm, written 0110.
    const Case cases[] = {
        {etqMilimetros, dpi203, 12, "0120"},
        {etqPolegadas, dpi203, 2, "0200"},
        {etqDecimoDeMilimetros, dpi203, 125, "0125"},
        {etqDots, dpi203, 80, "0100"},  // 10.01 mm, whole millimetres
        {etqDots, dpi203, 84, "0110"},  // 10.51 mm
        {etqDots, dpi300, 118, "0100"}, // 9.99 mm
        {etqDots, dpi600, 236, "0100"},
    };
    for (const auto &c : cases) {
        TBrsETQ e;
        e.setModelo(etqPpla);
        e.setUnidade(c.unidade);
        e.setDPI(c.dpi);
        auto &w = static_cast<TBrsETQPpla &>(e.ETQ());
        const std::string campo = c.campo;
        // The value serves as both vertical and horizontal position, so the field appears twice;
        // the line's sizes of 1 stay 001 whatever the unit.
        EXPECT_EQ(w.ComandoImprimirLinha(c.valor, c.valor, 1, 1), "1X11000" + campo + campo + "L001001")
            << enumName(c.unidade) << " " << c.valor;
        // bar heights are converted too, into three digits
        EXPECT_EQ(w.ComandoImprimirBarras(orNormal, "F", 1, 1, 0, 0, "1", c.valor, becSIM).substr(4, 3),
                  campo.substr(1))
            << enumName(c.unidade) << " " << c.valor;
    }
}

// Barcode kinds through the component, and those the language lacks.
TEST_F(PplaTest, BarcodeKinds)
{
    // The letters are the upper-case forms, used when the readable text is printed under the bars.
    const std::pair<TBrsTipoCodBarra, char> kinds[] = {
        {barEAN13, 'F'}, {barEAN8, 'G'}, {barINTERLEAVED, 'D'}, {barCODE128, 'E'}, {barCODE39, 'A'},
        {barCODE93, 'O'}, {barUPCA, 'B'}, {barCODABAR, 'I'}, {barMSI, 'K'},
    };
    for (const auto &[kind, letter] : kinds) {
        EXPECT_EQ(ppla().ConverterTipoBarras(kind), std::string(1, letter)) << enumName(kind);
        // The data "12" would not make a full code for most of these kinds; the writer passes it
        // on without checking digits or length.
        etq.ImprimirBarras(orNormal, kind, 2, 1, 1, 1, QStringLiteral("12"), 5, becNAO);
        // Nothing is printed in this loop, so the command list keeps growing and the newest record
        // is its last entry. Adding 32 turns an ASCII capital into its small letter, the form for
        // bars without readable text: EAN-13 starts with 1f.
        EXPECT_EQ(etq.ListaCmd()[etq.ListaCmd().Count() - 1],
                  std::string("1") + char(letter + 32) + "21050" "0010" "0010" "12");
    }
    // Kinds with no letter in this language are refused with an error instead of being replaced by
    // another kind.
    EXPECT_EQ(messageOf([&] { etq.ImprimirBarras(orNormal, barCODE11, 2, 1, 1, 1, "1", 5, becSIM); }),
              QStringLiteral("Código barCODE11não suportado por: PPLA"));
    EXPECT_EQ(messageOf([&] { etq.ImprimirBarras(orNormal, barSTANDARD, 2, 1, 1, 1, "1", 5, becSIM); }),
              QStringLiteral("Código barSTANDARDnão suportado por: PPLA"));
    // widths given as text: "A" is 10
    etq.ImprimirBarras(orNormal, QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("3"), 1, 1,
                       QStringLiteral("X"), 5, becSIM);
    // The width given as A stands in the record as it is, followed by 3 and the height 050.
    EXPECT_EQ(etq.ListaCmd()[etq.ListaCmd().Count() - 1], "1EA3050" "0010" "0010" "X");
}

// Label texts in the printer's code page; line breaks inside data never end a record early.
TEST_F(PplaTest, TextEscapes)
{
    struct Case { TBrsETQPaginaCodigo pagina; const char *texto; const char *dados; };
    // With no code page, accented letters lose their accents and º becomes a blank; with 437, a
    // letter the page lacks becomes a question mark. Each control character becomes one blank, so
    // CR LF leaves two. The literal "a\x02" "b\tc" is split because b would otherwise be read as
    // another hex digit.
    const Case cases[] = {
        {pce850, "Ração º", "Ra(87)(C6)o (A7)"},
        {pce437, "Ração º", "Ra(87)?o (A7)"}, // 437 has no ã
        {pce1252, "Ração º", "Ra(E7)(E3)o (BA)"},
        {pceNone, "Ração º", "Racao  "},
        {pce850, "linha 1\r\nQ9999\nE", "linha 1  Q9999 E"},
        {pceNone, "a\x02" "b\tc", "a b c"},
    };
    for (const auto &c : cases) {
        sink.writes.clear();
        // Must come before the text: the conversion happens as the record is added, and the record
        // is checked before anything is printed.
        etq.setPaginaDeCodigo(c.pagina);
        etq.IniciarEtiqueta();
        etq.ImprimirTexto(orNormal, 1, 1, 1, 1, 1, QString::fromUtf8(c.texto));
        // The start block is a single entry, placed by IniciarEtiqueta, and the text is the
        // second.
        ASSERT_EQ(etq.ListaCmd().Count(), 2);
        EXPECT_EQ(etq.ListaCmd()[1], "1111000" "0010" "0010" + bytes(c.dados)) << c.texto;
        etq.Imprimir(1, 0);
        const std::string enviado = sent();
        // Seven lines of start block, one record and four of finish block make 12 CRs; without a
        // code page the KI line is missing, leaving 11. A line break that slipped through from the
        // data would raise the count.
        EXPECT_EQ(std::count(enviado.begin(), enviado.end(), '\r'), c.pagina == pceNone ? 11 : 12) << c.texto;
    }
    // Barcode and QR data are not converted but are kept on one line as well.
    etq.ImprimirQRCode(1, 1, QStringLiteral("a\nb"), 1, 0, 1);
    // Index 0, because printing emptied the list and no IniciarEtiqueta came before this code.
    EXPECT_EQ(etq.ListaCmd()[0], "1W1D11000" "0010" "0010" "1,LA,a b");
}

// The writer remembers the mode in ImprimirReverso and writes A5 or A1 only when a text asks for
// the other one. The test follows that memory through labels, jobs, a refused text and a change of
// writer.
TEST_F(PplaTest, ReverseModeAcrossLabelsAndJobs)
{
    auto texto = [&](bool rev) { etq.ImprimirTexto(orNormal, 1, 1, 1, 1, 1, QStringLiteral("T"), 0, rev); };
    const std::string rec = "1111000" "0010" "0010" "T";
    etq.IniciarEtiqueta();
    // Three texts give two switches: A5 before the first, nothing before the second, A1 before the
    // third.
    texto(true);
    texto(true);
    texto(false);
    etq.FinalizarEtiqueta(1, 0);
    etq.IniciarEtiqueta();
    texto(false); // already off: nothing
    texto(true);
    etq.Imprimir(1, 0);
    // The finish of a label that is not the job's last: it has no closing memory clear, which
    // comes once, at the end of the job.
    const std::string fimLabel = job({"Q0001", "E", "(02)f220"});
    // Both labels have their own start block, but the mode carries over from the first, so the
    // second opens with a plain record and no A1.
    EXPECT_EQ(sent(), kInicio + "A5\r" + rec + "\r" + rec + "\rA1\r" + rec + "\r" + fimLabel + kInicio + rec +
                          "\rA5\r" + rec + "\r" + kFim);
    // The last text was reversed and nothing at the end of a job resets the mode; the next job
    // relies on this.
    EXPECT_TRUE(ppla().ImprimirReverso);

    // The mode outlives the job: the next job's first reverse text says nothing.
    sink.writes.clear();
    etq.IniciarEtiqueta();
    texto(true);
    etq.Imprimir(1, 0);
    EXPECT_EQ(sent(), kInicio + rec + "\r" + kFim);

    // A refused text leaves both the job and the mode as they were.
    sink.writes.clear();
    etq.IniciarEtiqueta();
    // Asks for the opposite mode and a position beyond 9999 together, so a switch made before the
    // range check would show up below.
    EXPECT_EQ(messageOf([&] { etq.ImprimirTexto(orNormal, 1, 1, 1, 1, 1000, QStringLiteral("T"), 0, false); }),
              QStringLiteral("Horizontal deve ser de 0 a 9999"));
    EXPECT_TRUE(ppla().ImprimirReverso);
    // Only the start block is left: neither an A1 nor a half-built record was added.
    EXPECT_EQ(etq.ListaCmd().Count(), 1);
    // The same switch with a valid position now does write A1, proof that the refused call had not
    // used it up.
    texto(false);
    etq.Imprimir(1, 0);
    EXPECT_EQ(sent(), kInicio + "A1\r" + rec + "\r" + kFim);

    // A new writer starts with the mode off.
    etq.Desativar();
    // Going through etqNenhum makes the next call a real change of model, and ppla() then returns
    // the new writer.
    etq.setModelo(etqNenhum);
    etq.setModelo(etqPpla);
    EXPECT_FALSE(ppla().ImprimirReverso);
}

TEST_F(PplaTest, CopiesAndAdvanceThroughTheComponent)
{
    etq.setAvanco(30); // never used by this language
    etq.IniciarEtiqueta();
    etq.FinalizarEtiqueta(3, 0);
    // These values take the place of the 3 copies given to FinalizarEtiqueta, and the label is
    // finished once, not twice. The advance of 779 is the largest allowed: 220 + 779 = 999 fills
    // the three digits.
    etq.Imprimir(5, 779);
    EXPECT_EQ(sent(), kInicio + job({"Q0005", "E", "(02)f999", "(02)Q"}));

    sink.writes.clear();
    etq.IniciarEtiqueta();
    etq.FinalizarEtiqueta(1, 780);
    // FinalizarEtiqueta accepts the 780 without complaint; the range is checked when the job is
    // printed. Imprimir(1, 0) does not replace that advance with its own 0.
    EXPECT_EQ(messageOf([&] { etq.Imprimir(1, 0); }), QStringLiteral("Avanço de Etiquetas deve ser de 0 a 779"));
    EXPECT_TRUE(sink.writes.empty());
    // The list is emptied although the job failed, so its commands cannot turn up in the next one.
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
}

TEST_F(PplaTest, QRCodeThroughTheComponent)
{
    // The margin is added to the horizontal position in the unit in use: 5 + 2 = 7 mm, written
    // 0070. The vertical position is unaffected.
    etq.setMargemEsquerda(2);
    etq.ImprimirQRCode(10, 5, QStringLiteral("Ração"), 0, 3, 0);
    // Module size 0 and the last argument 0 are both raised to 1, and error level 3 is H. The
    // accents are E7 and E3, not the 87 and C6 of code page 850, so the page set in the fixture
    // plays no part.
    EXPECT_EQ(etq.ListaCmd()[0], bytes("1W1D11000" "0100" "0070" "1,HA,Ra(E7)(E3)o"));
    etq.ImprimirQRCode(10, 5, QStringLiteral("x"), 2, 1, 5);
    // The last argument, 5, is brought down to 2, and level 1 is M. The code is entry 1 because
    // the first one is still waiting in the list.
    EXPECT_EQ(etq.ListaCmd()[1], "1W1D22000" "0100" "0070" "2,MA,x");
}

TEST_F(PplaTest, HexadecimalBitmap)
{
    // 10 x 2 pixels: stored bottom row AA 80, top row 0F C0; the 6 unused bits of each row are set.
    MemoryStream s = image("mono_10x2.bmp");
    // Each row is 80, its byte count in two hex digits and its bytes; FFFF closes the picture. The
    // unused bits turn the second bytes 80 and C0 into BF and FF. Only two bytes a row are
    // written, although a BMP file pads its rows to four.
    EXPECT_EQ(ppla().BMP2HEX(s, true), "8002AABF\r" "80020FFF\r" "FFFF\r");
    // With false each bit is inverted, so AA BF becomes 55 40 and the unused bits turn to 0. The
    // same stream is read a second time without a rewind here, so the method goes back to the
    // start itself.
    EXPECT_EQ(ppla().BMP2HEX(s, false), "80025540\r" "8002F000\r" "FFFF\r");
    MemoryStream cor = image("color_24bit.bmp");
    EXPECT_EQ(messageOf([&] { ppla().BMP2HEX(cor, true); }), QStringLiteral("Imagem não é BMP Monocromática"));
}

TEST_F(PplaTest, PictureUpload)
{
    // The rows that HexadecimalBitmap works out for the same file; a bitmap goes to the printer as
    // this text.
    const std::string bmpHex = "8002AABF\r" "80020FFF\r" "FFFF\r";
    // Unlike a bitmap, a PCX file follows its header line byte for byte.
    const std::string pcx = image("mono.pcx").bytes();
    struct Case { const char *arquivo; const char *tipo; bool flipped; std::string out; QString erro; };
    const QString ok = QStringLiteral("<nenhum erro>");
    const Case cases[] = {
        {"mono_10x2.bmp", "", true, bytes("(02)IAFLOGO1\r") + bmpHex, ok},
        {"mono_10x2.bmp", ".bmp", true, bytes("(02)IAFLOGO1\r") + bmpHex, ok},
        {"mono_10x2.bmp", "bmp", true, bytes("(02)IAFLOGO1\r") + bmpHex, ok},
        {"mono_10x2.bmp", ".BMP", false, bytes("(02)IAFLOGO1\r") + "80025540\r" "8002F000\r" "FFFF\r", ok},
        {"mono.pcx", ".pcx", false, bytes("(02)IApLOGO1\r") + pcx, ok},
        {"mono.pcx", "PCX", true, bytes("(02)IAPLOGO1\r") + pcx, ok},
        {"mono.pcx", ".img", false, bytes("(02)IAiLOGO1\r") + pcx, ok},
        {"mono.pcx", ".img", true, bytes("(02)IAILOGO1\r") + pcx, ok},
        {"mono.pcx", "hex", false, bytes("(02)IAFLOGO1\r") + pcx, ok},
        {"mono_1bit.png", ".png", true, "", "Formato de Imagem deve ser: BMP, PCX, IMG ou HEX, e Monocromática"},
        {"color.pcx", ".pcx", true, "", "Imagem não é PCX Monocromática"},
        {"color_24bit.bmp", ".bmp", true, "", "Imagem não é BMP Monocromática"},
        {"mono.pcx", ".bmp", true, "", "Imagem não é BMP Monocromática"},
    };
    for (const auto &c : cases) {
        sink.writes.clear();
        MemoryStream s = image(c.arquivo);
        s.seek(s.size()); // the writer rewinds
        // Passed by reference: after a successful upload it holds the name the printer knows, and
        // after a refusal it is unchanged.
        QString nome = QStringLiteral("Logo-1");
        const QString erro = messageOf([&] { etq.CarregarImagem(s, nome, c.flipped, QString::fromLatin1(c.tipo)); });
        EXPECT_EQ(erro, c.erro) << c.arquivo << " " << c.tipo;
        EXPECT_EQ(sent(), c.out) << c.arquivo << " " << c.tipo; // sent at once, line ends untouched
        EXPECT_EQ(nome, c.erro == ok ? QStringLiteral("LOGO1") : QStringLiteral("Logo-1"));
        // An upload does not pass through the command list, so it neither joins nor disturbs a
        // label being built.
        EXPECT_EQ(etq.ListaCmd().Count(), 0);
    }
}

TEST_F(PplaTest, PictureFromFilePrintAndErase)
{
    testsupport::TempAppDir dir;
    const QString arquivo = dir.file(QStringLiteral("logo.pcx"));
    testsupport::writeFile(arquivo, image("mono.pcx").bytes());
    // The extension is part of the name here; the dot is dropped and the letters stay, giving
    // LOGOPCX.
    QString nome = QStringLiteral("logo.pcx");
    etq.CarregarImagem(arquivo, nome, true);
    EXPECT_EQ(nome, QStringLiteral("LOGOPCX"));
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0], bytes("(02)IAPLOGOPCX\r") + image("mono.pcx").bytes());

    // Uses the name as the upload changed it, so that the label asks for the picture under the
    // name it was stored with.
    etq.ImprimirImagem(1, 1, 10, nome);
    etq.Imprimir(1, 0);
    ASSERT_EQ(sink.writes.size(), 2u);
    EXPECT_EQ(sink.writes[1], kInicio + "1Y01000" "0010" "0100" "LOGOPCX\r" + kFim);

    // Takes the original name: erasing reduces it by the same rule as uploading, so both spellings
    // reach LOGOPCX.
    etq.ApagarImagem(QStringLiteral("logo.pcx"));
    etq.ApagarImagem(QStringLiteral("*"));
    // Upload, label and the two erasures are one write each; erasing is sent at once and needs no
    // Imprimir.
    ASSERT_EQ(sink.writes.size(), 4u);
    EXPECT_EQ(sink.writes[2], bytes("(02)xAGLOGOPCX\r"));
    EXPECT_EQ(sink.writes[3], bytes("(02)qA"));
}

TEST_F(PplaTest, WidePictureIsRefused)
{
    // A bitmap 2048 pixels wide has 256 bytes per row, which the two-digit row length cannot say.
    const int width = 2048, height = 1, stride = width / 8;
    // 62 bytes come before the pixels: 14 of file header, 40 of information header and 8 for a
    // palette of two colours. A row of 256 bytes is already a multiple of four, so it needs no
    // padding. Fields not set below stay zero.
    std::string bmp(62 + stride * height, '\0');
    // Writes the lowest byte first, as BMP requires: 2048 at offset 18 becomes 00 08 00 00.
    auto put32 = [&](int off, std::uint32_t v) { for (int i = 0; i < 4; ++i) bmp[size_t(off + i)] = char(v >> (8 * i)); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, std::uint32_t(bmp.size()));
    // Where the pixels start, followed by the information header's own size; both must agree with
    // the 62 bytes reserved above.
    put32(10, 62);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    // One plane and, two bytes on, one bit a pixel. The picture has to pass as monochrome, or it
    // would be refused for that and the width check would not be reached.
    bmp[26] = 1;
    bmp[28] = 1;
    put32(34, std::uint32_t(stride * height));
    MemoryStream s(bmp);
    QString nome = QStringLiteral("largo");
    // 2040 pixels are 255 bytes a row, FF in hex, the most two digits can say. The type is left
    // empty, so the bitmap is recognised without it.
    EXPECT_EQ(messageOf([&] { etq.CarregarImagem(s, nome, true, QString()); }),
              QStringLiteral("Largura da Imagem deve ser de até 2040 pontos"));
    // The check comes before any output: not even the header line has gone to the printer.
    EXPECT_TRUE(sink.writes.empty());
}

TEST_F(PplaTest, Base64StreamKeepsCRLines)
{
    etq.ImprimirTexto(orNormal, 1, 1, 1, 1, 1, QStringLiteral("A"));
    // Takes copies and advance as Imprimir does and builds the same complete job, start and finish
    // blocks included, but returns it instead of sending it.
    const std::string b64 = etq.GerarStreamBase64(1, 0);
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    std::string expected = kInicio + "1111000" "0010" "0010" "A\r" + kFim;
    // In the encoded stream each line ends in CR LF, while the port gets a bare CR, so the
    // expected job is widened before the comparison.
    std::string crlf;
    for (char c : expected)
        crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(decoded.toStdString(), crlf);
    // Building the text must not print: the port has received nothing.
    EXPECT_TRUE(sink.writes.empty());
}
