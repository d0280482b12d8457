// The poster window against the sample ERP with a recording report output: the slot table per paper and
// poster size, filling and emptying slots, the search panel, the poster record, the template per choice and
// the exported PDF.
#include "labels/Cartaz.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/UConfiguracao.h"
#include "labels/ui/URelCartaz.h"
#include "platform/report/ui/ReportUi.h"
#include "platform/ui/RadioGroup.h"
#include "session/CarregaDadosToken.h"
#include "labels/labels_test_support.h"
#include "uisupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>


using labels::cartaz::groupField;
using labels::cartaz::ProdutoVazio;
using Kind = platform::report::RecordingOutput::Kind;
using testsupport::pressKey;

namespace {

// Sample rows picked for their gaps. Product 1 has a till description of more than 30 characters,
// which the tests expect cut to "ARROZ AGULHINHA TIPO 1 PCT 5KG" in place of its name. Product 3
// has an empty code but a GTIN, and product 5 has neither, so it can be reached by name only. All
// nine names contain an "a", which is why a search for "a" is expected to give nine rows. Adding a
// row or changing a name affects those counts.
const char *const Catalogo = R"({
  "produtos": [
    {"Id": 1, "Nome": "Arroz Tipo 1 5kg", "DescricaoPDV": "ARROZ AGULHINHA TIPO 1 PCT 5KG CASA", "Codigo": "1001",
     "Gtin": "7896006716112", "ValorVenda": 27.9, "Unid": "PCT", "IdEmpresa": 3},
    {"Id": 2, "Nome": "Queijo Prato kg", "Codigo": "2002", "Gtin": null, "ValorVenda": 1234.5, "Unid": "KG", "IdEmpresa": 3},
    {"Id": 3, "Nome": "Feijão Carioca 1kg", "Codigo": "", "Gtin": "78912344", "ValorVenda": 8.49, "Unid": "UN", "IdEmpresa": 3},
    {"Id": 5, "Nome": "Sal Refinado 1kg", "Codigo": "", "Gtin": null, "ValorVenda": 2.19, "Unid": "UN", "IdEmpresa": 3},
    {"Id": 6, "Nome": "Leite Integral 1L", "Codigo": "6006", "ValorVenda": 4.99, "Unid": "UN", "IdEmpresa": 3},
    {"Id": 7, "Nome": "Óleo de Soja 900ml", "Codigo": "7007", "ValorVenda": 7.45, "Unid": "UN", "IdEmpresa": 3},
    {"Id": 8, "Nome": "Açúcar Cristal 5kg", "Codigo": "8008", "ValorVenda": 19.9, "Unid": "PCT", "IdEmpresa": 3},
    {"Id": 9, "Nome": "Macarrão Espaguete 500g", "Codigo": "9009", "ValorVenda": 3.89, "Unid": "PCT", "IdEmpresa": 3},
    {"Id": 10, "Nome": "Café Torrado 500g", "Codigo": "1010", "ValorVenda": 15.0, "Unid": "PCT", "IdEmpresa": 3}
  ]
})";

// The order matters: the PDF test pairs entry i with entry i of its tables of names, reais and
// cents. The last entry is a GTIN, because that product has no code of its own.
const QStringList OitoCodigos = {"1001", "2002", "6006", "7007", "8008", "9009", "1010", "78912344"};

// Gives each test a fresh poster window on the sample catalogue, with messages, dialogs and report
// output recorded instead of shown. Tests click the real controls through the small helpers, then
// read the slots, the poster record (CDSCartaz), the transfer object (ClasseDTO) or the recorded
// report. Slots and record are separate: filling a slot also writes the record, and a print
// empties the slots afterwards.
class CartazTest : public erptest::ErpTest
{
protected:
    CartazTest() : ErpTest(labelstest::catalogoCom(Catalogo)) {}

    // The base set-up comes first because the lines below use what it prepares. Templates and
    // report output are in place before the window exists, and the request log is cleared last so
    // that it starts without the set-up's own traffic.
    void SetUp() override
    {
        ErpTest::SetUp();
        TCarregaDadosToken::VerificaToken();
        // The shipped poster templates, beside the program.
        QDir().mkpath(app.file(QStringLiteral("Report")));
        // Only names matching the poster pattern are taken, and only from the top folder, since
        // the iterator is not told to go into subfolders.
        QDirIterator it(QStringLiteral(BRISVANE_REPORT_DIR), {QStringLiteral("objetodepromo*.fr3")}, QDir::Files);
        while (it.hasNext()) {
            it.next();
            QFile::copy(it.filePath(), app.file(QStringLiteral("Report/") + it.fileName()));
        }
        // The report module receives a plain pointer to a member of this fixture, so TearDown has
        // to take it back before the fixture is destroyed.
        platform::report::ui::setReportOutput(&saida);
        janela = novaJanela();
        erp.clearRequests();
    }
    void TearDown() override
    {
        // A test may already have closed its window. The QPointer is then null and the delete does
        // nothing, so such tests need no clean-up of their own.
        delete janela.data();
        platform::report::ui::setReportOutput(nullptr);
        ErpTest::TearDown();
    }

    // Returns a QPointer because the window can delete itself on closing; the pointer then turns
    // null instead of dangling. Making the window active lets the focus and key tests work on it.
    static QPointer<TFRelCartaz> novaJanela()
    {
        QPointer<TFRelCartaz> j = new TFRelCartaz;
        j->show();
        QApplication::setActiveWindow(j);
        return j;
    }

    // The person's choices.
    void papelLiso() { janela->CheckBox3->click(); }
    // Index 0 is A3, 1 is A4 and 2 is A5. Clicking the button, rather than setting the index, runs
    // the window's handlers as a person's click would.
    void papel(int i) { janela->rgTipoPapel->button(i)->click(); }
    // Index 0 is A3 up to 3 for A6. The group is disabled on pre-printed paper, and Qt ignores
    // click() on a disabled button, so papelLiso() has to come first.
    void cartaz(int i) { janela->rgTipoCartaz->button(i)->click(); }
    // The box is enabled only once the paper and poster sizes give something other than one poster
    // per sheet. Called before those choices, this click does nothing.
    void variosProdutos() { janela->CheckBox1->click(); }
    // Adds by code. When the lookup fails, the text stays in Edit3 and a message is recorded; when
    // it succeeds, the product goes to a free visible slot.
    void adiciona(const QString &codigo)
    {
        janela->Edit3->setText(codigo);
        janela->BtnAdicionar->click();
    }

    // Slots are numbered from 1. isHidden() looks at the box's own flag and not at whether its
    // parents are on screen, and the product box stands for its whole row here;
    // SlotsAreShownAndHiddenAsWholeRows checks the other boxes.
    int slotsVisiveis() const
    {
        int n = 0;
        for (int s = 1; s <= 8; ++s)
            n += janela->slot[size_t(s)].produto->isHidden() ? 0 : 1;
        return n;
    }
    // Gives eight texts, hidden slots included, so entry 0 is slot 1 and entry 3 is slot 4.
    QStringList produtos() const
    {
        QStringList out;
        for (int s = 1; s <= 8; ++s)
            out << janela->slot[size_t(s)].produto->text();
        return out;
    }
    // A field of group n of the poster record (the current record).
    QString grupo(const char *campo, int n) const
    {
        return janela->CDSCartaz->fieldByName(groupField(QString::fromLatin1(campo), n)).asString();
    }
    QStringList grupos(const char *campo) const
    {
        QStringList out;
        for (int n = 1; n <= 8; ++n)
            out << grupo(campo, n);
        return out;
    }
    // Works the name out again from the transfer object as it stands now, so it reflects the
    // latest choices and not necessarily the report last recorded.
    QString modelo() const { return QFileInfo(TFRelCartaz::caminhoTemplate(*janela->ClasseDTO)).fileName(); }

    // Collects message boxes and dialogs. Tests that expect no complaint check that its message
    // list is empty, and answerDialog lets a test act while a dialog is open.
    testsupport::RecordingServices servicos;
    platform::report::RecordingOutput saida;
    QPointer<TFRelCartaz> janela;
};

// Only checks that the window can be drawn with two products in it; the look is left to whoever
// opens the saved picture.
TEST_F(CartazTest, WindowPicture)
{
    papelLiso();
    cartaz(2);
    variosProdutos();
    adiciona(QStringLiteral("1001"));
    adiciona(QStringLiteral("2002"));
    janela->resize(1280, 800);
    const QImage imagem = janela->grab().toImage();
    EXPECT_FALSE(imagem.isNull());
    // Kept for a person to look at: BRISVANE_POSTER_DIR=<folder>.
    if (const QString guarda = qEnvironmentVariable("BRISVANE_POSTER_DIR"); !guarda.isEmpty())
        imagem.save(guarda + QStringLiteral("/janela_cartaz.png"));
}

TEST_F(CartazTest, AsCreated)
{
    EXPECT_EQ(FRelCartaz, janela.data());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Gerador de Cartaz"));
    EXPECT_FALSE(janela->CheckBox3->isChecked());
    EXPECT_EQ(janela->rgTipoPapel->itemIndex(), 0);
    // -1 means that no poster size is chosen, which goes with the disabled group: pre-printed
    // paper takes its size from the paper alone.
    EXPECT_EQ(janela->rgTipoCartaz->itemIndex(), -1);
    EXPECT_FALSE(janela->rgTipoCartaz->isEnabled());
    EXPECT_FALSE(janela->CheckBox1->isEnabled());
    EXPECT_FALSE(janela->CheckBox1->isChecked());
    EXPECT_EQ(slotsVisiveis(), 1);
    EXPECT_EQ(produtos(), QStringList(8, ProdutoVazio));
    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ(janela->ValorProdutoCartaz[size_t(s)], 0.0);
    EXPECT_TRUE(janela->PanelTitulo->isHidden());
    EXPECT_TRUE(janela->Panel5->isHidden());
    // Border index 0 is square, 1 wavy and 2 triangular. Image3 is the picture that goes with
    // index 2, so it alone is shown.
    EXPECT_EQ(janela->ComboBox1->currentIndex(), 2);
    EXPECT_FALSE(janela->Image3->isHidden());
    EXPECT_TRUE(janela->Image1->isHidden());
    EXPECT_TRUE(janela->Image2->isHidden());
    // A record must exist from the start, because some paper and poster choices write into the
    // current record instead of appending one.
    EXPECT_GE(janela->CDSCartaz->recordCount(), 1);
    EXPECT_EQ(janela->CDSCartaz->fieldCount(), 50);
    EXPECT_EQ(janela->focusWidget(), janela->Edit3);

    // A print asks for the pre-printed A3 template.
    janela->btnImprimir->click();
    EXPECT_EQ(modelo(), QStringLiteral("objetodepromoca3.fr3"));
    ASSERT_EQ(saida.count(Kind::Pdf), 1);
    // The file name is fixed, so a later print writes to the same path.
    EXPECT_EQ(saida.last(Kind::Pdf)->path, app.file(QStringLiteral("Temp/Objeto_De_Promo_.pdf")));
    EXPECT_EQ(saida.last(Kind::Pdf)->report.title, QStringLiteral("Cartaz A3 (papel pré-impresso)"));
    EXPECT_EQ(saida.count(Kind::Preview), 1);
    EXPECT_TRUE(QFileInfo::exists(app.file(QStringLiteral("Temp/Objeto_De_Promo_.pdf"))));
    EXPECT_TRUE(servicos.messages.empty());
}

// The name is built in three ways. Pre-printed paper gives "c" and the paper, ignoring border and
// poster size even when Multiplos is set. Plain paper with one poster gives "lu", paper and border
// letter. Plain paper with several gives "lm", paper, border and poster size: a3, q and a5 become
// "lma3qa5".
TEST_F(CartazTest, TemplateNamePerChoice)
{
    struct Caso
    {
        bool liso, multiplos;
        const char *papel, *cartaz, *borda, *arquivo;
    } casos[] = {
        {false, false, "a4", "a3", "t", "objetodepromoca4.fr3"},
        {false, true, "a5", "a6", "q", "objetodepromoca5.fr3"},
        {true, false, "a4", "a4", "t", "objetodepromolua4t.fr3"},
        {true, true, "a3", "a5", "q", "objetodepromolma3qa5.fr3"},
        {true, true, "a4", "a3", "o", "objetodepromolma4oa3.fr3"},
    };
    for (const Caso &c : casos) {
        TFiltroPromoDTO dto;
        dto.PapelLiso = c.liso;
        dto.Multiplos = c.multiplos;
        dto.tipoPapel = QString::fromLatin1(c.papel);
        dto.tipoCartaz = QString::fromLatin1(c.cartaz);
        dto.Modelo = QString::fromLatin1(c.borda);
        EXPECT_EQ(TFRelCartaz::caminhoTemplate(dto), app.file(QStringLiteral("Report/") + QString::fromLatin1(c.arquivo)));
        // One shipped, copied from Windows under another letter case, is the template all the same.
        const QString comoEnviado = app.file(QStringLiteral("Report/") + QString::fromLatin1(c.arquivo));
        const QString maiusculas = app.file(QStringLiteral("Report/") + QString::fromLatin1(c.arquivo).toUpper());
        // Where no such template was copied, the rename fails and only the expected path is
        // checked. After a successful check the name is put back, so the folder is left as SetUp
        // made it.
        if (QFile::rename(comoEnviado, maiusculas)) {
            EXPECT_EQ(TFRelCartaz::caminhoTemplate(dto), maiusculas);
            QFile::rename(maiusculas, comoEnviado);
        }
    }
    // Posters per sheet: rows are paper A3 to A5, columns poster A3 to A6.
    const int folha[3][4] = {{1, 2, 4, 8}, {0, 1, 2, 4}, {0, 0, 1, 2}};
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(labels::cartaz::postersPerSheet(p, c), folha[p][c]) << p << ' ' << c;
}

TEST_F(CartazTest, TheTransferObjectCarriesOnlyThePosterOptions)
{
    papelLiso();
    cartaz(2);
    variosProdutos();
    janela->Edit1->setText(QStringLiteral("Ofertas"));
    adiciona(QStringLiteral("1001"));
    adiciona(QStringLiteral("2002"));
    janela->btnImprimir->click();
    const TFiltroPromoDTO &dto = *janela->ClasseDTO;
    // These letters and sizes are the parts the template name is made of, here for a triangular
    // border on A3 paper with A5 posters.
    EXPECT_EQ(dto.Modelo, QStringLiteral("t"));
    EXPECT_EQ(dto.tipoPapel, QStringLiteral("a3"));
    EXPECT_EQ(dto.tipoCartaz, QStringLiteral("a5"));
    EXPECT_TRUE(dto.PapelLiso);
    EXPECT_TRUE(dto.Multiplos);
    EXPECT_TRUE(dto.VariosProd);
    // Dates and the per-poster texts are never filled: the poster data goes into the record.
    EXPECT_EQ(dto.DataIni, 0.0);
    EXPECT_EQ(dto.DataFim, 0.0);
    // Samples the unnumbered group and groups 2 and 8, not the ones between.
    for (const QString *campo : {&dto.Titulo, &dto.Produto, &dto.unid, &dto.info, &dto.valor, &dto.qtd, &dto.Titulo2,
                                 &dto.Produto2, &dto.unid2, &dto.info2, &dto.valor2, &dto.qtd2, &dto.Titulo8,
                                 &dto.Produto8, &dto.unid8, &dto.info8, &dto.valor8, &dto.qtd8})
        EXPECT_TRUE(campo->isEmpty());
}

// Ticking plain paper must leave a usable choice at once, without the person picking a poster
// size.
TEST_F(CartazTest, PlainPaperSelectsAnA3Poster)
{
    papelLiso();
    EXPECT_EQ(janela->rgTipoCartaz->itemIndex(), 0);
    EXPECT_TRUE(janela->rgTipoCartaz->isEnabled());
    EXPECT_FALSE(janela->PanelTitulo->isHidden());
    // One A3 poster fills an A3 sheet, so there is no second poster that could take another
    // product and the box for several products stays disabled.
    EXPECT_FALSE(janela->ClasseDTO->Multiplos);
    EXPECT_FALSE(janela->CheckBox1->isEnabled());
    EXPECT_EQ(slotsVisiveis(), 1);

    adiciona(QStringLiteral("1001"));
    janela->btnImprimir->click();
    EXPECT_EQ(modelo(), QStringLiteral("objetodepromolua3t.fr3"));
    const auto &pdf = saida.last(Kind::Pdf)->report;
    EXPECT_EQ(pdf.title, QStringLiteral("Cartaz A3, borda triangular"));
    // The 35-character till description arrives cut to its first 30 characters, losing " CASA".
    EXPECT_EQ(pdf.textsOf(QStringLiteral("produto")), QStringList{"ARROZ AGULHINHA TIPO 1 PCT 5KG"});

    // Back to pre-printed paper: no title panel, no poster size, the triangular border, then A3 chosen again.
    janela->ComboBox1->setCurrentIndex(0);
    // The helper clicks a check box, so this second call unticks it.
    papelLiso();
    EXPECT_TRUE(janela->PanelTitulo->isHidden());
    EXPECT_FALSE(janela->rgTipoCartaz->isEnabled());
    EXPECT_EQ(janela->ComboBox1->currentIndex(), 2);
    EXPECT_EQ(janela->rgTipoCartaz->itemIndex(), 0);
}

TEST_F(CartazTest, PosterLargerThanThePaperHidesEverySlot)
{
    papelLiso();
    papel(1); // A4 paper, A3 poster
    EXPECT_EQ(slotsVisiveis(), 0);
    // Multiplos is set although the sheet holds no poster at all: the flag is false for exactly
    // one per sheet and true for 0 as well. That is why the template name below has the "lm" form.
    EXPECT_TRUE(janela->ClasseDTO->Multiplos);
    EXPECT_TRUE(janela->CheckBox1->isEnabled());
    const int registros = janela->CDSCartaz->recordCount();
    janela->EdtNomeProduto->clear();
    // With no visible slot the add has nowhere to put the product. It must still clear the edit,
    // leave the hidden slots alone and append no record.
    adiciona(QStringLiteral("1001"));
    EXPECT_EQ(produtos(), QStringList(8, ProdutoVazio));
    EXPECT_EQ(janela->Edit3->text(), QString());
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros);

    // No template is made for it: the print gives an empty poster, and no error.
    janela->btnImprimir->click();
    EXPECT_EQ(modelo(), QStringLiteral("objetodepromolma4ta3.fr3"));
    EXPECT_TRUE(saida.last(Kind::Pdf)->report.isEmpty());
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros);
    EXPECT_TRUE(servicos.messages.empty());
}

// Four visible slots, each feeding the record group of the same number.
TEST_F(CartazTest, FourPostersEachWithItsProduct)
{
    papelLiso();
    cartaz(2); // A5 on A3
    variosProdutos();
    EXPECT_TRUE(janela->ClasseDTO->VariosProd);
    EXPECT_EQ(slotsVisiveis(), 4);
    for (const QString &c : OitoCodigos.mid(0, 4))
        adiciona(c);
    EXPECT_EQ(produtos().mid(0, 4), (QStringList{"ARROZ AGULHINHA TIPO 1 PCT 5KG", "Queijo Prato kg", "Leite Integral 1L",
                                                 "Óleo de Soja 900ml"}));
    // The groups are already written while slots are being filled, before any print. Groups 5 to 8
    // have no visible slot and stay empty.
    EXPECT_EQ(grupos("Produto"), (QStringList{"ARROZ AGULHINHA TIPO 1 PCT 5KG", "Queijo Prato kg", "Leite Integral 1L",
                                              "Óleo de Soja 900ml", "", "", "", ""}));
    // The field called Quantidade carries the product code, not a quantity.
    EXPECT_EQ(grupos("Quantidade"), (QStringList{"1001", "2002", "6006", "7007", "", "", "", ""}));
    EXPECT_EQ(grupos("UNIDADE").mid(0, 2), (QStringList{"PCT", "KG"}));
    // The record holds the price as a number; the formatted text "1.234,50" belongs to the slot's
    // box.
    EXPECT_DOUBLE_EQ(janela->CDSCartaz->fieldByName("valor2").asFloat(), 1234.5);

    // Every visible slot filled: an add adds nothing and only empties the edits.
    janela->Edit3->setText(QStringLiteral("8008"));
    janela->EdtNomeProduto->clear();
    janela->BtnAdicionar->click();
    EXPECT_EQ(produtos()[4], ProdutoVazio);
    EXPECT_EQ(janela->Edit3->text(), QString());

    janela->btnImprimir->click();
    const auto &pdf = saida.last(Kind::Pdf)->report;
    EXPECT_EQ(pdf.title, QStringLiteral("4 cartazes A5 em folha A3, borda triangular"));
    // The poster prints names in capitals, while the slots and the record keep them as the
    // catalogue has them.
    EXPECT_EQ(pdf.textsOf(QStringLiteral("produto")), (QStringList{"ARROZ AGULHINHA TIPO 1 PCT 5KG", "QUEIJO PRATO KG",
                                                                   "LEITE INTEGRAL 1L", "ÓLEO DE SOJA 900ML"}));
    // After the print every slot is empty again.
    EXPECT_EQ(produtos(), QStringList(8, ProdutoVazio));
    EXPECT_EQ(janela->ValorProdutoCartaz[1], 0.0);
}

// With several posters but one product, only slot 1 is visible and its content is repeated over
// the groups. How many records this leaves depends on the posters per sheet.
TEST_F(CartazTest, SeveralPostersOfOneProduct)
{
    papelLiso();
    cartaz(2); // four A5 on A3, one product
    const int registros = janela->CDSCartaz->recordCount();
    adiciona(QStringLiteral("2002"));
    EXPECT_EQ(slotsVisiveis(), 1);
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros); // the 2- and 4-per-sheet cases append nothing
    EXPECT_EQ(grupos("Produto").mid(0, 4), QStringList(4, QStringLiteral("Queijo Prato kg")));

    // A print in a case that appends nothing adds no record.
    janela->btnImprimir->click();
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros);
    EXPECT_EQ(saida.last(Kind::Pdf)->report.textsOf(QStringLiteral("produto")), QStringList(4, QStringLiteral("QUEIJO PRATO KG")));

    // Eight A6 on A3: a record is appended and every group carries slot 1.
    cartaz(3);
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros + 1);
    adiciona(QStringLiteral("1001"));
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros + 2);
    EXPECT_EQ(grupos("Produto"), QStringList(8, QStringLiteral("ARROZ AGULHINHA TIPO 1 PCT 5KG")));
}

// Posting ends the pending insert and leaves the dataset browsing. Writing the groups must then
// open the current record for editing by itself, with neither an error message nor a new record.
TEST_F(CartazTest, WritingWithNoRecordBeingInsertedUsesTheCurrentOne)
{
    papelLiso();
    cartaz(1); // two A4 on A3, one product: the groups go into the current record
    janela->CDSCartaz->post();
    ASSERT_EQ(janela->CDSCartaz->state(), platform::dataset::DataSetState::Browse);
    const int registros = janela->CDSCartaz->recordCount();
    adiciona(QStringLiteral("6006"));
    // The title is typed after the add, so it is the direct call below that brings it into the
    // record.
    janela->Edit1->setText(QStringLiteral("Leite"));
    janela->PreencheFiltroPromo(*janela->ClasseDTO);
    EXPECT_TRUE(servicos.messages.empty()) << servicos.texts().join(u'\n').toStdString();
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros);
    EXPECT_EQ(grupos("Produto").mid(0, 2), QStringList(2, QStringLiteral("Leite Integral 1L")));
    EXPECT_EQ(grupo("fantasia", 2), QStringLiteral("Leite"));
    janela->btnImprimir->click();
    EXPECT_EQ(saida.last(Kind::Pdf)->report.textsOf(QStringLiteral("produto")), QStringList(2, QStringLiteral("LEITE INTEGRAL 1L")));
}

TEST_F(CartazTest, APrintThatAppendsAddsTwoRecords)
{
    papelLiso(); // one A3 poster on A3
    adiciona(QStringLiteral("1001"));
    // Counted after the add, so that the difference below comes from the print alone.
    const int registros = janela->CDSCartaz->recordCount();
    janela->btnImprimir->click();
    EXPECT_EQ(janela->CDSCartaz->recordCount(), registros + 2);
    // Although records pile up in the dataset, the product must come out once, not once for each
    // record.
    EXPECT_EQ(saida.last(Kind::Pdf)->report.textsOf(QStringLiteral("produto")), QStringList{"ARROZ AGULHINHA TIPO 1 PCT 5KG"});
}

// Adding by name never fills a slot directly, since a name can match many products. It opens the
// panel with the matches, and the person's pick there fills the slot.
TEST_F(CartazTest, SearchByNameOnlyListsThenThePanelFillsTheSlot)
{
    janela->EdtNomeProduto->setText(QStringLiteral("a"));
    janela->BtnAdicionar->click();
    EXPECT_FALSE(janela->Panel5->isHidden());
    EXPECT_EQ(janela->CDSShow->recordCount(), 9);
    EXPECT_EQ(produtos()[0], ProdutoVazio);
    EXPECT_EQ(janela->EdtNomeProduto->text(), QString());

    // The rows come ordered by name; the third is "Café Torrado 500g".
    janela->DBGrid1->selectRow(2);
    janela->JvBitBtn2->click();
    EXPECT_TRUE(janela->Panel5->isHidden());
    EXPECT_EQ(produtos()[0], QStringLiteral("Café Torrado 500g"));
    // The catalogue's 15.0 is shown with a decimal comma and two decimals.
    EXPECT_EQ(janela->slot[1].preco->text(), QStringLiteral("15,00"));
    EXPECT_EQ(janela->slot[1].codigo->text(), QStringLiteral("1010"));

    // "Sair" empties the grid; adding from an empty grid adds nothing and keeps the panel.
    janela->Panel5->show();
    janela->JvBitBtn3->click();
    EXPECT_TRUE(janela->Panel5->isHidden());
    EXPECT_EQ(janela->CDSShow->recordCount(), 0);
    janela->Panel5->show();
    // Makes room for more products first. With slot 1 taken on a one-slot sheet, the add could be
    // refused for lack of space and the test would say nothing about the empty grid.
    papelLiso();
    cartaz(2);
    variosProdutos();
    janela->JvBitBtn2->click();
    EXPECT_FALSE(janela->Panel5->isHidden());
    EXPECT_EQ(produtos()[1], ProdutoVazio);
    EXPECT_TRUE(servicos.messages.empty());
}

// The panel can be reached with a code from the main window and then searched again from its own
// box; both paths fill the same grid.
TEST_F(CartazTest, SearchPanelByCodeAndByItsOwnText)
{
    janela->Edit3->setText(QStringLiteral("78912344"));
    janela->JvBitBtn5->click();
    EXPECT_FALSE(janela->Panel5->isHidden());
    ASSERT_EQ(janela->CDSShow->recordCount(), 1);
    // The search keeps the code as it is and shows the GTIN beside it.
    EXPECT_EQ(janela->CDSShow->fieldByName("CodigoInterno").asString(), QString());
    EXPECT_EQ(janela->CDSShow->fieldByName("GTIN").asString(), QStringLiteral("78912344"));
    EXPECT_EQ(janela->focusWidget(), janela->Edit5);

    janela->Edit5->setText(QStringLiteral("queijo"));
    // F1 searches for the text in the panel's box. The match ignores letter case: "queijo" finds
    // "Queijo Prato kg".
    pressKey(janela->Edit5, Qt::Key_F1);
    ASSERT_EQ(janela->CDSShow->recordCount(), 1);
    EXPECT_EQ(janela->CDSShow->fieldByName("Produto").asString(), QStringLiteral("Queijo Prato kg"));
    EXPECT_EQ(janela->Edit5->text(), QString());

    // No search text is left by now, so the click asks for a code. Comparing the whole message
    // list also proves that the two searches before it raised nothing.
    janela->JvBitBtn5->click();
    EXPECT_EQ(servicos.texts(), QStringList{"Informe um Codigo de Produto Válido."});
}

TEST_F(CartazTest, RemovalEmptiesTheHighestFilledSlot)
{
    papelLiso();
    cartaz(2);
    variosProdutos();
    adiciona(QStringLiteral("1001"));
    adiciona(QStringLiteral("78912344")); // code present but empty: the GTIN is the code
    adiciona(QStringLiteral("2002"));
    EXPECT_EQ(janela->slot[2].codigo->text(), QStringLiteral("78912344"));
    EXPECT_DOUBLE_EQ(janela->ValorProdutoCartaz[3], 1234.5);
    EXPECT_EQ(janela->slot[3].preco->text(), QStringLiteral("1.234,50"));

    // Removal works from the end: with slots 1 to 3 filled, slot 3 goes first. Its stored price
    // and its text boxes must be emptied together with the name, or the old price would stay
    // behind.
    janela->BtnExcluir->click();
    EXPECT_EQ(produtos().mid(0, 4), (QStringList{"ARROZ AGULHINHA TIPO 1 PCT 5KG", "Feijão Carioca 1kg", ProdutoVazio, ProdutoVazio}));
    EXPECT_EQ(janela->ValorProdutoCartaz[3], 0.0);
    EXPECT_EQ(janela->slot[3].preco->text(), QString());
    janela->BtnExcluir->click();
    janela->BtnExcluir->click();
    EXPECT_EQ(produtos(), QStringList(8, ProdutoVazio));
    // One removal more than there are products: nothing changes and no message appears.
    janela->BtnExcluir->click();
    EXPECT_EQ(produtos(), QStringList(8, ProdutoVazio));
    EXPECT_TRUE(servicos.messages.empty());
}

// Product 5 has no code and no GTIN, so it is added through the name search.
TEST_F(CartazTest, AProductWithoutCodeStillCountsAsFilled)
{
    papelLiso();
    cartaz(2);
    variosProdutos();
    adiciona(QStringLiteral("1001"));
    janela->EdtNomeProduto->setText(QStringLiteral("sal"));
    janela->BtnAdicionar->click();
    janela->JvBitBtn2->click();
    EXPECT_EQ(produtos()[1], QStringLiteral("Sal Refinado 1kg"));
    EXPECT_EQ(janela->slot[2].codigo->text(), QString());
    // If a slot counted as filled only when its code box had text, slot 2 would be passed over and
    // the rice in slot 1 removed instead.
    janela->BtnExcluir->click();
    EXPECT_EQ(produtos()[1], ProdutoVazio);
    EXPECT_EQ(produtos()[0], QStringLiteral("ARROZ AGULHINHA TIPO 1 PCT 5KG"));
}

TEST_F(CartazTest, DeleteKeyRemovesOnlyOutsideTextBoxes)
{
    adiciona(QStringLiteral("1001"));
    janela->Edit3->setFocus();
    janela->Edit3->setText(QStringLiteral("12"));
    // In a text box the Delete key belongs to the editing of the text, so the product must stay.
    pressKey(janela->Edit3, Qt::Key_Delete);
    EXPECT_EQ(produtos()[0], QStringLiteral("ARROZ AGULHINHA TIPO 1 PCT 5KG"));
    // With the focus on a button the same key is free to act as the removal shortcut.
    janela->BtnAdicionar->setFocus();
    pressKey(janela->BtnAdicionar, Qt::Key_Delete);
    EXPECT_EQ(produtos()[0], ProdutoVazio);

    // F4 removes wherever the focus is; F2 adds.
    janela->Edit3->setFocus();
    janela->Edit3->setText(QStringLiteral("2002"));
    pressKey(janela->Edit3, Qt::Key_F2);
    EXPECT_EQ(produtos()[0], QStringLiteral("Queijo Prato kg"));
    pressKey(janela->Edit3, Qt::Key_F4);
    EXPECT_EQ(produtos()[0], ProdutoVazio);
}

// An unknown code and an empty one give different messages. The unknown code stays in the box so
// that the person can correct it, and neither case touches the slots.
TEST_F(CartazTest, FailedCodeSearchKeepsTheEdits)
{
    janela->Edit3->setText(QStringLiteral("999"));
    janela->BtnAdicionar->click();
    EXPECT_EQ(janela->Edit3->text(), QStringLiteral("999"));
    janela->Edit3->clear();
    janela->BtnAdicionar->click();
    EXPECT_EQ(servicos.texts(), (QStringList{"Codigo não Localizado no Sistema.", "Informe um Codigo de Produto Válido."}));
    EXPECT_EQ(produtos()[0], ProdutoVazio);
}

TEST_F(CartazTest, TitleAndLineInEveryGroupCutToTheirFields)
{
    papelLiso();
    janela->Edit1->setText(QStringLiteral("Ofertas Imperdíveis da Semana"));
    janela->Edit2->setText(QStringLiteral("Válido enquanto durarem os estoques desta loja."));
    janela->atualizaObj();
    janela->PreencheFiltroPromo(*janela->ClasseDTO);
    // The title field holds 20 characters: "Ofertas " is 8 and "Imperdíveis " is 12, so the cut
    // falls just after the space, which is kept. Accented letters count as one character each.
    EXPECT_EQ(grupos("fantasia"), QStringList(8, QStringLiteral("Ofertas Imperdíveis ")));
    // The line holds 40 characters, which ends it within "desta". Both texts go into all eight
    // groups, even though this sheet has a single poster.
    EXPECT_EQ(grupos("info"), QStringList(8, QStringLiteral("Válido enquanto durarem os estoques dest")));

    adiciona(QStringLiteral("1001"));
    janela->btnImprimir->click();
    const auto &pdf = saida.last(Kind::Pdf)->report;
    // The title is printed in capitals, but the line below keeps its letter case.
    EXPECT_EQ(pdf.textsOf(QStringLiteral("titulo")), QStringList{"OFERTAS IMPERDÍVEIS "});
    EXPECT_EQ(pdf.textsOf(QStringLiteral("info")), QStringList{"Válido enquanto durarem os estoques dest"});

    // Text beyond the single-byte page reaches the poster as '?'.
    janela->Edit1->setText(QStringLiteral("Ofertas ★"));
    janela->PreencheFiltroPromo(*janela->ClasseDTO);
    EXPECT_EQ(grupo("fantasia", 1), QStringLiteral("Ofertas ?"));
}

// Prices belong to each window. Shared storage would let the second window's 1234.5 overwrite the
// first one's 27.9.
TEST_F(CartazTest, TwoWindowsKeepTheirOwnPrices)
{
    adiciona(QStringLiteral("1001"));
    QPointer<TFRelCartaz> outra = novaJanela();
    EXPECT_EQ(outra->ValorProdutoCartaz[1], 0.0);
    outra->Edit3->setText(QStringLiteral("2002"));
    outra->BtnAdicionar->click();
    EXPECT_DOUBLE_EQ(outra->ValorProdutoCartaz[1], 1234.5);
    EXPECT_DOUBLE_EQ(janela->ValorProdutoCartaz[1], 27.9);
    EXPECT_EQ(FRelCartaz, outra.data());
    outra->close();
    // Closing only schedules the deletion. Without running the deferred deletes here, the pointer
    // would still be set at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(outra.isNull());
    // The global follows the newest window and goes null with it; it does not return to the older
    // window, which is still open.
    EXPECT_EQ(FRelCartaz, nullptr);
    EXPECT_DOUBLE_EQ(janela->CDSCartaz->fieldByName("valor").asFloat(), 27.9);
}

// One F12 prints one poster: neither the key coming back while the preview is open (to the text box, to the
// window) nor the print button clicked meanwhile starts a second print that would write an empty poster.
TEST_F(CartazTest, OneKeyPressPrintsOnePoster)
{
    // This output brings up a preview dialog, so there is a span during which further keys and
    // clicks can arrive.
    labelstest::ModalOutput saidaModal;
    platform::report::ui::setReportOutput(&saidaModal);
    adiciona(QStringLiteral("1001"));
    janela->Edit3->setFocus();
    // Set before the key press, because the handler runs inside the print, while the dialog is
    // open.
    servicos.answerDialog = labelstest::keyAgainWhileOpen(janela->Edit3, janela, Qt::Key_F12, janela->btnImprimir);
    pressKey(janela->Edit3, Qt::Key_F12);
    EXPECT_EQ(saidaModal.count(Kind::Pdf), 1);
    EXPECT_EQ(saidaModal.count(Kind::Preview), 1);
    EXPECT_EQ(servicos.dialogs, QStringList{QStringLiteral("QPrintPreviewDialog")});
    ASSERT_NE(saidaModal.last(Kind::Pdf), nullptr);
    // The slots are emptied after a print, so a product on the last PDF shows that no second,
    // empty poster came after it.
    EXPECT_EQ(saidaModal.last(Kind::Pdf)->report.textsOf(QStringLiteral("produto")),
              QStringList{"ARROZ AGULHINHA TIPO 1 PCT 5KG"});

    // The next press is a new print.
    pressKey(janela, Qt::Key_F12);
    // The guard against a second print has to be lifted once the first one ends, or F12 would stay
    // dead.
    EXPECT_EQ(saidaModal.count(Kind::Pdf), 2);
    // The local output ends with this test, while TearDown still has the window to delete, so the
    // fixture's own output is put back first.
    platform::report::ui::setReportOutput(&saida);
}

TEST_F(CartazTest, ThePdfIsNotLeftOpen)
{
    adiciona(QStringLiteral("1001"));
    janela->btnImprimir->click();
    // The links under /proc show resolved paths, so the name is resolved the same way before
    // comparing. An empty result means the file does not exist, and the loop would then prove
    // nothing.
    const QString pdf = QFileInfo(app.file(QStringLiteral("Temp/Objeto_De_Promo_.pdf"))).canonicalFilePath();
    ASSERT_FALSE(pdf.isEmpty());
    // On Linux each entry here is a link to something the process holds open; none may lead to the
    // PDF.
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        EXPECT_NE(fd.symLinkTarget(), pdf);
    // A second print replaces the file.
    janela->btnImprimir->click();
    EXPECT_EQ(saida.count(Kind::Pdf), 2);
}

// A poster exported on a disk that fills up: an error box names the PDF, the older poster PDF stays as it was
// byte for byte, and the preview (the window's way of showing it worked) does not come up.
TEST_F(CartazTest, AFullDiskKeepsTheOlderPosterAndSaysSo)
{
    adiciona(QStringLiteral("1001"));
    janela->btnImprimir->click();
    const QString pdf = app.file(QStringLiteral("Temp/Objeto_De_Promo_.pdf"));
    const std::string antigo = testsupport::readFile(pdf);
    // The limit used below is 4096 bytes. An older poster larger than that makes it likely that a
    // new one for the same product hits the limit as well.
    ASSERT_GT(antigo.size(), 4096u);
    ASSERT_EQ(saida.count(Kind::Preview), 1);

    // The first print emptied the slots, so the product is added again to make the second poster
    // like the first.
    adiciona(QStringLiteral("1001"));
    {
        // The limit lasts only for this block, so the checks after it run without it.
        const testsupport::DiskFullAfter disco(4096);
        janela->btnImprimir->click();
    }
    EXPECT_EQ(servicos.texts().join(u'\n').toStdString(),
              QStringLiteral("Não foi possível gravar o arquivo PDF %1: o arquivo passou do tamanho máximo permitido.")
                  .arg(pdf)
                  .toStdString());
    EXPECT_EQ(saida.count(Kind::Preview), 1);
    EXPECT_EQ(testsupport::readFile(pdf), antigo);
    // The older PDF must be the only entry, which rules out a partly written file left beside it.
    EXPECT_EQ(testsupport::entriesOf(app.file(QStringLiteral("Temp"))), QStringList{QStringLiteral("Objeto_De_Promo_.pdf")});
}

TEST_F(CartazTest, SettingsMenuOpensTheLabelPrinterSettings)
{
    // Plays the person who closes the dialog without saving, after checking that it is the
    // settings dialog that came up.
    servicos.answerDialog = [](QDialog &dialog) {
        EXPECT_NE(dynamic_cast<TFConfiguracao *>(&dialog), nullptr);
        return int(QDialog::Rejected);
    };
    janela->Configuraes1->trigger();
    EXPECT_EQ(servicos.dialogs.size(), 1);
    EXPECT_NE(FConfiguracao, nullptr);
}

TEST_F(CartazTest, HomeAndSairCloseTheWindow)
{
    janela->botaoCancela->click();
    // The window is deleted through the event queue, so the deferred deletes are run before the
    // pointer is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janela.isNull());
    // The first way out destroyed the window, so the menu entry needs a new one.
    janela = novaJanela();
    janela->Home1->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(janela.isNull());
}

TEST_F(CartazTest, SlotsAreShownAndHiddenAsWholeRows)
{
    struct Caso { bool liso; int cartaz; bool varios; int linhas; };
    // Paper stays A3 in all cases, so poster index 1, 2 or 3 with several products gives 2, 4 or 8
    // rows. The last case has eight posters but one product, hence a single row.
    const Caso casos[] = {{false, -1, false, 1}, {true, 0, false, 1}, {true, 1, true, 2},
                          {true, 2, true, 4},    {true, 3, true, 8},  {true, 3, false, 1}};
    for (const Caso &c : casos) {
        // Each case starts from a new window because the check boxes toggle: a second papelLiso()
        // on the same window would switch plain paper off.
        delete janela.data();
        janela = novaJanela();
        if (c.liso) {
            papelLiso();
            cartaz(c.cartaz);
            if (c.varios)
                variosProdutos();
        }
        for (int n = 1; n <= 8; ++n) {
            const auto &s = janela->slot[size_t(n)];
            // The four boxes of a row must be hidden together; a price or code left visible
            // without its product would be a broken row.
            for (QLineEdit *e : {s.produto, s.preco, s.unidade, s.codigo})
                EXPECT_EQ(e->isHidden(), n > c.linhas) << e->objectName().toStdString() << " com " << c.linhas;
        }
    }
}

TEST_F(CartazTest, TheListFollowsTheButtonsWithoutABlankArea)
{
    janela->resize(1280, 800);
    // Lets the layout settle after the resize, as positions read earlier would be the old ones.
    QApplication::processEvents();
    // The widgets may sit in different panels, so their tops are compared only after being
    // converted to the window's own coordinates.
    auto topo = [this](const QWidget *w) { return w->mapTo(janela.data(), QPoint(0, 0)).y(); };
    const QWidget *lista = janela->findChild<QWidget *>(QStringLiteral("ListaImpressao"));
    ASSERT_NE(lista, nullptr);
    // Before plain paper (title panel hidden) and after (shown): the rows sit close under each other.
    for (bool liso : {false, true}) {
        if (liso) {
            papelLiso();
            cartaz(2);
            variosProdutos();
            QApplication::processEvents();
        }
        // The list should begin at most 30 pixels below the buttons and be hardly taller than it
        // asks for, so spare height in the window does not open a gap between or inside them.
        const int abaixoDosBotoes = topo(janela->btnImprimir) + janela->btnImprimir->height();
        EXPECT_LE(topo(lista) - abaixoDosBotoes, 30) << liso;
        EXPECT_LE(lista->height(), lista->sizeHint().height() + 4) << liso;
        EXPECT_LE(topo(janela->Edit2) - (topo(janela->Edit1) + janela->Edit1->height()), 16) << liso;
    }
}

TEST_F(CartazTest, TheWindowFitsTheScreenWhereNothingMaximisesIt)
{
    // The size the window keeps when a window manager ignores the request to maximise it.
    const QSize disponivel = janela->screen()->availableSize();
    // normalGeometry() is the size used when the window is not maximised, so it can be checked
    // even while the maximised state is set.
    const QSize normal = janela->normalGeometry().size();
    EXPECT_LE(normal.width(), disponivel.width());
    EXPECT_LE(normal.height(), disponivel.height());
    EXPECT_TRUE(janela->windowState() & Qt::WindowMaximized);
}

TEST_F(CartazTest, SearchPanelTitlesItsColumnsAndShowsWholeTexts)
{
    janela->resize(1280, 800);
    janela->EdtNomeProduto->setText(QStringLiteral("a"));
    janela->JvBitBtn5->click();
    QApplication::processEvents();
    auto *grade = janela->DBGrid1;
    QStringList titulos;
    for (int c = 0; c < grade->model()->columnCount(); ++c)
        titulos << grade->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, (QStringList{"Produto", "Unidade", "Valor", "Código", "GTIN"}));
    ASSERT_EQ(grade->model()->rowCount(), 9);
    // These two flags guard the width check: they prove that the long GTIN and the 30-character
    // name really were among the texts measured.
    bool viuGtin = false, viuNomeLongo = false;
    for (int r = 0; r < grade->model()->rowCount(); ++r)
        for (int c = 0; c < grade->model()->columnCount(); ++c) {
            const QString texto = grade->model()->index(r, c).data().toString();
            viuGtin |= texto == QStringLiteral("7896006716112");
            viuNomeLongo |= texto == QStringLiteral("ARROZ AGULHINHA TIPO 1 PCT 5KG");
            // The column must be at least as wide as the text plus 6 pixels, so that the grid does
            // not cut it off.
            EXPECT_GE(grade->columnWidth(c), grade->fontMetrics().horizontalAdvance(texto) + 6)
                << texto.toStdString();
        }
    EXPECT_TRUE(viuGtin);
    EXPECT_TRUE(viuNomeLongo);
    if (const QString guarda = qEnvironmentVariable("BRISVANE_POSTER_DIR"); !guarda.isEmpty()) {
        janela->resize(1280, 800);
        QApplication::processEvents();
        janela->grab().save(guarda + QStringLiteral("/janela_cartaz_pesquisa.png"));
    }
}

TEST_F(CartazTest, TitleAndLineTakeNoMoreThanThePosterPrints)
{
    papelLiso();
    struct Caso { QLineEdit *caixa; int tamanho; };
    for (const Caso &c : {Caso{janela->Edit1, 20}, Caso{janela->Edit2, 40}}) {
        c.caixa->setFocus();
        // Types 45 characters, more than either limit, through key events as a person would. The
        // boxes must stop at 20 and 40, the same lengths at which the record fields cut.
        for (int i = 0; i < 45; ++i)
            pressKey(c.caixa, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        EXPECT_EQ(c.caixa->text(), QString(c.tamanho, u'a')) << c.caixa->objectName().toStdString();
    }
    janela->PreencheFiltroPromo(*janela->ClasseDTO);
    // What the person sees in the box is what reaches the record, with nothing lost on the way, in
    // the first group as in the last.
    EXPECT_EQ(grupo("fantasia", 1), janela->Edit1->text());
    EXPECT_EQ(grupo("info", 8), janela->Edit2->text());
}

} // namespace

namespace {

// The text pdftotext reads from a PDF; empty when the tool is missing.
QString pdfText(const QString &pdf)
{
    QProcess p;
    // "-layout" keeps the arrangement of the page and the final "-" sends the text to standard
    // output, so no file is written. A timeout of 30 seconds or a failed run also gives an empty
    // text.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One poster to print and what to expect of it. Paper, poster and border are the indexes of the
// window's controls. For pre-printed paper the poster, several-products and border values are not
// used. The name serves both as test name and as file name, so it keeps to plain letters, digits
// and underscores.
struct CasoPdf
{
    const char *nome;
    bool liso;
    int papel, cartaz;
    bool varios;
    int borda;
    int produtos;
    const char *titulo;
};

class CartazPdfTest : public CartazTest, public ::testing::WithParamInterface<CasoPdf>
{
};

// One real PDF per poster size and sheet: the products and prices given are on it.
TEST_P(CartazPdfTest, RealPdfShowsProductsAndPrices)
{
    // Without the tool no text could be read and each word check would fail, so the test is
    // skipped instead.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) não instalado";
    const CasoPdf &c = GetParam();
    if (c.liso) {
        // The order matters: plain paper enables the poster sizes, and the two sizes together
        // decide whether several products may be chosen.
        papelLiso();
        papel(c.papel);
        cartaz(c.cartaz);
        if (c.varios)
            variosProdutos();
        janela->ComboBox1->setCurrentIndex(c.borda);
        janela->ImgControl();
        janela->Edit1->setText(QStringLiteral("Ofertas da Semana"));
        janela->Edit2->setText(QStringLiteral("Promoção válida até sábado"));
    } else {
        papel(c.papel);
    }
    for (int i = 0; i < c.produtos; ++i)
        adiciona(OitoCodigos[i]);
    janela->btnImprimir->click();
    ASSERT_TRUE(servicos.messages.empty()) << servicos.texts().join(u'\n').toStdString();
    ASSERT_EQ(saida.last(Kind::Pdf)->report.title, QString::fromUtf8(c.titulo));

    const QString pdf = app.file(QStringLiteral("Temp/Objeto_De_Promo_.pdf"));
    // Kept for a person to look at: BRISVANE_POSTER_DIR=<folder> copies every PDF there.
    const QString guarda = qEnvironmentVariable("BRISVANE_POSTER_DIR");
    if (!guarda.isEmpty()) {
        // QFile::copy does not overwrite, so a picture kept from an earlier run has to go first.
        QFile::remove(guarda + u'/' + QString::fromLatin1(c.nome) + QStringLiteral(".pdf"));
        QFile::copy(pdf, guarda + u'/' + QString::fromLatin1(c.nome) + QStringLiteral(".pdf"));
    }
    // Words, as a poster may break a long name over lines and posters stand side by side.
    const QStringList palavras = pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString texto = palavras.join(u' ');
    // Reais and cents are drawn apart, the comma on either side.
    QStringList numeros;
    // For 1234.5 the PDF may give "1.234," and "50" or "1.234" and ",50". Without commas both read
    // as "1.234" and "50"; the thousands dot stays.
    for (const QString &p : palavras)
        numeros << QString(p).remove(u',');
    // The three tables follow the order of OitoCodigos. Names are in capitals, as the poster
    // prints them.
    static const char *const nomes[] = {"ARROZ AGULHINHA TIPO 1 PCT 5KG", "QUEIJO PRATO KG", "LEITE INTEGRAL 1L",
                                        "ÓLEO DE SOJA 900ML", "AÇÚCAR CRISTAL 5KG", "MACARRÃO ESPAGUETE 500G",
                                        "CAFÉ TORRADO 500G", "FEIJÃO CARIOCA 1KG"};
    static const char *const reais[] = {"27", "1.234", "4", "7", "19", "3", "15", "8"};
    static const char *const centavos[] = {"90", "50", "99", "45", "90", "89", "00", "49"};
    // Checks that each word and number occurs somewhere, not on which poster. Two products ending
    // in 90 cents, for example, are satisfied by one "90".
    for (int i = 0; i < c.produtos; ++i) {
        for (const QString &palavra : QString::fromUtf8(nomes[i]).split(u' '))
            EXPECT_TRUE(palavras.contains(palavra)) << palavra.toStdString() << " em " << texto.toStdString();
        EXPECT_TRUE(numeros.contains(QString::fromLatin1(reais[i]))) << reais[i] << " em " << texto.toStdString();
        EXPECT_TRUE(numeros.contains(QString::fromLatin1(centavos[i]))) << centavos[i] << " em " << texto.toStdString();
    }
    // Only the plain-paper cases type a title, so only they can expect one.
    if (c.liso) {
        EXPECT_TRUE(texto.contains(QStringLiteral("OFERTAS DA SEMANA"))) << texto.toStdString();
    }
}

// Covers each paper both pre-printed and plain, the three borders, and sheets of 1, 2, 4 and 8
// posters. In the cases with several posters the number of products equals the posters per sheet,
// so that no poster is left empty.
INSTANTIATE_TEST_SUITE_P(
    Tamanhos, CartazPdfTest,
    ::testing::Values(CasoPdf{"pre_impresso_a3", false, 0, -1, false, 2, 1, "Cartaz A3 (papel pré-impresso)"},
                      CasoPdf{"pre_impresso_a4", false, 1, -1, false, 2, 1, "Cartaz A4 (papel pré-impresso)"},
                      CasoPdf{"pre_impresso_a5", false, 2, -1, false, 2, 1, "Cartaz A5 (papel pré-impresso)"},
                      CasoPdf{"liso_a3_quadrada", true, 0, 0, false, 0, 1, "Cartaz A3, borda quadrada"},
                      CasoPdf{"liso_a4_ondulada", true, 1, 1, false, 1, 1, "Cartaz A4, borda ondulada"},
                      CasoPdf{"liso_a5_triangular", true, 2, 2, false, 2, 1, "Cartaz A5, borda triangular"},
                      CasoPdf{"a3_dois_a4", true, 0, 1, true, 0, 2, "2 cartazes A4 em folha A3, borda quadrada"},
                      CasoPdf{"a4_quatro_a6", true, 1, 3, true, 1, 4, "4 cartazes A6 em folha A4, borda ondulada"},
                      CasoPdf{"a3_oito_a6", true, 0, 3, true, 2, 8, "8 cartazes A6 em folha A3, borda triangular"},
                      CasoPdf{"a5_dois_a6", true, 2, 3, true, 2, 2, "2 cartazes A6 em folha A5, borda triangular"}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
