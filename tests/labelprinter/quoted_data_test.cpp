// Texts given to the component are data: whatever a product name, unit or code holds, it is quoted and
// escaped, so no byte of it ends or opens a field in any language. Only a caller that says it quotes its own
// fields gets the writers' rule for texts that look already quoted.
#include "CapturedETQ.h"
#include "JobStructure.h"

#include <gtest/gtest.h>
#include <vector>

using jobstructure::Dado;

namespace {

enum class Elemento { Texto, Barras, QRCode };

// The one command the component adds for `texto`, in dots, with `callerQuotes` as the component's setting.
std::string comando(TBrsETQModelo modelo, Elemento elemento, const QString &texto, bool callerQuotes)
{
    CapturedETQ c(modelo);
    c.etq.setUnidade(etqDots);
    c.etq.setCallerQuotesTexts(callerQuotes);
    switch (elemento) {
    case Elemento::Texto: c.etq.ImprimirTexto(orNormal, QStringLiteral("2"), 1, 1, 8, 8, texto); break;
    case Elemento::Barras: c.etq.ImprimirBarras(orNormal, barCODE128, 4, 2, 8, 8, texto, 40, becNAO); break;
    case Elemento::QRCode: c.etq.ImprimirQRCode(8, 8, texto, 3, 0, 2); break;
    }
    const std::vector<std::string> itens = c.etq.ListaCmd().items();
    return itens.empty() ? std::string() : itens.back();
}

} // namespace

TEST(QuotedData, DataIsQuotedAndEscapedUnlessTheCallerQuotes)
{
    const struct
    {
        const char *nome;
        TBrsETQModelo modelo;
        Elemento elemento;
        QString texto;
        std::string dado;      // what data gives
        std::string doChamador; // what a caller that quotes its own fields gets
    } casos[] = {
        {"EPL 2 name starting with a quote", etqEpl2, Elemento::Texto, QStringLiteral("\"A"),
         "A8,8,0,2,1,1,N,\"\\\"A\"", "A8,8,0,2,1,1,N,\"A"},
        {"PPLB name starting with a quote", etqPplb, Elemento::Texto, QStringLiteral("\"A\" B"),
         "A8,8,0,2,1,1,N,\"\\\"A\\\" B\"", "A8,8,0,2,1,1,N,\"A\" B"},
        {"EPL 2 code starting with a quote", etqEpl2, Elemento::Barras, QStringLiteral("\"12"),
         "B8,8,0,1,2,4,40,N,\"\\\"12\"", "B8,8,0,1,2,4,40,N,\"12"},
        {"EPL 2 QR code starting with a quote", etqEpl2, Elemento::QRCode, QStringLiteral("\"x"),
         "b8,8,Q,m2,s3,eL,iA,\"\\\"x\"", "b8,8,Q,m2,s3,eL,iA,\"x"},
        {"EPL 2 name without quotes: the same either way", etqEpl2, Elemento::Texto, QStringLiteral("a\\b\"c"),
         "A8,8,0,2,1,1,N,\"a\\\\b\\\"c\"", "A8,8,0,2,1,1,N,\"a\\\\b\\\"c\""},
        {"TSPL name holding the escape sequence", etqTSPL, Elemento::Texto, QStringLiteral("A\\[\"]B\"C"),
         "TEXT 8,8,\"2\",0,1,1,\"A\\[\\[\"]]B\\[\"]C\"", "TEXT 8,8,\"2\",0,1,1,\"A\\[\"]B\"C\""},
        {"TSPL code holding the escape sequence", etqTSPL, Elemento::Barras, QStringLiteral("1\\[\"]\""),
         "BARCODE 8,8,\"128\",40,0,0,2,4,\"1\\[\\[\"]]\\[\"]\"", "BARCODE 8,8,\"128\",40,0,0,2,4,\"1\\[\"]\"\""},
        {"TSPL QR code holding the escape sequence", etqTSPL, Elemento::QRCode, QStringLiteral("\\[\"]\""),
         "QRCODE 8,8,7,3,A,0,\"\\[\\[\"]]\\[\"]\"", "QRCODE 8,8,7,3,A,0,\"\\[\"]\"\""},
        {"TSPL name without the sequence: the same either way", etqTSPL, Elemento::Texto, QStringLiteral("a\"b"),
         "TEXT 8,8,\"2\",0,1,1,\"a\\[\"]b\"", "TEXT 8,8,\"2\",0,1,1,\"a\\[\"]b\""},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        EXPECT_EQ(comando(k.modelo, k.elemento, k.texto, false), k.dado);
        EXPECT_EQ(comando(k.modelo, k.elemento, k.texto, true), k.doChamador);
    }
}

// For every language and code page, texts, barcodes and QR codes of hostile data give the job that the
// harmless data of the same lengths gives, but for what the fields hold.
TEST(QuotedData, HostileDataKeepsTheCommandStructureOfEveryLanguage)
{
    const TBrsETQModelo modelos[] = {etqPpla, etqPplb, etqZPLII, etqEpl2, etqEscLabel, etqTSPL};
    const TBrsETQPaginaCodigo paginas[] = {pceNone, pce437, pce850, pce852, pce860, pce1250, pce1252};
    const std::vector<Dado> dados = jobstructure::hostileData();
    for (TBrsETQModelo modelo : modelos) {
        for (TBrsETQPaginaCodigo pagina : paginas) {
            for (const Dado &d : dados) {
                SCOPED_TRACE(testing::Message() << enumName(modelo) << " " << enumName(pagina) << " "
                                                << d.hostil.left(20).toStdString());
                // PPLA records hold at most 255 bytes: the longest data goes to the other elements only.
                const bool comTexto = modelo != etqPpla || d.hostil.size() <= 255;
                const auto job = [&](const QString &dado, QString &erro) {
                    return elementsJob(modelo, pagina, comTexto ? dado : QString(), dado, dado, &erro);
                };
                QString erroHostil, erroInofensivo;
                const std::string hostil = job(d.hostil, erroHostil);
                const std::string inofensivo = job(d.inofensivo(), erroInofensivo);
                EXPECT_EQ(erroHostil, erroInofensivo);
                EXPECT_EQ(jobstructure::of(modelo, hostil), jobstructure::of(modelo, inofensivo));
                EXPECT_EQ(jobstructure::controlBytes(modelo, hostil), jobstructure::controlBytes(modelo, inofensivo));
            }
        }
    }
}
