// The wholesale shelf-label window against the sample ERP: the label rows of each source, the print rows and
// options, the label options in Conexao.ini, the keys and the local scale load.
#include "labels/EtiquetaAtacarejo.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/UImportaProduto.h"
#include "labels/ui/USelecionaProdutos.h"
#include "platform/dataset/MemDataset.h"
#include "platform/report/ui/ReportUi.h"
#include "scale/golden_files.h"
#include "scale/produtos_balanca.h"
#include "session/CarregaDadosToken.h"
#include "session/ConexaoIni.h"
#include "labels/labels_test_support.h"
#include "uisupport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>


using platform::dataset::MemDataset;
using sampleerp::RouteScript;
using testsupport::pressKey;

namespace {

// Each product covers one edge: 1 has a name over 60 characters and a half stock of 2.5, 2 a null
// GTIN, 57 an empty GTIN and unit with a code of letters, 4 a GTIN with a letter and a negative
// stock. Promotion 15 gives product 1 its own price of 24.9 and product 57 none. Row counts, dates
// and quantities in the tests depend on these values.
const char *const Catalogo = R"({
  "produtos": [
    {"Id": 1, "Nome": "Arroz Tipo 1 Agulhinha Longo Fino Pacote de Cinco Quilos Marca da Casa Seleção", "Codigo": "1001",
     "Gtin": "7896006716112", "ValorVenda": 27.9, "ValorVenda2": 25.5, "QtdAtacado": 5, "Unid": "PCT", "Estoque": 2.5,
     "IdEmpresa": 3, "DataAlteracao": "2026-11-20T10:00:00"},
    {"Id": 2, "Nome": "Queijo Prato kg", "Codigo": "2002", "Gtin": null, "ValorVenda": 49.9, "ValorVenda2": 46.0,
     "QtdAtacado": 3, "Unid": "KG", "Estoque": 3.5, "IdEmpresa": 3, "DataAlteracao": "2026-12-01T08:30:00"},
    {"Id": 57, "Nome": "Sacola Retornável", "Codigo": "ABC", "Gtin": "", "ValorVenda": 3.0, "Unid": "", "Estoque": 0,
     "IdEmpresa": 3, "DataAlteracao": "2026-12-05T09:00:00"},
    {"Id": 4, "Nome": "Café Torrado 500g", "Codigo": "123", "Gtin": "789A", "ValorVenda": 18.75, "ValorVenda2": 17.5,
     "QtdAtacado": 10, "Unid": "UN", "Estoque": -2, "IdEmpresa": 3, "DataAlteracao": "2026-12-06T09:00:00"}
  ],
  "promocoes": [{"IdPromocab": "15", "Descricao": "Semana do arroz", "itens": [{"Id": 1, "ValorVenda": 24.9}, {"Id": 57}]}]
})";

// The two columns of a label row that a test of the list's content needs; linhas() fills it by
// column position.
struct Linha
{
    QString nome;
    int qtd;
};

// Each test gets a fresh sample ERP serving Catalogo, a shown window and a recorder in place of
// the printer. Tests drive the window through its widgets and then read its datasets, the recorded
// messages or the requests the ERP received.
class AtacarejoTest : public erptest::ErpTest
{
protected:
    AtacarejoTest() : ErpTest(labelstest::catalogoCom(Catalogo)) {}

    void SetUp() override
    {
        ErpTest::SetUp();
        TCarregaDadosToken::VerificaToken();
        // The shipped templates, beside the program.
        QDir().mkpath(app.file(QStringLiteral("Report")));
        // The template is copied into the test's own program folder, so a test may rename or
        // delete it without touching the one in the source tree.
        QFile::copy(QStringLiteral(BRISVANE_REPORT_DIR "/EtiqGondulaAtacarejo100X30.fr3"),
                    app.file(QStringLiteral("Report/EtiqGondulaAtacarejo100X30.fr3")));
        // The report output is global to the process, so it is set here for the fixture's recorder
        // and must be reset before that recorder is destroyed.
        platform::report::ui::setReportOutput(&saida);
        janela = new TFSelecionaProdutos;
        janela->show();
        // Qt gives keyboard focus only within the active window, and the tests check focus and
        // press keys, so the window is made active by hand.
        QApplication::setActiveWindow(janela);
        // Requests made while the session and the window start are dropped, so a test can expect
        // exactly one request after its own click.
        erp.clearRequests();
    }
    void TearDown() override
    {
        // A test may already have closed and freed the window. The QPointer is then null and the
        // delete does nothing, where a plain pointer would be deleted twice.
        delete janela.data();
        // The recorder is a member of the fixture and dies after this method, so the global output
        // must stop pointing to it first, and only once the window that prints is gone.
        platform::report::ui::setReportOutput(nullptr);
        ErpTest::TearDown();
    }

    MemDataset &rows() { return *janela->CDSEtiqueta; }
    // Reads by position: column 1 is the name and column 4 the quantity, in the order ID_PRODUTO,
    // NOME, GTIN, CodigoInterno, QTD. A field put in before QTD would shift what this returns,
    // while valor() looks fields up by name.
    QList<Linha> linhas()
    {
        QList<Linha> out;
        for (int r = 0; r < rows().recordCount(); ++r)
            out.push_back({rows().valueAt(r, 1).toString(), rows().valueAt(r, 4).toInt()});
        return out;
    }
    QStringList nomes()
    {
        QStringList out;
        for (const Linha &l : linhas())
            out << l.nome;
        return out;
    }
    // Finds the column by field name and reads the given row directly, so a check does not have to
    // move the dataset to that record first. The dataset is a parameter because both the label
    // rows and the print rows are read this way.
    QVariant valor(MemDataset &d, int row, const char *campo) { return d.valueAt(row, d.fieldByName(QString::fromLatin1(campo)).index()); }

    // Goes through the edits and the button as a user would, so validation, lookup and the reset
    // of the edits all run. After a failed add the edits keep the texts given here.
    void adiciona(const QString &codigo, const QString &qtd = QStringLiteral("1"))
    {
        janela->EdtIdProduto->setText(codigo);
        janela->EdtQtdEtiquetas->setText(qtd);
        janela->BtnAdicionar->click();
    }

    testsupport::RecordingServices servicos;
    // Declared before janela and handed out by address in SetUp; it keeps each finished report, so
    // tests can count prints and read the last one.
    platform::report::RecordingOutput saida;
    // The window can free itself on close, and the QPointer turns null when it does, which is how
    // tests tell that it is gone.
    QPointer<TFSelecionaProdutos> janela;
};

TEST_F(AtacarejoTest, WindowPicture)
{
    // Two rows with different quantities, so that the picture shows a grid with content.
    adiciona(QStringLiteral("1001"), QStringLiteral("3"));
    adiciona(QStringLiteral("2002"), QStringLiteral("1"));
    janela->resize(1280, 800);
    const QImage imagem = janela->grab().toImage();
    EXPECT_FALSE(imagem.isNull());
    // Kept for a person to look at: BRISVANE_POSTER_DIR=<folder>.
    if (const QString guarda = qEnvironmentVariable("BRISVANE_POSTER_DIR"); !guarda.isEmpty())
        imagem.save(guarda + QStringLiteral("/janela_atacarejo.png"));
}

// On a 1280 x 800 and a 1920 x 1080 screen: the product box shows its whole text, the grid's columns show a
// name of 40 characters and a GTIN of 14 digits whole and all of them in sight, and the preview (the tile's
// is 640 x 192) gives way to the grid down to half its size. On a 1024 x 768 screen as well, the preview then
// above the grid, never over it.
TEST_F(AtacarejoTest, TheGridAndTheProductBoxShowTheirTextsWholeBesideThePreview)
{
    // One flat colour that can be told from the rest of the window, so paintedIn can measure the
    // area the picture takes on the screen.
    QImage figura(640, 192, QImage::Format_RGB32);
    figura.fill(Qt::red);
    const QString arquivo = app.file(QStringLiteral("preview.png"));
    ASSERT_TRUE(figura.save(arquivo));
    janela->trocarimagem(arquivo);
    const QString nomes[] = {QStringLiteral("Arroz Branco Tipo 1 Bom Grão Pacote 5 kg"),
                             QStringLiteral("ARROZ BRANCO TIPO 1 BOM GRÃO PACOTE 5 KG"),
                             QStringLiteral("Queijo Prato Fatiado Especial Kg Premium")};
    // The same window is laid out at each size in turn, so this also checks that it adapts again
    // after having been smaller.
    for (const QSize tela : {QSize(1024, 745), QSize(1280, 800), QSize(1920, 1080)}) {
        testsupport::layOutAt(*janela, tela);
        // A layout cannot shrink below its minimum, so a larger hint would push the window past
        // the edge of the screen whatever size is asked for.
        EXPECT_LE(janela->minimumSizeHint().width(), tela.width());
        const QFontMetrics fm = janela->EdtNomeProduto->fontMetrics();
        // The 4 pixels leave room for the edit's inner margins; a width equal to the text alone
        // would still cut its last letter.
        EXPECT_GT(janela->EdtNomeProduto->width(), fm.horizontalAdvance(janela->EdtNomeProduto->text()) + 4) << tela.width();
        // A line edit scrolls to keep its cursor in sight. With the cursor at the end, a text that
        // is too long would show its tail and hide its beginning.
        EXPECT_EQ(janela->EdtNomeProduto->cursorPosition(), 0);

        auto *grade = janela->GridEtiqueta;
        const QFontMetrics fg = grade->fontMetrics();
        for (const QString &nome : nomes) {
            // Guards the test data: the width check below says something about names of 40
            // characters only while each sample has exactly 40, accented letters counting as one.
            ASSERT_EQ(nome.size(), 40);
            EXPECT_GT(grade->columnWidth(grade->columnOfField(QStringLiteral("NOME"))), fg.horizontalAdvance(nome)) << nome.toStdString();
        }
        EXPECT_GT(grade->columnWidth(grade->columnOfField(QStringLiteral("GTIN"))), fg.horizontalAdvance(QStringLiteral("78917890000140")));
        int colunas = 0;
        for (int c = 0; c < grade->model()->columnCount(); ++c)
            colunas += grade->columnWidth(c);
        // The columns together must fit the visible part of the grid, or the last one could be
        // reached only by scrolling sideways.
        EXPECT_LE(colunas, grade->viewport()->width()) << tela.width();

        const QRect mostrada = testsupport::paintedIn(*janela->Image2, Qt::red);
        // 320 is half of the picture's 640 pixels, the smallest width the preview may shrink to.
        EXPECT_GE(mostrada.width(), 320) << tela.width();
        // Checks that the proportions are kept: a height of 96 gives 96 * 640 / 192 = 320. One
        // pixel of height is worth about 3.3 of width, so the tolerance of 4 covers rounding to
        // whole pixels.
        EXPECT_NEAR(mostrada.height() * 640.0 / 192.0, mostrada.width(), 4.0) << tela.width();
        EXPECT_FALSE(janela->Image2->geometry().intersects(grade->geometry())) << tela.width();
    }
}

TEST_F(AtacarejoTest, WindowAsCreated)
{
    // The constructor also sets the global pointer to the window.
    EXPECT_EQ(FSelecionaProdutos, janela.data());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Etiqueta Gôndola Atacarejo"));
    EXPECT_EQ(janela->EdtNomeProduto->text(), QStringLiteral("Aperte F1 para abrir a consulta de produtos"));
    EXPECT_EQ(janela->EdtQtdEtiquetas->text(), QStringLiteral("1"));
    EXPECT_EQ(janela->EditDataAlt->date(), QDate::currentDate());
    // The time picker starts 14 h 24 min before now.
    const int esperado = QTime::currentTime().addSecs(-14 * 3600 - 24 * 60).msecsSinceStartOfDay();
    // Both values are times of day, so near midnight they can lie on either side of it. An
    // expected 23:59:59 against a picker at 00:00:01 differs by 86398000 ms, and taking that from
    // the 86400000 ms of a day gives the true 2000.
    int diferenca = std::abs(janela->EditHora->time().msecsSinceStartOfDay() - esperado);
    diferenca = std::min(diferenca, 86400000 - diferenca);
    // The picker was set when the window was built and the expected time is taken now, so some
    // seconds of slack are needed.
    EXPECT_LT(diferenca, 5000);
    EXPECT_EQ(janela->focusWidget(), janela->EdtIdProduto);

    // Grid: hidden id, wholesale price, wholesale quantity and unit; titled columns.
    const auto *modelo = janela->GridEtiqueta->model();
    QStringList titulos;
    for (int c = 0; c < modelo->columnCount(); ++c)
        titulos << modelo->headerData(c, Qt::Horizontal).toString();
    // Only five columns are shown; the other fields stay in the dataset, where the print rows take
    // them from.
    EXPECT_EQ(titulos, (QStringList{"Nome", "GTIN", "Cod. Interno", "Qtd", "Preço"}));
    EXPECT_EQ(janela->GridEtiqueta->columnWidth(2), 150);
    // Hidden or not, each field must exist under this exact text, since the code looks fields up
    // by name. "Qtd Atacado" has a space in it.
    for (const char *campo : {"ID_PRODUTO", "NOME", "GTIN", "CodigoInterno", "QTD", "PRECO", "PrecoAtacado", "Qtd Atacado", "UNIDADE"})
        EXPECT_NE(rows().findField(QString::fromLatin1(campo)), nullptr) << campo;
    // Asked for in lower case on purpose: field names are found whatever their letter case.
    EXPECT_EQ(rows().fieldByName("gtin").size(), 15);
    EXPECT_EQ(rows().fieldByName("unidade").size(), 3);
    // One more than the longest GTIN, as the label rows: a GTIN that fills its column is no code.
    EXPECT_EQ(janela->CDSEtiquetaImp->fieldByName("GTIN").size(), 15);
}

TEST_F(AtacarejoTest, AddByCode)
{
    adiciona(QStringLiteral("1001"), QStringLiteral("7"));
    adiciona(QStringLiteral("2002"), QString());
    // 789A is the GTIN of product 4, whose code is 123, so this add finds the product by its GTIN.
    // The typed 0 is kept as 0 and not turned into the default of 1.
    adiciona(QStringLiteral("789A"), QStringLiteral("0"));
    ASSERT_EQ(rows().recordCount(), 3);
    // Names keep 60 characters; the quantity comes from the box, 1 when it is empty.
    EXPECT_EQ(valor(rows(), 0, "NOME").toString(),
              QStringLiteral("Arroz Tipo 1 Agulhinha Longo Fino Pacote de Cinco Quilos Mar"));
    EXPECT_EQ(valor(rows(), 0, "QTD").toInt(), 7);
    // The label row holds the product's id, 1, apart from its code, 1001. The print rows later
    // fill the field of the same name from the code.
    EXPECT_EQ(valor(rows(), 0, "ID_PRODUTO").toInt(), 1);
    EXPECT_EQ(valor(rows(), 0, "CodigoInterno").toString(), QStringLiteral("1001"));
    EXPECT_EQ(valor(rows(), 0, "GTIN").toString(), QStringLiteral("7896006716112"));
    EXPECT_DOUBLE_EQ(valor(rows(), 0, "PRECO").toDouble(), 27.9);
    EXPECT_DOUBLE_EQ(valor(rows(), 0, "PrecoAtacado").toDouble(), 25.5);
    EXPECT_DOUBLE_EQ(valor(rows(), 0, "Qtd Atacado").toDouble(), 5);
    EXPECT_EQ(valor(rows(), 0, "UNIDADE").toString(), QStringLiteral("PCT"));
    EXPECT_EQ(valor(rows(), 1, "QTD").toInt(), 1);
    // A null GTIN in the ERP's answer arrives as an empty text.
    EXPECT_EQ(valor(rows(), 1, "GTIN").toString(), QString());
    EXPECT_EQ(valor(rows(), 2, "QTD").toInt(), 0);
    // After each add the edits start over.
    EXPECT_EQ(janela->EdtIdProduto->text(), QString());
    EXPECT_EQ(janela->EdtQtdEtiquetas->text(), QStringLiteral("1"));
    EXPECT_EQ(janela->EdtNomeProduto->text(), QString());
    EXPECT_EQ(janela->focusWidget(), janela->EdtIdProduto);
    EXPECT_TRUE(servicos.messages.empty());
}

TEST_F(AtacarejoTest, AddByCodeFailuresKeepRowsAndEdits)
{
    // One good row first, so that the failures below can be seen to leave the list alone.
    adiciona(QStringLiteral("1001"));
    janela->EdtIdProduto->clear();
    janela->BtnAdicionar->click();
    janela->EdtIdProduto->setText(QStringLiteral("999"));
    janela->EdtQtdEtiquetas->setText(QStringLiteral("4"));
    janela->BtnAdicionar->click();
    // One message for each failure, in order: the empty code is refused with its own text and the
    // unknown code with another.
    EXPECT_EQ(servicos.texts(), (QStringList{"Informe um Codigo de Produto Válido.", "Codigo não Localizado no Sistema."}));
    EXPECT_EQ(rows().recordCount(), 1);
    // The edits start over only after a successful add; here the user can correct the code without
    // typing the quantity again.
    EXPECT_EQ(janela->EdtIdProduto->text(), QStringLiteral("999"));
    EXPECT_EQ(janela->EdtQtdEtiquetas->text(), QStringLiteral("4"));
}

TEST_F(AtacarejoTest, PriceChangeSearchReplacesRowsAndRoundsStock)
{
    // This row must be gone after the search: four rows come back, not five.
    adiciona(QStringLiteral("2002"));
    janela->EditDataAlt->setDate(QDate(2026, 11, 1));
    janela->EditHora->setTime(QTime(19, 36, 0));
    janela->BtnBuscaAlterados->click();
    const auto reqs = erp.requestsTo("/cad/lojateste/produtos/ComPrecoAlterado");
    ASSERT_EQ(reqs.size(), 1u);
    // This search sends the date and the time of the two pickers joined, unlike the search by
    // BtnPesquisar, which starts at midnight.
    EXPECT_EQ(reqs[0].queryValue("DataIni"), "2026-11-01T19:36:00");
    ASSERT_EQ(rows().recordCount(), 4);
    // Names keep 30 characters; stock 2.5 gives 2, 3.5 gives 4, 0 gives no label, a negative stock none.
    EXPECT_EQ(valor(rows(), 0, "NOME").toString(), QStringLiteral("Arroz Tipo 1 Agulhinha Longo F"));
    EXPECT_EQ((QList<int>{valor(rows(), 0, "QTD").toInt(), valor(rows(), 1, "QTD").toInt(),
                          valor(rows(), 2, "QTD").toInt(), valor(rows(), 3, "QTD").toInt()}),
              (QList<int>{2, 4, 0, -2}));

    // A failing search leaves the list empty.
    erp.script("/cad/lojateste/produtos/ComPrecoAlterado", RouteScript::withStatus(500, R"({"error":{"message":"falhou"}})"));
    janela->BtnBuscaAlterados->click();
    // The four rows of the first search are gone although the second brought nothing, so the old
    // list does not survive a failed search.
    EXPECT_EQ(rows().recordCount(), 0);
    EXPECT_EQ(servicos.messages.size(), 1u);

    // 1899-12-30 is day zero of the Delphi date type, and the window takes it as no date given: it
    // asks for one.
    janela->EditDataAlt->setDate(QDate(1899, 12, 30));
    janela->BtnBuscaAlterados->click();
    EXPECT_EQ(servicos.texts().last(),
              QStringLiteral("Informe a Data de Alteração de Preços a Partir da qual deseja Pesquisar."));
}

TEST_F(AtacarejoTest, PromotionAndChangedSinceAppend)
{
    // This row must stay first through both searches, which add to the list where the price change
    // search replaces it.
    adiciona(QStringLiteral("2002"));
    janela->BtnBuscaPromocao->click();
    // An empty promotion box ends in a message, and the row count below shows that it added
    // nothing.
    EXPECT_EQ(servicos.texts(), QStringList{"Informe o Id da Promocao que deseja Pesquisar."});

    janela->EditIdPromocao->setText(QStringLiteral("15"));
    janela->BtnBuscaPromocao->click();
    ASSERT_EQ(rows().recordCount(), 3);
    // The promotion's price of 24.9 takes the place of the catalogue's 27.9.
    EXPECT_DOUBLE_EQ(valor(rows(), 1, "PRECO").toDouble(), 24.9);
    EXPECT_EQ(valor(rows(), 1, "NOME").toString().size(), 30);
    // Quantities come from the stock here too: 2.5 rounds to 2, and the stock of 0 in the next row
    // gives 0.
    EXPECT_EQ(valor(rows(), 1, "QTD").toInt(), 2);
    EXPECT_EQ(valor(rows(), 2, "QTD").toInt(), 0);

    // Changed since the date: the time plays no part, a stock not above zero gives one label.
    janela->EditDataAlt->setDate(QDate(2026, 12, 1));
    janela->EditHora->setTime(QTime(23, 0, 0));
    janela->EdtIdProduto->setText(QStringLiteral("abc"));
    // Products 2, 57 and 4 changed on or after 1 December and product 1 did not, so three rows
    // join the three already there. Queijo Prato is then listed twice, as rows for the same
    // product are not merged.
    janela->BtnPesquisar->click();
    const auto reqs = erp.requestsTo("/cad/lojateste/ViewProdutoEssencialVO");
    ASSERT_EQ(reqs.size(), 1u);
    // The time picker stands at 23:00, yet the filter starts at midnight. Product 2, changed at
    // 08:30 that day, would be missed otherwise.
    EXPECT_EQ(reqs[0].queryValue("$filter"), "( Dataalteracao ge 2026-12-01T00:00:00 and IdEmpresa eq 3)");
    ASSERT_EQ(rows().recordCount(), 6);
    EXPECT_EQ(valor(rows(), 3, "NOME").toString(), QStringLiteral("Queijo Prato kg"));
    // A stock of 3.5 rounds to 4. The next two rows have stocks of 0 and -2, and this source
    // raises both to one label, where the promotion and price change searches keep 0 and -2.
    EXPECT_EQ(valor(rows(), 3, "QTD").toInt(), 4);
    EXPECT_EQ(valor(rows(), 4, "QTD").toInt(), 1);
    EXPECT_EQ(valor(rows(), 5, "QTD").toInt(), 1);
    // The text in the code box plays no part in this search and is left as it was.
    EXPECT_EQ(janela->EdtIdProduto->text(), QStringLiteral("abc"));
    EXPECT_EQ(janela->focusWidget(), janela->EdtIdProduto);
}

TEST_F(AtacarejoTest, DeleteRemovesTheCurrentRow)
{
    // On an empty list the click must do nothing, and the last check of the test shows that it
    // gives no message either.
    janela->BtnExcluir->click(); // nothing to delete
    adiciona(QStringLiteral("1001"));
    adiciona(QStringLiteral("2002"));
    adiciona(QStringLiteral("ABC"));
    // Rows count from 0, so this makes the second one, Queijo Prato, current; an add leaves
    // another row current.
    janela->GridEtiqueta->selectRow(1);
    janela->BtnExcluir->click();
    EXPECT_EQ(nomes(), (QStringList{valor(rows(), 0, "NOME").toString(), "Sacola Retornável"}));
    EXPECT_TRUE(servicos.messages.empty());
}

TEST_F(AtacarejoTest, PrintRows)
{
    adiciona(QStringLiteral("1001"), QStringLiteral("3"));
    adiciona(QStringLiteral("2002"), QStringLiteral("0"));
    adiciona(QStringLiteral("ABC"), QStringLiteral("1"));
    adiciona(QStringLiteral("123"), QStringLiteral("1"));
    MemDataset &imp = *janela->CDSEtiquetaImp;
    labels::atacarejo::buildPrintRows(rows(), imp);
    // Each label row is repeated as often as its quantity says: 3 + 0 + 1 + 1 = 5, with no row at
    // all for Queijo Prato.
    ASSERT_EQ(imp.recordCount(), 5);
    for (int r = 0; r < 3; ++r) {
        // In the print rows this field holds the product's code as a number, 1001, and not its id,
        // which is 1.
        EXPECT_EQ(valor(imp, r, "ID_PRODUTO").toInt(), 1001);
        EXPECT_EQ(valor(imp, r, "GTIN").toString(), QStringLiteral("7896006716112"));
        // The unit is joined to the name and the result cut to 60 characters. This name fills the
        // 60 by itself, so nothing of " - PCT" is left.
        EXPECT_EQ(valor(imp, r, "NOME").toString(),
                  QStringLiteral("Arroz Tipo 1 Agulhinha Longo Fino Pacote de Cinco Quilos Mar - PCT").left(60));
        // Each copy carries the whole quantity of its label row, not 1.
        EXPECT_EQ(valor(imp, r, "QTD").toInt(), 3);
        EXPECT_DOUBLE_EQ(valor(imp, r, "PrecoAtacado").toDouble(), 25.5);
        EXPECT_DOUBLE_EQ(valor(imp, r, "Qtd Atacado").toDouble(), 5);
        EXPECT_EQ(valor(imp, r, "UNIDADE").toString(), QStringLiteral("PCT"));
        EXPECT_EQ(valor(imp, r, "CodigoInterno").toString(), QStringLiteral("1001"));
    }
    // Neither GTIN nor code all digits: the product id; the code not a number leaves the id empty.
    EXPECT_EQ(valor(imp, 3, "GTIN").toString(), QStringLiteral("57"));
    EXPECT_TRUE(valor(imp, 3, "ID_PRODUTO").isNull());
    // The separator is added even when the product has no unit, so the name ends in " - ".
    EXPECT_EQ(valor(imp, 3, "NOME").toString(), QStringLiteral("Sacola Retornável - "));
    // A GTIN that is not digits stays when the code is digits.
    EXPECT_EQ(valor(imp, 4, "GTIN").toString(), QStringLiteral("789A"));
    EXPECT_EQ(valor(imp, 4, "ID_PRODUTO").toInt(), 123);
}

TEST_F(AtacarejoTest, PrintThroughTheWholesaleTemplate)
{
    using Kind = platform::report::RecordingOutput::Kind;
    adiciona(QStringLiteral("1001"), QStringLiteral("2"));
    adiciona(QStringLiteral("ABC"), QStringLiteral("1"));
    // The quantity box is not needed by a print, empty or not.
    janela->EdtQtdEtiquetas->clear();
    // Ticks the box; the template then prints the wholesale price and the options record reads
    // "T".
    janela->chkImprimirPrecoAtacado->click();
    pressKey(janela->EdtIdProduto, Qt::Key_F12);
    ASSERT_EQ(saida.count(Kind::Print), 1);
    const auto &impresso = saida.last(Kind::Print)->report;
    EXPECT_EQ(impresso.title, QStringLiteral("Etiqueta gôndola atacarejo 100 x 30 mm"));
    // One page for each label: two for the rice and one for the bag.
    ASSERT_EQ(impresso.pageCount(), 3);
    EXPECT_EQ(impresso.textsOf(QStringLiteral("nome")),
              (QStringList{"Arroz Tipo 1 Agulhinha Longo Fino Pacote de Cinco Quilos Mar",
                           "Arroz Tipo 1 Agulhinha Longo Fino Pacote de Cinco Quilos Mar", "Sacola Retornável - "}));
    // The barcode takes the GTIN of the print row, so the bag on page 2, without GTIN or numeric
    // code, gets its product id, 57.
    EXPECT_EQ(impresso.itemsNamed(0, QStringLiteral("barras")).value(0)->text, QStringLiteral("7896006716112"));
    EXPECT_EQ(impresso.itemsNamed(2, QStringLiteral("barras")).value(0)->text, QStringLiteral("57"));
    EXPECT_EQ(impresso.textsOf(QStringLiteral("atacado")).value(0), QStringLiteral("R$ 25,50"));
    EXPECT_EQ(janela->CDSEtiquetaImp->recordCount(), 3);
    EXPECT_EQ(janela->CDSCabRel->recordCount(), 1);
    EXPECT_EQ(janela->CDSCabRel->fieldByName("PrecoAtacado").asString(), QStringLiteral("T"));

    // Every print adds one more options record; unticked it reads "F".
    janela->chkImprimirPrecoAtacado->click();
    janela->btnImprimir->click();
    // The records pile up, and the field is read from the current one, which after a print is the
    // one just added.
    EXPECT_EQ(janela->CDSCabRel->recordCount(), 2);
    EXPECT_EQ(janela->CDSCabRel->fieldByName("PrecoAtacado").asString(), QStringLiteral("F"));
    EXPECT_TRUE(saida.last(Kind::Print)->report.textsOf(QStringLiteral("atacado")).isEmpty());
    EXPECT_TRUE(servicos.messages.empty());

    // A template copied from Windows under another letter case is the template all the same.
    ASSERT_TRUE(QFile::rename(app.file(QStringLiteral("Report/EtiqGondulaAtacarejo100X30.fr3")),
                              app.file(QStringLiteral("Report/ETIQGONDULAATACAREJO100X30.FR3"))));
    janela->btnImprimir->click();
    EXPECT_FALSE(saida.last(Kind::Print)->report.isEmpty());

    // Without the template the print raises nothing and the report is empty.
    QFile::remove(app.file(QStringLiteral("Report/ETIQGONDULAATACAREJO100X30.FR3")));
    janela->btnImprimir->click();
    // The print still reaches the output, with a report that has nothing in it, so last() returns
    // this print and not the one before.
    EXPECT_TRUE(saida.last(Kind::Print)->report.isEmpty());
    EXPECT_TRUE(servicos.messages.empty());
}

// One F12 prints once: the key again while the print dialog is open (at the text box, at the window) and the
// print button clicked meanwhile start no second print.
TEST_F(AtacarejoTest, OneKeyPressPrintsOnce)
{
    using Kind = platform::report::RecordingOutput::Kind;
    // Unlike the fixture's recorder, this output opens a print dialog, so there is a time during
    // which a second key press can arrive.
    labelstest::ModalOutput dialogo;
    platform::report::ui::setReportOutput(&dialogo);
    adiciona(QStringLiteral("1001"), QStringLiteral("2"));
    // Runs while the dialog is open: it presses F12 at the text box and at the window and clicks
    // the print button, the three ways a second print could start.
    servicos.answerDialog = labelstest::keyAgainWhileOpen(janela->EdtIdProduto, janela, Qt::Key_F12, janela->btnImprimir);
    janela->EdtIdProduto->setFocus();
    pressKey(janela->EdtIdProduto, Qt::Key_F12);
    EXPECT_EQ(dialogo.count(Kind::Print), 1);
    EXPECT_EQ(servicos.dialogs, QStringList{QStringLiteral("QPrintDialog")});
    // The block on a second print must end with the dialog, or the window could print only once in
    // its life.
    pressKey(janela->EdtIdProduto, Qt::Key_F12);
    EXPECT_EQ(dialogo.count(Kind::Print), 2);
    // dialogo is local to this test and is destroyed at its end, before TearDown, so the global
    // output must go back to the fixture's recorder here.
    platform::report::ui::setReportOutput(&saida);
}

// The strip as a PDF: the name and price read back and the barcode decodes.
TEST_F(AtacarejoTest, RealStripShowsTheProductAndItsBarcodeDecodes)
{
    // The barcode reader and the PDF tools are programs of the system, not part of the build, so
    // the test is skipped where they are not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "zbar-tools ou poppler-utils não instalados";
    adiciona(QStringLiteral("1001"), QStringLiteral("1"));
    janela->chkImprimirPrecoAtacado->click();
    janela->btnImprimir->click();
    ASSERT_EQ(saida.count(platform::report::RecordingOutput::Kind::Print), 1);
    const QString pdf = app.file(QStringLiteral("atacarejo.pdf"));
    platform::report::writePdf(saida.last(platform::report::RecordingOutput::Kind::Print)->report, pdf);
    if (const QString guarda = qEnvironmentVariable("BRISVANE_POSTER_DIR"); !guarda.isEmpty()) {
        // QFile::copy does not overwrite, so a PDF left by an earlier run has to go first.
        QFile::remove(guarda + QStringLiteral("/atacarejo.pdf"));
        QFile::copy(pdf, guarda + QStringLiteral("/atacarejo.pdf"));
    }

    // Runs a program for at most 30 seconds and returns what it wrote to standard output. A
    // program that fails to start gives an empty text, which makes the expectation on its result
    // fail.
    auto roda = [](const QString &programa, const QStringList &args) {
        QProcess p;
        p.start(programa, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The dash sends the text to standard output. simplified() turns line breaks and runs of
    // spaces into single spaces, so a name broken over two lines still matches.
    const QString texto = roda(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("Arroz Tipo 1 Agulhinha"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("25,50"))) << texto.toStdString();
    // Draws the page at 300 dots per inch, fine enough for the bars to be read. With -singlefile
    // no page number is added, so the picture is named atacarejo.png.
    roda(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), pdf, app.file(QStringLiteral("atacarejo"))});
    // The reader puts the kind of symbol before the digits, so this checks both that the 13 digits
    // are drawn as EAN-13 and that they are the product's GTIN.
    EXPECT_EQ(roda(QStringLiteral("zbarimg"), {QStringLiteral("-q"), app.file(QStringLiteral("atacarejo.png"))}).trimmed(),
              QStringLiteral("EAN-13:7896006716112"));
}

TEST(AtacarejoRows, GtinFallbacksAndProductId)
{
    // Works on the two datasets alone, without window or ERP, so odd codes can be tried that the
    // sample catalogue does not have.
    MemDataset rows, imp;
    labels::atacarejo::defineLabelRows(rows);
    labels::atacarejo::definePrintRows(imp);
    // The GTIN "null" counts as none and gives way to the code, 456. With both empty the barcode
    // text stays empty and the id 9 is not used. "-5" is a number, so it fills ID_PRODUTO, but its
    // sign means it is not all digits, so the GTIN "ABC" gives way to the id 12.
    struct Caso
    {
        QString gtin, codigo;
        int id;
        QString gtinImpresso;
        QVariant idImpresso;
    } casos[] = {
        {"null", "456", 8, "456", 456},
        {"", "", 9, "", QVariant()},
        {"", "99999999999", 10, "99999999999", QVariant()}, // beyond the 32-bit range
        {"7891", "X1", 11, "7891", QVariant()},
        {"ABC", "-5", 12, "12", -5},
    };
    for (const Caso &c : casos) {
        TViewProdutoEssencialVO p;
        p.Id = c.id;
        p.Gtin = c.gtin;
        p.Codigo = c.codigo;
        // A quantity of 1 gives one print row for each case, so print row r belongs to casos[r] in
        // the loop below.
        labels::atacarejo::appendLabelRow(rows, p, labels::atacarejo::Origem::PorCodigo, QStringLiteral("1"));
    }
    labels::atacarejo::buildPrintRows(rows, imp);
    ASSERT_EQ(imp.recordCount(), int(std::size(casos)));
    for (int r = 0; r < imp.recordCount(); ++r) {
        EXPECT_EQ(imp.valueAt(r, imp.fieldByName("GTIN").index()).toString(), casos[r].gtinImpresso) << r;
        // An invalid QVariant in the table means that the field must be empty, not zero:
        // 99999999999 does not fit the 32-bit field, yet stays whole as barcode text.
        EXPECT_EQ(imp.valueAt(r, imp.fieldByName("ID_PRODUTO").index()), casos[r].idImpresso) << r;
    }
}

TEST(AtacarejoRows, TextsKeepToTheSingleBytePage)
{
    MemDataset rows;
    labels::atacarejo::defineLabelRows(rows);
    TViewProdutoEssencialVO p;
    // The accented letter and the long dash exist in the Windows-1252 page and stay. The cup and
    // the face do not, and each becomes one question mark, even the face, which takes two units in
    // a QString.
    p.Nome = QStringLiteral("Café ☕ Especial 😀 – 500g");
    p.Unid = QStringLiteral("Ω");
    labels::atacarejo::appendLabelRow(rows, p, labels::atacarejo::Origem::PorCodigo, QStringLiteral("1"));
    EXPECT_EQ(rows.fieldByName("NOME").asString(), QStringLiteral("Café ? Especial ? – 500g"));
    EXPECT_EQ(rows.fieldByName("UNIDADE").asString(), QStringLiteral("?"));
}

TEST(AtacarejoRows, StockRoundsHalfToEven)
{
    using labels::atacarejo::roundStock;
    // A half goes to the even neighbour, so 2.5 goes down and 3.5 goes up. Rounding halves upward
    // would give 3 and 4.
    EXPECT_EQ(roundStock(2.5), 2);
    EXPECT_EQ(roundStock(3.5), 4);
    EXPECT_EQ(roundStock(-0.5), 0);
    EXPECT_EQ(roundStock(7.49), 7);
    // A stock beyond the int range stops at the largest int. Converting such a double directly is
    // undefined in C++.
    EXPECT_EQ(roundStock(1e12), std::numeric_limits<int>::max());
}

TEST_F(AtacarejoTest, OptionsWrittenOnClickAndReadOnShow)
{
    // Each click writes its option to the ini file at once, with no save step. The wholesale box
    // is clicked twice, so "T" is written and then replaced by "F".
    janela->chkImprimirPreco->click();
    janela->chkImprimirPrecoAtacado->click();
    janela->chkImprimirPrecoAtacado->click();
    EXPECT_EQ(ConexaoIni::Le(ConexaoIni::SecaoGerais, "ImprimirPreco"), QStringLiteral("T"));
    EXPECT_EQ(ConexaoIni::Le(ConexaoIni::SecaoGerais, "ImprimirPrecoAtacado"), QStringLiteral("F"));
    // An option that was not clicked has no entry, so showing the window does not write defaults.
    EXPECT_EQ(ConexaoIni::Le(ConexaoIni::SecaoGerais, "ImprimirNomeFantasia"), QString());

    ConexaoIni::Grava(ConexaoIni::SecaoGerais, "ImprimirNomeFantasia", "T");
    // Only a capital "T" counts as ticked; the lower case one leaves the box empty further down.
    ConexaoIni::Grava(ConexaoIni::SecaoGerais, "ImprimirLocalData", "t");
    ConexaoIni::Grava(ConexaoIni::SecaoGerais, "ImprimirPreco", "F");
    QPointer<TFSelecionaProdutos> outra = new TFSelecionaProdutos;
    // The options are read when a window is shown, so this new window sees what was just written
    // to the file.
    outra->show();
    EXPECT_TRUE(outra->chkImprimirNomeFantasia->isChecked());
    EXPECT_FALSE(outra->chkLocalData->isChecked());
    EXPECT_FALSE(outra->chkImprimirPreco->isChecked());
    EXPECT_FALSE(outra->chkImprimirPrecoAtacado->isChecked());
    // Loading must not write back: setting the boxes from the file leaves the odd "t" as it was.
    EXPECT_EQ(ConexaoIni::Le(ConexaoIni::SecaoGerais, "ImprimirLocalData"), QStringLiteral("t"));
    outra->close();
    // Closing only schedules the deletion, and no event loop runs in the test, so the pending
    // delete has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(outra.isNull());
    // The global pointer is null once the second window is gone, though the fixture's first window
    // still exists.
    EXPECT_EQ(FSelecionaProdutos, nullptr);
}

TEST_F(AtacarejoTest, KeysActAsTheButtons)
{
    janela->EdtIdProduto->setFocus();
    janela->EdtIdProduto->setText(QStringLiteral("1001"));
    // F2 acts as the add button and F4 as the delete button, both while the focus is in the code
    // box.
    pressKey(janela->EdtIdProduto, Qt::Key_F2);
    EXPECT_EQ(rows().recordCount(), 1);
    pressKey(janela->EdtIdProduto, Qt::Key_F4);
    EXPECT_EQ(rows().recordCount(), 0);
    // Delete is the edit's own key here.
    adiciona(QStringLiteral("1001"));
    pressKey(janela->EdtIdProduto, Qt::Key_Delete);
    // The row is still there: in a text box Delete belongs to the text, and only F4 removes a row.
    EXPECT_EQ(rows().recordCount(), 1);
}

TEST_F(AtacarejoTest, F1OpensTheProductSearchAndFillsTheCodeBox)
{
    // Called in place of showing the dialog, so it plays the user: it searches, confirms and
    // returns the result. The cast to a reference throws if a dialog of another type is opened.
    servicos.answerDialog = [](QDialog &dialog) {
        auto &d = dynamic_cast<TFImportaProduto &>(dialog);
        // The search mode is a global that must be set before the dialog opens, so it is checked
        // from inside.
        EXPECT_EQ(ModoPesquisaProduto, QStringLiteral("NFNao"));
        d.EditLocaliza->setText(QStringLiteral("sacola"));
        d.Localiza();
        d.Confirma();
        return d.result();
    };
    // From the promotion box too; the code box gets the product, the promotion box keeps its text.
    janela->EditIdPromocao->setText(QStringLiteral("15"));
    janela->EditIdPromocao->setFocus();
    pressKey(janela->EditIdPromocao, Qt::Key_F1);
    EXPECT_EQ(servicos.dialogs, QStringList{QStringLiteral("FImportaProduto")});
    EXPECT_EQ(janela->EdtIdProduto->text(), QStringLiteral("ABC"));
    EXPECT_EQ(janela->EdtNomeProduto->text(), QStringLiteral("Sacola Retornável"));
    EXPECT_EQ(janela->EditIdPromocao->text(), QStringLiteral("15"));
    EXPECT_EQ(janela->focusWidget(), janela->EdtIdProduto);
    // Choosing a product only fills the code and name boxes; the row comes with the add.
    EXPECT_EQ(rows().recordCount(), 0);

    // Cancelled: nothing changes.
    servicos.answerDialog = nullptr;
    janela->EdtIdProduto->clear();
    pressKey(janela->EdtIdProduto, Qt::Key_F1);
    // The dialog did open a second time, so the empty code box comes from the cancel and not from
    // a key that was ignored.
    EXPECT_EQ(servicos.dialogs.size(), 2);
    EXPECT_EQ(janela->EdtIdProduto->text(), QString());
}

TEST_F(AtacarejoTest, ScaleLoadWritesTheItemFileFromMidnightOfTheDate)
{
    const char *rota = "/cad/lojateste/ViewProdutoEssencialVO";
    // Replaces the route's usual answer with the products made for the scale, whose item file is
    // known in advance.
    erp.script(rota, RouteScript::withBody(scaletest::ProdutosBalanca.toStdString()));
    janela->EditDataAlt->setDate(QDate(2026, 12, 1));
    // A time other than midnight, to show that the filter below leaves it out.
    janela->EditHora->setTime(QTime(19, 36, 12));
    janela->BtnBalanca->click();
    const auto reqs = erp.requestsTo(rota);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].queryValue("$filter"),
              "( Dataalteracao ge 2026-12-01T00:00:00 and IdEmpresa eq 3 and CodigoBalanca gt 0 )");
    // Compares the files written to the Balanca folder with the stored ones, so a change to the
    // item format must come with new stored files.
    scaletest::expectGoldenFiles("controller_txitens", app.file(QStringLiteral("Balanca")));
    EXPECT_TRUE(servicos.messages.empty());
    EXPECT_EQ(janela->focusWidget(), janela->EdtIdProduto);

    // With no product for the scale the user gets a message. It is the only one in the list, so
    // the first load gave none.
    erp.script(rota, RouteScript::withBody(R"({"value": []})"));
    janela->BtnBalanca->click();
    EXPECT_EQ(servicos.texts(), QStringList{"Não foram informados os produtos para a geração!"});
}

TEST_F(AtacarejoTest, PictureFromTheTile)
{
    const QString falta = app.file(QStringLiteral("imagens/nao-existe.png"));
    janela->trocarimagem(falta);
    // A missing file is reported with its full path and raises no error in the caller.
    EXPECT_EQ(servicos.texts(), QStringList{QStringLiteral("Imagem não encontrada: ") + falta});

    QImage imagem(20, 10, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    const QString arquivo = app.file(QStringLiteral("preview.png"));
    ASSERT_TRUE(imagem.save(arquivo));
    janela->trocarimagem(arquivo);
    EXPECT_EQ(servicos.messages.size(), 1u);
    // The label holds the picture at the file's own size of 20 x 10, not a copy scaled to the
    // space it has.
    EXPECT_EQ(janela->Image2->pixmap().size(), QSize(20, 10));
}

TEST_F(AtacarejoTest, HomeClosesAndFreesTheWindow)
{
    // "Configurações" carries no action here.
    janela->Configuraes1->trigger();
    EXPECT_TRUE(servicos.dialogs.isEmpty());
    EXPECT_FALSE(janela.isNull());
    // Home closes the window, which then frees itself once the pending delete is delivered. The
    // fixture's TearDown finds the QPointer null.
    janela->Home1->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(FSelecionaProdutos, nullptr);
}

} // namespace

// Quantities from stock become print rows only up to what one print allows, for a row and for the whole;
// beyond it nothing is written and the message names the product and the count.
TEST(AtacarejoRows, PrintRowsStopAtTheLabelLimit)
{
    // Stocks of 70000 and 30001 are each within the limit but make 100001 together, so the message
    // names the product that passed it and its share. 3e9 is first cut to the largest int, which
    // is the count shown. The last case, exactly 100000, must still print.
    const struct
    {
        const char *nome;
        // One product for each stock: the first is "Item 1" with code 100, the second "Item 2"
        // with code 101.
        std::vector<double> estoques;
        QString erro;
        // Zero even when an earlier row was within the limit, as the 2 of the first case is: the
        // counts must be checked before the first print row is written.
        int linhasImpressas;
    } casos[] = {
        {"a row beyond the limit", {2, 100001},
         QStringLiteral("O produto \"Item 2\" pede 100.001 etiquetas; uma impressão aceita no máximo 100.000. "
                        "Nada foi impresso."),
         0},
        {"the largest stock", {3e9},
         QStringLiteral("O produto \"Item 1\" pede 2.147.483.647 etiquetas; uma impressão aceita no máximo "
                        "100.000. Nada foi impresso."),
         0},
        {"the whole beyond the limit", {70000, 30001},
         QStringLiteral("A impressão pede 100.001 etiquetas até o produto \"Item 2\" (30.001 dele); uma "
                        "impressão aceita no máximo 100.000. Nada foi impresso."),
         0},
        {"the whole at the limit", {70000, 30000}, QString(), 100000},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        MemDataset rows, imp;
        labels::atacarejo::defineLabelRows(rows);
        labels::atacarejo::definePrintRows(imp);
        for (size_t i = 0; i < c.estoques.size(); ++i) {
            TViewProdutoEssencialVO p;
            p.Id = int(i) + 1;
            p.Codigo = QString::number(100 + i);
            p.Nome = QStringLiteral("Item %1").arg(i + 1);
            p.Estoque = c.estoques[i];
            // The promotion source takes its quantity from the stock, so no typed quantity is
            // passed.
            labels::atacarejo::appendLabelRow(rows, p, labels::atacarejo::Origem::Promocao);
        }
        const QString erro = testsupport::messageOf([&] { labels::atacarejo::buildPrintRows(rows, imp); });
        // An empty erro means that no exception is expected. What messageOf returns then is taken
        // from a call that does nothing, so the test does not depend on that text.
        EXPECT_EQ(erro, c.erro.isEmpty() ? testsupport::messageOf([] {}) : c.erro);
        EXPECT_EQ(imp.recordCount(), c.linhasImpressas);
    }
}
