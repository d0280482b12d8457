// A print whose label count, for one row or in total, passes what a shop prints in one go is refused before
// anything reaches the printer, naming the product and the count; counts up to the limit print as before.
#include "LabelsFixture.h"
#include "labels/LimiteEtiquetas.h"

#include <climits>
#include <vector>

namespace {

struct Caso
{
    const char *nome;
    int layout;
    TBrsETQModelo modelo;
    std::vector<int> qtds; // one row per quantity, named "PRODUTO <n>" from 1
    QString erro;          // "" when the print goes out
    size_t jobs;           // jobs sent when it goes out
};

} // namespace

class LabelCountTest : public LabelsFixture
{
};

TEST_F(LabelCountTest, RowsAndPrintsBeyondTheLimitAreRefusedBeforeAnythingIsSent)
{
    const QString porLinha = QStringLiteral("O produto \"PRODUTO 1\" pede 100.001 etiquetas; uma impressão aceita no "
                                            "máximo 100.000. Nada foi impresso.");
    const Caso casos[] = {
        // Copies of a per-row layout: ^PQ of ESC/Label takes up to 99,999,999.
        {"layout 0, one row", 0, etqEscLabel, {100001}, porLinha, 0},
        {"layout 0, one row at the limit", 0, etqEscLabel, {100000}, QString(), 1},
        {"layout 1, the whole", 1, etqEscLabel, {60000, 1, 39999, 1},
         QStringLiteral("A impressão pede 100.001 etiquetas até o produto \"PRODUTO 4\" (1 dele); uma impressão "
                        "aceita no máximo 100.000. Nada foi impresso."),
         0},
        {"layout 1, the whole at the limit", 1, etqEscLabel, {60000, 40000}, QString(), 2},
        {"layout 2, the largest stock", 2, etqZPLII, {INT_MAX},
         QStringLiteral("O produto \"PRODUTO 1\" pede 2.147.483.647 etiquetas; uma impressão aceita no máximo "
                        "100.000. Nada foi impresso."),
         0},
        // Tags filled by position: one per unit of QTD.
        {"layout 7, one row", 7, etqTSPL, {100001}, porLinha, 0},
        {"layout 8, the whole", 8, etqEpl2, {50000, 50001},
         QStringLiteral("A impressão pede 100.001 etiquetas até o produto \"PRODUTO 2\" (50.001 dele); uma "
                        "impressão aceita no máximo 100.000. Nada foi impresso."),
         0},
        {"layout 8, a few tags", 8, etqEpl2, {2, 3}, QString(), 1},
        // Layouts of one label per row print one label whatever the quantity.
        {"layout 4, the largest stock", 4, etqZPLII, {INT_MAX, 5}, QString(), 2},
        {"layout 6, the largest stock", 6, etqTSPL, {INT_MAX}, QString(), 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        linhas.emptyDataSet();
        for (size_t i = 0; i < c.qtds.size(); ++i)
            adicionar(linhas, {QStringLiteral("10%1").arg(i), QStringLiteral("7891000315507"), 9.9, c.qtds[i],
                               QStringLiteral("PRODUTO %1").arg(i + 1), QStringLiteral("UN")});
        opcoes(false, false, false, false);
        EXPECT_EQ(imprimir(c.layout, c.modelo), c.erro);
        EXPECT_EQ(sink.writes.size(), c.jobs);
    }
}

// Layouts 0 to 3 send each row as a job of its own with the row's quantity as copies, and each printer language
// takes only so many copies in one job. A row beyond that is found before the first row is sent, so the print
// is refused whole instead of stopping after the rows before it; a row exactly at the language's limit prints.
TEST_F(LabelCountTest, RowCopiesBeyondTheLanguagesLimitAreRefusedBeforeAnythingIsSent)
{
    // ESC/Label takes more copies than a print holds labels (its rows are refused by the count above). The
    // other-models column of layouts 0, 2 and 3 draws names with multipliers that PPLA, EPL 2 and TSPL refuse,
    // so those languages print per-row copies through layout 1 only.
    struct Linguagem
    {
        const char *nome;
        TBrsETQModelo modelo;
        int limite;        // copies the language takes in one job
        const char *texto; // the limit and one past it, as the message writes them
        const char *acima;
        const char *copias; // the command of the limit's copies in the job
        std::vector<int> layouts;
    };
    const Linguagem linguagens[] = {
        {"ZPL II", etqZPLII, 999, "999", "1.000", "^PQ999", {0, 1, 2, 3}},
        {"PPLA", etqPpla, 9999, "9999", "10.000", "Q9999", {1}},
        {"EPL 2", etqEpl2, 65535, "65535", "65.536", "P65535", {1}},
        {"PPLB", etqPplb, 65535, "65535", "65.536", "P65535", {1}},
        {"TSPL", etqTSPL, 65535, "65535", "65.536", "PRINT 65535", {1}},
    };
    for (const Linguagem &l : linguagens) {
        for (const int layout : l.layouts) {
            for (const bool acima : {true, false}) {
                SCOPED_TRACE(testing::Message() << l.nome << ", layout " << layout << (acima ? ", over" : ", at"));
                linhas.emptyDataSet();
                adicionar(linhas, {QStringLiteral("101"), QStringLiteral("7891000315507"), 4.5, 5,
                                   QStringLiteral("FEIJÃO"), QStringLiteral("KG")});
                adicionar(linhas, {QStringLiteral("102"), QStringLiteral("7891000100103"), 22.9,
                                   acima ? l.limite + 1 : l.limite, QStringLiteral(" ARROZ "), QStringLiteral("UN")});
                adicionar(linhas, {QStringLiteral("103"), QString(), 2.5, 1, QStringLiteral("SAL"),
                                   QStringLiteral("UN")});
                opcoes(false, false, false, false);
                sink.bytesWritten = 0;
                sink.opens = sink.closes = 0;
                const QString erro = imprimir(layout, l.modelo);
                if (acima) {
                    EXPECT_EQ(erro, QStringLiteral("O produto \"ARROZ\" pede %1 cópias; NumCopias deve ser de 1 a %2. "
                                                   "Nada foi impresso.")
                                        .arg(QLatin1String(l.acima), QLatin1String(l.texto)));
                    EXPECT_EQ(sink.bytesWritten, 0u);
                    EXPECT_EQ(sink.opens, sink.closes);
                } else {
                    EXPECT_EQ(erro, QString());
                    ASSERT_EQ(sink.writes.size(), 3u);
                    EXPECT_NE(sink.writes[1].find(l.copias), std::string::npos);
                    EXPECT_FALSE(cfg->BrsETQ().Ativo());
                }
            }
        }
    }
    // Layouts that send one copy per job, or one job of tags, never ask a language for more copies.
    for (const int layout : {4, 6, 7, 8}) {
        SCOPED_TRACE(testing::Message() << "layout " << layout);
        linhas.emptyDataSet();
        adicionar(linhas, {QStringLiteral("101"), QStringLiteral("7891000315507"), 4.5, 5, QStringLiteral("FEIJÃO"),
                           QStringLiteral("KG")});
        adicionar(linhas, {QStringLiteral("102"), QStringLiteral("7891000100103"), 22.9, 1000,
                           QStringLiteral("ARROZ"), QStringLiteral("UN")});
        EXPECT_EQ(imprimir(layout, etqZPLII), QString());
        EXPECT_FALSE(sink.writes.empty());
    }
}

TEST(ContagemEtiquetas, CountsAddUpToTheLimitAndNoFurther)
{
    labels::ContagemEtiquetas contagem;
    contagem.adicionar(QStringLiteral("A"), 0);
    contagem.adicionar(QStringLiteral("B"), -5);
    contagem.adicionar(QStringLiteral("C"), labels::LimiteEtiquetasPorImpressao - 1);
    contagem.adicionar(QStringLiteral("D"), 1);
    EXPECT_EQ(contagem.total(), labels::LimiteEtiquetasPorImpressao);
    EXPECT_EQ(testsupport::messageOf([&] { contagem.adicionar(QStringLiteral("Café"), 1); }),
              QStringLiteral("A impressão pede 100.001 etiquetas até o produto \"Café\" (1 dele); uma impressão "
                             "aceita no máximo 100.000. Nada foi impresso."));
}
