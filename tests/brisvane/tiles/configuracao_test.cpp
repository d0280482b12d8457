#include "labels/UImpressao.h"
#include "platform/dataset/MemDataset.h"
#include "tiles_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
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

// Settings files copied from Windows in capitals are the program's own: the start reads BRISVANE.INI, quietly.
// Where a file stands twice, under names differing only in letter case, the one spelled as the program spells
// it counts, and the start says so, naming both, once the message loop runs.
TEST_F(TilesTest, TheStartReadsSettingsFilesNamedInCapitalsAndTellsOfTwoSpellings)
{
    const QString brisvane = labels::brisvaneIniPath();
    ASSERT_TRUE(QFile::rename(brisvane, app.file(QStringLiteral("BRISVANE.INI"))));
    testsupport::writeFile(app.file(QStringLiteral("CONEXAO.INI")), "[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\n");
    iniciar(semLogin);
    QCoreApplication::processEvents();
    EXPECT_EQ(FConfiguracao->cbPorta->currentText(), app.file(QStringLiteral("etiquetas.prn")));
    EXPECT_EQ(FConfiguracao->cbModelo->currentText(), QStringLiteral("etqZPLII"));
    EXPECT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    encerrarBrisvane();

    // A Brisvane.ini of its own beside it, and a conexao.ini beside CONEXAO.INI.
    tilestest::gravarImpressora(app.file(QStringLiteral("outra.prn")));
    ASSERT_TRUE(QFile::exists(app.file(QStringLiteral("BRISVANE.INI"))));
    testsupport::writeFile(app.file(QStringLiteral("Brisvane.ini")), "[ETQ]\r\nPorta=propria.prn\r\nModelo=3\r\n");
    testsupport::writeFile(app.file(QStringLiteral("conexao.ini")), "[VELMOR]\r\n");
    iniciar(semLogin);
    EXPECT_TRUE(services.messages.empty()); // not before the message loop
    QCoreApplication::processEvents();
    EXPECT_EQ(FConfiguracao->cbPorta->currentText(), QStringLiteral("propria.prn"));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].icon, platform::ui::MessageIcon::Warning);
    const QString aviso = QStringLiteral("Na pasta \"%1\" há arquivos cujos nomes diferem só nas maiúsculas e "
                                         "minúsculas: %2. Os programas usam %3 e não leem %4. Apague ou renomeie o "
                                         "que não deve valer.");
    EXPECT_EQ(services.messages[0].text,
              aviso.arg(app.path(), "\"CONEXAO.INI\", \"conexao.ini\"", "\"CONEXAO.INI\"", "\"conexao.ini\"") + u'\n' +
                  aviso.arg(app.path(), "\"Brisvane.ini\", \"BRISVANE.INI\"", "\"Brisvane.ini\"", "\"BRISVANE.INI\""));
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
