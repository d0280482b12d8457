/*
 * Runs the shelf label window from collecting rows to the printed result. Rows come from the
 * sample ERP by code, price change or promotion into CDSEtiqueta; F12 or the print button then
 * sends them either as printer commands to a captured port or, with model "0", through report
 * templates to a recording output. The fixtures build on one another: JanelaTest opens the window
 * and collects rows, ImpressaoJanelaTest adds a settings window with a captured printer, and
 * RelatorioJanelaTest installs the templates. Window, settings window and layout number are
 * globals, and options live in two ini files, so set-up and tear-down order matters.
 */
#include "gondola_fixture.h"
#include "labels/ConfiguracaoETQ.h"
#include "labels/UImpressao.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/UConfiguracao.h"
#include "labels/PortasCapturadas.h"
#include "labels/labels_test_support.h"
#include "labels/ui/UImportaProduto.h"
#include "labels/ui/URelEtiquetaGondula.h"
#include "platform/device/CapturingPort.h"
#include "platform/format.h"
#include "platform/ini.h"
#include "platform/report/ui/ReportUi.h"
#include "platform/ui/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

using gondola::GondolaTest;
using platform::dataset::MemDataset;
using testsupport::pressKey;

namespace {

// Holds the window through a QPointer, so a test may delete or close it itself and tear-down still
// works. The settings window is not created here; the tests that need one install it.
class JanelaTest : public GondolaTest
{
protected:
    void SetUp() override
    {
        GondolaTest::SetUp();
        // A global that outlives the window: without this, a layout of 4 set by one test would be
        // in force in the next, and a tile that leaves the layout alone would print with it.
        LayoutEtiqueta = 0;
    }
    void TearDown() override
    {
        // The pointer is null when the test has already deleted or closed the window, and deleting
        // null does nothing. The window goes before the settings window, and both before the base
        // fixture is taken down.
        delete w.data();
        substituirFConfiguracao(nullptr);
        GondolaTest::TearDown();
    }

    // The window as a tile opens it.
    TFRelEtiquetaGondula &abrir(int tipo = 0)
    {
        w = new TFRelEtiquetaGondula;
        FRelEtiquetaGondula = w;
        w->show();
        // The radio group is hidden in the window, so no test can click it; the label type is set
        // from code, as index 0 to 10.
        w->rgTipoEtq->setItemIndex(tipo);
        return *w;
    }

    // Turns each row into one string such as "1001|7896006716112|27.9|4|ARROZ TIPO 1 PACOTE CINCO
    // QUIL|PC|1": code, GTIN, price, quantity, name, unit and id. By default the two wholesale
    // fields after them are left out. Prices appear as stored, not as the grid formats them.
    QStringList linhas(int primeiros = 7) const
    {
        QStringList out;
        const MemDataset &d = *w->CDSEtiqueta;
        for (int r = 0; r < d.recordCount(); ++r) {
            QStringList campos;
            for (int f = 0; f < primeiros; ++f)
                campos << d.valueAt(r, f).toString();
            out << campos.join(u'|');
        }
        return out;
    }

    void adicionar(const QString &codigo, const QString &qtd = QStringLiteral("1"))
    {
        w->EdtIdProduto->setText(codigo);
        w->EdtQtdEtiquetas->setText(qtd);
        // The key press goes to the code box, so the row is added along the keyboard path; the
        // button has its own test.
        w->EdtIdProduto->setFocus();
        pressKey(w->EdtIdProduto, Qt::Key_F2);
    }

    void buscarAlterados(const QDate &desde, const QString &qtd = QStringLiteral("2"))
    {
        w->EditDataAlt->setDate(desde);
        // Midnight makes changes of the whole day count. The default quantity of 2 differs from
        // the 1 that adicionar() uses, so a row shows which of the two produced it.
        w->EditHora->setTime(QTime(0, 0));
        w->EdtQtdEtiquetas->setText(qtd);
        w->BtnBuscaAlterados->click();
    }

    // Writes straight to Brisvane.ini, as if the settings had been saved earlier. It has to run
    // before a settings window is created if that window is to open with this model.
    void setModelo(const QString &modelo, const QString &porta = QStringLiteral("captura"))
    {
        platform::IniFile ini(labels::brisvaneIniPath());
        ini.writeString(labels::SecaoETQ, labels::ChaveETQ::Modelo, modelo);
        ini.writeString(labels::SecaoETQ, labels::ChaveETQ::Porta, porta);
    }

    QString gerais(const QString &chave) { return ConexaoIni::Le(ConexaoIni::SecaoGerais, chave); }

    // Turns null by itself when the window is destroyed, which the closing test relies on.
    QPointer<TFRelEtiquetaGondula> w;
};

// Expected rows in the form linhas() gives, with %1 in the place of the quantity: Arroz.arg(4) is
// the rice with four labels.
const QString Arroz = QStringLiteral("1001|7896006716112|27.9|%1|ARROZ TIPO 1 PACOTE CINCO QUIL|PC|1");
// Names are cut to 30 characters. "Queijo Prato Fatiado Especial Kg Premium" keeps its first 30,
// which end in the space after "Especial"; that trailing space is part of the expected row.
const QString Queijo = QStringLiteral("2002||49.9|%1|Queijo Prato Fatiado Especial |KG|2");
const QString Feijao = QStringLiteral("3|78912342|8.49|%1|Feijão Carioca 1kg|UN|3");
// A code that is not a number and no GTIN: its barcode falls back to the id, as the PDF test at
// the end shows.
const QString Sabao = QStringLiteral("ABC||12.5|%1|Sabão em Pó|UN|4");
// Begins with an empty field because this product has a GTIN but no internal code.
const QString Vinagre = QStringLiteral("|7891234567895|3.2|%1|Vinagre|UN|5");

} // namespace

TEST_F(JanelaTest, OpensWithTheDatePickersTheStoredHeightAndTheGridTitles)
{
    ConexaoIni::Grava(ConexaoIni::SecaoGerais, QStringLiteral("AlturaEtq"), QStringLiteral("5"));
    // Taken before the window opens, so the picker's time can only be equal or slightly later,
    // which the tolerance of 2 seconds below allows for.
    const QDateTime antes = QDateTime::currentDateTime();
    auto &j = abrir();
    EXPECT_EQ(j.windowTitle(), QStringLiteral("Etiqueta Gondula"));
    EXPECT_EQ(j.EditDataAlt->date(), antes.date());
    // The time picker opens 14 hours and 24 minutes behind the clock, as a time of day only: at
    // 20:00 it shows 05:36, and at 10:00 it shows 19:36 although the date picker still says today.
    const int segundos = QTime(0, 0).secsTo(antes.addSecs(-14 * 3600 - 24 * 60).time());
    EXPECT_LE(std::abs(QTime(0, 0).secsTo(j.EditHora->time()) - segundos), 2);
    EXPECT_EQ(j.EditAlturaEtq->text(), QStringLiteral("5"));
    EXPECT_EQ(j.focusWidget(), j.EdtIdProduto);
    EXPECT_EQ(j.EdtQtdEtiquetas->text(), QStringLiteral("1"));
    EXPECT_EQ(j.EdtNomeProduto->text(), QStringLiteral("Aperte F1 para abrir a consulta de produtos"));
    EXPECT_FALSE(j.cbLinhas->isChecked());
    EXPECT_TRUE(j.cbValor->isChecked());
    // isHidden() tells whether the control itself was hidden, whatever its parents' state, so it
    // fits controls that must be out of the window on purpose.
    EXPECT_TRUE(j.rgTipoEtq->isHidden());
    EXPECT_TRUE(j.chkLocalData->isHidden());
    EXPECT_FALSE(j.chkImprimirPreco->isHidden());
    QStringList titulos;
    for (int c = 0; c < j.GridEtiqueta->model()->columnCount(); ++c)
        titulos << j.GridEtiqueta->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos.join(u','), QStringLiteral("Cod. Interno,GTIN,Preço,Qtde,Produto,Unidade,ID,PrecoAtacado,Qtd Atacado"));
}

TEST_F(JanelaTest, WithoutAStoredHeightTheBoxOpensEmpty)
{
    // An absent key leaves the box blank instead of showing 0, so the person has to enter a height
    // before a template print, which refuses a blank one.
    EXPECT_EQ(abrir().EditAlturaEtq->text(), QString());
}

TEST_F(JanelaTest, AddingByCodeOrGtinAppendsTheRowAndClearsTheEntry)
{
    // Label type 3 is one where searches take the quantity from the stock. Using it here shows
    // that a product added by hand keeps the typed quantity even so.
    auto &j = abrir(3);
    adicionar(QStringLiteral("1001"), QStringLiteral("4"));
    // The same box takes a GTIN; the product is found and its row carries the internal code 3.
    adicionar(QStringLiteral("78912342"));
    adicionar(QStringLiteral("2002"), QString()); // an empty quantity counts 1
    EXPECT_EQ(linhas(), (QStringList{Arroz.arg(4), Feijao.arg(1), Queijo.arg(1)})); // never the stock
    EXPECT_EQ(j.EdtIdProduto->text(), QString());
    EXPECT_EQ(j.EdtNomeProduto->text(), QString());
    // The first row was added with 4, so the box really was set back to 1 and did not just stay
    // there.
    EXPECT_EQ(j.EdtQtdEtiquetas->text(), QStringLiteral("1"));
    EXPECT_EQ(j.focusWidget(), j.EdtIdProduto);
    EXPECT_EQ(j.GridEtiqueta->model()->rowCount(), 3);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(erp.requestsTo("/cad/lojateste/produtos/ProdutoPorCodigo").back().queryValue("Codigo"), "2002");
}

TEST_F(JanelaTest, AddingByCodeRefusesAnEmptyOrUnknownCodeAndKeepsTheRows)
{
    auto &j = abrir();
    adicionar(QStringLiteral("1001"));
    j.EdtIdProduto->clear();
    // Here the add goes through the button, with the box emptied first: the empty code is refused
    // with a message of its own, before the unknown code of the next line.
    j.BtnAdicionar->click();
    adicionar(QStringLiteral("999999"), QStringLiteral("7"));
    EXPECT_EQ(services.texts(), (QStringList{QStringLiteral("Informe um Codigo de Produto Válido."),
                                             QStringLiteral("Codigo não Localizado no Sistema.")}));
    EXPECT_EQ(linhas(), QStringList{Arroz.arg(1)});
    EXPECT_EQ(j.EdtIdProduto->text(), QStringLiteral("999999")); // the entry stays for a correction
    EXPECT_EQ(j.EdtQtdEtiquetas->text(), QStringLiteral("7"));
}

TEST_F(JanelaTest, PriceChangesReplaceTheRowsWithTheStockRuleFromLabelTypeTwo)
{
    const struct
    {
        // The typed quantity is 2. For type 3 the stock replaces it where it applies: 7.5 gives 8
        // labels and 6.5 gives 6, halves going to the even number, and the other three products
        // keep the 2. Types 0 and 1 give 2 throughout.
        int tipo;
        QStringList esperadas;
    } casos[] = {
        {3, {Arroz.arg(8), Queijo.arg(6), Feijao.arg(2), Sabao.arg(2), Vinagre.arg(2)}},
        {0, {Arroz.arg(2), Queijo.arg(2), Feijao.arg(2), Sabao.arg(2), Vinagre.arg(2)}},
        {1, {Arroz.arg(2), Queijo.arg(2), Feijao.arg(2), Sabao.arg(2), Vinagre.arg(2)}},
    };
    for (const auto &c : casos) {
        abrir(c.tipo);
        // This row must be gone afterwards: the search replaces the list, so the rice appears
        // once, with the searched quantity instead of 1.
        adicionar(QStringLiteral("1001"));
        buscarAlterados(QDate(2026, 11, 30));
        EXPECT_EQ(linhas(), c.esperadas) << c.tipo;
        // The next round opens its window on a new, empty list.
        delete w.data();
    }
    // The request of the last round; its time part is the midnight that buscarAlterados() sets.
    const auto req = erp.requestsTo("/cad/lojateste/produtos/ComPrecoAlterado").back();
    EXPECT_EQ(req.queryValue("DataIni"), "2026-11-30T00:00:00");
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(JanelaTest, PriceChangesStartAtTheDateAndTimeOfThePickers)
{
    auto &j = abrir(0);
    j.EditDataAlt->setDate(QDate(2026, 12, 2));
    j.EditHora->setTime(QTime(9, 15, 30));
    j.BtnBuscaAlterados->click();
    EXPECT_EQ(erp.requestsTo("/cad/lojateste/produtos/ComPrecoAlterado").back().queryValue("DataIni"), "2026-12-02T09:15:30");
    EXPECT_EQ(j.CDSEtiqueta->recordCount(), 3); // 3, 4 and 5 changed after that moment

    j.EditDataAlt->setDate(j.EditDataAlt->minimumDate()); // day 0: no date
    j.BtnBuscaAlterados->click();
    EXPECT_EQ(services.texts(),
              QStringList{QStringLiteral("Informe a Data de Alteração de Preços a Partir da qual deseja Pesquisar.")});
    // The refusal comes before the list is touched, so the three rows of the search before it
    // stay.
    EXPECT_EQ(j.CDSEtiqueta->recordCount(), 3);
}

TEST_F(JanelaTest, APromotionAppendsItsProductsToTheRows)
{
    auto &j = abrir(3);
    // A row that is already there, with a quantity found nowhere else in the test, to show that a
    // promotion adds behind the rows instead of replacing them as the price-change search does.
    adicionar(QStringLiteral("78912342"), QStringLiteral("5"));
    j.BtnBuscaPromocao->click();
    EXPECT_EQ(services.texts(), QStringList{QStringLiteral("Informe o Id da Promocao que deseja Pesquisar.")});
    j.EditIdPromocao->setText(QStringLiteral("15"));
    j.EdtQtdEtiquetas->setText(QStringLiteral("3"));
    j.BtnBuscaPromocao->click();
    // The promotion's price of 24.9 takes the place of the normal 27.9. The quantity is 8 from the
    // stock of 7.5, not the 3 typed, because label type 3 follows the stock.
    const QString arrozPromocao = QStringLiteral("1001|7896006716112|24.9|8|ARROZ TIPO 1 PACOTE CINCO QUIL|PC|1");
    EXPECT_EQ(linhas(), (QStringList{Feijao.arg(5), arrozPromocao, Queijo.arg(6)}));
    EXPECT_EQ(erp.requestsTo("/cad/lojateste/produtos/EmPromocao").back().queryValue("IdPromocab"), "15");
    EXPECT_EQ(j.EdtQtdEtiquetas->text(), QStringLiteral("1"));
}

TEST_F(JanelaTest, AFailedQueryShowsItsMessageAndLeavesTheCollectedRowsUntouched)
{
    auto &j = abrir(3);
    adicionar(QStringLiteral("1001"));
    adicionar(QStringLiteral("2002"));
    // The reference for the comparisons below: two rows that none of the three failing queries may
    // change.
    const QStringList antes = linhas();
    const auto falha = sampleerp::RouteScript::withStatus(503, R"({"error":{"message":"Servidor em manutenção"}})");
    erp.script("/cad/lojateste/produtos/ComPrecoAlterado", falha);
    erp.script("/cad/lojateste/produtos/EmPromocao", falha);
    // The important case of the two: this search replaces the rows when it succeeds, so they may
    // only be cleared once a good reply is in.
    buscarAlterados(QDate(2026, 11, 30));
    j.EditIdPromocao->setText(QStringLiteral("15"));
    j.BtnBuscaPromocao->click();
    ASSERT_EQ(services.messages.size(), 2u);
    for (const auto &m : services.messages)
        EXPECT_FALSE(m.text.isEmpty());
    EXPECT_EQ(linhas(), antes);
    // The promotion id stays in its box, so the person can try again without typing it once more.
    EXPECT_EQ(j.EditIdPromocao->text(), QStringLiteral("15"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A query that gets no reply at all: the same.
    erp.stop();
    adicionar(QStringLiteral("78912342"));
    // One message more than before, so a server that cannot be reached is reported too and not
    // taken for an unknown product with no trace.
    EXPECT_EQ(services.messages.size(), 3u);
    EXPECT_EQ(linhas(), antes);
}

TEST_F(JanelaTest, DeleteRemovesTheCurrentRowOnlyOutsideTextEntryAndNothingOnAnEmptyList)
{
    auto &j = abrir();
    // An empty list: neither the key nor the button does anything, and nothing is shown.
    j.GridEtiqueta->setFocus();
    pressKey(j.GridEtiqueta, Qt::Key_Delete);
    pressKey(j.GridEtiqueta, Qt::Key_F4);
    EXPECT_TRUE(services.messages.empty());

    adicionar(QStringLiteral("1001"));
    adicionar(QStringLiteral("2002"));
    adicionar(QStringLiteral("78912342"));
    // Makes the second row, the cheese, current, so the deletion below is seen to take the current
    // row and not the first or last.
    j.CDSEtiqueta->setRecNo(2);
    // In a text box Delete edits the text.
    j.EdtIdProduto->setText(QStringLiteral("12"));
    // With the cursor in front of "12", Delete removes the "1" and leaves "2". The row count shows
    // that the window did not take the key as well.
    j.EdtIdProduto->setCursorPosition(0);
    pressKey(j.EdtIdProduto, Qt::Key_Delete);
    EXPECT_EQ(j.EdtIdProduto->text(), QStringLiteral("2"));
    EXPECT_EQ(j.CDSEtiqueta->recordCount(), 3);

    j.GridEtiqueta->setFocus();
    pressKey(j.GridEtiqueta, Qt::Key_Delete);
    EXPECT_EQ(linhas(), (QStringList{Arroz.arg(1), Feijao.arg(1)}));
    // F4 deletes from anywhere, also from a text box.
    j.EdtIdProduto->setFocus();
    // Two rows are left at this point; F4 brings them to 1 and the button to 0.
    pressKey(j.EdtIdProduto, Qt::Key_F4);
    EXPECT_EQ(j.CDSEtiqueta->recordCount(), 1);
    j.BtnExcluir->click();
    EXPECT_EQ(j.CDSEtiqueta->recordCount(), 0);
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(JanelaTest, TheGridEditsTheRows)
{
    auto &j = abrir();
    adicionar(QStringLiteral("1001"));
    auto *m = j.GridEtiqueta->model();
    // The grid formats the price as "27,90" while the row keeps the number 27.9, which is why
    // linhas() below still shows 27.9.
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), QStringLiteral("27,90"));
    // Columns 3 and 4 are the quantity and the name. Editing through the model, as the grid's
    // editors do, must end up in CDSEtiqueta, since that dataset is what gets printed.
    EXPECT_TRUE(m->setData(m->index(0, 3), 12));
    EXPECT_TRUE(m->setData(m->index(0, 4), QStringLiteral("ARROZ NOVO")));
    EXPECT_EQ(linhas(), QStringList{QStringLiteral("1001|7896006716112|27.9|12|ARROZ NOVO|PC|1")});
}

TEST_F(JanelaTest, TheOptionBoxesAndTheHeightAreWrittenToConexaoIni)
{
    auto &j = abrir();
    const struct
    {
        QCheckBox *caixa;
        const char *chave;
    } casos[] = {{j.chkImprimirPreco, "ImprimirPreco"},
                 {j.chkImprimirNomeFantasia, "ImprimirNomeFantasia"},
                 {j.chkLocalData, "ImprimirLocalData"},
                 {j.chkImprimirPrecoAtacado, "ImprimirPrecoAtacado"}};
    for (const auto &c : casos) {
        // With nothing stored the boxes open unticked, so the first click ticks and stores "T" and
        // the second unticks and stores "F". Each click writes at once, without waiting for the
        // window to close.
        c.caixa->click();
        EXPECT_EQ(gerais(QString::fromLatin1(c.chave)), QStringLiteral("T")) << c.chave;
        c.caixa->click();
        EXPECT_EQ(gerais(QString::fromLatin1(c.chave)), QStringLiteral("F")) << c.chave;
    }
    j.EditAlturaEtq->setFocus();
    j.EditAlturaEtq->setText(QStringLiteral("42"));
    // The height is stored when the box loses the focus. The event is sent by hand because
    // setText() alone causes no focus change.
    QFocusEvent saida(QEvent::FocusOut);
    QApplication::sendEvent(j.EditAlturaEtq, &saida);
    EXPECT_EQ(gerais(QStringLiteral("AlturaEtq")), QStringLiteral("42"));
}

// The labels print from the stored options, so the boxes open showing them; opening writes nothing.
TEST_F(JanelaTest, TheOptionBoxesOpenShowingTheStoredOptionsAndOpeningWritesNothing)
{
    // The position in this list ties the key to its stored value, its expected tick and its box in
    // the arrays below, so all four must keep the same order.
    const char *const chaves[] = {"ImprimirPreco", "ImprimirNomeFantasia", "ImprimirLocalData", "ImprimirPrecoAtacado"};
    const struct
    {
        // The third case sets the rule: only a capital "T" ticks a box, while "t" and an empty
        // value count as off.
        const char *valores[4];
        bool marcadas[4];
    } casos[] = {
        {{"T", "T", "T", "T"}, {true, true, true, true}},
        {{"F", "F", "F", "F"}, {false, false, false, false}},
        {{"T", "F", "t", ""}, {true, false, false, false}},
    };
    const QString arquivo = app.file(ConexaoIni::Arquivo);
    const std::string sessao = testsupport::readFile(arquivo);
    for (const auto &caso : casos) {
        // Starts from the file as the fixture left it, read once before the loop, and adds the
        // section by hand, so the exact bytes are known for the comparison at the end.
        std::string conteudo = sessao + "[Gerais]\r\nAlturaEtq=3\r\n";
        for (int i = 0; i < 4; ++i)
            conteudo += std::string(chaves[i]) + "=" + caso.valores[i] + "\r\n";
        testsupport::writeFile(arquivo, conteudo);
        auto &j = abrir();
        const QCheckBox *caixas[] = {j.chkImprimirPreco, j.chkImprimirNomeFantasia, j.chkLocalData, j.chkImprimirPrecoAtacado};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(caixas[i]->isChecked(), caso.marcadas[i]) << chaves[i] << "=" << caso.valores[i];
        EXPECT_FALSE(j.cbLinhas->isChecked());
        EXPECT_TRUE(j.cbValor->isChecked());
        j.close();
        delete w.data();
        // Compared after the window was opened, closed and deleted, so closing must not write
        // either, not even the same values in another form.
        EXPECT_EQ(testsupport::readFile(arquivo), conteudo);
    }
}

TEST_F(JanelaTest, F1InTheCodeOrPromotionBoxFillsTheCodeBoxFromTheSearch)
{
    auto &j = abrir();
    services.answerDialog = [](QDialog &dialog) {
        auto &d = dynamic_cast<TFImportaProduto &>(dialog);
        d.EditLocaliza->setText(QStringLiteral("queijo"));
        d.Localiza();
        d.Confirma();
        return d.result();
    };
    j.EditIdPromocao->setText(QStringLiteral("15"));
    // F1 is pressed in the promotion box, yet the product goes to the code box and the promotion
    // id typed there stays.
    j.EditIdPromocao->setFocus();
    pressKey(j.EditIdPromocao, Qt::Key_F1);
    EXPECT_EQ(services.dialogs, QStringList{QStringLiteral("FImportaProduto")});
    EXPECT_EQ(j.EdtIdProduto->text(), QStringLiteral("2002"));
    // The name box shows the product's full name; the cut to 30 characters applies to the rows
    // only.
    EXPECT_EQ(j.EdtNomeProduto->text(), QStringLiteral("Queijo Prato Fatiado Especial Kg Premium"));
    EXPECT_EQ(j.EditIdPromocao->text(), QStringLiteral("15"));
    EXPECT_EQ(j.focusWidget(), j.EdtIdProduto);
    EXPECT_EQ(j.CDSEtiqueta->recordCount(), 0); // added only when the person adds it

    // A product without code comes back by its GTIN; a cancelled search changes nothing.
    services.answerDialog = [](QDialog &dialog) {
        auto &d = dynamic_cast<TFImportaProduto &>(dialog);
        d.EditLocaliza->setText(QStringLiteral("vinagre"));
        d.Localiza();
        d.Confirma();
        return d.result();
    };
    pressKey(j.EdtIdProduto, Qt::Key_F1);
    EXPECT_EQ(j.EdtIdProduto->text(), QStringLiteral("7891234567895"));
    // With no answer set, the search counts as cancelled here, and the code box must keep the GTIN
    // from the search before.
    services.answerDialog = nullptr;
    pressKey(j.EdtIdProduto, Qt::Key_F1);
    EXPECT_EQ(j.EdtIdProduto->text(), QStringLiteral("7891234567895"));
    EXPECT_EQ(FImportaProduto, nullptr);
}

TEST_F(JanelaTest, EnterMovesToTheNextControl)
{
    auto &j = abrir();
    j.EdtIdProduto->setFocus();
    // Enter in the code box only moves on; the empty list afterwards shows that it does not add
    // the product as F2 does.
    pressKey(j.EdtIdProduto, Qt::Key_Return);
    EXPECT_NE(j.focusWidget(), j.EdtIdProduto);
    EXPECT_EQ(j.CDSEtiqueta->recordCount(), 0);
}

TEST_F(JanelaTest, AMissingPreviewPictureIsReported)
{
    auto &j = abrir();
    j.trocarimagem(app.file(QStringLiteral("imagens/nada.png")));
    EXPECT_EQ(services.texts(), QStringList{QStringLiteral("Imagem não encontrada: ") + app.file(QStringLiteral("imagens/nada.png"))});
    // A real picture made on the spot: the second call must load it, and the message count must
    // stay at 1 from the missing one.
    QImage figura(40, 20, QImage::Format_RGB32);
    figura.fill(Qt::red);
    ASSERT_TRUE(figura.save(app.file(QStringLiteral("etq.png"))));
    j.trocarimagem(app.file(QStringLiteral("etq.png")));
    EXPECT_FALSE(j.Image2->pixmap().isNull());
    EXPECT_EQ(services.messages.size(), 1u);
}

// The preview picture (the tiles' are 640 x 192) shows at its own size where the screen has room and never
// below half of it; the window's controls, the product box's text whole, still fit a 1280 x 800 screen, and a
// 1024 x 768 one (an older shop monitor), where the picture goes below them.
TEST_F(JanelaTest, ThePreviewPictureShowsAtAReadableSize)
{
    // Plain red, so that paintedIn() can find the rectangle the picture really covers inside its
    // label, which may be larger.
    QImage figura(640, 192, QImage::Format_RGB32);
    figura.fill(Qt::red);
    ASSERT_TRUE(figura.save(app.file(QStringLiteral("etq.png"))));
    const struct
    {
        QSize tela;
        // 320 is half the picture's own width of 640; on the largest screen there is room for all
        // of it.
        int larguraMinima;
    } casos[] = {{{1024, 745}, 320}, {{1280, 800}, 320}, {{1920, 1080}, 640}};
    for (const auto &c : casos) {
        auto &j = abrir();
        j.trocarimagem(app.file(QStringLiteral("etq.png")));
        testsupport::layOutAt(j, c.tela);
        const QRect mostrada = testsupport::paintedIn(*j.Image2, Qt::red);
        EXPECT_GE(mostrada.width(), c.larguraMinima) << c.tela.width();
        EXPECT_LE(mostrada.width(), 640) << c.tela.width();
        // Its proportions are kept.
        EXPECT_NEAR(mostrada.height() * 640.0 / 192.0, mostrada.width(), 4.0) << c.tela.width();
        // The smallest width the window accepts must not exceed the screen's, or part of it would
        // lie outside.
        EXPECT_LE(j.minimumSizeHint().width(), c.tela.width());
        // The controls beside it keep their texts whole.
        EXPECT_GT(j.EdtNomeProduto->width(), j.EdtNomeProduto->fontMetrics().horizontalAdvance(j.EdtNomeProduto->text()) + 4);
        EXPECT_FALSE(j.Image2->geometry().intersects(j.btnImprimir->geometry())) << c.tela.width();
        EXPECT_FALSE(j.Image2->geometry().intersects(j.BtnBalanca->geometry())) << c.tela.width();
        delete w.data();
    }
}

TEST_F(JanelaTest, TheScaleButtonDownloadsTheLoadFile)
{
    auto &j = abrir();
    const QString cwd = QDir::currentPath();
    // The test's own folder is the current directory only while the button runs; the old one is
    // put back right after, because it applies to the whole process and later tests share it.
    QDir::setCurrent(app.path());
    j.BtnBalanca->click();
    QDir::setCurrent(cwd);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, QStringLiteral("Arquivo gerado com sucesso!"));
    EXPECT_EQ(j.focusWidget(), j.EdtIdProduto);
}

TEST_F(JanelaTest, TheSettingsMenuPutsANewSettingsWindowIntoFConfiguracao)
{
    auto &j = abrir();
    substituirFConfiguracao(new TFConfiguracao);
    // Watches the first settings window: the pointer turns null when that object is destroyed,
    // which shows that replacing it also frees it.
    QPointer<TFConfiguracao> antiga = FConfiguracao;
    TFConfiguracao *mostrada = nullptr;
    // Only notes which window the menu showed, so it can be compared with the global afterwards,
    // and closes it as accepted.
    services.answerDialog = [&](QDialog &dialog) {
        mostrada = dynamic_cast<TFConfiguracao *>(&dialog);
        return int(QDialog::Accepted);
    };
    j.Configuraes1->trigger();
    ASSERT_EQ(services.dialogs.size(), 1);
    EXPECT_NE(mostrada, nullptr);
    EXPECT_EQ(FConfiguracao, mostrada);
    EXPECT_TRUE(antiga.isNull());
    EXPECT_EQ(j.focusWidget(), j.EdtIdProduto);
}

TEST_F(JanelaTest, ClosingFreesTheWindow)
{
    auto &j = abrir();
    j.Home->trigger();
    // The window is freed through a deferred delete, which waits for the event loop. The test runs
    // none, so the pending deletion is carried out here; without this line w would still point to
    // the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(FRelEtiquetaGondula, nullptr);
}

// ---------------------------------------------------------------------------------------------- printing

namespace {

class ImpressaoJanelaTest : public JanelaTest
{
protected:
    // The settings window of the program, its printer writing to a capture.
    void impressora(const QString &modelo)
    {
        // The model is written first, because the settings window created on the next line is the
        // one that holds it for the print.
        setModelo(modelo);
        substituirFConfiguracao(new TFConfiguracao);
        FConfiguracao->BrsETQ().Device().setPortFactory(sink.factory());
    }
    // What the layouts send for these rows, printed without the window.
    std::string esperado(MemDataset &rows, int layout)
    {
        platform::device::CaptureSink outro;
        labels::TConfiguracaoETQ cfg;
        cfg.BrsETQ().Device().setPortFactory(outro.factory());
        TImpressao(cfg, &rows).Etiqueta(layout);
        return outro.all();
    }
    // The settings window uses a factory made from this member. TearDown() removes that window
    // before the fixture's members are destroyed, so the printer does not outlive its capture.
    platform::device::CaptureSink sink;
};

} // namespace

TEST_F(ImpressaoJanelaTest, ModelThreeSendsTheRowsAsZplThroughTheTilesLayout)
{
    auto &j = abrir(1); // the 63x25 tile leaves the layout as it was: 0 right after start
    impressora(QStringLiteral("3"));
    adicionar(QStringLiteral("1001"), QStringLiteral("2"));
    adicionar(QStringLiteral("78912342"));
    pressKey(j.EdtIdProduto, Qt::Key_F12);
    ASSERT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    const std::string zpl = sink.all();
    // ^XA opens a label in ZPL, so finding it shows that the job is in that language.
    EXPECT_NE(zpl.find("^XA"), std::string::npos);
    EXPECT_NE(zpl.find("7896006716112"), std::string::npos);
    EXPECT_EQ(zpl, esperado(*j.CDSEtiqueta, 0));
    EXPECT_EQ(j.CDSEtiquetaImp->recordCount(), 0); // the report rows are not touched

    // Emptied so that sink.all() returns the second job alone.
    sink.writes.clear();
    // The layout is read when printing starts: changing the global with the window already open
    // changes the next job, without a new window.
    LayoutEtiqueta = 4;
    j.btnImprimir->click();
    EXPECT_EQ(sink.all(), esperado(*j.CDSEtiqueta, 4));
}

TEST_F(ImpressaoJanelaTest, AnotherModelSendsTheOtherLanguage)
{
    // Each text is typical of one model's language and is looked for anywhere in the job, not only
    // at its start. The absence of ^XA below rules out that the ZPL path was used.
    const struct
    {
        QString modelo;
        const char *inicio;
    } casos[] = {{QStringLiteral("1"), "\x02"}, {QStringLiteral("4"), ",E30,"}, {QStringLiteral("6"), "SHIFT"}};
    for (const auto &c : casos) {
        auto &j = abrir(0);
        // Set after abrir(), so that nothing done while opening or choosing the label type can
        // replace it.
        LayoutEtiqueta = 4;
        impressora(c.modelo);
        adicionar(QStringLiteral("1001"), QStringLiteral("2"));
        j.btnImprimir->click();
        EXPECT_TRUE(services.messages.empty()) << c.modelo.toStdString() << services.texts().join(u'\n').toStdString();
        const std::string job = sink.all();
        EXPECT_NE(job.find(c.inicio), std::string::npos) << c.modelo.toStdString();
        EXPECT_NE(job.find("7896006716112"), std::string::npos);
        EXPECT_EQ(job.find("^XA"), std::string::npos);
        // esperado() reads the same Brisvane.ini, so it builds its job for the model of this
        // round.
        EXPECT_EQ(job, esperado(*j.CDSEtiqueta, 4));
        sink.writes.clear();
        delete w.data();
    }
}

// A print shows how far it is in the window service's progress window, in labels the printer took, and the
// clerk's Cancel stops it: the error box says the print was stopped and how many labels the printer took.
TEST_F(ImpressaoJanelaTest, APrintShowsHowFarItIsAndCanBeCancelled)
{
    auto &j = abrir(0);
    LayoutEtiqueta = 4;
    impressora(QStringLiteral("3"));
    adicionar(QStringLiteral("1001"), QStringLiteral("2"));
    adicionar(QStringLiteral("78912342"));
    j.btnImprimir->click();
    ASSERT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    EXPECT_EQ(services.progressWindows, QStringList{QStringLiteral("Imprimindo etiquetas")});
    // An ASSERT, because last() on an empty list is not allowed.
    ASSERT_FALSE(services.progressTexts.isEmpty());
    const QString bytes = platform::formatFloat(QStringLiteral("#,##0"), double(sink.all().size()));
    // The quantities 2 and 1 add up to three copies, but the window counts 2: one for each row. At
    // the end the bytes received and sent are the same number, so one argument fills both places.
    EXPECT_EQ(services.progressTexts.last(),
              QStringLiteral("Etiquetas recebidas pela impressora: 2 de 2\n(%1 bytes recebidos, de %1 enviados até agora)").arg(bytes));

    // Answers the progress window's question whether to go on with no, as the Cancel button would.
    services.answerProgress = [](const QString &, qint64, qint64) { return false; };
    sink.writes.clear();
    j.btnImprimir->click();
    ASSERT_EQ(services.messages.size(), 1u);
    const QString texto = services.messages[0].text;
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Impressão cancelada pelo usuário (porta "))) << texto.toStdString();
    // The first label had reached the printer when the cancellation was noticed, so 1 of 2 is
    // reported, and the single write counted below agrees with it.
    EXPECT_TRUE(texto.contains(QStringLiteral("\nA impressão foi interrompida: a impressora recebeu 1 de 2 etiquetas (")))
        << texto.toStdString();
    EXPECT_EQ(sink.writes.size(), 1u);
}

// A left margin typed in the settings window that pushes the label type past the positions PPLA takes: the
// clerk reads the margin and the margins that print the type, not that this type or every type cannot be
// printed in PPLA; nothing is sent.
TEST_F(ImpressaoJanelaTest, AMarginOutOfRangeIsNamedAsTheSetting)
{
    auto &j = abrir(0);
    LayoutEtiqueta = 4;
    impressora(QStringLiteral("1"));
    // The margin is only typed in the settings window and not saved, so the print takes what its
    // boxes show.
    FConfiguracao->findChild<QLineEdit *>(QStringLiteral("edMargemEsquerda"))->setText(QStringLiteral("1000"));
    adicionar(QStringLiteral("1001"), QStringLiteral("2"));
    j.btnImprimir->click();
    ASSERT_EQ(services.messages.size(), 1u);
    const QString texto = services.messages[0].text;
    // The highest margin allowed is left open in the comparison, as it follows from the positions
    // of the layout. The next check continues after that number.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Margem Esquerda deve ser de 0 a "))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral(" para o tipo de etiqueta 4 (gôndola 100x30) em PPLA: com a margem 1000 "
                                              "as posições passam do que essa linguagem aceita (Horizontal deve ser "
                                              "de 0 a 9999). Nada foi enviado à impressora.")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("não pode ser impresso")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Nenhum tipo de etiqueta")));
    EXPECT_TRUE(sink.all().empty());
}

// Brisvane.ini edited by hand while the program runs (another port, another language): the next print goes to the
// edited port in the edited language, the settings window shows the edit, and the file keeps it as typed.
TEST_F(ImpressaoJanelaTest, AHandEditOfTheSettingsFileIsUsedByTheNextPrint)
{
    auto &j = abrir(0);
    LayoutEtiqueta = 4;
    impressora(QStringLiteral("3"));
    labelstest::PortasCapturadas portas;
    // Replaces the single capture with one that keeps the bytes by port name, since the test has
    // to tell which port received the job.
    FConfiguracao->BrsETQ().Device().setPortFactory(portas.factory());
    adicionar(QStringLiteral("1001"), QStringLiteral("2"));
    pressKey(j.EdtIdProduto, Qt::Key_F12);
    ASSERT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    ASSERT_EQ(portas.comBytes(), QStringList{"captura"});
    EXPECT_NE(portas.de(QStringLiteral("captura")).find("^XA"), std::string::npos);

    std::string editado = testsupport::readFile(labels::brisvaneIniPath());
    // Each edit swaps a CRLF line for one ending in a bare LF, as some editors leave it. The last
    // comparison of the test would then notice a rewrite of the file even with the same values.
    for (const auto &[de, para] : {std::pair<std::string, std::string>{"Porta=captura\r\n", "Porta=outra\n"},
                                   {"Modelo=3\r\n", "Modelo=6\n"}}) {
        // Stops the test if the line is not in the file: replace() with the position npos would
        // throw.
        ASSERT_NE(editado.find(de), std::string::npos) << de;
        editado.replace(editado.find(de), de.size(), para);
    }
    testsupport::writeFile(labels::brisvaneIniPath(), editado);
    // Forgets the first job, so a port listed below got its bytes from the second print.
    portas.limpar();
    pressKey(j.EdtIdProduto, Qt::Key_F12);
    ASSERT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
    EXPECT_EQ(portas.comBytes(), QStringList{"outra"});
    const std::string job = portas.de(QStringLiteral("outra"));
    EXPECT_NE(job.find("SHIFT"), std::string::npos);
    // esperado() takes its settings from the edited file too, so this compares two jobs in the new
    // language.
    EXPECT_EQ(job, esperado(*j.CDSEtiqueta, 4));
    EXPECT_EQ(FConfiguracao->cbPorta->currentText(), "outra");
    EXPECT_EQ(FConfiguracao->cbModelo->currentIndex(), int(etqTSPL));
    EXPECT_EQ(testsupport::readFile(labels::brisvaneIniPath()), editado);
}

// F12 with no printer model: Brisvane.ini without "Modelo" (a new installation whose settings window was never
// saved), with it empty, or "00" (only "0" itself means the report templates). The print is refused before a
// port opens, saying where a model is chosen: the file port is not created, nothing is sent, Brisvane.ini keeps
// its bytes (no "Modelo=0" stored, so the next F12 does not turn to the report templates) and says the same.
TEST_F(ImpressaoJanelaTest, WithoutAPrinterModelF12SaysWhereToChooseOneAndCreatesNothing)
{
    // The port is a file that does not exist yet. Opening the port would create it, so its absence
    // shows that the print stopped earlier.
    const QString porta = app.file(QStringLiteral("etiquetas.prn"));
    const std::string inicio = "[ETQ]\r\nPorta=" + porta.toStdString() + "\r\n";
    const QString arquivo = app.file(QStringLiteral("Brisvane.ini"));
    const QString chave = QString::fromUtf8("a chave \"Modelo\" da seção [ETQ] do arquivo \"%1\"").arg(arquivo);
    // The key missing, present without a value, and "00". The last one would equal 0 if it were
    // read as a number, but only the exact text "0" chooses the report templates.
    const struct
    {
        std::string texto;
        QString porque;
    } casos[] = {
        {inicio + "Temperatura=10\r\n",
         QString::fromUtf8("o arquivo \"%1\" não tem a chave \"Modelo\" na seção [ETQ]").arg(arquivo)},
        {inicio + "Modelo=\r\n", chave + QString::fromUtf8(" está vazia")},
        {inicio + "Modelo=00\r\n",
         chave + QString::fromUtf8(" tem o valor \"00\" (só \"0\", assim escrito, faz a janela de etiquetas imprimir "
                                   "pelos relatórios)")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // The window of the previous round goes first, before its settings window is replaced
        // below; in the first round the pointer is null.
        delete w.data();
        services.messages.clear();
        testsupport::writeFile(arquivo, c.texto);
        substituirFConfiguracao(new TFConfiguracao); // the program's start on this file
        auto &j = abrir(0);
        LayoutEtiqueta = 4;
        adicionar(QStringLiteral("1001"));
        pressKey(j.EdtIdProduto, Qt::Key_F12);
        // Pressed twice because the first refusal must leave nothing behind that changes the
        // second; both have to give the same message.
        pressKey(j.EdtIdProduto, Qt::Key_F12);
        const QString mensagem =
            QString::fromUtf8("Nenhum modelo de impressora de etiquetas foi escolhido: %1. Escolha o modelo na lista "
                              "\"Modelo:\" da janela \"Configuração\" (menu \"Configurações\") e clique em \"Salvar\". "
                              "Nada foi enviado à impressora.")
                .arg(c.porque);
        EXPECT_EQ(services.texts(), (QStringList{mensagem, mensagem}));
        EXPECT_FALSE(QFile::exists(porta));
        EXPECT_EQ(testsupport::readFile(arquivo), c.texto);
        EXPECT_EQ(j.CDSEtiquetaImp->recordCount(), 0);
        // Nothing but the two ini files may be in the folder, which also catches a file created
        // under some other name.
        EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), (QStringList{"Brisvane.ini", "Conexao.ini"}));
    }
}

// ---------------------------------------------------------------------------------------------- templates

namespace {

// Runs the same window with model "0", where printing fills CDSEtiquetaImp with one row per label
// and hands it to a report template. The reports go to a recorder, so their items can be read
// instead of paper.
class RelatorioJanelaTest : public JanelaTest
{
protected:
    void SetUp() override
    {
        JanelaTest::SetUp();
        setModelo(QStringLiteral("0"));
        // A template print refuses an empty height, so a value must be stored before the window
        // opens and reads it.
        ConexaoIni::Grava(ConexaoIni::SecaoGerais, QStringLiteral("AlturaEtq"), QStringLiteral("3"));
        QDir().mkpath(app.file(QStringLiteral("Report")));
        const QDir origem(QStringLiteral(BRISVANE_TEST_DATA "/../../Report"));
        // The templates are copied into the test's own folder, so a test can remove one without
        // touching the source tree.
        for (const QString &nome : origem.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(origem.filePath(nome), app.file(QStringLiteral("Report/") + nome));
        platform::report::ui::setReportOutput(&saida);
    }
    void TearDown() override
    {
        // The output is a global pointer to a member of this fixture, so it is reset before that
        // member is destroyed.
        platform::report::ui::setReportOutput(nullptr);
        JanelaTest::TearDown();
    }
    // Reads the title from the template's JSON in the source tree. It gives an empty text when the
    // file cannot be opened, so a comparison with it needs a check that the title is not empty.
    static QString tituloDe(const QString &modelo)
    {
        QFile f(QStringLiteral(BRISVANE_TEST_DATA "/../../Report/") + modelo);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("title")).toString();
    }
    // The report of the latest print, or null if none was recorded. It belongs to the recorded
    // call, so fetch it again after each print rather than keep it.
    const platform::report::PreparedReport *impresso() const
    {
        const auto *c = saida.last(platform::report::RecordingOutput::Kind::Print);
        return c ? &c->report : nullptr;
    }
    platform::report::RecordingOutput saida;
};

} // namespace

// F12 (the print dialog) and F1 (the product search) run once per press: the same key again while their
// modal window is open, at the text box or at the window, and the print button clicked meanwhile, start
// nothing.
TEST_F(RelatorioJanelaTest, OneKeyPressRunsItsActionOnceWhileItsModalWindowIsOpen)
{
    labelstest::ModalOutput dialogo;
    platform::report::ui::setReportOutput(&dialogo);
    auto &j = abrir(0);
    adicionar(QStringLiteral("1001"), QStringLiteral("1"));
    struct Caso
    {
        int tecla;
        QString janela;
    };
    const std::vector<Caso> casos = {{Qt::Key_F12, QStringLiteral("QPrintDialog")},
                                     {Qt::Key_F1, QStringLiteral("FImportaProduto")}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.janela.toStdString());
        services.dialogs.clear();
        dialogo.calls.clear();
        // Presses the same key again while the dialog is open, and for F12 also clicks the print
        // button; for F1 the button is null and left out.
        services.answerDialog = labelstest::keyAgainWhileOpen(j.EdtIdProduto, &j, caso.tecla,
                                                              caso.tecla == Qt::Key_F12 ? j.btnImprimir : nullptr);
        j.EdtIdProduto->setFocus();
        pressKey(j.EdtIdProduto, caso.tecla);
        EXPECT_EQ(services.dialogs, QStringList{caso.janela});
        // F12 must lead to exactly one print despite the repeated presses, and F1 to none.
        EXPECT_EQ(dialogo.count(platform::report::RecordingOutput::Kind::Print), caso.tecla == Qt::Key_F12 ? 1 : 0);
    }
    // dialogo is a local variable, so the fixture's recorder is put back before it goes out of
    // scope and the global pointer would dangle.
    platform::report::ui::setReportOutput(&saida);
}

TEST_F(RelatorioJanelaTest, EachLabelTypePrintsItsTemplateWithOneLabelPerCopy)
{
    // The position is the label type: type 0 prints the first template, type 10 the last.
    const char *const modelos[] = {
        "EtiqGondula100X30.fr3",       "EtiqGondula3Col63X25_A4.fr3", "EtiqGondula2Col102X25_A4.fr3",
        "EtiqGondula5Col38X21_A4.fr3", "EtiqA4.fr3",                  "EtiqDupla40x60.fr3",
        "EtiquetaTagDupla50x30.fr3",   "EtiquetaTagDupla50x75.fr3",   "EtiquetaTagDupla50x80.fr3",
        "PadraoCodigoGtinPreco3Col33X21_VM.fr3", "EtiqTag3Col100x33.fr3"};
    for (int tipo = 0; tipo < 11; ++tipo) {
        auto &j = abrir(tipo);
        adicionar(QStringLiteral("1001"), QStringLiteral("3"));
        // A quantity of 0 keeps the row in the list but gives no label, so 3 + 0 + 1 makes the 4
        // print rows expected below.
        adicionar(QStringLiteral("2002"), QStringLiteral("0"));
        adicionar(QStringLiteral("78912342"), QStringLiteral("1"));
        saida.calls.clear();
        pressKey(j.EdtIdProduto, Qt::Key_F12);
        ASSERT_TRUE(services.messages.empty()) << services.texts().join(u'\n').toStdString();
        ASSERT_EQ(saida.count(platform::report::RecordingOutput::Kind::Print), 1) << tipo;
        const auto &r = *impresso();
        // The title is what tells the templates apart here: it shows that the type chose the right
        // file.
        EXPECT_EQ(r.title, tituloDe(QString::fromLatin1(modelos[tipo]))) << tipo;
        EXPECT_FALSE(r.title.isEmpty());
        EXPECT_EQ(j.CDSEtiquetaImp->recordCount(), 4);
        EXPECT_EQ(r.itemsNamed(QStringLiteral("barras")).size(), 4) << tipo;
        QStringList dados;
        for (const auto *b : r.itemsNamed(QStringLiteral("barras")))
            dados << b->text;
        // The copies of one product follow each other, in the order in which the rows were added,
        // and the cheese with quantity 0 is absent.
        EXPECT_EQ(dados, (QStringList{"7896006716112", "7896006716112", "7896006716112", "78912342"})) << tipo;
        EXPECT_EQ(j.focusWidget(), j.EdtIdProduto);
        delete w.data();
    }
}

TEST_F(RelatorioJanelaTest, ACellBeingTypedInIsPrinted)
{
    auto &j = abrir(1);
    adicionar(QStringLiteral("1001"), QStringLiteral("1"));
    auto *grade = j.GridEtiqueta;
    grade->setFocus();
    grade->setCurrentIndex(grade->model()->index(0, 4));
    grade->edit(grade->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(j.focusWidget());
    ASSERT_NE(editor, nullptr);
    // Makes sure that the line edit found is the editor inside the grid cell and not one of the
    // window's own boxes.
    ASSERT_TRUE(grade->isAncestorOf(editor));
    editor->setText(QStringLiteral("ARROZ AGULHINHA"));
    // F12 goes to the editor with the new text still uncommitted. The window has to store it in
    // the row before it prepares the print, or the old name would be printed.
    pressKey(editor, Qt::Key_F12);
    ASSERT_NE(impresso(), nullptr);
    EXPECT_EQ(j.CDSEtiqueta->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("ARROZ AGULHINHA"));
    EXPECT_EQ(impresso()->textsOf(QStringLiteral("nome")), QStringList{QStringLiteral("ARROZ AGULHINHA - PC")});
}

TEST_F(RelatorioJanelaTest, TheOptionsReachTheTemplateAndAnEmptyHeightStopsThePrint)
{
    auto &j = abrir(1);
    adicionar(QStringLiteral("1001"));
    // Blanks count as empty. The print stops before the header row in CDSCabRel is written, and
    // the focus goes to the box that needs a value.
    j.EditAlturaEtq->setText(QStringLiteral("  "));
    j.btnImprimir->click();
    EXPECT_EQ(services.texts(), QStringList{QStringLiteral("Altura da Etiqueta nao pode ser Zero")});
    EXPECT_EQ(j.focusWidget(), j.EditAlturaEtq);
    EXPECT_TRUE(saida.calls.isEmpty());
    EXPECT_EQ(j.CDSCabRel->recordCount(), 0);

    j.EditAlturaEtq->setText(QStringLiteral("0"));
    j.cbLinhas->setChecked(true);
    j.cbValor->setChecked(false);
    j.btnImprimir->click();
    ASSERT_NE(impresso(), nullptr);
    EXPECT_EQ(j.CDSCabRel->recordCount(), 1);
    // The two boxes travel to the template as "S" or "N" in the single row of CDSCabRel.
    EXPECT_EQ(j.CDSCabRel->fieldByName(QStringLiteral("MostraLinhas")).asString(), QStringLiteral("S"));
    EXPECT_EQ(j.CDSCabRel->fieldByName(QStringLiteral("MostraValor")).asString(), QStringLiteral("N"));
    EXPECT_EQ(j.CDSCabRel->fieldByName(QStringLiteral("AlturaEtq")).asFloat(), 0.0);
    // The template draws the frame item only with lines switched on and the price background only
    // with the value shown, so the item counts follow the boxes.
    EXPECT_EQ(impresso()->itemsNamed(QStringLiteral("moldura")).size(), 1);
    EXPECT_EQ(impresso()->itemsNamed(QStringLiteral("preco_fundo")).size(), 0);

    j.cbLinhas->setChecked(false);
    j.cbValor->setChecked(true);
    j.btnImprimir->click();
    // Still one row after a second print: the header is replaced, not added to.
    EXPECT_EQ(j.CDSCabRel->recordCount(), 1);
    EXPECT_EQ(impresso()->itemsNamed(QStringLiteral("moldura")).size(), 0);
    EXPECT_EQ(impresso()->itemsNamed(QStringLiteral("preco_fundo")).size(), 1);
}

TEST_F(RelatorioJanelaTest, AMissingTemplatePrintsNothingVisible)
{
    QFile::remove(app.file(QStringLiteral("Report/EtiqA4.fr3")));
    auto &j = abrir(4);
    adicionar(QStringLiteral("1001"));
    j.btnImprimir->click();
    EXPECT_TRUE(services.messages.empty());
    const auto *r = impresso();
    // Both outcomes are accepted: no print recorded, or a print without content.
    EXPECT_TRUE(r == nullptr || r->isEmpty());
}

// The whole road: rows from the sample ERP, printed through the A4 template of three columns to a PDF whose
// barcodes a reader decodes.
TEST_F(RelatorioJanelaTest, ALabelSheetFromTheSampleErpPrintsToAPdfWhoseBarcodesDecode)
{
    // Reading the barcodes back needs external programs; where they are not installed the test is
    // skipped, not failed.
    if (!labelstest::leitorDeCodigos())
        GTEST_SKIP() << "zbar-tools and poppler-utils are needed";
    auto &j = abrir(1);
    buscarAlterados(QDate(2026, 11, 30), QStringLiteral("1"));
    ASSERT_EQ(j.CDSEtiqueta->recordCount(), 5);
    j.btnImprimir->click();
    ASSERT_NE(impresso(), nullptr);
    // Five labels fit on one A4 sheet of this template.
    ASSERT_EQ(impresso()->pageCount(), 1);
    const QStringList lidos = labelstest::codigosImpressos(*impresso(), app.path());
    // Stock 7.5 and 6.5 give 8 and 6 labels from label type 2 on; here (type 1) each product gets one. The
    // product without GTIN goes by its internal code, the one whose code is not a number by its id.
    EXPECT_EQ(lidos, (QStringList{QStringLiteral("CODE-128:2002"), QStringLiteral("CODE-128:4"),
                                  QStringLiteral("EAN-13:7891234567895"), QStringLiteral("EAN-13:7896006716112"),
                                  QStringLiteral("EAN-8:78912342")}));
}


// A quantity beyond what one print allows stops the template print before any page: the message names the
// product and the count, and no print row is made.
TEST_F(RelatorioJanelaTest, ALabelCountBeyondTheLimitPrintsNothing)
{
    auto &j = abrir(1);
    adicionar(QStringLiteral("1001"), QStringLiteral("2"));
    adicionar(QStringLiteral("2002"));
    // The quantity as typed in the grid (the quantity box takes three digits).
    MemDataset &rows = *j.CDSEtiqueta;
    // Moves to the cheese, the row added last, whose quantity is then changed in the dataset
    // itself.
    rows.last();
    rows.edit();
    // One more than the 100,000 that a print accepts, so the test sits right at the limit.
    rows.fieldByName(QStringLiteral("QTD")).setAsInteger(100001);
    rows.post();
    saida.calls.clear();
    pressKey(j.EdtIdProduto, Qt::Key_F12);
    // The name is shown without the trailing space that the cut to 30 characters leaves in the
    // row.
    EXPECT_EQ(services.texts(),
              QStringList{QStringLiteral("O produto \"Queijo Prato Fatiado Especial\" pede 100.001 etiquetas; uma "
                                         "impressão aceita no máximo 100.000. Nada foi impresso.")});
    EXPECT_EQ(saida.count(platform::report::RecordingOutput::Kind::Print), 0);
    // The rice comes first with an allowed quantity of 2, yet it has no print row either: the
    // quantities are checked before rows are made.
    EXPECT_EQ(j.CDSEtiquetaImp->recordCount(), 0);
}
