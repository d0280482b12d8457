/*
 * Exercises the product search dialog as a person at the keyboard would, against a sample ERP
 * server that answers over the fixture's routes. A test opens the dialog with abrir(), types
 * through digitar(), presses keys and then looks in three places: the requests the ERP received,
 * the rows and cursor of CDSProduto, and the global variables that carry the chosen product back
 * to the caller. Messages and modal dialogs go through the fixture's services object, so nothing
 * waits for a person. The chosen search field persists between dialogs in the Gerais section of
 * the ini file, which is why some tests write or read it around an opening.
 */
#include "gondola_fixture.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/UImportaProduto.h"
#include "platform/ui/RadioGroup.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using gondola::GondolaTest;
using testsupport::pressKey;

namespace {

class ImportaProdutoTest : public GondolaTest
{
protected:
    // A dialog as a caller opens it, shown without blocking.
    std::unique_ptr<TFImportaProduto> abrir()
    {
        auto d = std::make_unique<TFImportaProduto>();
        // Gives each opening the same starting mode, so a test can see the dialog change it:
        // confirming an empty list is expected to leave "NF" here instead.
        ModoPesquisaProduto = QStringLiteral("NFNao");
        d->show();
        return d;
    }
    static void digitar(TFImportaProduto &d, const QString &texto)
    {
        // The text goes in as one key press per character, with key code 0 and the character as
        // the event's text, so accented letters work and the box's own typing rules run. setText()
        // would skip those key events.
        d.EditLocaliza->setFocus();
        for (QChar c : texto)
            pressKey(d.EditLocaliza, 0, Qt::NoModifier, QString(c));
    }
    static QStringList coluna(const TFImportaProduto &d, const char *campo)
    {
        QStringList out;
        // The field is looked up by name once and the values are read by row number, so collecting
        // a column needs no moves of the dataset cursor, which the paging test also checks.
        const int f = d.CDSProduto->fieldByName(QString::fromLatin1(campo)).index();
        for (int r = 0; r < d.CDSProduto->recordCount(); ++r)
            out << d.CDSProduto->valueAt(r, f).toString();
        return out;
    }
    QString gerais(const QString &chave) { return ConexaoIni::Le(ConexaoIni::SecaoGerais, chave); }
};

} // namespace

TEST_F(ImportaProdutoTest, TypedTextIsShownAndSearchedInUpperCaseOnThePageZero)
{
    auto d = abrir();
    d->RbTipoBusca->setItemIndex(3);
    d->ComboTipo->setCurrentIndex(0);
    // The accented letter matters: upper-casing limited to ASCII would give "FEIJãO", and both the
    // box and the request would fail the comparison.
    digitar(*d, QStringLiteral("feijão"));
    EXPECT_EQ(d->EditLocaliza->text(), QStringLiteral("FEIJÃO"));
    pressKey(d->EditLocaliza, Qt::Key_Return);

    const auto reqs = erp.requestsTo("/cad/lojateste/produtos/produtos");
    // An ASSERT, because the next lines index reqs[0] and must not run on an empty list. It also
    // proves that typing sent nothing and only Return searched.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].queryValue("Texto"), "FEIJÃO");
    EXPECT_EQ(reqs[0].queryValue("Pagina"), "0");
    EXPECT_EQ(reqs[0].queryValue("Limite"), "50");
    ASSERT_EQ(d->CDSProduto->recordCount(), 1);
    // Record numbers start at 1, so the cursor stands on the first row found.
    EXPECT_EQ(d->CDSProduto->recNo(), 1);
    EXPECT_EQ(d->CDSProduto->fieldByName(QStringLiteral("ID")).asInteger(), 3);
    EXPECT_EQ(d->CDSProduto->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Feijão Carioca 1kg"));
    EXPECT_EQ(d->CDSProduto->fieldByName(QStringLiteral("GTIN")).asString(), QStringLiteral("78912342"));
    EXPECT_EQ(d->CDSProduto->fieldByName(QStringLiteral("CODIGO_INTERNO")).asString(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(d->CDSProduto->fieldByName(QStringLiteral("VALOR_VENDA")).asFloat(), 8.49);
    // logicalIndex(1) turns the second column on screen into its model column. The two can differ,
    // since the header may show the columns in another order than the dataset's fields.
    const int colunaValor = d->GridPrincipal->horizontalHeader()->logicalIndex(1);
    EXPECT_EQ(d->GridPrincipal->model()->data(d->GridPrincipal->model()->index(0, colunaValor)).toString(),
              QStringLiteral("R$ 8,49"));
    // TAXA_IPI holds the number 0 while REFERENCIA on the next line is null: a zero rate and an
    // absent value stay distinguishable in the row.
    EXPECT_TRUE(d->CDSProduto->fieldByName(QStringLiteral("TAXA_IPI")).value() == QVariant(0.0));
    EXPECT_TRUE(d->CDSProduto->fieldByName(QStringLiteral("REFERENCIA")).isNull());
    EXPECT_EQ(d->Label6->text(), QString()); // the search brings no location
    // F2 searches again from anywhere.
    pressKey(d->EditLocaliza, Qt::Key_F2);
    // The ERP's request log adds up over the whole test, so 2 means the Return search plus exactly
    // one more from F2.
    EXPECT_EQ(erp.requestsTo("/cad/lojateste/produtos/produtos").size(), 2u);
}

TEST_F(ImportaProdutoTest, TheGridShowsItsSixColumnsInOrderWithTheirTitlesAndWidths)
{
    auto d = abrir();
    // Both loops below walk visual positions and map each through logicalIndex(), so what is
    // checked is the order a person sees, not the field order.
    const QHeaderView *h = d->GridPrincipal->horizontalHeader();
    QStringList titulos;
    for (int v = 0; v < h->count(); ++v)
        titulos << d->GridPrincipal->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Descrição da Mercadoria ou Serviço"), QStringLiteral("Valor"),
                                    QStringLiteral("Qtde. Estoque"), QStringLiteral("GTIN"), QStringLiteral("Código Interno"),
                                    QStringLiteral("REFERENCIA")}));
    // Only the first five columns have a width to keep; the sixth, REFERENCIA, is not compared.
    const int larguras[] = {430, 90, 90, 110, 90};
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(h->sectionSize(h->logicalIndex(v)), larguras[v]) << v;
    EXPECT_EQ(d->ComboTipo->currentText(), QStringLiteral("Parcial"));
    // With nothing stored in the ini file the first field is chosen.
    EXPECT_EQ(d->RbTipoBusca->itemIndex(), 0);
    EXPECT_EQ(d->RbTipoBusca->title(), QStringLiteral("Busca Por: [F3]"));
}

TEST_F(ImportaProdutoTest, PastTheLastRowOfAFullPageTheNextPageFollowsWithoutRepeatingRows)
{
    auto d = abrir();
    digitar(*d, QStringLiteral("caixa"));
    pressKey(d->EditLocaliza, Qt::Key_Return);
    // 50 rows equal the Limite sent with the request, a full page, which is what makes the dialog
    // expect that more may follow.
    ASSERT_EQ(d->CDSProduto->recordCount(), 50);
    pressKey(d->EditLocaliza, Qt::Key_Down);
    // focusWidget() asked of the window gives the child that last took the focus inside it, even
    // when the window is not the active one, so the check does not depend on the desktop.
    ASSERT_EQ(d->focusWidget(), d->GridPrincipal);

    // Down inside the page only moves the cursor.
    pressKey(d->GridPrincipal, Qt::Key_Down);
    EXPECT_EQ(d->CDSProduto->recNo(), 2);
    EXPECT_EQ(erp.requestsTo("/cad/lojateste/produtos/produtos").size(), 1u);

    // Puts the cursor on row 50, from where Down has no loaded row to go to and must fetch.
    d->CDSProduto->last();
    pressKey(d->GridPrincipal, Qt::Key_Down);
    EXPECT_EQ(d->CDSProduto->recordCount(), 100);
    // The cursor lands on the first new row: record 51 counted from 1, which is grid row 50
    // counted from 0.
    EXPECT_EQ(d->CDSProduto->recNo(), 51);
    EXPECT_EQ(d->GridPrincipal->currentIndex().row(), 50);
    d->CDSProduto->last();
    pressKey(d->GridPrincipal, Qt::Key_PageDown);
    // The last page brings 20 rows, 100 + 20 = 120. Being shorter than 50 it marks the end, so the
    // next Down sends no request.
    EXPECT_EQ(d->CDSProduto->recordCount(), 120);
    d->CDSProduto->last();
    pressKey(d->GridPrincipal, Qt::Key_Down); // a short page was the last one
    EXPECT_EQ(d->CDSProduto->recordCount(), 120);

    QStringList esperados;
    for (int i = 1; i <= 120; ++i)
        esperados << QStringLiteral("CAIXA %1").arg(i, 3, 10, QChar(u'0'));
    // Names run from "CAIXA 001" to "CAIXA 120", so comparing the whole list in order catches a
    // repeated row, a gap and a wrong sequence at once.
    EXPECT_EQ(coluna(*d, "NOME"), esperados);
    // The sample ERP counts its first page as 0 or 1 alike: page 1 repeated page 0 and was skipped.
    QStringList paginas;
    for (const auto &r : erp.requestsTo("/cad/lojateste/produtos/produtos")) {
        paginas << QString::fromStdString(r.queryValue("Pagina"));
        EXPECT_EQ(r.queryValue("Texto"), "CAIXA");
    }
    // Rows 1 to 50 came from page 0, 51 to 100 from page 2 and 101 to 120 from page 3. A fifth
    // entry would mean that the Down after the short page had asked again.
    EXPECT_EQ(paginas, (QStringList{"0", "1", "2", "3"}));

    // A new search starts over on page 0.
    pressKey(d->GridPrincipal, Qt::Key_F2);
    EXPECT_EQ(d->CDSProduto->recordCount(), 50);
    EXPECT_EQ(erp.requestsTo("/cad/lojateste/produtos/produtos").back().queryValue("Pagina"), "0");
}

TEST_F(ImportaProdutoTest, TheSearchFieldIsStoredOnEveryCloseAndReadAtTheNextOpening)
{
    {
        // The inner block destroys the first dialog before the second one opens, so the index can
        // only travel through the ini file. It closes with Escape to show that even a cancelled
        // search stores it.
        auto d = abrir();
        d->RbTipoBusca->setItemIndex(2);
        pressKey(d->EditLocaliza, Qt::Key_Escape);
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_EQ(gerais(QStringLiteral("RGPesquisaProdutoInventario")), QStringLiteral("2"));
    auto d = abrir();
    EXPECT_EQ(d->RbTipoBusca->itemIndex(), 2);
}

TEST_F(ImportaProdutoTest, ABadStoredIndexIsIgnored)
{
    // Text, a number past the last field, a negative one and a fraction: each must fall back to
    // index 0 without a message and without keeping the dialog from opening.
    for (const QString &valor : {QStringLiteral("abc"), QStringLiteral("9"), QStringLiteral("-1"), QStringLiteral("1.5")}) {
        // Written before each opening, which also replaces whatever the dialog of the previous
        // round stored.
        ConexaoIni::Grava(ConexaoIni::SecaoGerais, QStringLiteral("RGPesquisaProdutoInventario"), valor);
        auto d = abrir();
        EXPECT_EQ(d->RbTipoBusca->itemIndex(), 0) << valor.toStdString();
        EXPECT_TRUE(services.messages.empty()) << valor.toStdString();
        EXPECT_TRUE(d->isVisible());
    }
}

TEST_F(ImportaProdutoTest, F3SwitchesBetweenTheFirstTwoFieldsAndFocusesTheSearchText)
{
    auto d = abrir();
    const struct
    {
        // From field 0 the key goes to 1; from 1, 2 or 3 it goes back to 0, so the last two fields
        // are never reached by F3.
        int antes, depois;
    } casos[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};
    for (const auto &c : casos) {
        d->RbTipoBusca->setItemIndex(c.antes);
        // The focus starts on the grid in each round; otherwise it would still be in the search
        // box from the round before and the check below would prove nothing.
        d->GridPrincipal->setFocus();
        pressKey(d->GridPrincipal, Qt::Key_F3);
        EXPECT_EQ(d->RbTipoBusca->itemIndex(), c.depois) << c.antes;
        EXPECT_EQ(d->focusWidget(), d->EditLocaliza);
    }
}

TEST_F(ImportaProdutoTest, ClosingTheKindListOrClickingTheFieldGroupFocusesTheSearchText)
{
    auto d = abrir();
    // The list closed without a choice counts as much as a choice.
    d->GridPrincipal->setFocus();
    d->ComboTipo->showPopup();
    d->ComboTipo->hidePopup();
    EXPECT_EQ(d->focusWidget(), d->EditLocaliza);
    EXPECT_EQ(d->ComboTipo->currentText(), QStringLiteral("Parcial"));

    d->GridPrincipal->setFocus();
    // Goes through the button's own click, as the mouse would, rather than setItemIndex(), since
    // moving the focus is a reaction to the person's click.
    d->RbTipoBusca->button(2)->click();
    EXPECT_EQ(d->RbTipoBusca->itemIndex(), 2);
    EXPECT_EQ(d->focusWidget(), d->EditLocaliza);
}

TEST_F(ImportaProdutoTest, ConfirmingAnEmptyListShowsTheMessageAndKeepsTheDialogOpen)
{
    auto d = abrir();
    digitar(*d, QStringLiteral("nada disso"));
    pressKey(d->EditLocaliza, Qt::Key_Return);
    EXPECT_EQ(d->CDSProduto->recordCount(), 0);
    pressKey(d->EditLocaliza, Qt::Key_F12);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, QStringLiteral("Selecione um Produto!!!."));
    EXPECT_EQ(services.messages[0].caption, QStringLiteral("Informação do Sistema"));
    EXPECT_EQ(services.messages[0].icon, platform::ui::MessageIcon::Information);
    EXPECT_TRUE(d->isVisible());
    // abrir() had set "NFNao", so the refused confirmation did change the mode although no product
    // was chosen.
    EXPECT_EQ(ModoPesquisaProduto, QStringLiteral("NF"));
}

TEST_F(ImportaProdutoTest, EveryWayOfConfirmingClosesWithOkAndHandsTheCurrentRowBack)
{
    enum Via { F12, EnterNaGrade, Botao, DuploClique };
    // Each round needs a dialog of its own, because a confirmation closes it.
    for (Via via : {F12, EnterNaGrade, Botao, DuploClique}) {
        auto d = abrir();
        digitar(*d, QStringLiteral("queijo"));
        pressKey(d->EditLocaliza, Qt::Key_Return);
        ASSERT_EQ(d->CDSProduto->recordCount(), 1);
        switch (via) {
        case F12: pressKey(d->EditLocaliza, Qt::Key_F12); break;
        case EnterNaGrade:
            d->GridPrincipal->setFocus();
            pressKey(d->GridPrincipal, Qt::Key_Return);
            break;
        case Botao: d->botaoConfirma->click(); break;
        // Calls the handler directly instead of building a mouse double click on a cell.
        case DuploClique: d->GridPrincipalDblClick(); break;
        }
        EXPECT_EQ(d->result(), QDialog::Accepted) << via;
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(IdProdutoSelecionado, QStringLiteral("2"));
        EXPECT_EQ(NomeProdutoSelecionado, QStringLiteral("Queijo Prato Fatiado Especial Kg Premium"));
        EXPECT_EQ(CodigoProdutoSelecionado, QStringLiteral("2002"));
        EXPECT_EQ(GtinProdutoSelecionado, QString());
        EXPECT_EQ(ProdutoServicoSelecionado, QString());
        // Cleared so that the next round has to set it again; otherwise a way of confirming that
        // hands nothing back would pass on the id left by the one before.
        IdProdutoSelecionado.clear();
    }
}

TEST_F(ImportaProdutoTest, TheCallersProtocolReturnsOkAndAProductWithoutCodeKeepsItsGtin)
{
    // Stands in for the person while Pesquisar() has the dialog open modally: it gets the open
    // dialog, works it and returns the result the modal call is to give.
    services.answerDialog = [](QDialog &dialog) {
        auto &d = dynamic_cast<TFImportaProduto &>(dialog);
        EXPECT_EQ(FImportaProduto, &d);
        EXPECT_EQ(ModoPesquisaProduto, QStringLiteral("NFNao"));
        d.EditLocaliza->setText(QStringLiteral("vinagre"));
        d.Localiza();
        d.Confirma();
        return d.result();
    };
    EXPECT_TRUE(TFImportaProduto::Pesquisar(nullptr));
    // The global pointer is valid only while the search is open, as the check inside the answer
    // shows, and is null again once Pesquisar() returns.
    EXPECT_EQ(FImportaProduto, nullptr);
    EXPECT_EQ(CodigoProdutoSelecionado, QString());
    EXPECT_EQ(GtinProdutoSelecionado, QStringLiteral("7891234567895"));
    EXPECT_EQ(NomeProdutoSelecionado, QStringLiteral("Vinagre"));

    // Cancelled: the variables are still overwritten (with no row, empty), and the caller is told Cancel.
    services.answerDialog = [](QDialog &dialog) {
        dialog.reject();
        return dialog.result();
    };
    EXPECT_FALSE(TFImportaProduto::Pesquisar(nullptr));
    EXPECT_EQ(GtinProdutoSelecionado, QString());
    EXPECT_EQ(NomeProdutoSelecionado, QString());
}

TEST_F(ImportaProdutoTest, AFailedSearchShowsItsMessageAndKeepsTheRowsAndTheDialog)
{
    auto d = abrir();
    digitar(*d, QStringLiteral("arroz"));
    pressKey(d->EditLocaliza, Qt::Key_Return);
    ASSERT_EQ(d->CDSProduto->recordCount(), 1);
    // Scripted only after a good search, so there is a row to lose. The search text is still in
    // the box, so the second Return repeats the same query.
    erp.script("/cad/lojateste/produtos/produtos", sampleerp::RouteScript::withStatus(500, R"({"error":{"message":"Banco fora do ar"}})"));
    pressKey(d->EditLocaliza, Qt::Key_Return);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_TRUE(services.messages[0].text.contains(QStringLiteral("Banco fora do ar"))) << services.messages[0].text.toStdString();
    EXPECT_EQ(d->CDSProduto->recordCount(), 1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy cursor ends with the query
}
