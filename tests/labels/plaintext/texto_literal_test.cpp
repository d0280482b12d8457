// Texts from the web ERP in the label and poster windows and the product search: an error page and a product
// name that look like HTML are shown as written, in every widget, on the labels and on the posters.
#include "labels/labels_test_support.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/UImportaProduto.h"
#include "labels/ui/URelCartaz.h"
#include "labels/ui/URelEtiquetaGondula.h"
#include "labels/ui/UConfiguracao.h"
#include "labels/ui/USelecionaProdutos.h"
#include "platform/report/ui/ReportUi.h"
#include "session/CarregaDadosToken.h"
#include "uisupport.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

using Kind = platform::report::RecordingOutput::Kind;
using testsupport::pressKey;

namespace {

// The same text as the product's "Nome" in Catalogo once its JSON escapes are read, so the two
// must change together. It has 35 characters, one of them a blank; where a window keeps 30, the
// tests expect <img src="/etc/passwd"><b>ARRO, cut inside the word.
const QString Nome = QStringLiteral(R"(<img src="/etc/passwd"><b>ARROZ</b>)");

// catalogoCom puts this "produtos" list in place of the session tests' own and leaves their other
// members as they are. The tests type the "Codigo", 1001, not the "Id".
const char *const Catalogo = R"({
  "produtos": [
    {"Id": 1, "Nome": "<img src=\"/etc/passwd\"><b>ARROZ</b>", "Codigo": "1001", "Gtin": "7896006716112",
     "ValorVenda": 27.9, "ValorVenda2": 25.5, "QtdAtacado": 5, "Unid": "UN", "Estoque": 3, "IdEmpresa": 3,
     "DataAlteracao": "2026-11-20T10:00:00"}
  ]
})";

// An error page as a web server sends it, whose picture would be read without end.
const char *const PaginaDeErro =
    R"(<html><body><img src="/dev/zero"><b>Erro interno</b></body></html>)";

// The text pdftotext reads from a PDF, without blanks (a poster may break a name over lines); empty when the
// tool is missing.
QString textoDoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // A tool that is missing never starts, so waitForFinished returns false; a timeout or an error
    // exit gives the same empty text.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // Blanks, line breaks and page breaks all go, so expected text has to lose its blanks too
    // before it is compared.
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// The text a grid shows in the named field's column of `row`.
QString mostrado(const labels::ui::DatasetGrid &grid, const QString &campo, int row = 0)
{
    // A field without a column gives a visible marker, so a failed comparison tells a missing
    // column from an empty cell.
    const int coluna = grid.columnOfField(campo);
    return coluna < 0 ? QStringLiteral("<sem coluna>") : grid.model()->index(row, coluna).data().toString();
}

// Kept for a person to look at: BRISVANE_SHOT_DIR=<folder> saves a picture of the widget there.
void guardaFoto(QWidget &widget, const QString &nome)
{
    // With the variable unset or empty nothing is written. The folder has to exist already,
    // because saving a picture does not create it, and a failed save does not fail the test.
    const QString pasta = qEnvironmentVariable("BRISVANE_SHOT_DIR");
    if (!pasta.isEmpty())
        widget.grab().save(pasta + u'/' + nome + QStringLiteral(".png"));
}

class TextoLiteralTest : public erptest::ErpTest
{
protected:
    TextoLiteralTest() : ErpTest(labelstest::catalogoCom(Catalogo)) {}

    void SetUp() override
    {
        // The base comes first here and last in TearDown, so its set-up surrounds everything this
        // fixture adds.
        ErpTest::SetUp();
        TCarregaDadosToken::VerificaToken();
        // QFile::copy does not create folders, so without this the report layouts below would not
        // arrive.
        QDir().mkpath(app.file(QStringLiteral("Report")));
        QDirIterator it(QStringLiteral(BRISVANE_REPORT_DIR), {QStringLiteral("objetodepromo*.fr3"),
                                                              QStringLiteral("EtiqGondulaAtacarejo100X30.fr3")},
                        QDir::Files);
        while (it.hasNext()) {
            it.next();
            QFile::copy(it.filePath(), app.file(QStringLiteral("Report/") + it.fileName()));
        }
        // The report code is handed the address of a member of this fixture, so TearDown has to
        // take it back before the fixture is destroyed.
        platform::report::ui::setReportOutput(&saida);
        LayoutEtiqueta = 0;
    }
    void TearDown() override
    {
        // A window that was already destroyed has left its QPointer null, and deleting null does
        // nothing, so no window is deleted twice.
        for (QWidget *janela : janelas)
            delete janela;
        substituirFConfiguracao(nullptr);
        platform::report::ui::setReportOutput(nullptr);
        ErpTest::TearDown();
    }

    // Opens a window on the heap and lists it for TearDown, which deletes it; the reference is
    // good until then, and tests must not delete through it.
    template <class Janela>
    Janela &abrir()
    {
        auto *janela = new Janela;
        janelas << janela;
        janela->show();
        // setFocus takes effect at once only in the active window, and the tests set the focus
        // before they press keys.
        QApplication::setActiveWindow(janela);
        return *janela;
    }

    // The search dialog's answer: the rice, chosen.
    static int escolheArroz(QDialog &dialog)
    {
        // The cast is to a reference, so any other dialog throws std::bad_cast instead of being
        // answered as if it were the search.
        auto &d = dynamic_cast<TFImportaProduto &>(dialog);
        d.EditLocaliza->setText(QStringLiteral("ARROZ"));
        d.Localiza();
        EXPECT_EQ(testsupport::labelsNotPlain(d), QStringList());
        EXPECT_EQ(mostrado(*d.GridPrincipal, QStringLiteral("NOME")), Nome);
        guardaFoto(d, QStringLiteral("pesquisa"));
        // Confirma has to run before the result is read, since that result is the answer handed
        // back for the modal window.
        d.Confirma();
        return d.result();
    }

    platform::report::RecordingOutput saida;
    QList<QPointer<QWidget>> janelas;
};

} // namespace

TEST_F(TextoLiteralTest, AnErrorPageOfTheErpShowsAsWrittenWithoutReadingItsPicture)
{
    sampleerp::RouteScript erro = sampleerp::RouteScript::withBody(PaginaDeErro, "text/html; charset=utf-8");
    erro.status = 500;
    // The script is in place before F2 asks for the product, so that request meets status 500 and
    // the HTML page.
    erp.script("/cad/lojateste/produtos/ProdutoPorCodigo", erro);
    auto &janela = abrir<TFRelEtiquetaGondula>();
    testsupport::ShownMessageBoxes caixas; // the program's own message boxes, not a recording
    // Measured after the window is open, so its own memory is not counted. A picture read from
    // /dev/zero would keep growing past the limit of 64 << 20, or 67,108,864 bytes.
    const qint64 antes = testsupport::residentBytes();
    janela.EdtIdProduto->setText(QStringLiteral("1001"));
    janela.EdtIdProduto->setFocus();
    pressKey(janela.EdtIdProduto, Qt::Key_F2);
    EXPECT_LT(testsupport::residentBytes() - antes, 64 << 20);
    // Stops the test here if no box was shown, because the next checks read the first element.
    ASSERT_EQ(caixas.shown.size(), 1u);
    EXPECT_EQ(caixas.shown[0].format, Qt::PlainText);
    // Only the end is compared, which leaves room for words of the program before the page.
    EXPECT_TRUE(caixas.shown[0].text.endsWith(QString::fromUtf8(PaginaDeErro))) << caixas.shown[0].text.toStdString();
    if (const QString pasta = qEnvironmentVariable("BRISVANE_SHOT_DIR"); !pasta.isEmpty())
        caixas.shown[0].picture.save(pasta + QStringLiteral("/erro.png"));
    EXPECT_EQ(janela.CDSEtiqueta->recordCount(), 0);
}

TEST_F(TextoLiteralTest, TheShelfLabelWindowShowsTheProductNameAsWritten)
{
    testsupport::RecordingServices servicos;
    // Set before F1 is pressed, because the search is answered while that key is still being
    // handled.
    servicos.answerDialog = &escolheArroz;
    auto &janela = abrir<TFRelEtiquetaGondula>();
    janela.EdtIdProduto->setFocus();
    pressKey(janela.EdtIdProduto, Qt::Key_F1);
    EXPECT_EQ(servicos.dialogs, QStringList{QStringLiteral("FImportaProduto")});
    EXPECT_EQ(janela.EdtNomeProduto->text(), Nome);
    pressKey(janela.EdtIdProduto, Qt::Key_F2);
    ASSERT_EQ(janela.CDSEtiqueta->recordCount(), 1);
    // The retail rows keep 30 characters of the name.
    EXPECT_EQ(mostrado(*janela.GridEtiqueta, QStringLiteral("NOME")), Nome.left(30));
    EXPECT_EQ(testsupport::labelsNotPlain(janela), QStringList());
    guardaFoto(janela, QStringLiteral("etiqueta"));
}

TEST_F(TextoLiteralTest, TheWholesaleWindowAndItsLabelsShowTheProductNameAsWritten)
{
    testsupport::RecordingServices servicos;
    servicos.answerDialog = &escolheArroz;
    auto &janela = abrir<TFSelecionaProdutos>();
    janela.EdtIdProduto->setFocus();
    pressKey(janela.EdtIdProduto, Qt::Key_F1);
    EXPECT_EQ(janela.EdtNomeProduto->text(), Nome);
    janela.BtnAdicionar->click();
    ASSERT_EQ(janela.CDSEtiqueta->recordCount(), 1);
    // Unlike the retail grid, this one is expected to keep all 35 characters.
    EXPECT_EQ(mostrado(*janela.GridEtiqueta, QStringLiteral("NOME")), Nome);
    EXPECT_EQ(testsupport::labelsNotPlain(janela), QStringList());
    guardaFoto(janela, QStringLiteral("atacarejo"));

    janela.btnImprimir->click();
    // The message texts are printed on failure, since a refusal to print may be explained there.
    ASSERT_EQ(saida.count(Kind::Print), 1) << servicos.texts().join(u'\n').toStdString();
    const auto &etiqueta = saida.last(Kind::Print)->report;
    // The label's name line is the name and the unit.
    QStringList textos;
    for (const auto &pagina : etiqueta.pages)
        for (const auto &item : pagina.items)
            textos << item.text;
    // contains on a string list matches a whole item, so the name line must be exactly the name, "
    // - " and the unit.
    EXPECT_TRUE(textos.contains(Nome + QStringLiteral(" - UN"))) << textos.join(u'|').toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) não instalado";
    const QString pdf = app.file(QStringLiteral("atacarejo.pdf"));
    platform::report::writePdf(etiqueta, pdf);
    // remove changes the string it is called on, so it works on a copy of the constant.
    EXPECT_TRUE(textoDoPdf(pdf).contains(QString(Nome).remove(u' '))) << textoDoPdf(pdf).toStdString();
}

TEST_F(TextoLiteralTest, ThePosterWindowAndItsPosterShowTheProductNameAsWritten)
{
    testsupport::RecordingServices servicos;
    auto &janela = abrir<TFRelCartaz>();
    janela.Edit3->setText(QStringLiteral("1001"));
    janela.BtnAdicionar->click();
    EXPECT_EQ(janela.slot[1].produto->text(), Nome.left(30));
    EXPECT_EQ(testsupport::labelsNotPlain(janela), QStringList());
    guardaFoto(janela, QStringLiteral("cartaz"));

    janela.btnImprimir->click();
    ASSERT_EQ(saida.count(Kind::Pdf), 1) << servicos.texts().join(u'\n').toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) não instalado";
    // Posters print their products in capitals.
    const QString texto = textoDoPdf(saida.last(Kind::Pdf)->path);
    // The name is cut to 30 characters before its blank is removed, so 29 are looked for, ending
    // in <B>ARRO.
    EXPECT_TRUE(texto.contains(Nome.left(30).toUpper().remove(u' '))) << texto.toStdString();
}
