#pragma once
// Jobs shared by the tests of the EPL 2 and TSPL writers: the component on a capturing port, the test
// label "Etiqueta Simples" of the settings window and a shelf label; golden files are compared with the
// helper of CapturedETQ.h.
#include "CapturedETQ.h"
#include "labelprinter/BrsETQ.h"
#include "platform/device/CapturingPort.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <cctype>
#include <functional>
#include <vector>
#include <string>

// The component with a real writer and a capturing port.
class CapturingETQ : public TBrsETQ
{
public:
    explicit CapturingETQ(TBrsETQModelo modelo)
    {
        Device().setPortFactory(sink.factory());
        setPorta(QStringLiteral("LPT1"));
        setModelo(modelo);
    }
    platform::device::CaptureSink sink;
};

// The settings of the printed examples: millimetres, 203 dpi, temperature 10, printer speed, no back feed,
// origin at the top, code page 850, no margin, memory clearing on.
inline void configureExample(TBrsETQ &etq, TBrsETQDPI dpi = dpi203)
{
    etq.setUnidade(etqMilimetros);
    etq.setDPI(dpi);
    etq.setTemperatura(10);
    etq.setVelocidade(-1);
    etq.setBackFeed(bfNone);
    etq.setOrigem(ogTop);
    etq.setPaginaDeCodigo(pce850);
    etq.setMargemEsquerda(0);
    etq.setLimparMemoria(true);
}

// "Etiqueta Simples" of the label printer settings window, for the languages other than ZPL II and
// ESC/Label, printed with one copy.
inline void printSimpleLabel(TBrsETQ &etq)
{
    etq.DefinirCor(std::uint8_t(0), std::uint8_t(0), std::uint8_t(255), std::uint8_t(0), std::uint8_t(0),
                   std::uint8_t(0), std::uint8_t(0), std::uint8_t(0));
    etq.ImprimirTexto(orNormal, 2, 2, 2, 3, 3, QStringLiteral("RAÇÃO PARA CÃES ÁÉÍÓÚ 5KG"), 0, true);
    etq.ImprimirTexto(orNormal, 2, 2, 1, 8, 3, QStringLiteral("MÉDIO PORTE"));
    etq.ImprimirBarras(orNormal, barEAN13, 2, 2, 13, 5, QStringLiteral("7896003701685"), 10, becSIM);
    etq.ImprimirCaixa(10, 32, 56, 13, 1, 1, 0);
    etq.ImprimirTexto(orNormal, 3, 3, 2, 16, 35, QStringLiteral("R$"));
    etq.ImprimirTexto(orNormal, 3, 4, 4, 12, 50, QStringLiteral("20,59"));
    etq.Imprimir(1, 0);
}

// A shelf label as the label layouts print it: name with accents, price, EAN-13 and a box round the price,
// two copies.
inline void printAccentedShelfLabel(TBrsETQ &etq)
{
    etq.IniciarEtiqueta();
    etq.ImprimirTexto(orNormal, 2, 1, 2, 2, 3, QStringLiteral("AÇÚCAR CRISTAL SÃO JOÃO 1KG"));
    etq.ImprimirTexto(orNormal, 1, 1, 1, 7, 3, QStringLiteral("Cód. 004512 - Unidade"));
    etq.ImprimirBarras(orNormal, barEAN13, 2, 2, 11, 3, QStringLiteral("7891000100103"), 9, becSIM);
    etq.ImprimirCaixa(10, 40, 50, 14, 1, 1, 0);
    etq.ImprimirTexto(orNormal, 2, 1, 1, 11, 42, QStringLiteral("R$"));
    etq.ImprimirTexto(orNormal, 4, 2, 2, 14, 52, QStringLiteral("4,99"));
    etq.FinalizarEtiqueta(2, 0);
    etq.Imprimir(1, 0);
}

// A job written as the printed examples show it: "(22)" for a double quote, "(C7)" for a byte given in
// hexadecimal; every line followed by LF.
inline std::string jobFromLines(std::initializer_list<const char *> lines)
{
    std::string out;
    for (const char *line : lines) {
        for (const char *p = line; *p; ++p) {
            if (*p == '(' && p[1] && p[2] && p[3] == ')' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
                std::isxdigit(static_cast<unsigned char>(p[2]))) {
                out.push_back(char(std::stoi(std::string(p + 1, 2), nullptr, 16)));
                p += 3;
            } else {
                out.push_back(*p);
            }
        }
        out.push_back('\n');
    }
    return out;
}

// One request to a writer and what it must give: the command bytes, or the message it must raise.
struct WriterCase
{
    const char *name;
    std::function<std::string(TBrsETQClass &)> run;
    std::string expected;
    QString error = {};
};

// Runs each case on a fresh writer of the model, with the settings its constructor gives.
inline void runWriterCases(TBrsETQModelo modelo, const std::vector<WriterCase> &cases)
{
    TBrsETQ owner;
    for (const WriterCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TBrsETQClass> writer = CriarEscritorETQ(modelo, &owner);
        if (c.error.isEmpty()) {
            std::string got;
            EXPECT_NO_THROW(got = c.run(*writer));
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_EQ(testsupport::messageOf([&] { c.run(*writer); }), c.error);
        }
    }
}

inline MemoryStream imageStream(const char *name) { return MemoryStream(imageBytes(name)); }

// A picture upload straight to a writer, under the name "x".
inline std::string uploadTo(TBrsETQClass &w, const char *file, const std::string &tipo, bool flipped = false)
{
    MemoryStream s = imageStream(file);
    std::string nome = "x";
    return w.ComandoCarregarImagem(s, nome, flipped, tipo);
}

// The shelf label at 203 and 300 dpi against the golden files <folder>/shelf_label_<dpi>dpi.prn.
inline void expectAccentedShelfLabels(TBrsETQModelo modelo, const char *folder)
{
    for (auto [dpi, name] : {std::pair{dpi203, "203"}, std::pair{dpi300, "300"}}) {
        SCOPED_TRACE(name);
        CapturingETQ etq(modelo);
        configureExample(etq, dpi);
        printAccentedShelfLabel(etq);
        ASSERT_EQ(etq.sink.writes.size(), 1u);
        expectGolden(QStringLiteral("%1/shelf_label_%2dpi.prn").arg(QLatin1String(folder), QLatin1String(name)),
                     etq.sink.writes[0]);
    }
}

// Barcode kinds missing in the language are refused by the component, naming the language; nothing is added.
inline void expectUnsupportedKinds(TBrsETQModelo modelo, const QString &language)
{
    CapturingETQ etq(modelo);
    for (auto [kind, name] : {std::pair{barSTANDARD, "barSTANDARD"}, std::pair{barCODE11, "barCODE11"}})
        EXPECT_EQ(testsupport::messageOf(
                      [&] { etq.ImprimirBarras(orNormal, kind, 2, 2, 0, 0, QStringLiteral("1"), 10); }),
                  QStringLiteral("Código ") + QLatin1String(name) + QStringLiteral("não suportado por: ") + language);
    EXPECT_EQ(etq.ListaCmd().Count(), 0);
}
