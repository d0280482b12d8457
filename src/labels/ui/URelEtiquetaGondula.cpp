/*
 * Builds the shelf label window, gathers products into a grid and prints a label for them on one
 * of two paths. Products come from the web service by code, by promotion or by price change date,
 * and become rows of CDSEtiqueta, which the grid edits. Printing either hands those rows straight
 * to TImpressao or turns them into CDSEtiquetaImp, which the report reads together with the
 * options in CDSCabRel. Handlers report bad input by throwing, so they are connected through
 * guarded wrappers. The datasets must have their fields before the grid is built, and the controls
 * must exist before the key filter starts.
 */
#include "labels/ui/URelEtiquetaGondula.h"

#include "labels/ConfiguracaoETQ.h"
#include "labels/EtiquetaGondula.h"
#include "labels/UImpressao.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/LabelsUiSupport.h"
#include "labels/ui/PreviewPicture.h"
#include "labels/ui/PrintProgressWindow.h"
#include "labels/ui/StackingRow.h"
#include "labels/ui/UConfiguracao.h"
#include "labels/ui/UImportaProduto.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/report/Report.h"
#include "platform/report/ui/ReportUi.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Services.h"
#include "scale/BalancaController.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <utility>

using platform::dataset::MemDataset;

// Chooses the layout on the label printer path only; the report path goes by tipoEtiqueta()
// instead.
int LayoutEtiqueta = 0;
// Points to the window created last. It becomes null again when that window is destroyed, so test
// it before use.
TFRelEtiquetaGondula *FRelEtiquetaGondula = nullptr;

namespace {

// Controls in which the person types text: there the Delete key edits the text instead of deleting a row
// (a grid cell being edited is one too).
bool isTextEntry(const QWidget *w)
{
    // A null pointer fails the four casts and gives false, so with no focused control Delete acts
    // on the list. The date and time boxes are caught as QAbstractSpinBox. A read-only line edit
    // counts as text too, so Delete pressed in EdtNomeProduto removes no row.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// Limits typing to digits; an empty box is still accepted, so callers must cope with empty text.
// The validator does not stop setText, so a value loaded by code may hold other characters. A
// maxLength of 0 keeps Qt's own limit. The edit owns the validator and frees it.
QLineEdit *digitsOnly(QLineEdit *edit, int maxLength)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QPushButton *botao(const QString &nome, const QString &texto, QWidget *parent)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

QCheckBox *caixa(const QString &nome, const QString &texto, bool marcada, QWidget *parent)
{
    auto *c = new QCheckBox(texto, parent);
    c->setObjectName(nome);
    c->setChecked(marcada);
    return c;
}

} // namespace

// The order matters: FormCreate defines fields on the datasets and builds the grid over
// CDSEtiqueta, so the three datasets come first. The key filter comes last because FormKeyDown
// uses the buttons and boxes that FormCreate makes. The datasets are children of the window and
// are freed with it.
TFRelEtiquetaGondula::TFRelEtiquetaGondula(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FRelEtiquetaGondula"));
    setWindowTitle(QStringLiteral("Etiqueta Gondula"));
    // Closing deletes the object, so the window must be created with new and no pointer to it may
    // be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    CDSEtiqueta = new MemDataset(this);
    CDSEtiqueta->setObjectName(QStringLiteral("CDSEtiqueta"));
    CDSEtiquetaImp = new MemDataset(this);
    CDSEtiquetaImp->setObjectName(QStringLiteral("CDSEtiquetaImp"));
    CDSCabRel = new MemDataset(this);
    CDSCabRel->setObjectName(QStringLiteral("CDSCabRel"));
    FRelEtiquetaGondula = this;
    FormCreate();
    new platform::ui::KeyFilter(this, [this](QKeyEvent &k) { return FormKeyDown(k); }, true);
}

// With two windows open, the global points to the second. Closing the first must leave that
// pointer alone, hence the comparison before clearing it.
TFRelEtiquetaGondula::~TFRelEtiquetaGondula()
{
    FormDestroy();
    if (FRelEtiquetaGondula == this)
        FRelEtiquetaGondula = nullptr;
}

// Creates the controls, lays them out and connects them. It reads no settings: the values set here
// are starting values, and FormCreate and FormShow later replace the date, the time, the label
// height and the print options.
void TFRelEtiquetaGondula::montarJanela()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);

    // Menu: "Home" closes the window, "Configurações" opens the label printer settings.
    Home = menuBar()->addAction(QStringLiteral("Home"));
    Home->setObjectName(QStringLiteral("Home"));
    Configuraes1 = menuBar()->addAction(QStringLiteral("Configurações"));
    Configuraes1->setObjectName(QStringLiteral("Configuraes1"));

    EdtIdProduto = new QLineEdit(central);
    EdtIdProduto->setObjectName(QStringLiteral("EdtIdProduto"));
    EdtNomeProduto = new QLineEdit(central);
    EdtNomeProduto->setObjectName(QStringLiteral("EdtNomeProduto"));
    // Read-only: the limit of 30 typed characters never applies, the whole name chosen in the search shows.
    EdtNomeProduto->setReadOnly(true);
    EdtNomeProduto->setText(QStringLiteral("Aperte F1 para abrir a consulta de produtos"));
    labelsui::showWhole(EdtNomeProduto, EdtNomeProduto->text());
    // Tab skips this box, so the keyboard goes from the product code straight to the quantity,
    // while a click can still focus it to select or copy the name.
    EdtNomeProduto->setFocusPolicy(Qt::ClickFocus);
    // Three digits cap the typed quantity at 999. The same number serves a single product and the
    // promotion and price change lists.
    EdtQtdEtiquetas = digitsOnly(new QLineEdit(QStringLiteral("1"), central), 3);
    EdtQtdEtiquetas->setObjectName(QStringLiteral("EdtQtdEtiquetas"));
    BtnAdicionar = botao(QStringLiteral("BtnAdicionar"), QStringLiteral("&Adicionar (F2)"), central);
    BtnExcluir = botao(QStringLiteral("BtnExcluir"), QStringLiteral("&Excluir (F4)"), central);
    btnImprimir = botao(QStringLiteral("btnImprimir"), QStringLiteral("&Imprime (F12)"), central);

    EditIdPromocao = digitsOnly(new QLineEdit(central), 0);
    EditIdPromocao->setObjectName(QStringLiteral("EditIdPromocao"));
    BtnBuscaPromocao = botao(QStringLiteral("BtnBuscaPromocao"), QStringLiteral("Buscar Produtos da Promoção"), central);
    EditDataAlt = new QDateEdit(central);
    EditDataAlt->setObjectName(QStringLiteral("EditDataAlt"));
    EditDataAlt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    EditDataAlt->setMinimumDate(QDate(1899, 12, 30)); // day 0: "no date"
    EditDataAlt->setCalendarPopup(true);
    EditHora = new QTimeEdit(central);
    EditHora->setObjectName(QStringLiteral("EditHora"));
    EditHora->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    BtnBuscaAlterados = botao(QStringLiteral("BtnBuscaAlterados"), QStringLiteral("Buscar Preços Alterados"), central);
    BtnBalanca = botao(QStringLiteral("BtnBalanca"), QStringLiteral("Carga Balança"), central);

    EditAlturaEtq = digitsOnly(new QLineEdit(QStringLiteral("3"), central), 3);
    EditAlturaEtq->setObjectName(QStringLiteral("EditAlturaEtq"));
    // The height is saved when the box loses focus, which eventFilter watches for; there is no
    // save button for it.
    EditAlturaEtq->installEventFilter(this);
    cbLinhas = caixa(QStringLiteral("cbLinhas"), QStringLiteral("Mostrar Linhas"), false, central);
    cbValor = caixa(QStringLiteral("cbValor"), QStringLiteral("Mostrar Valor"), true, central);
    chkImprimirPreco = caixa(QStringLiteral("chkImprimirPreco"), QStringLiteral("Imprimir Preço Varejo"), false, central);
    chkImprimirNomeFantasia =
        caixa(QStringLiteral("chkImprimirNomeFantasia"), QStringLiteral("Imprimir Nome Fantasia"), false, central);
    chkLocalData = caixa(QStringLiteral("chkLocalData"), QStringLiteral("Imprimir local data"), false, central);
    chkImprimirPrecoAtacado =
        caixa(QStringLiteral("chkImprimirPrecoAtacado"), QStringLiteral("Imprimir Preço Atacado"), false, central);
    // Hidden boxes still take part: FormShow loads their state from the file and their click
    // handlers stay connected, so showing one again needs no other change.
    chkImprimirNomeFantasia->hide();
    chkLocalData->hide();
    chkImprimirPrecoAtacado->hide();
    rgTipoEtq = new platform::ui::RadioGroup(QStringLiteral("Tipo Etq."), labels::labelTypeItems(), 1, central);
    rgTipoEtq->setObjectName(QStringLiteral("rgTipoEtq"));
    // Because the group is hidden, the person cannot change the type: it stays at item 0 unless
    // code selects another, and tipoEtiqueta() passes that on to the row functions and the
    // template choice.
    rgTipoEtq->setItemIndex(0);
    rgTipoEtq->hide();

    GridEtiqueta = new labels::ui::DatasetGrid(CDSEtiqueta, true, central);
    GridEtiqueta->setObjectName(QStringLiteral("GridEtiqueta"));
    GridEtiqueta->setToolTip(QStringLiteral("Dica: Use a tecla Delete para Excluir o o produto atual"));
    GridEtiqueta->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Wide enough for a 14-digit GTIN and a 30-character name.
    const int larguras[] = {110, 130, 90, 60, 300, 80, 80};
    // Widths go by position, from column 0 to column 6, so a column added or moved in the grid
    // needs its width moved here too. Qt ignores a size for a section that does not exist, which
    // is one more reason to define the fields before this runs.
    for (int c = 0; c < int(std::size(larguras)); ++c)
        GridEtiqueta->horizontalHeader()->resizeSection(c, larguras[c]);
    // Shown at its own size where there is room, never below half of it, so its text stays readable.
    Image2 = new labels::ui::PreviewPicture(central);
    Image2->setObjectName(QStringLiteral("Image2"));

    // Entry of one product.
    auto *produto = new QGridLayout;
    auto rotulo = [central](const QString &t) { return platform::ui::plainLabel(t, central); };
    produto->addWidget(rotulo(QStringLiteral("Codigo Interno ou GTIN")), 0, 0);
    produto->addWidget(rotulo(QStringLiteral("F1 - Consulta Produto:")), 0, 1);
    produto->addWidget(rotulo(QStringLiteral("Qtde de Etiquetas:")), 0, 2);
    produto->addWidget(EdtIdProduto, 1, 0);
    produto->addWidget(EdtNomeProduto, 1, 1);
    produto->addWidget(EdtQtdEtiquetas, 1, 2);
    produto->addWidget(BtnAdicionar, 1, 3);
    produto->addWidget(BtnExcluir, 1, 4);
    produto->addWidget(btnImprimir, 1, 5);
    // The product name takes the spare width; the code, quantity and buttons keep their natural
    // size.
    produto->setColumnStretch(1, 1);

    // Lists of products: a promotion, prices changed since a moment, the scale load.
    auto *listas = new QGridLayout;
    listas->addWidget(rotulo(QStringLiteral("Id Promocão")), 0, 0);
    listas->addWidget(rotulo(QStringLiteral("Alterados a Partir de")), 0, 2);
    listas->addWidget(EditIdPromocao, 1, 0);
    listas->addWidget(BtnBuscaPromocao, 1, 1);
    listas->addWidget(EditDataAlt, 1, 2);
    listas->addWidget(EditHora, 1, 3);
    listas->addWidget(BtnBuscaAlterados, 1, 4);
    listas->addWidget(BtnBalanca, 1, 5);
    // Column 6 holds nothing and takes the spare width, which keeps the controls of this row
    // together on the left.
    listas->setColumnStretch(6, 1);

    // Print options of the templates and the label printer.
    auto *opcoes = new QHBoxLayout;
    opcoes->addWidget(rotulo(QStringLiteral("Altura Etiqueta")));
    opcoes->addWidget(EditAlturaEtq);
    opcoes->addWidget(cbLinhas);
    opcoes->addWidget(cbValor);
    opcoes->addWidget(chkImprimirPreco);
    opcoes->addWidget(chkImprimirNomeFantasia);
    opcoes->addWidget(chkLocalData);
    opcoes->addWidget(chkImprimirPrecoAtacado);
    opcoes->addWidget(rgTipoEtq);
    opcoes->addStretch(1);

    auto *esquerda = new QVBoxLayout;
    esquerda->addLayout(produto);
    esquerda->addLayout(listas);
    esquerda->addLayout(opcoes);
    esquerda->addStretch(1);
    // Where the entry controls and the preview do not fit side by side, the preview goes below them.
    auto *topo = new labels::ui::StackingRow(QBoxLayout::TopToBottom);
    topo->addLayout(esquerda, 1);
    topo->addWidget(Image2);
    auto *layout = new QVBoxLayout(central);
    layout->addLayout(topo);
    layout->addWidget(GridEtiqueta, 1);

    using platform::ui::connectGuarded;
    // Several of these handlers throw platform::Exception to refuse input, and Qt does not support
    // exceptions that leave a slot. A new button should therefore be connected through
    // connectGuarded too, not through plain connect.
    connectGuarded(BtnAdicionar, &QPushButton::clicked, this, [this] { BtnAdicionarClick(); });
    connectGuarded(BtnExcluir, &QPushButton::clicked, this, [this] { BtnExcluirClick(); });
    connectGuarded(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connectGuarded(BtnBuscaPromocao, &QPushButton::clicked, this, [this] { BtnBuscaPromocaoClick(); });
    connectGuarded(BtnBuscaAlterados, &QPushButton::clicked, this, [this] { BtnBuscaAlteradosClick(); });
    connectGuarded(BtnBalanca, &QPushButton::clicked, this, [this] { BtnBalancaClick(); });
    connectGuarded(chkImprimirPreco, &QCheckBox::clicked, this, [this] { chkImprimirPrecoClick(); });
    connectGuarded(chkImprimirNomeFantasia, &QCheckBox::clicked, this, [this] { chkImprimirNomeFantasiaClick(); });
    connectGuarded(chkLocalData, &QCheckBox::clicked, this, [this] { chkLocalDataClick(); });
    connectGuarded(chkImprimirPrecoAtacado, &QCheckBox::clicked, this, [this] { chkImprimirPrecoAtacadoClick(); });
    connectGuarded(Home, &QAction::triggered, this, [this] { FormClick(); });
    connectGuarded(Configuraes1, &QAction::triggered, this, [this] { Configuraes1Click(); });
}

// The first call comes from FormCreate before the window is built, when there is no grid to
// refresh; the test on GridEtiqueta allows for that.
void TFRelEtiquetaGondula::ConfiguraGrid()
{
    labels::defineLabelRows(*CDSEtiqueta);
    labels::definePrintRows(*CDSEtiquetaImp);
    labels::definePrintOptions(*CDSCabRel);
    if (GridEtiqueta)
        GridEtiqueta->datasetModel()->refreshColumns();
}

// Fields first, then the controls, then the values that go into them. The session token is read
// once, here, so the service object of this window is built with the token current at that moment.
void TFRelEtiquetaGondula::FormCreate()
{
    ConfiguraGrid();
    montarJanela();
    GridEtiqueta->datasetModel()->refreshColumns();
    Api = std::make_unique<TApiVelmorController>(nullptr, nullptr, TokenSessao());
    const QDateTime agora = QDateTime::currentDateTime();
    EditDataAlt->setDate(agora.date());
    // A TDateTime counts in days, so 0.6 is 14 hours and 24 minutes: a window opened at 18:00
    // shows 03:36.
    EditHora->setTime(platform::toQDateTime(platform::fromQDateTime(agora) - 0.6).time());
    // Templates find their datasets by these names.
    frxEtiqueta.setDataset(QStringLiteral("Etiqueta"), *CDSEtiquetaImp);
    // The report is bound to the print rows and the option record, not to the grid's own dataset.
    // Both must therefore be filled before each prepare(), as imprimirPeloRelatorio does.
    frxEtiqueta.setDataset(QStringLiteral("CabRel"), *CDSCabRel);
}

// Runs once, on the first show. The stored height replaces the 3 set in montarJanela, and the
// box's limit cuts it to three characters. If LeIni leaves the text empty, the box is empty too,
// and the report path then asks for a height before printing.
void TFRelEtiquetaGondula::FormShow()
{
    EdtIdProduto->setFocus();
    QString altura;
    LeIni(ConexaoIni::ChaveAlturaEtq, altura, ConexaoIni::SecaoGerais, ConexaoIni::Arquivo);
    EditAlturaEtq->setText(altura);
    // Every label reads these options from the file, so the boxes show what will print. Only a click writes
    // them: setting the state here leaves the file as it is.
    const std::pair<QCheckBox *, QString> opcoes[] = {
        {chkImprimirPreco, ConexaoIni::ChaveImprimirPreco},
        {chkImprimirNomeFantasia, ConexaoIni::ChaveImprimirNomeFantasia},
        {chkLocalData, ConexaoIni::ChaveImprimirLocalData},
        {chkImprimirPrecoAtacado, ConexaoIni::ChaveImprimirPrecoAtacado},
    };
    for (const auto &[caixa, chave] : opcoes)
        caixa->setChecked(ConexaoIni::LeOpcao(chave));
}

// Qt sends a show event again when a minimised window is restored. The flag keeps that from
// reloading the settings over what the person has changed since.
void TFRelEtiquetaGondula::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shown) {
        // Set before FormShow runs, so a failure there is not repeated on the next show.
        m_shown = true;
        platform::ui::guard(this, [this] { FormShow(); });
        platform::ui::maximiseWithinScreen(this, sizeHint());
    }
}

void TFRelEtiquetaGondula::FormClose()
{
    // The window is freed once closed (WA_DeleteOnClose).
}

// FormClose is guarded, so the base handler is reached after it; that handler accepts the event,
// and the accepted close is what leads to the deletion.
void TFRelEtiquetaGondula::closeEvent(QCloseEvent *e)
{
    platform::ui::guard(this, [this] { FormClose(); });
    QMainWindow::closeEvent(e);
}

// Leaves Api null. The add and the two searches use it without a test, so they must not run after
// this.
void TFRelEtiquetaGondula::FormDestroy()
{
    Api.reset();
}

// FocusOut also arrives when another window becomes active, so the height is written then as well.
// The event is passed on rather than consumed, because the line edit needs it to end its own
// editing state.
bool TFRelEtiquetaGondula::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == EditAlturaEtq && e->type() == QEvent::FocusOut)
        platform::ui::guard(this, [this] { EditAlturaEtqExit(); });
    return QMainWindow::eventFilter(watched, e);
}

// The position in labels::labelTypeItems(), counted from 0, so reordering that list changes which
// template and rows a type gets.
int TFRelEtiquetaGondula::tipoEtiqueta() const
{
    return rgTipoEtq->itemIndex();
}

// A missing file leaves the previous picture in place and tells the person. A file that exists but
// is not a readable image gives a null pixmap and no message.
void TFRelEtiquetaGondula::trocarimagem(const QString &Caminho)
{
    if (QFileInfo::exists(Caminho)) {
        Image2->setPixmap(QPixmap(Caminho));
        return;
    }
    platform::ui::showMessage(this, QStringLiteral("Imagem não encontrada: ") + Caminho);
}

// Called only after an add or a search has succeeded. When one throws, this is skipped and the
// typed values stay for correction. The promotion id, date and time are kept, so a search can be
// repeated with a small change.
void TFRelEtiquetaGondula::prontoParaOProximo()
{
    EdtIdProduto->clear();
    EdtNomeProduto->clear();
    EdtQtdEtiquetas->setText(QStringLiteral("1"));
    EdtIdProduto->setFocus();
}

// The row is built from what the service returns for the code, not from the name box, so a code
// typed by hand works without the F1 search. The two failures throw before the list or the boxes
// are touched.
void TFRelEtiquetaGondula::BtnAdicionarClick()
{
    if (EdtIdProduto->text().isEmpty())
        throw platform::Exception(QStringLiteral("Informe um Codigo de Produto Válido."));
    const auto produto = platform::ui::whileBusy([&] { return Api->BuscarProdutoCodigo(EdtIdProduto->text()); });
    if (!produto)
        throw platform::Exception(QStringLiteral("Codigo não Localizado no Sistema."));
    labels::appendLabelRow(*CDSEtiqueta, *produto, labels::typedQuantity(EdtQtdEtiquetas->text()));
    prontoParaOProximo();
}

// Removes the current row without asking, wherever the focus is, unlike the Delete key, which
// leaves text boxes alone.
void TFRelEtiquetaGondula::BtnExcluirClick()
{
    if (!CDSEtiqueta->isEmpty())
        CDSEtiqueta->deleteRecord();
}

void TFRelEtiquetaGondula::BtnBuscaAlteradosClick()
{
    const platform::TDateTime data = platform::fromQDateTime(EditDataAlt->date().startOfDay());
    // Day 0 is 30/12/1899, the lowest date the box accepts, so moving it to its minimum means that
    // no date was given and stops the search.
    if (platform::dateOf(data) == 0)
        throw platform::Exception(
            QStringLiteral("Informe a Data de Alteração de Preços a Partir da qual deseja Pesquisar."));
    // The time is placed on day 0, so its value is just the fraction of a day: 06:00 becomes 0.25.
    // JuntaDataHora then joins it to the date, which was taken at midnight.
    const platform::TDateTime hora = platform::fromQDateTime(QDateTime(QDate(1899, 12, 30), EditHora->time()));
    const auto produtos = platform::ui::whileBusy([&] { return Api->BuscarProdutosAlterados(JuntaDataHora(data, hora)); });
    // The rows are replaced only once the list came, so a failed query leaves them as they were.
    labels::replaceLabelRows(*CDSEtiqueta, produtos, tipoEtiqueta(), labels::typedQuantity(EdtQtdEtiquetas->text()));
    prontoParaOProximo();
}

// Adds the promotion's products to the rows already listed, whereas the price change search
// replaces them, so several promotions can be gathered for one print.
void TFRelEtiquetaGondula::BtnBuscaPromocaoClick()
{
    if (EditIdPromocao->text().isEmpty())
        throw platform::Exception(QStringLiteral("Informe o Id da Promocao que deseja Pesquisar."));
    const auto produtos = platform::ui::whileBusy([&] { return Api->BuscarProdutosDaPromocao(EditIdPromocao->text()); });
    labels::appendLabelRows(*CDSEtiqueta, produtos, tipoEtiqueta(), labels::typedQuantity(EdtQtdEtiquetas->text()));
    prontoParaOProximo();
}

void TFRelEtiquetaGondula::btnImprimirClick()
{
    // A cell still being typed in (F12 reaches the window before the cell) is part of what is printed.
    GridEtiqueta->commitEdit();
    // Only the exact text "0" selects the report; any other model goes to the label printer. The
    // model is asked for at each print.
    const QString modelo = labels::lerModeloETQ();
    if (modelo != QLatin1String("0"))
        imprimirNaImpressora();
    else
        imprimirPeloRelatorio();
}

// Works from the grid's rows directly, without CDSEtiquetaImp or the report options of this
// window.
void TFRelEtiquetaGondula::imprimirNaImpressora()
{
    // TImpressao needs a settings window object even if the person never opened the settings, so
    // one is created here without being shown.
    if (!FConfiguracao)
        substituirFConfiguracao(new TFConfiguracao);
    TImpressao impressao(*FConfiguracao, CDSEtiqueta);
    // Lives until this function returns, so the monitor pointer given to impressao stays valid for
    // the whole job.
    labels::ui::PrintProgressWindow progresso(this, QStringLiteral("Imprimindo etiquetas"));
    impressao.setMonitor(&progresso);
    impressao.Etiqueta(LayoutEtiqueta);
}

// The report reads its datasets during prepare(), so the options, the template and the print rows
// must be ready by then. A blank height returns before any of them is changed.
void TFRelEtiquetaGondula::imprimirPeloRelatorio()
{
    if (EditAlturaEtq->text().trimmed().isEmpty()) {
        platform::ui::showMessage(this, QStringLiteral("Altura da Etiqueta nao pode ser Zero"));
        EditAlturaEtq->setFocus();
        return;
    }
    labels::writePrintOptions(*CDSCabRel, cbLinhas->isChecked(), cbValor->isChecked(),
                              labels::labelHeight(EditAlturaEtq->text()));
    // A missing or foreign template leaves an empty report, which prints nothing.
    frxEtiqueta.loadFromFile(platform::report::templatePath(labels::templateForLabelType(tipoEtiqueta())));
    // Done at print time, after btnImprimirClick has committed the open cell, so the labels follow
    // the last edits in the grid.
    labels::expandPrintRows(*CDSEtiqueta, *CDSEtiquetaImp);
    platform::report::ui::reportOutput().print(frxEtiqueta.prepare());
    EdtIdProduto->setFocus();
}

// A click signal arrives after the box has changed, so isChecked() is already the new state. It is
// stored as T or F under the section and file that the label height also uses.
void TFRelEtiquetaGondula::gravarOpcao(const QString &chave, const QCheckBox *caixa)
{
    GravaIni(chave, caixa->isChecked() ? QStringLiteral("T") : QStringLiteral("F"), ConexaoIni::SecaoGerais,
             ConexaoIni::Arquivo);
}

// This and the three handlers below differ only in key and box. FormShow pairs the same keys with
// the same boxes, so a new option needs an entry there and a handler here, or it will be saved and
// not shown, or the reverse.
void TFRelEtiquetaGondula::chkImprimirPrecoClick()
{
    gravarOpcao(ConexaoIni::ChaveImprimirPreco, chkImprimirPreco);
}

void TFRelEtiquetaGondula::chkImprimirNomeFantasiaClick()
{
    gravarOpcao(ConexaoIni::ChaveImprimirNomeFantasia, chkImprimirNomeFantasia);
}

void TFRelEtiquetaGondula::chkLocalDataClick()
{
    gravarOpcao(ConexaoIni::ChaveImprimirLocalData, chkLocalData);
}

void TFRelEtiquetaGondula::chkImprimirPrecoAtacadoClick()
{
    gravarOpcao(ConexaoIni::ChaveImprimirPrecoAtacado, chkImprimirPrecoAtacado);
}

// Stores the text as it stands, even when empty or unchanged; FormShow puts it back the next time
// the window opens.
void TFRelEtiquetaGondula::EditAlturaEtqExit()
{
    GravaIni(ConexaoIni::ChaveAlturaEtq, EditAlturaEtq->text(), ConexaoIni::SecaoGerais, ConexaoIni::Arquivo);
}

// The message callback is set before the load starts so that messages sent during it are shown
// over this window. It captures this, which is sound because balanca ends with the function. The
// busy cursor is restored on return and also if the load throws.
void TFRelEtiquetaGondula::CargaBalancaServidor()
{
    TBalancaController balanca;
    balanca.OnMensagem = [this](const QString &texto, const QString &titulo) {
        platform::ui::showMessage(this, texto, platform::ui::MessageIcon::Information, titulo);
    };
    platform::ui::BusyCursor ocupado;
    balanca.CargaBalancaTxt();
}

void TFRelEtiquetaGondula::BtnBalancaClick()
{
    CargaBalancaServidor();
    EdtIdProduto->setFocus();
}

// Handles F1 alone and reports it as handled even when the search is cancelled, in which case the
// boxes keep their text. FormKeyDown also calls it from the promotion id box, and there too the
// result goes into the product code box.
bool TFRelEtiquetaGondula::EdtIdProdutoKeyDown(QKeyEvent &Key)
{
    if (Key.key() != Qt::Key_F1)
        return false;
    if (TFImportaProduto::Pesquisar(this)) {
        EdtIdProduto->setText(CodigoProdutoSelecionado);
        EdtNomeProduto->setText(NomeProdutoSelecionado);
        // A product without an internal code is entered by its GTIN; the box accepts either one.
        if (CodigoProdutoSelecionado.isEmpty())
            EdtIdProduto->setText(GtinProdutoSelecionado);
        EdtIdProduto->setFocus();
    }
    return true;
}

// Returns true when the key has been dealt with and must go no further. The shortcuts press the
// real buttons, so they take the same guarded path as the mouse and do nothing while a button is
// disabled.
bool TFRelEtiquetaGondula::FormKeyDown(QKeyEvent &Key)
{
    // Without this test Alt+F4 would delete a row instead of closing the window. Shift is not
    // excluded, so Shift+F2 still adds.
    if (Key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    QWidget *focus = focusWidget();
    switch (Key.key()) {
    case Qt::Key_F2:
        BtnAdicionar->click();
        return true;
    case Qt::Key_F4:
        BtnExcluir->click();
        return true;
    case Qt::Key_F12:
        btnImprimir->click();
        return true;
    case Qt::Key_Delete:
        // In a text the key edits the text; on an empty list there is nothing to delete.
        if (isTextEntry(focus))
            return false;
        if (!CDSEtiqueta->isEmpty())
            CDSEtiqueta->deleteRecord();
        // Also true for an empty list, so outside text boxes the Delete key is consumed either
        // way.
        return true;
    default:
        break;
    }
    // F1 opens the search only from these two boxes; elsewhere it is left to the focused control.
    if (focus == EdtIdProduto || focus == EditIdPromocao)
        return EdtIdProdutoKeyDown(Key);
    return false;
}

// Closing also frees the window, so nothing may use it once control is back in the event loop.
void TFRelEtiquetaGondula::FormClick()
{
    close();
}

// Each opening starts from a new settings object, which becomes the global one.
void TFRelEtiquetaGondula::Configuraes1Click()
{
    substituirFConfiguracao(new TFConfiguracao);
    // The pointer is tested again because it is global and may have changed while the dialog was
    // open. If it ends up null, imprimirNaImpressora creates another at the next print.
    if (platform::ui::runModal(*FConfiguracao) == QDialog::Accepted && FConfiguracao)
        FConfiguracao->close();
    EdtIdProduto->setFocus();
}
