// The whole road of a shelf label as a person takes it: Brisvane started in a folder laid out like the demo's,
// logged in to the sample ERP, a tile clicked, products added by code and GTIN, printed, and the label
// printer's stream (a file port) compared byte for byte with the layout's expected stream.
#include "labels/ui/URelEtiquetaGondula.h"
#include "platform/ui/RadioGroup.h"
#include "session/erp_fixture.h"
#include "tiles_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace tilestest;

namespace {

class PontaAPontaTest : public erptest::ErpTest
{
protected:
    PontaAPontaTest()
        : ErpTest(sampleerp::Catalogue::fromFile(testsupport::dataPath(QStringLiteral("../../tools/sample-erp/demo-catalogue.json"))))
    {
    }

    void SetUp() override
    {
        ErpTest::SetUp();
        prepararPasta(app);
        LayoutEtiqueta = 0; // as at program start
    }

    void TearDown() override
    {
        encerrarBrisvane();
        ErpTest::TearDown();
    }

    // Brisvane's own start: the real login by CNPJ against the sample ERP.
    TTelaInicial &iniciar()
    {
        TTelaInicial *w = iniciarBrisvane();
        w->show();
        return *w;
    }

    // Types a code and a quantity and presses "Adicionar (F2)".
    static void adicionar(TFRelEtiquetaGondula &janela, const QString &codigo, const QString &quantidade)
    {
        janela.EdtIdProduto->setText(codigo);
        janela.EdtQtdEtiquetas->setText(quantidade);
        testsupport::pressKey(janela.EdtIdProduto, Qt::Key_F2);
    }

    // "Imprimir Preço Varejo" ticked, two products, the rice by GTIN (two labels) and the coffee by internal
    // code, then F12.
    static void imprimirDoisProdutos(TFRelEtiquetaGondula &janela)
    {
        if (!janela.chkImprimirPreco->isChecked())
            janela.chkImprimirPreco->click();
        adicionar(janela, QStringLiteral("7891789000014"), QStringLiteral("2"));
        adicionar(janela, QStringLiteral("1007"), QStringLiteral("1"));
        ASSERT_EQ(janela.CDSEtiqueta->recordCount(), 2);
        testsupport::pressKey(janela.EdtIdProduto, Qt::Key_F12);
    }

    std::string impresso() const { return testsupport::readFile(app.file(QStringLiteral("etiquetas.prn"))); }

    testsupport::RecordingServices services;
};

// The ZPL II stream of layout 4 for the two products above (one strip per row whatever QTD holds), with the
// settings window's defaults for every key the demo's Brisvane.ini leaves out (203 dpi: 8 dots a mm). Read
// against the layout: the name at 3,3 mm (^FO24,24), "VAREJO" and the unit at 10,3 and 10,20, "R$" at 18,3,
// the price 27,90 / 18,90 in font B 40 x 60 at 18,8, the EAN-13 8 mm high at 12,61 (^FO488,96).
std::string esperado()
{
    return testsupport::readFile(testsupport::dataPath(QStringLiteral("tiles/zpl_layout4_arroz_cafe.prn")));
}

} // namespace

TEST_F(PontaAPontaTest, TheFirstTallTilePrintsTheAddedProductsOnTheLabelPrinterByteForByte)
{
    TTelaInicial &w = iniciar();
    ASSERT_EQ(w.Label1->text(), QStringLiteral("Conectado"));
    clicar(w, "Image7");
    ASSERT_NE(FRelEtiquetaGondula, nullptr);
    imprimirDoisProdutos(*FRelEtiquetaGondula);
    EXPECT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    const std::string bytes = impresso();
    ASSERT_FALSE(esperado().empty());
    EXPECT_EQ(bytes, esperado());
    // The products came from the ERP, one query each.
    int consultas = 0;
    for (const auto &r : erp.requests())
        consultas += r.path.ends_with("/produtos/ProdutoPorCodigo");
    EXPECT_EQ(consultas, 2);
}

TEST_F(PontaAPontaTest, ATileWithoutALayoutPrintsWithTheLayoutOfTheTileBefore)
{
    TTelaInicial &w = iniciar();
    clicar(w, "Image7"); // layout 4
    clicar(w, "Image9"); // 102 x 25, no layout of its own
    ASSERT_EQ(FRelEtiquetaGondula->rgTipoEtq->itemIndex(), 2);
    imprimirDoisProdutos(*FRelEtiquetaGondula);
    EXPECT_EQ(impresso(), esperado());
}

TEST_F(PontaAPontaTest, AfterTheSettingsMenuTheShelfLabelWindowPrintsThroughTheNewSettingsWindow)
{
    TTelaInicial &w = iniciar();
    clicar(w, "Image7");
    TFRelEtiquetaGondula *janela = FRelEtiquetaGondula;
    const QString nova = app.file(QStringLiteral("nova.prn"));
    gravarImpressora(nova);
    w.Configuraes1->trigger();
    ASSERT_EQ(services.dialogs.size(), 1);
    imprimirDoisProdutos(*janela);
    EXPECT_TRUE(impresso().empty());
    EXPECT_EQ(testsupport::readFile(nova), esperado());
}
