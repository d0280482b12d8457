/*
 * Collects products into label rows and prints them as wholesale shelf labels through a report
 * template. The constructor creates the datasets, then the controls, then the API client and
 * column setup, and each of those steps relies on the one before. The add and search handlers
 * fetch products through Api and append them to CDSEtiqueta, which the grid shows; printing builds
 * CDSEtiquetaImp from it, so the collected rows and the printed rows are separate sets. Buttons
 * and function keys share one path, since the keys click the buttons. The option ticks are kept in
 * the ini file and read back when the window is shown.
 */
#include "labels/ui/USelecionaProdutos.h"

#include "labels/EtiquetaAtacarejo.h"
#include "labels/ui/LabelsUiSupport.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/PreviewPicture.h"
#include "labels/ui/StackingRow.h"
#include "labels/ui/UImportaProduto.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/report/Report.h"
#include "platform/report/ui/ReportUi.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/Services.h"
#include "scale/BalancaController.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

// Points to the window most recently built. The constructor sets it and the destructor clears it;
// because the window deletes itself on closing, the pointer must be tested before use once control
// has gone back to the event loop.
TFSelecionaProdutos *FSelecionaProdutos = nullptr;

using platform::dataset::MemDataset;
namespace atacarejo = labels::atacarejo;

namespace {
// Serves as both the first text of the name box and the text its width is chosen for. resetEdits
// clears the box, so the hint is not seen again after the first product is added.
const QString TextoNomeInicial = QStringLiteral("Aperte F1 para abrir a consulta de produtos");
// What the grid's columns must show whole: a product name of 40 characters, a GTIN of 14 digits, a price.
const QString NomeMaisLongo = QStringLiteral("ARROZ BRANCO TIPO 1 BOM GRÃO PACOTE 5 KG");
const QString GtinMaisLongo = QStringLiteral("78917890000140");
const QString PrecoMaisLongo = QStringLiteral("99.999,99");
}

// The order of the calls matters. The grid built in buildWindow takes CDSEtiqueta, so the datasets
// come first; FormCreate then fills the date and time pickers and sizes the grid's columns, so the
// controls must exist by then.
TFSelecionaProdutos::TFSelecionaProdutos(QWidget *parent) : QMainWindow(parent)
{
    FSelecionaProdutos = this;
    setObjectName(QStringLiteral("FSelecionaProdutos"));
    // Closing deletes the object, so the window must be created with new and never as a local
    // variable.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Etiqueta Gôndola Atacarejo"));
    // The three datasets are children of the window and Qt frees them with it; the destructor must
    // not delete them.
    CDSEtiqueta = new MemDataset(this);
    CDSEtiqueta->setObjectName(QStringLiteral("CDSEtiqueta"));
    CDSEtiquetaImp = new MemDataset(this);
    CDSEtiquetaImp->setObjectName(QStringLiteral("CDSEtiquetaImp"));
    CDSCabRel = new MemDataset(this);
    CDSCabRel->setObjectName(QStringLiteral("CDSCabRel"));
    buildWindow();
    FormCreate();
    // Keys reach the window before its controls; Enter moves on as Tab does.
    new platform::ui::KeyFilter(this, [this](QKeyEvent &key) { return FormKeyDown(key); }, true);
}

// The comparison matters when two windows overlap: if A is opened, then B, and A is closed, the
// pointer already holds B and must keep it.
TFSelecionaProdutos::~TFSelecionaProdutos()
{
    FormDestroy();
    if (FSelecionaProdutos == this)
        FSelecionaProdutos = nullptr;
}

// Creates the controls, lays them out from top to bottom and connects them to their handlers. It
// reads no settings: the ticks come later, in FormShow, and the date and time in FormCreate.
void TFSelecionaProdutos::buildWindow()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);

    Image1 = platform::ui::plainLabel({}, central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(labelsui::banner(QStringLiteral("Etiqueta Gôndola Atacarejo"), QSize(760, 56)));
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addStretch(1);
    layout->addLayout(top);

    auto *form = new QGridLayout;
    int row = 0;
    EdtIdProduto = labelsui::edit(central, QStringLiteral("EdtIdProduto"));
    form->addWidget(labelsui::caption(central, QStringLiteral("Codigo Interno ou GTIN")), row, 0);
    form->addWidget(EdtIdProduto, row, 1);
    EdtNomeProduto = labelsui::edit(central, QStringLiteral("EdtNomeProduto"));
    EdtNomeProduto->setReadOnly(true);
    // Click focus keeps this read-only box out of the Tab order, so moving on from the code box
    // goes straight to the quantity.
    EdtNomeProduto->setFocusPolicy(Qt::ClickFocus);
    EdtNomeProduto->setText(TextoNomeInicial);
    labelsui::showWhole(EdtNomeProduto, TextoNomeInicial);
    form->addWidget(labelsui::caption(central, QStringLiteral("F1 - Consulta Produto:")), row, 2);
    form->addWidget(EdtNomeProduto, row, 3, 1, 3);
    ++row;
    EdtQtdEtiquetas = labelsui::edit(central, QStringLiteral("EdtQtdEtiquetas"));
    // The pattern and the length limit allow 0 to 999, but also an empty box, which reaches
    // appendLabelRow as empty text.
    EdtQtdEtiquetas->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtQtdEtiquetas));
    EdtQtdEtiquetas->setMaxLength(3);
    EdtQtdEtiquetas->setText(QStringLiteral("1"));
    form->addWidget(labelsui::caption(central, QStringLiteral("Qtde de Etiquetas:")), row, 0);
    form->addWidget(EdtQtdEtiquetas, row, 1);
    EditDataAlt = new QDateEdit(central);
    EditDataAlt->setObjectName(QStringLiteral("EditDataAlt"));
    EditDataAlt->setCalendarPopup(true);
    EditDataAlt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The zero date stays reachable, as the date picker of the price search can hold it.
    EditDataAlt->setMinimumDate(QDate(1899, 12, 30));
    EditHora = new QTimeEdit(central);
    EditHora->setObjectName(QStringLiteral("EditHora"));
    EditHora->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    form->addWidget(labelsui::caption(central, QStringLiteral("Alterados a Partir de")), row, 2);
    form->addWidget(EditDataAlt, row, 3);
    form->addWidget(EditHora, row, 4);
    ++row;
    EditIdPromocao = labelsui::edit(central, QStringLiteral("EditIdPromocao"));
    // The pattern also accepts empty text, so BtnBuscaPromocaoClick has to test for it.
    EditIdPromocao->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditIdPromocao));
    form->addWidget(labelsui::caption(central, QStringLiteral("Id Promocão")), row, 0);
    form->addWidget(EditIdPromocao, row, 1);
    // The name box takes the width the form has to spare; the date and time pickers keep theirs.
    form->setColumnStretch(5, 1);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    BtnAdicionar = labelsui::button(central, QStringLiteral("BtnAdicionar"), QStringLiteral("&Adicionar (F2)"));
    BtnExcluir = labelsui::button(central, QStringLiteral("BtnExcluir"), QStringLiteral("&Excluir (F4)"));
    btnImprimir = labelsui::button(central, QStringLiteral("btnImprimir"), QStringLiteral("&Imprime (F12)"));
    BtnPesquisar = labelsui::button(central, QStringLiteral("BtnPesquisar"), QStringLiteral("Pequisar"));
    BtnBuscaAlterados = labelsui::button(central, QStringLiteral("BtnBuscaAlterados"), QStringLiteral("Buscar Preços Alterados"));
    BtnBuscaPromocao = labelsui::button(central, QStringLiteral("BtnBuscaPromocao"), QStringLiteral("Buscar Produtos da Promoção"));
    BtnBalanca = labelsui::button(central, QStringLiteral("BtnBalanca"), QStringLiteral("Carga Balança"));
    for (QPushButton *b : {BtnAdicionar, BtnExcluir, btnImprimir, BtnPesquisar, BtnBuscaAlterados, BtnBuscaPromocao, BtnBalanca})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *options = new QHBoxLayout;
    chkImprimirPreco = labelsui::check(central, QStringLiteral("chkImprimirPreco"), QStringLiteral("Imprimir Preço Varejo"));
    chkImprimirNomeFantasia = labelsui::check(central, QStringLiteral("chkImprimirNomeFantasia"), QStringLiteral("Imprimir Nome Fantasia"));
    chkLocalData = labelsui::check(central, QStringLiteral("chkLocalData"), QStringLiteral("Imprimir local data"));
    chkImprimirPrecoAtacado = labelsui::check(central, QStringLiteral("chkImprimirPrecoAtacado"), QStringLiteral("Imprimir Preço Atacado"));
    for (QCheckBox *c : {chkImprimirPreco, chkImprimirNomeFantasia, chkLocalData, chkImprimirPrecoAtacado})
        options->addWidget(c);
    options->addStretch(1);
    layout->addLayout(options);

    // Where the grid's columns and the preview do not fit side by side, the preview goes above the grid.
    auto *body = new labels::ui::StackingRow(QBoxLayout::BottomToTop);
    GridEtiqueta = new labels::ui::DatasetGrid(CDSEtiqueta, false, central);
    GridEtiqueta->setObjectName(QStringLiteral("GridEtiqueta"));
    // As with the name box, Tab skips the grid and only a mouse click gives it the focus.
    GridEtiqueta->setFocusPolicy(Qt::ClickFocus);
    GridEtiqueta->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridEtiqueta->setSelectionMode(QAbstractItemView::SingleSelection);
    body->addWidget(GridEtiqueta, 1);
    // The preview gives way to the grid's columns down to half its size.
    Image2 = new labels::ui::PreviewPicture(central);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(labelsui::wholesaleLabelPicture(QSize(300, 90)));
    Image2->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    body->addWidget(Image2);
    layout->addLayout(body, 1);

    Home1 = menuBar()->addAction(QStringLiteral("Home"));
    Home1->setObjectName(QStringLiteral("Home1"));
    Configuraes1 = menuBar()->addAction(QStringLiteral("Configurações"));
    Configuraes1->setObjectName(QStringLiteral("Configuraes1"));

    using platform::ui::connectGuarded;
    // The handlers report bad input by throwing, so they are connected through connectGuarded
    // rather than a plain connect. A new button whose handler can throw needs the same.
    connectGuarded(BtnAdicionar, &QPushButton::clicked, this, [this] { BtnAdicionarClick(); });
    connectGuarded(BtnExcluir, &QPushButton::clicked, this, [this] { BtnExcluirClick(); });
    connectGuarded(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connectGuarded(BtnPesquisar, &QPushButton::clicked, this, [this] { BtnPesquisarClick(); });
    connectGuarded(BtnBuscaAlterados, &QPushButton::clicked, this, [this] { BtnBuscaAlteradosClick(); });
    connectGuarded(BtnBuscaPromocao, &QPushButton::clicked, this, [this] { BtnBuscaPromocaoClick(); });
    connectGuarded(BtnBalanca, &QPushButton::clicked, this, [this] { BtnBalancaClick(); });
    // The boxes use clicked, which Qt emits for a user's click but not for setChecked. FormShow
    // therefore has to call optionClick itself.
    connectGuarded(chkImprimirPreco, &QCheckBox::clicked, this, [this] { chkImprimirPrecoClick(); });
    connectGuarded(chkImprimirNomeFantasia, &QCheckBox::clicked, this, [this] { chkImprimirNomeFantasiaClick(); });
    connectGuarded(chkLocalData, &QCheckBox::clicked, this, [this] { chkLocalDataClick(); });
    connectGuarded(chkImprimirPrecoAtacado, &QCheckBox::clicked, this, [this] { chkImprimirPrecoAtacadoClick(); });
    connectGuarded(Home1, &QAction::triggered, this, [this] { Home1Click(); });
    // "Configurações" carries no action in this window.
}

void TFSelecionaProdutos::FormCreate()
{
    ConfiguraDataSets();
    // The session token is read once, while the window is being built.
    Api = std::make_unique<TApiVelmorController>(nullptr, nullptr, TokenSessao());
    const double agora = platform::now();
    EditDataAlt->setDate(platform::toQDateTime(platform::dateOf(agora)).date());
    // Times are fractions of a day, so 0.6 is 14 hours 24 minutes: a window opened at 20:00
    // proposes 05:36. Only the time of day goes into this box.
    EditHora->setTime(platform::toQDateTime(agora - 0.6).time());
}

void TFSelecionaProdutos::FormDestroy()
{
    // The handlers use Api without testing it, so none of them may run after this point.
    Api.reset();
}

// Defines the fields of the three datasets, then sets up the grid. The fields must exist before
// they get titles, and titles and visibility must be settled before the columns are refreshed and
// sized.
void TFSelecionaProdutos::ConfiguraDataSets()
{
    atacarejo::defineLabelRows(*CDSEtiqueta);
    atacarejo::definePrintRows(*CDSEtiquetaImp);
    atacarejo::definePrintOptions(*CDSCabRel);

    // Titles are matched to fields by position, so this list depends on the order in which
    // defineLabelRows creates them. A field inserted in the middle shifts each title after it, and
    // the hidden positions below as well.
    static const char *const titulos[] = {"ID", "Nome", "GTIN", "Cod. Interno", "Qtd", "Preço", "Preço2"};
    for (int i = 0; i < 7; ++i)
        CDSEtiqueta->field(i).setDisplayLabel(QString::fromUtf8(titulos[i]));
    // Hidden fields stay in the dataset and keep their values; they are only left out of the grid.
    for (int i : {0, 6, 7, 8})
        CDSEtiqueta->field(i).setVisible(false);

    // The refresh comes before the widths, because columnOfField and fitFieldTo look for the
    // columns of the visible fields.
    GridEtiqueta->datasetModel()->refreshColumns();
    GridEtiqueta->setColumnWidth(GridEtiqueta->columnOfField(QStringLiteral("CodigoInterno")), 150);
    GridEtiqueta->fitFieldTo(QStringLiteral("NOME"), NomeMaisLongo);
    GridEtiqueta->fitFieldTo(QStringLiteral("GTIN"), GtinMaisLongo);
    GridEtiqueta->fitFieldTo(QStringLiteral("PRECO"), PrecoMaisLongo);
    GridEtiqueta->keepColumnsInSight();
}

// A spontaneous show event comes from the window system, for example on restoring a minimised
// window. Skipping FormShow then keeps the focus where the user left it and avoids reading the
// options again. Showing the window from code runs FormShow each time, but the maximising happens
// only on the first show.
void TFSelecionaProdutos::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        platform::ui::guard(this, [this] { FormShow(); });
    if (!m_shown) {
        m_shown = true;
        platform::ui::maximiseWithinScreen(this, sizeHint());
    }
}

// Brings the four option boxes in line with the ini file and puts the cursor in the code box. Each
// box must be paired here with the same key its click handler writes, or a choice would come back
// on the wrong box.
void TFSelecionaProdutos::FormShow()
{
    const std::pair<QCheckBox *, QString> caixas[] = {
        {chkImprimirPreco, ConexaoIni::ChaveImprimirPreco},
        {chkImprimirPrecoAtacado, ConexaoIni::ChaveImprimirPrecoAtacado},
        {chkImprimirNomeFantasia, ConexaoIni::ChaveImprimirNomeFantasia},
        {chkLocalData, ConexaoIni::ChaveImprimirLocalData},
    };
    for (const auto &[caixa, chave] : caixas) {
        // Declared inside the loop so that a value read for one key cannot carry over to the next.
        QString valor;
        LeIni(chave, valor, ConexaoIni::SecaoGerais, ConexaoIni::Arquivo);
        // Only an exact "T" ticks the box; "F", an empty value or a lower-case "t" leaves it
        // unticked.
        const bool marcar = valor == QLatin1String("T");
        // Changing the box's state this way runs its click, as a ticked box does.
        if (caixa->isChecked() != marcar) {
            caixa->setChecked(marcar);
            // Writes back the state just read. With "T" in the file and the box unticked, the box
            // is ticked and "T" is stored again; when the two already agree, nothing is written.
            optionClick(caixa, chave);
        }
    }
    EdtIdProduto->setFocus();
}

// Returns true when the key is used up and false to let it travel on to the focused control. F2,
// F4 and F12 go through click(), so they take the same guarded route as the mouse and do nothing
// while their button is disabled.
bool TFSelecionaProdutos::FormKeyDown(QKeyEvent &key)
{
    // A key that ran its action is used up: it goes no further.
    switch (key.key()) {
    case Qt::Key_F2:
        BtnAdicionar->click();
        return true;
    case Qt::Key_F4:
        BtnExcluir->click();
        return true;
    case Qt::Key_F12:
        btnImprimir->click();
        return true;
    case Qt::Key_F1:
        // F1 opens the product search only from the code box or the promotion box. From the
        // promotion box too, the chosen product goes into the code box and the focus moves there.
        if (focusWidget() != EdtIdProduto && focusWidget() != EditIdPromocao)
            return false;
        EdtIdProdutoKeyDown(key);
        return true;
    default:
        return false;
    }
}

// Opens the product search and copies the choice into the boxes. It adds no label row: the user
// still confirms with F2 or the button. If the search returns false the boxes keep their text, and
// the focus goes to the code box either way.
void TFSelecionaProdutos::EdtIdProdutoKeyDown(QKeyEvent &key)
{
    if (key.key() != Qt::Key_F1)
        return;
    if (TFImportaProduto::Pesquisar(this)) {
        // The internal code is preferred and the GTIN is the fallback: with an empty code and the
        // GTIN 78917890000140, the box receives the GTIN. BtnAdicionarClick looks up whichever is
        // there.
        EdtIdProduto->setText(CodigoProdutoSelecionado.isEmpty() ? GtinProdutoSelecionado : CodigoProdutoSelecionado);
        EdtNomeProduto->setText(NomeProdutoSelecionado);
        // A name longer than the box shows its beginning.
        EdtNomeProduto->home(false);
    }
    EdtIdProduto->setFocus();
}

// Prepares the entry boxes for the next product. Callers reach it only after success, so when a
// handler throws, the typed code and quantity remain for correction. The promotion id, date and
// time are left as they are, ready for another search.
void TFSelecionaProdutos::resetEdits()
{
    EdtIdProduto->clear();
    EdtQtdEtiquetas->setText(QStringLiteral("1"));
    EdtNomeProduto->clear();
    EdtIdProduto->setFocus();
}

// Looks up the typed code and appends one row to those already in the grid. Both checks throw
// before the dataset is touched, so a refused code changes nothing. The name box plays no part:
// the row is made from the product the API returned.
void TFSelecionaProdutos::BtnAdicionarClick()
{
    if (EdtIdProduto->text().isEmpty())
        throw platform::Exception(QStringLiteral("Informe um Codigo de Produto Válido."));
    const auto produto = Api->BuscarProdutoCodigo(EdtIdProduto->text());
    if (!produto)
        throw platform::Exception(QStringLiteral("Codigo não Localizado no Sistema."));
    // Only this path passes the quantity box; the searches call appendLabelRow without a quantity.
    // The Origem value tells it which kind of search the product came from.
    atacarejo::appendLabelRow(*CDSEtiqueta, *produto, atacarejo::Origem::PorCodigo, EdtQtdEtiquetas->text());
    resetEdits();
}

// The chosen date as a day number counted from 30/12/1899, with no fraction because the time is
// set to midnight. 30/12/1899 gives 0 and 01/01/1900 gives 2.
double TFSelecionaProdutos::dataAlt() const
{
    return platform::fromQDateTime(QDateTime(EditDataAlt->date(), QTime(0, 0)));
}

// The chosen time as a fraction of a day, from 0 up to but not including 1: 06:00 gives 0.25 and
// 18:00 gives 0.75. Pinning it to day zero keeps the date picker out of the result.
double TFSelecionaProdutos::hora() const
{
    return platform::timeOf(platform::fromQDateTime(QDateTime(QDate(1899, 12, 30), EditHora->time())));
}

// Replaces the grid's rows with the products whose price changed since the chosen date and time.
// The other searches add to the rows instead.
void TFSelecionaProdutos::BtnBuscaAlteradosClick()
{
    // Only the picker's minimum date gives 0. The test comes before the emptying, so a refused
    // search keeps the rows.
    if (dataAlt() == 0)
        throw platform::Exception(
            QStringLiteral("Informe a Data de Alteração de Preços a Partir da qual deseja Pesquisar."));
    // The rows go before the request is made, so a request that throws leaves the grid empty.
    CDSEtiqueta->emptyDataSet();
    const auto lista = Api->BuscarProdutosAlterados(JuntaDataHora(dataAlt(), hora()));
    for (const auto &produto : lista)
        atacarejo::appendLabelRow(*CDSEtiqueta, produto, atacarejo::Origem::PrecoAlterado);
    resetEdits();
}

// Adds the promotion's products after the rows already present, so several promotions can be
// gathered for one print. An empty result adds nothing and shows no message, but the entry boxes
// are still reset.
void TFSelecionaProdutos::BtnBuscaPromocaoClick()
{
    if (EditIdPromocao->text().isEmpty())
        throw platform::Exception(QStringLiteral("Informe o Id da Promocao que deseja Pesquisar."));
    const auto lista = Api->BuscarProdutosDaPromocao(EditIdPromocao->text());
    for (const auto &produto : lista)
        atacarejo::appendLabelRow(*CDSEtiqueta, produto, atacarejo::Origem::Promocao);
    resetEdits();
}

// Searches by date alone, ignoring the time box, and appends to the existing rows. It does not
// call resetEdits, so a code or quantity being typed survives the search.
void TFSelecionaProdutos::BtnPesquisarClick()
{
    // The focus returns to the code box whether the search worked or not.
    struct FocoNoCodigo
    {
        QLineEdit *edit;
        // The destructor runs on a normal return and also when the API call throws, which a
        // setFocus call at the end of the handler would not.
        ~FocoNoCodigo() { edit->setFocus(); }
    } foco{EdtIdProduto};
    const auto lista = Api->BuscarProdutoData(dataAlt());
    for (const auto &produto : lista)
        atacarejo::appendLabelRow(*CDSEtiqueta, produto, atacarejo::Origem::AlteradosDesde);
}

// Removes the dataset's current row without asking; with no rows it only returns the focus to the
// code box.
void TFSelecionaProdutos::BtnExcluirClick()
{
    if (!CDSEtiqueta->isEmpty())
        CDSEtiqueta->deleteRecord();
    EdtIdProduto->setFocus();
}

// Fills the options and the print rows, loads the template, attaches both datasets and prints.
// prepare comes last because it needs the template and the data in place. CDSEtiqueta is only the
// source of the print rows.
void TFSelecionaProdutos::btnImprimirClick()
{
    // The quantity box only serves the add by code; a print never depends on it.
    atacarejo::appendPrintOptions(*CDSCabRel, chkImprimirPrecoAtacado->isChecked());
    atacarejo::buildPrintRows(*CDSEtiqueta, *CDSEtiquetaImp);
    // A missing template raises nothing and prints an empty report.
    frxEtiqueta.loadFromFile(platform::report::templatePath(atacarejo::TemplateAtacarejo));
    // The report knows the datasets by the names Etiqueta and CabRel, so these must stay in step
    // with the template.
    frxEtiqueta.setDataset(QStringLiteral("Etiqueta"), *CDSEtiquetaImp);
    frxEtiqueta.setDataset(QStringLiteral("CabRel"), *CDSCabRel,
                           {QStringLiteral("MostraLinhas=MostraLinhas"), QStringLiteral("MostraValor=MostraValor"),
                            QStringLiteral("AlturaEtq=AlturaEtq"), QStringLiteral("PrecoVarejo=PrecoVarejo"),
                            QStringLiteral("Nome=Nome"), QStringLiteral("Local=Local"),
                            QStringLiteral("PrecoAtacado=PrecoAtacado")});
    platform::report::ui::reportOutput().print(frxEtiqueta.prepare());
}

// Sends a load to the scale from the chosen date; the label rows in the grid are not passed. The
// controller lives only for this call, and its messages appear over this window.
void TFSelecionaProdutos::BtnBalancaClick()
{
    TBalancaController controller;
    controller.OnMensagem = [this](const QString &texto, const QString &titulo) {
        platform::ui::showMessage(this, texto, platform::ui::MessageIcon::Information, titulo);
    };
    // The date and time go through text and back, which keeps only the date: the load starts at midnight.
    controller.CargaBalanca(TextoParaData(DataHoraTexto(dataAlt(), hora())));
    EdtIdProduto->setFocus();
}

// Stores the box's present state at once, so it must be called after the state has changed, as is
// the case with clicked. The letters, section and file have to match what FormShow reads.
void TFSelecionaProdutos::optionClick(QCheckBox *box, const QString &chave)
{
    GravaIni(chave, box->isChecked() ? QStringLiteral("T") : QStringLiteral("F"), ConexaoIni::SecaoGerais,
             ConexaoIni::Arquivo);
}

void TFSelecionaProdutos::chkImprimirPrecoClick() { optionClick(chkImprimirPreco, ConexaoIni::ChaveImprimirPreco); }
void TFSelecionaProdutos::chkImprimirNomeFantasiaClick()
{
    optionClick(chkImprimirNomeFantasia, ConexaoIni::ChaveImprimirNomeFantasia);
}
void TFSelecionaProdutos::chkLocalDataClick() { optionClick(chkLocalData, ConexaoIni::ChaveImprimirLocalData); }
void TFSelecionaProdutos::chkImprimirPrecoAtacadoClick()
{
    optionClick(chkImprimirPrecoAtacado, ConexaoIni::ChaveImprimirPrecoAtacado);
}

void TFSelecionaProdutos::Home1Click()
{
    // The window deletes itself on closing, so no member may be used after this call.
    close();
}

// Swaps the preview set in buildWindow for the picture at the given path. A picture that cannot be
// loaded is reported in a message instead of thrown, so the caller carries on and the labels can
// still be printed.
void TFSelecionaProdutos::trocarimagem(const QString &Caminho)
{
    if (!labelsui::loadPicture(Image2, Caminho))
        platform::ui::showMessage(this, QStringLiteral("Imagem não encontrada: ") + Caminho);
}
