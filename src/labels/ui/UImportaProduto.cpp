/*
 * Runs a modal product search and leaves the outcome in global strings. Pesquisar builds the
 * dialog and runs it; the text in EditLocaliza goes through Localiza and CarregarCds to the web
 * service, and the answer fills CDSProduto, the in-memory dataset behind the grid. Confirma
 * accepts the dialog, and done then has FormClose save the search field choice and copy the
 * current row into the globals, once per dialog. m_texto, m_pagina and m_haMais tie the loaded
 * rows to the search they came from, so that CarregarProximaPagina can continue it.
 */
#include "labels/ui/UImportaProduto.h"

#include "labels/ui/DatasetGrid.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Services.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <functional>

using platform::dataset::FieldType;
using platform::dataset::MemDataset;

// Pesquisar sets this to "NFNao" before it runs the dialog, and Confirma turns that into "NF".
// With a value other than these two, Confirma returns without doing anything.
QString ModoPesquisaProduto;
// FormClose writes these five from the current row, after a cancel too, and as empty strings when
// the list has no row. A caller must therefore check the result of Pesquisar before using them.
QString IdProdutoSelecionado;
QString NomeProdutoSelecionado;
QString CodigoProdutoSelecionado;
QString GtinProdutoSelecionado;
QString ProdutoServicoSelecionado;

TFImportaProduto *FImportaProduto = nullptr;

namespace {

// A list that says when its drop-down closes, whether or not an item was picked.
class ListaComFechamento : public QComboBox
{
public:
    ListaComFechamento(QWidget *parent, std::function<void()> aoFechar)
        : QComboBox(parent), m_aoFechar(std::move(aoFechar))
    {
    }
    void showPopup() override
    {
        QComboBox::showPopup();
        m_aberta = true;
    }
    // Qt also hides the popup while the window goes away; only a list that was open closes up.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (!m_aberta)
            return;
        // Cleared before the callback, so a hidePopup that arrives while the callback runs finds
        // the list already closed and does not call it again.
        m_aberta = false;
        platform::ui::guard(this, m_aoFechar);
    }

private:
    std::function<void()> m_aoFechar;
    bool m_aberta = false;
};

} // namespace

TFImportaProduto::TFImportaProduto(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FImportaProduto"));
    setWindowTitle(QStringLiteral("Pesquisar Produtos"));
    CDSProduto = new MemDataset(this);
    CDSProduto->setObjectName(QStringLiteral("CDSProduto"));
    // The fields must exist before montarJanela runs: the grid is built there on CDSProduto, and
    // its columns are then put in order by field name.
    FormCreate();
    montarJanela();
    new platform::ui::KeyFilter(this, [this](QKeyEvent &k) { return FormKeyDown(k); }, false);
}

TFImportaProduto::~TFImportaProduto()
{
    // The pointer is cleared only while it still names this dialog; a newer dialog stored there by
    // Pesquisar keeps its place.
    if (FImportaProduto == this)
        FImportaProduto = nullptr;
}

void TFImportaProduto::montarJanela()
{
    resize(980, 540);
    auto *grupoBusca = new QGroupBox(QStringLiteral("Selecione o Produto:"), this);
    EditLocaliza = new QLineEdit(grupoBusca);
    EditLocaliza->setObjectName(QStringLiteral("EditLocaliza"));
    auto *buscaLayout = new QHBoxLayout(grupoBusca);
    buscaLayout->addWidget(EditLocaliza);

    auto *tipoLabel = platform::ui::plainLabel(QStringLiteral("Tipo de Busca:"), this);
    ComboTipo = new ListaComFechamento(this, [this] { ComboTipoCloseUp(); });
    ComboTipo->setObjectName(QStringLiteral("ComboTipo"));
    ComboTipo->addItems({QStringLiteral("Inicial"), QStringLiteral("Parcial")});
    ComboTipo->setCurrentIndex(1);

    RbTipoBusca = new platform::ui::RadioGroup(
        QStringLiteral("Busca Por: [F3]"),
        {QStringLiteral("Nome"), QStringLiteral("GTIN"), QStringLiteral("Codigo Interno"), QStringLiteral("Referencia")},
        3, this);
    RbTipoBusca->setObjectName(QStringLiteral("RbTipoBusca"));
    RbTipoBusca->setItemIndex(0);

    auto *topo = new QHBoxLayout;
    topo->addWidget(grupoBusca, 3);
    auto *tipo = new QVBoxLayout;
    tipo->addWidget(tipoLabel);
    tipo->addWidget(ComboTipo);
    topo->addLayout(tipo);
    topo->addWidget(RbTipoBusca, 2);

    auto *grupoGrid = new QGroupBox(QStringLiteral("Produtos disponíveis para sua busca: "), this);
    GridPrincipal = new labels::ui::DatasetGrid(CDSProduto, false, grupoGrid);
    GridPrincipal->setObjectName(QStringLiteral("GridPrincipal"));
    GridPrincipal->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPrincipal->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPrincipal->setAlternatingRowColors(true);
    // Titles in plain type, so that "Qtde. Estoque" and "Código Interno" fit their 90-pixel columns.
    GridPrincipal->horizontalHeader()->setHighlightSections(false);
    QPalette cores = GridPrincipal->palette();
    cores.setColor(QPalette::AlternateBase, QColor(241, 240, 237));
    GridPrincipal->setPalette(cores);
    auto *gridLayout = new QVBoxLayout(grupoGrid);
    gridLayout->addWidget(GridPrincipal);

    auto *localizacao = platform::ui::plainLabel(QStringLiteral("Localização: "), this);
    Label6 = platform::ui::plainLabel({}, this);
    Label6->setObjectName(QStringLiteral("Label6"));
    botaoConfirma = new QPushButton(QStringLiteral("&Confirma (F12)"), this);
    botaoConfirma->setObjectName(QStringLiteral("botaoConfirma"));
    // QDialog presses an auto-default button on Enter. With that switched off on both buttons,
    // Enter searches in the text field and confirms in the grid, as the key handlers below decide.
    botaoConfirma->setAutoDefault(false);
    botaoCancela = new QPushButton(QStringLiteral("Ca&ncela (ESC)"), this);
    botaoCancela->setObjectName(QStringLiteral("botaoCancela"));
    botaoCancela->setAutoDefault(false);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(localizacao);
    rodape->addWidget(Label6, 1);
    rodape->addWidget(botaoConfirma);
    rodape->addWidget(botaoCancela);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(grupoGrid, 1);
    layout->addLayout(rodape);

    // Letters typed turn to upper case, as the search sends them.
    connect(EditLocaliza, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The setText below emits textChanged again. For "ab" the nested call receives "AB", which
        // equals its own upper case, so it changes nothing and the recursion ends after one level.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so the position is saved and put back;
            // otherwise a letter typed in the middle of a word would throw the cursor out of it.
            const int cursor = EditLocaliza->cursorPosition();
            EditLocaliza->setText(upper);
            EditLocaliza->setCursorPosition(cursor);
        }
        EditLocalizaChange();
    });
    platform::ui::connectGuarded(RbTipoBusca, &platform::ui::RadioGroup::clicked, this, [this] { RbTipoBuscaClick(); });
    platform::ui::connectGuarded(GridPrincipal, &labels::ui::DatasetGrid::doubleClickedRow, this,
                                 [this] { GridPrincipalDblClick(); });
    platform::ui::connectGuarded(botaoConfirma, &QPushButton::clicked, this, [this] { botaoConfirmaClick(); });
    connect(botaoCancela, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after Label6 has been created, because CDSProdutoAfterScroll writes to that label.
    platform::ui::connectGuarded(CDSProduto, &MemDataset::afterScroll, this, [this] { CDSProdutoAfterScroll(); });

    // FormShow hands out its column widths by position and relies on this order; a field moved
    // here needs its width moved there.
    GridPrincipal->moveFieldTo(QStringLiteral("NOME"), 0);
    GridPrincipal->moveFieldTo(QStringLiteral("VALOR_VENDA"), 1);
    GridPrincipal->moveFieldTo(QStringLiteral("QTD_ESTOQUE"), 2);
    GridPrincipal->moveFieldTo(QStringLiteral("GTIN"), 3);
    GridPrincipal->moveFieldTo(QStringLiteral("CODIGO_INTERNO"), 4);
    GridPrincipal->moveFieldTo(QStringLiteral("REFERENCIA"), 5);
}

void TFImportaProduto::CriaCds()
{
    // The old definition is dropped first, so a second call starts from no fields instead of
    // adding the same ones again.
    CDSProduto->close();
    CDSProduto->clearFields();
    // Returns the field, so that a call can go on to set a display format. A null title leaves the
    // label as it is. Titles may hold accented letters and are read as UTF-8, the names as
    // Latin-1.
    auto add = [this](const char *name, FieldType type, int size, const char *title, bool visible) {
        auto &f = CDSProduto->addField(QString::fromLatin1(name), type, size);
        if (title)
            f.setDisplayLabel(QString::fromUtf8(title));
        f.setVisible(visible);
        return &f;
    };
    add("ID", FieldType::Integer, 0, nullptr, false);
    add("GTIN", FieldType::String, 15, nullptr, true);
    add("CODIGO_INTERNO", FieldType::String, 20, "Código Interno", true);
    add("NOME", FieldType::String, 60, "Descrição da Mercadoria ou Serviço", true);
    add("REFERENCIA", FieldType::String, 30, nullptr, true);
    add("LOCALIZACAO", FieldType::String, 60, nullptr, false);
    // A currency column: shown as money, with the currency symbol.
    add("VALOR_VENDA", FieldType::Float, 0, "Valor", true)->setDisplayFormat(QStringLiteral("R$ #,##0.00"));
    add("PONTO_PEDIDO", FieldType::Float, 0, nullptr, false);
    add("QTD_ESTOQUE", FieldType::Float, 0, "Qtde. Estoque", true);
    add("ESTOQUE_MIN", FieldType::Float, 0, nullptr, false);
    add("id_unidade_produto", FieldType::Integer, 0, nullptr, false);
    add("Produto_servico", FieldType::Integer, 0, nullptr, false);
    add("TAXA_IPI", FieldType::Float, 0, nullptr, false);
    CDSProduto->createDataSet();
}

void TFImportaProduto::FormCreate()
{
    CriaCds();
    Api = std::make_unique<TApiVelmorController>(nullptr, nullptr, TokenSessao());
}

void TFImportaProduto::FormShow()
{
    // Widths by visual position, for NOME, VALOR_VENDA, QTD_ESTOQUE, GTIN and CODIGO_INTERNO as
    // montarJanela placed them; REFERENCIA, at position 5, keeps its default. resizeSection wants
    // a logical index, hence the translation through logicalIndex.
    static const int larguras[] = {430, 90, 90, 110, 90};
    QHeaderView *header = GridPrincipal->horizontalHeader();
    for (int visual = 0; visual < int(std::size(larguras)) && visual < header->count(); ++visual)
        header->resizeSection(header->logicalIndex(visual), larguras[visual]);

    QString indice;
    LeIni(ConexaoIni::ChaveRGPesquisaProdutoInventario, indice, ConexaoIni::SecaoGerais, ConexaoIni::Arquivo);
    if (!indice.isEmpty()) {
        // An index that is not a number or not an item is ignored: the dialog opens on its own choice.
        bool ok = false;
        // For example, " 2 " is trimmed and selects "Codigo Interno", while "4" is refused because
        // the four items count from 0.
        const int item = indice.trimmed().toInt(&ok);
        if (ok && item >= 0 && item < RbTipoBusca->count())
            RbTipoBusca->setItemIndex(item);
    }
}

void TFImportaProduto::FormActivate()
{
    EditLocaliza->setFocus();
}

void TFImportaProduto::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow belongs to the first show alone: run again, it would put the column widths and the
    // saved search field back over what the person has changed since. FormActivate follows on
    // later shows too.
    if (!m_shown) {
        m_shown = true;
        platform::ui::guard(this, [this] { FormShow(); });
    }
    FormActivate();
}

bool TFImportaProduto::event(QEvent *e)
{
    // Focus goes to the search field whenever the window becomes active, so also after another
    // window of the program closes over it, even if the grid had the focus before.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

// Adds the products at the end of CDSProduto. With skipKnown, the ids already in the dataset are
// collected first and products carrying one of them are left out; CarregarCds passes false because
// it has just emptied the dataset. A null GTIN or code is stored as the default value of its type.
void TFImportaProduto::appendProdutos(const std::vector<TViewProdutoEssencialVO> &produtos, bool skipKnown)
{
    QSet<int> conhecidos;
    const int fId = CDSProduto->fieldByName(QStringLiteral("ID")).index();
    if (skipKnown)
        for (int row = 0; row < CDSProduto->recordCount(); ++row)
            conhecidos.insert(CDSProduto->valueAt(row, fId).toInt());
    for (const auto &p : produtos) {
        if (skipKnown && conhecidos.contains(p.Id))
            continue;
        CDSProduto->append();
        CDSProduto->fieldByName(QStringLiteral("ID")).setAsString(QString::number(p.Id));
        CDSProduto->fieldByName(QStringLiteral("NOME")).setAsString(p.Nome);
        CDSProduto->fieldByName(QStringLiteral("GTIN")).setAsString(p.Gtin.ValueOrDefault());
        CDSProduto->fieldByName(QStringLiteral("CODIGO_INTERNO")).setAsString(p.Codigo.ValueOrDefault());
        CDSProduto->fieldByName(QStringLiteral("VALOR_VENDA")).setAsFloat(p.ValorVenda);
        CDSProduto->fieldByName(QStringLiteral("TAXA_IPI")).setAsFloat(0);
        CDSProduto->post();
    }
}

void TFImportaProduto::CarregarCds(const QString &Sql)
{
    // The request comes before any change. If it throws, the earlier rows stay in the grid
    // together with the m_texto and m_pagina that belong to them.
    const auto produtos = platform::ui::whileBusy([&] { return Api->BuscarProduto(Sql, 0); });
    m_texto = Sql;
    m_pagina = 0;
    // A page of 50 rows is taken as a sign that another may follow, while 49 rows end the list
    // with no further request. A search with exactly 50 products therefore costs at least one more
    // request before m_haMais turns false.
    m_haMais = int(produtos.size()) >= TamanhoPagina;
    {
        platform::dataset::DisabledControls quieto(*CDSProduto);
        CDSProduto->emptyDataSet();
        appendProdutos(produtos, false);
    }
    // After the inner scope has ended, so that the move to the first row is made with the controls
    // enabled again.
    CDSProduto->first();
}

bool TFImportaProduto::CarregarProximaPagina()
{
    // Page 0 and page 1 may be the same first page, depending on how the web ERP counts: a page that brings
    // only rows already shown is skipped.
    for (int tentativa = 0; tentativa < 2 && m_haMais; ++tentativa) {
        const auto produtos = platform::ui::whileBusy([&] { return Api->BuscarProduto(m_texto, m_pagina + 1); });
        // Counted after the answer has arrived: if the request throws, m_pagina still names the
        // last page received and the next attempt asks for the same page again.
        ++m_pagina;
        m_haMais = int(produtos.size()) >= TamanhoPagina;
        const int antes = CDSProduto->recordCount();
        {
            platform::dataset::DisabledControls quieto(*CDSProduto);
            appendProdutos(produtos, true);
        }
        // Suppose pages 0 and 1 both bring the same 50 rows: the first pass adds nothing, and
        // m_haMais stays true, so the second pass asks for page 2. If that brings 20 new rows, the
        // current record becomes 51, the first of them, and m_haMais turns false. With two passes
        // as the limit, one key press sends at most two requests.
        if (CDSProduto->recordCount() > antes) {
            CDSProduto->setRecNo(antes + 1);
            return true;
        }
    }
    return false;
}

void TFImportaProduto::Localiza()
{
    CarregarCds(EditLocaliza->text());
}

void TFImportaProduto::Confirma()
{
    if (ModoPesquisaProduto == QLatin1String("NFNao"))
        ModoPesquisaProduto = QStringLiteral("NF");
    if (ModoPesquisaProduto != QLatin1String("NF"))
        return;
    // No row is copied here: accept leads to done, and FormClose reads the row that is current
    // then. With an empty list the dialog stays open and shows the message.
    if (CDSProduto->recordCount() > 0) {
        accept();
        return;
    }
    platform::ui::showMessage(this, QStringLiteral("Selecione um Produto!!!."), platform::ui::MessageIcon::Information,
                              QStringLiteral("Informação do Sistema"));
}

void TFImportaProduto::done(int result)
{
    if (!m_closed) {
        // Set before FormClose, so that a second done, such as the one Pesquisar may call, does
        // not write the settings and the result variables again.
        m_closed = true;
        platform::ui::guard(this, [this] { FormClose(); });
    }
    QDialog::done(result);
}

void TFImportaProduto::FormClose()
{
    GravaIni(ConexaoIni::ChaveRGPesquisaProdutoInventario, QString::number(RbTipoBusca->itemIndex()),
             ConexaoIni::SecaoGerais, ConexaoIni::Arquivo);
    // An empty list gives empty strings, so the product of an earlier search does not linger in
    // the variables.
    const bool temLinha = !CDSProduto->isEmpty();
    auto campo = [&](const char *nome) {
        return temLinha ? CDSProduto->fieldByName(QString::fromLatin1(nome)).asString() : QString();
    };
    IdProdutoSelecionado = campo("ID");
    NomeProdutoSelecionado = campo("NOME");
    CodigoProdutoSelecionado = campo("CODIGO_INTERNO");
    GtinProdutoSelecionado = campo("GTIN");
    ProdutoServicoSelecionado = campo("PRODUTO_SERVICO");
}

bool TFImportaProduto::FormKeyDown(QKeyEvent &Key)
{
    // Combinations with Ctrl or Alt are left alone: Alt+C and Alt+N have to reach the buttons, and
    // the editing shortcuts the text field.
    if (Key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (Key.key()) {
    case Qt::Key_F2:
        Localiza();
        return true;
    case Qt::Key_F12:
        Confirma();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_F1:
        EditLocaliza->setFocus();
        return true;
    case Qt::Key_F3:
        // Switches between "Nome" and "GTIN"; from "Codigo Interno" or "Referencia" it goes to
        // "Nome".
        RbTipoBusca->setItemIndex(RbTipoBusca->itemIndex() == 0 ? 1 : 0);
        EditLocaliza->setFocus();
        return true;
    default:
        break;
    }
    // The remaining keys depend on the focus. isAncestorOf makes a widget inside the grid, such as
    // its viewport, count as the grid.
    QWidget *focus = focusWidget();
    if (focus == EditLocaliza)
        return EditLocalizaKeyDown(Key);
    if (focus && (focus == GridPrincipal || GridPrincipal->isAncestorOf(focus)))
        return GridPrincipalKeyDown(Key);
    return false;
}

bool TFImportaProduto::EditLocalizaKeyDown(QKeyEvent &Key)
{
    switch (Key.key()) {
    case Qt::Key_Down:
        GridPrincipal->setFocus();
        return true;
    case Qt::Key_Up:
        focusPreviousChild();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Localiza();
        return true;
    default:
        return false;
    }
}

void TFImportaProduto::EditLocalizaKeyUp(QKeyEvent &) {}

void TFImportaProduto::EditLocalizaChange() {}

void TFImportaProduto::ComboTipoCloseUp()
{
    EditLocaliza->setFocus();
}

void TFImportaProduto::RbTipoBuscaClick()
{
    EditLocaliza->setFocus();
}

// True means the key is used up. After CarregarProximaPagina has moved to the first new row, this
// keeps the grid from moving once more for the same key; with false the grid handles the key in
// its usual way.
bool TFImportaProduto::GridPrincipalKeyDown(QKeyEvent &Key)
{
    switch (Key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Confirma();
        return true;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        // Past the last row of a full page: the next page of the same search.
        if (m_haMais && CDSProduto->recNo() == CDSProduto->recordCount())
            return CarregarProximaPagina();
        return false;
    default:
        return false;
    }
}

void TFImportaProduto::GridPrincipalDblClick()
{
    Confirma();
}

void TFImportaProduto::botaoConfirmaClick()
{
    Confirma();
}

void TFImportaProduto::CDSProdutoAfterScroll()
{
    // appendProdutos moves the dataset into Insert state while a row is still being filled, and an
    // empty dataset has no row to read; both cases leave Label6 as it was.
    if (CDSProduto->state() == platform::dataset::DataSetState::Insert || CDSProduto->isEmpty())
        return;
    if (CDSProduto->fieldByName(QStringLiteral("ID")).asInteger() > 0)
        Label6->setText(CDSProduto->fieldByName(QStringLiteral("LOCALIZACAO")).asString());
}

bool TFImportaProduto::Pesquisar(QWidget *parent)
{
    // A QPointer, because the dialog can be deleted along with its parent while runModal is
    // running; it then reads as null and the steps after the run are skipped.
    QPointer<TFImportaProduto> dialogo = new TFImportaProduto(parent);
    FImportaProduto = dialogo;
    ModoPesquisaProduto = QStringLiteral("NFNao");
    const int resultado = platform::ui::runModal(*dialogo);
    if (dialogo) {
        if (!dialogo->m_closed)
            dialogo->done(resultado); // the result variables are written on every close
        delete dialogo.data();
    }
    return resultado == QDialog::Accepted;
}
