#include "labels/UImpressao.h"
#include "platform/dataset/MemDataset.h"
#include "tiles_fixture.h"

#include <QComboBox>
#include <QPointer>

using namespace tilestest;
using platform::dataset::FieldType;
using platform::dataset::MemDataset;

namespace {

// One label row as the shelf-label window keeps it.
void linhaEtiqueta(MemDataset &linhas)
{
    linhas.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    linhas.addField(QStringLiteral("GTIN"), FieldType::String, 14);
    linhas.addField(QStringLiteral("PRECO"), FieldType::Float);
    linhas.addField(QStringLiteral("QTD"), FieldType::Integer);
    linhas.addField(QStringLiteral("NOME"), FieldType::String, 60);
    linhas.addField(QStringLiteral("UNIDADE"), FieldType::String, 20);
    linhas.createDataSet();
    linhas.appendRecord({QStringLiteral("1001"), QStringLiteral("7891789000014"), 27.9, 1,
                         QStringLiteral("ARROZ T1 BOM GRAO 5KG"), QStringLiteral("PC")});
}

} // namespace

TEST_F(TilesTest, TheStartCreatesTheSettingsWindowHiddenAfterTheMainWindowWithTheStoredSettings)
{
    TTelaInicial &w = iniciar(semLogin);
    EXPECT_EQ(TelaInicial, &w);
    ASSERT_NE(FConfiguracao, nullptr);
    EXPECT_FALSE(FConfiguracao->isVisible());
    EXPECT_EQ(FConfiguracao->cbPorta->currentText(), app.file(QStringLiteral("etiquetas.prn")));
    EXPECT_TRUE(services.dialogs.isEmpty());
    encerrarBrisvane();
    EXPECT_EQ(TelaInicial, nullptr);
    EXPECT_EQ(FConfiguracao, nullptr);
}

TEST_F(TilesTest, TheSettingsMenuReplacesTheSettingsWindowAndLaterPrintsUseTheNewOne)
{
    TTelaInicial &w = iniciar();
    QPointer<TFConfiguracao> inicial = FConfiguracao;
    ASSERT_FALSE(inicial.isNull());

    // Another port stored since the start: only a new window reads it.
    const QString nova = app.file(QStringLiteral("nova.prn"));
    gravarImpressora(nova);
    QString mostrada;
    services.answerDialog = [&](QDialog &dialog) {
        mostrada = static_cast<TFConfiguracao &>(dialog).cbPorta->currentText();
        return int(QDialog::Accepted);
    };
    w.Configuraes1->trigger();
    ASSERT_EQ(services.dialogs.size(), 1);
    EXPECT_EQ(mostrada, nova);
    EXPECT_TRUE(inicial.isNull());
    ASSERT_NE(FConfiguracao, nullptr);

    MemDataset linhas;
    linhaEtiqueta(linhas);
    TImpressao(*FConfiguracao, &linhas).Etiqueta(0);
    EXPECT_FALSE(testsupport::readFile(nova).empty());
    EXPECT_TRUE(testsupport::readFile(app.file(QStringLiteral("etiquetas.prn"))).empty());

    // Twice: each choice makes a new window.
    QPointer<TFConfiguracao> segunda = FConfiguracao;
    w.Configuraes1->trigger();
    EXPECT_TRUE(segunda.isNull());
    EXPECT_NE(FConfiguracao, nullptr);
    EXPECT_EQ(services.dialogs.size(), 2);
}
