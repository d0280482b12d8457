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
