/*
 * Composes price posters from products found in the web ERP and prints them through a report. A
 * product found by code goes straight into CDSGrid2; one found by name is first listed in CDSShow
 * and taken from there. fillSlot then shows the CDSGrid2 row in a free slot. Dataset decides from
 * the paper, the poster format and the check boxes how many slots show, and copies them into the
 * numbered groups of the poster record in CDSCartaz. PreencheFiltroPromo adds the title and the
 * line and fills ClasseDTO, from which the template is chosen. Many controls lead to Dataset, so
 * its fields and slots must exist before a handler runs.
 */
#include "labels/ui/URelCartaz.h"

#include "labels/ui/LabelsUiSupport.h"
#include "labels/TextoAnsi.h"
#include "labels/ui/DatasetGrid.h"
#include "labels/ui/UConfiguracao.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/report/Report.h"
#include "platform/report/ui/ReportUi.h"
#include "platform/text.h"
#include "platform/ui/Guard.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/Services.h"
#include "session/Biblioteca.h"
#include "session/VariaveisSessao.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor, unless a newer window has taken its place
// by then.
TFRelCartaz *FRelCartaz = nullptr;

using platform::dataset::MemDataset;
namespace cartaz = labels::cartaz;
using cartaz::groupField;
using cartaz::ProdutoVazio;
using cartaz::Slots;

// Kept together so that CriaRelatorio can replace both at once. The object outlives ObjetoDePromo,
// because btnImprimirClick still shows the prepared pages from it.
struct TFRelCartaz::Relatorio
{
    platform::report::Report frxRelatorio;
    // "CabRel": a dataset without fields, never opened.
    MemDataset CDSCabRel;
};

namespace {

// A null value gives an empty string, so callers can write the result to a field without a check
// of their own.
QString texto(const Nullable<QString> &valor)
{
    return valor.HasValue() ? labels::textoAnsi(valor.Value()) : QString();
}

// Where typing happens: the Delete key belongs to the text there, not to the slots.
bool isTextEntry(const QWidget *w)
{
    // The read-only boxes of the slots answer false, so Delete pressed in one of them still
    // removes the last product. A null widget, when nothing has the focus, ends in false as well.
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return !t->isReadOnly();
    if (const auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return !t->isReadOnly();
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return c->isEditable();
    return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
}

// Indexed by the radio groups: rgTipoPapel uses entries 0 to 2 and rgTipoCartaz 0 to 3, so the
// order must match their items.
const char *const LetrasPapel[] = {"a3", "a4", "a5", "a6"};
// In the order of the first three items of ComboBox1: "Quadrada", "Ondulada", "Triangular".
const char *const LetrasBorda[] = {"q", "o", "t"};

} // namespace

TFRelCartaz::TFRelCartaz(QWidget *parent) : QMainWindow(parent)
{
    FRelCartaz = this;
    setObjectName(QStringLiteral("FRelCartaz"));
    // The window deletes itself on closing, so a pointer to it must not be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Gerador de Cartaz"));
    CDSShow = new MemDataset(this);
    CDSShow->setObjectName(QStringLiteral("CDSShow"));
    CDSGrid2 = new MemDataset(this);
    CDSGrid2->setObjectName(QStringLiteral("CDSGrid2"));
    CDSCartaz = new MemDataset(this);
    CDSCartaz->setObjectName(QStringLiteral("CDSCartaz"));
    buildWindow();
    // Comes after buildWindow because it sets field lengths on the edits, hides Panel5 and fills
    // the slot boxes, all of which are created there.
    FormCreate();
    new platform::ui::KeyFilter(this, [this](QKeyEvent &key) { return FormKeyDown(key); }, true);
}

TFRelCartaz::~TFRelCartaz()
{
    FormDestroy();
    if (FRelCartaz == this)
        FRelCartaz = nullptr;
}

void TFRelCartaz::buildWindow()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QHBoxLayout(central);
    auto *left = new QVBoxLayout;
    layout->addLayout(left, 3);

    CheckBox3 = labelsui::check(central, QStringLiteral("CheckBox3"), QStringLiteral("Papel Liso"));
    rgTipoPapel = new platform::ui::RadioGroup(QStringLiteral("Tipo Papel"),
                                               {QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5")}, 3, central);
    rgTipoPapel->setObjectName(QStringLiteral("rgTipoPapel"));
    rgTipoPapel->setItemIndex(0);
    rgTipoCartaz = new platform::ui::RadioGroup(
        QStringLiteral("Formato Cartaz"),
        {QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A6")}, 4, central);
    rgTipoCartaz->setObjectName(QStringLiteral("rgTipoCartaz"));
    CheckBox1 = labelsui::check(central, QStringLiteral("CheckBox1"), QStringLiteral("Vários Produtos"));
    auto *choices = new QHBoxLayout;
    choices->addWidget(CheckBox3);
    choices->addWidget(rgTipoPapel);
    choices->addWidget(rgTipoCartaz);
    choices->addWidget(CheckBox1);
    left->addLayout(choices);

    PanelTitulo = new QWidget(central);
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    auto *titulo = new QGridLayout(PanelTitulo);
    Edit1 = labelsui::edit(PanelTitulo, QStringLiteral("Edit1"));
    Edit2 = labelsui::edit(PanelTitulo, QStringLiteral("Edit2"));
    ComboBox1 = new QComboBox(PanelTitulo);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Items 3 to 5 are blank. ImgControl and PreencheFiltroPromo accept 0 to 2 only, so choosing a
    // blank one leaves the picture and the border letter as they were.
    ComboBox1->addItems({QStringLiteral("Quadrada"), QStringLiteral("Ondulada"), QStringLiteral("Triangular"), QString(),
                         QString(), QString()});
    labelsui::addRows(titulo, {{QStringLiteral("Titulo do Cartaz"), Edit1},
                               {QStringLiteral("Frase Informativa Inferior"), Edit2},
                               {QStringLiteral("Borda Superior"), ComboBox1}});
    left->addWidget(PanelTitulo);

    auto *produto = new QGridLayout;
    EdtNomeProduto = labelsui::edit(central, QStringLiteral("EdtNomeProduto"));
    Edit3 = labelsui::edit(central, QStringLiteral("Edit3"));
    Edit4 = labelsui::edit(central, QStringLiteral("Edit4"));
    labelsui::addRows(produto, {{QStringLiteral("F1 - Consulta Produto"), EdtNomeProduto},
                                {QStringLiteral("Codigo Interno ou GTIN"), Edit3},
                                {QStringLiteral("ID Promocão"), Edit4}});
    left->addLayout(produto);

    auto *buttons = new QHBoxLayout;
    BtnAdicionar = labelsui::button(central, QStringLiteral("BtnAdicionar"), QStringLiteral("&Adicionar (F2)"));
    BtnExcluir = labelsui::button(central, QStringLiteral("BtnExcluir"), QStringLiteral("&Excluir (F4)"));
    JvBitBtn5 = labelsui::button(central, QStringLiteral("JvBitBtn5"), QStringLiteral("F1 - Pesquisar "));
    JvBitBtn1 = labelsui::button(central, QStringLiteral("JvBitBtn1"), QStringLiteral("Buscar Produtos da Promoção"));
    btnImprimir = labelsui::button(central, QStringLiteral("btnImprimir"), QStringLiteral("&Imprime (F12)"));
    botaoCancela = labelsui::button(central, QStringLiteral("botaoCancela"), QStringLiteral("Sair"));
    for (QPushButton *b : {BtnAdicionar, BtnExcluir, JvBitBtn5, JvBitBtn1, btnImprimir, botaoCancela})
        buttons->addWidget(b);
    buttons->addStretch(1);
    left->addLayout(buttons);
    left->addWidget(buildSlots(central));
    left->addWidget(buildSearchPanel(central), 1);
    // While the search panel is hidden the room below the slots stays empty, rather than spreading the
    // controls above over the window's height.
    left->addStretch(0);

    auto *preview = new QVBoxLayout;
    preview->addWidget(labelsui::caption(central, QStringLiteral("  Preview")));
    // The numbers of the labels do not follow the list: Image2 shows border "q" (item 0), Image1
    // "o" (item 1) and Image3 "t" (item 2). ImgControl relies on this pairing.
    Image2 = platform::ui::plainLabel({}, central);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(labelsui::borderPicture(QStringLiteral("q"), QSize(210, 297)));
    Image1 = platform::ui::plainLabel({}, central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(labelsui::borderPicture(QStringLiteral("o"), QSize(210, 297)));
    Image3 = platform::ui::plainLabel({}, central);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPixmap(labelsui::borderPicture(QStringLiteral("t"), QSize(210, 297)));
    for (QLabel *l : {Image2, Image1, Image3})
        preview->addWidget(l);
    preview->addStretch(1);
    layout->addLayout(preview, 1);

    Home1 = menuBar()->addAction(QStringLiteral("Home"));
    Home1->setObjectName(QStringLiteral("Home1"));
    Configuraes1 = menuBar()->addAction(QStringLiteral("Configurações"));
    Configuraes1->setObjectName(QStringLiteral("Configuraes1"));

    using platform::ui::connectGuarded;
    connectGuarded(CheckBox3, &QCheckBox::clicked, this, [this] { SetCartazIni(); });
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    // textEdited, like activated and clicked on the controls below, reports what the person does
    // and not a setText or setCurrentIndex. Code that changes ComboBox1 therefore calls ImgControl
    // itself.
    connectGuarded(Edit1, &QLineEdit::textEdited, this, [this] { atualizaObj(); });
    connectGuarded(Edit2, &QLineEdit::textEdited, this, [this] { atualizaObj(); });
    connectGuarded(ComboBox1, &QComboBox::activated, this, [this] { ImgControl(); });
    connectGuarded(CheckBox1, &QCheckBox::clicked, this, [this] { atualizaObj(); });
    connectGuarded(rgTipoPapel, &platform::ui::RadioGroup::clicked, this, [this] { Dataset(); });
    connectGuarded(rgTipoCartaz, &platform::ui::RadioGroup::clicked, this, [this] { Dataset(); });
    connectGuarded(BtnAdicionar, &QPushButton::clicked, this, [this] { BtnAdicionarClick(); });
    connectGuarded(BtnExcluir, &QPushButton::clicked, this, [this] { BtnExcluirClick(); });
    connectGuarded(JvBitBtn5, &QPushButton::clicked, this, [this] { BtnPesquisa(); });
    connectGuarded(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connectGuarded(botaoCancela, &QPushButton::clicked, this, [this] { close(); });
    // JvBitBtn2, JvBitBtn3 and JvBitBtn4 are created by buildSearchPanel, which has to run before
    // these connections.
    connectGuarded(JvBitBtn2, &QPushButton::clicked, this, [this] { JvBitBtn2Click(); });
    connectGuarded(JvBitBtn3, &QPushButton::clicked, this, [this] { JvBitBtn3Click(); });
    connectGuarded(JvBitBtn4, &QPushButton::clicked, this, [this] { TelaPesquisa(); });
    connectGuarded(Home1, &QAction::triggered, this, [this] { Home1Click(); });
    connectGuarded(Configuraes1, &QAction::triggered, this, [this] { Configuraes1Click(); });
}

QWidget *TFRelCartaz::buildSlots(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("Lista de Impressão"), parent);
    box->setObjectName(QStringLiteral("ListaImpressao"));
    auto *grid = new QGridLayout(box);
    const QStringList titulos = {QStringLiteral(" Produto"), QStringLiteral(" Unidade"), QStringLiteral("Cód."),
                                 QStringLiteral("Valor  ")};
    for (int c = 0; c < titulos.size(); ++c)
        grid->addWidget(labelsui::caption(box, titulos[c]), 0, c);
    // The numbers in the object names of the slot boxes, one row per slot: product, price, unit.
    // Slot 2, for example, gets Memo4, Memo26 and Memo18. Row 0 is filler, because slots count
    // from 1.
    static const int nomes[Slots + 1][3] = {{0, 0, 0},    {1, 17, 16},  {4, 26, 18},  {7, 27, 19},
                                            {8, 28, 20},  {9, 29, 21},  {10, 13, 22}, {11, 14, 23},
                                            {12, 15, 24}};
    for (int n = 1; n <= Slots; ++n) {
        Slot &s = slot[size_t(n)];
        auto memo = [box](const QString &nome) {
            QLineEdit *e = labelsui::edit(box, nome);
            e->setReadOnly(true);
            // The boxes take the focus by mouse, so their text can be selected, but Tab passes
            // them by.
            e->setFocusPolicy(Qt::ClickFocus);
            return e;
        };
        s.produto = memo(QStringLiteral("Memo%1").arg(nomes[n][0]));
        s.preco = memo(QStringLiteral("Memo%1").arg(nomes[n][1]));
        s.unidade = memo(QStringLiteral("Memo%1").arg(nomes[n][2]));
        s.codigo = memo(QStringLiteral("cod%1").arg(n));
        grid->addWidget(s.produto, n, 0);
        grid->addWidget(s.unidade, n, 1);
        grid->addWidget(s.codigo, n, 2);
        grid->addWidget(s.preco, n, 3);
    }
    grid->setColumnStretch(0, 4);
    return box;
}

QWidget *TFRelCartaz::buildSearchPanel(QWidget *parent)
{
    Panel5 = new QWidget(parent);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto *layout = new QVBoxLayout(Panel5);
    auto *busca = new QHBoxLayout;
    Edit5 = labelsui::edit(Panel5, QStringLiteral("Edit5"));
    JvBitBtn4 = labelsui::button(Panel5, QStringLiteral("JvBitBtn4"), QStringLiteral("Pesquisar"));
    busca->addWidget(Edit5, 1);
    busca->addWidget(JvBitBtn4);
    layout->addLayout(busca);
    DBGrid1 = new labels::ui::DatasetGrid(CDSShow, false, Panel5);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Whole names and GTINs: the columns follow what the search brought.
    connect(DBGrid1->datasetModel(), &QAbstractItemModel::modelReset, DBGrid1, [grid = DBGrid1] {
        grid->resizeColumnsToContents();
    });
    layout->addWidget(DBGrid1, 1);
    auto *botoes = new QHBoxLayout;
    JvBitBtn2 = labelsui::button(Panel5, QStringLiteral("JvBitBtn2"), QStringLiteral("&Adicionar (F2)"));
    JvBitBtn3 = labelsui::button(Panel5, QStringLiteral("JvBitBtn3"), QStringLiteral("Sair"));
    botoes->addStretch(1);
    botoes->addWidget(JvBitBtn2);
    botoes->addWidget(JvBitBtn3);
    layout->addLayout(botoes);
    return Panel5;
}

void TFRelCartaz::FormCreate()
{
    // The fields come first, since the steps below already write to the poster record.
    ConfiguraGrid();
    LimpaMemo();
    // Must exist before CheckBox3Click and ImgControl, which reach atualizaObj, where it is
    // dereferenced without a check.
    ClasseDTO = std::make_unique<TFiltroPromoDTO>();
    Api = std::make_unique<TApiVelmorController>(nullptr, nullptr, TokenSessao());
    Panel5->hide();
    CheckBox3Click();
    // Setting the index from code does not emit activated, so the picture and the border letter
    // need the call to ImgControl that follows.
    ComboBox1->setCurrentIndex(2);
    ImgControl();
    // Puts the marker for an empty product into the slots. Until then their text is merely blank,
    // and firstFreeSlot does not count a blank slot as free.
    LimpaProdutos();
}

void TFRelCartaz::FormDestroy()
{
    Api.reset();
}

void TFRelCartaz::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window
    // returns; the focus then stays where the person left it.
    if (!event->spontaneous())
        platform::ui::guard(this, [this] { FormShow(); });
    if (!m_shown) {
        m_shown = true;
        platform::ui::maximiseWithinScreen(this, sizeHint());
    }
}

bool TFRelCartaz::eventFilter(QObject *watched, QEvent *event)
{
    // A click into the title or the line also refreshes the record. The event is passed on
    // afterwards, so the box still handles the click.
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::MouseButtonRelease)
        platform::ui::guard(this, [this] { atualizaObj(); });
    return QMainWindow::eventFilter(watched, event);
}

void TFRelCartaz::FormShow()
{
    Edit3->setFocus();
}

void TFRelCartaz::ConfiguraGrid()
{
    cartaz::defineProductRows(*CDSShow);
    cartaz::defineProductRows(*CDSGrid2);
    cartaz::definePosterRecord(*CDSCartaz);
    // DBGrid1 was built while CDSShow had no fields yet, so its model has to take up the columns
    // now.
    DBGrid1->datasetModel()->refreshColumns();
    // The title and the line take what the poster prints of them, so nothing typed is lost unseen.
    Edit1->setMaxLength(CDSCartaz->fieldByName(QStringLiteral("fantasia")).size());
    Edit2->setMaxLength(CDSCartaz->fieldByName(QStringLiteral("info")).size());
}

bool TFRelCartaz::FormKeyDown(QKeyEvent &key)
{
    // A key that ran its action is used up: it goes no further.
    const int k = key.key();
    // The keys go through click(), so they do nothing while their button is disabled and otherwise
    // take the same guarded path as the mouse.
    if (k == Qt::Key_F2)
        BtnAdicionar->click();
    else if (k == Qt::Key_F4)
        BtnExcluir->click();
    // Delete inside a text box edits the text; elsewhere it removes the last product.
    else if (k == Qt::Key_Delete && !isTextEntry(focusWidget()))
        BtnExcluir->click();
    else if (k == Qt::Key_F12)
        btnImprimir->click();
    else if (k == Qt::Key_F1) {
        // Shown before the click, because TelaPesquisa ends by giving the focus to Edit5 inside
        // this panel.
        Panel5->show();
        JvBitBtn4->click();
    } else
        return false;
    return true;
}

void TFRelCartaz::showSlots(int k)
{
    // A slot is shown or hidden as a whole row: no price or code box without its product.
    for (int n = 1; n <= Slots; ++n) {
        // With k = 0 all slots are hidden. Hiding does not clear a slot: its text and price return
        // when a later choice shows it again.
        const Slot &s = slot[size_t(n)];
        for (QLineEdit *e : {s.produto, s.preco, s.unidade, s.codigo})
            e->setVisible(n <= k);
    }
}

int TFRelCartaz::firstFreeSlot() const
{
    for (int n = 1; n <= Slots; ++n) {
        const QLineEdit *p = slot[size_t(n)].produto;
        // isHidden asks whether the box itself was hidden by showSlots, not whether it can be
        // seen, so the answer also holds before the window is on screen. The result 0 stands for
        // no free slot, which is why callers can test it as a condition.
        if (!p->isHidden() && p->text() == ProdutoVazio)
            return n;
    }
    return 0;
}

void TFRelCartaz::appendPoster()
{
    CDSCartaz->append();
}

void TFRelCartaz::copySlot(int s, int n)
{
    // Groups go into the record being inserted; when none is (a print may have completed it), the current
    // record takes them, so a choice never ends in a dataset error.
    platform::dataset::EditarDataSet(*CDSCartaz);
    // Slot s supplies group n; the two differ when one product is repeated over a sheet. The price
    // comes from ValorProdutoCartaz, not from the text in the box, so code that changes a slot has
    // to keep both in step. The "Quantidade" field receives the product code.
    const Slot &origem = slot[size_t(s)];
    CDSCartaz->fieldByName(groupField(QStringLiteral("Produto"), n)).setAsString(origem.produto->text());
    CDSCartaz->fieldByName(groupField(QStringLiteral("valor"), n)).setAsFloat(ValorProdutoCartaz[size_t(s)]);
    CDSCartaz->fieldByName(groupField(QStringLiteral("UNIDADE"), n)).setAsString(origem.unidade->text());
    CDSCartaz->fieldByName(groupField(QStringLiteral("Quantidade"), n)).setAsString(origem.codigo->text());
}

// Brings the slots and the poster record in line with the chosen paper. Without CheckBox3 one slot
// and one group are used, whatever the poster format. With it, postersPerSheet gives k: 1 uses one
// slot, 0 hides them all and writes no group, and a larger k fills k groups. Nothing calls this
// when a slot's text changes, so code that fills a slot calls it afterwards.
void TFRelCartaz::Dataset()
{
    auto *dto = ClasseDTO.get();
    const int papel = rgTipoPapel->itemIndex();
    if (!CheckBox3->isChecked()) {
        if (papel >= 0 && papel <= 2) {
            CheckBox1->setEnabled(false);
            showSlots(1);
            // The new record has to come before copySlot, which writes into the record being
            // inserted.
            appendPoster();
            copySlot(1, 1);
        }
        return;
    }
    if (!CheckBox1->isChecked()) {
        showSlots(1);
        if (dto)
            dto->VariosProd = false;
    }
    const int poster = rgTipoCartaz->itemIndex();
    // No poster format is chosen yet, as after FormCreate; the record is left untouched.
    if (poster < 0)
        return;
    const int k = cartaz::postersPerSheet(papel, poster);
    if (k == 1) {
        if (dto)
            dto->Multiplos = false;
        // One poster takes the whole sheet, so there is no room for several products. The box is
        // disabled but keeps its tick for when a smaller format is chosen.
        CheckBox1->setEnabled(false);
        showSlots(1);
        appendPoster();
        copySlot(1, 1);
    } else if (k == 0) {
        if (dto)
            dto->Multiplos = true;
        CheckBox1->setEnabled(true);
        showSlots(0);
    } else {
        if (dto)
            dto->Multiplos = true;
        CheckBox1->setEnabled(true);
        // With k = 4 and the box ticked, slots 1 to 4 go into groups 1 to 4, one product per
        // poster. Unticked, slot 1 goes into all four groups and the sheet repeats one product.
        if (CheckBox1->isChecked()) {
            if (dto)
                dto->VariosProd = true;
            showSlots(k);
            appendPoster();
            for (int i = 1; i <= k; ++i)
                copySlot(i, i);
        } else {
            if (dto)
                dto->VariosProd = false;
            if (k == 8)
                appendPoster();
            for (int i = 1; i <= k; ++i)
                copySlot(1, i);
        }
    }
}

// Handles a click on CheckBox3 and ends with poster format 0 in both cases. On the first tick the
// format is still -1, so Dataset stops early; selecionaCartaz(0) then sets the format and runs
// Dataset again with a value it can use.
void TFRelCartaz::SetCartazIni()
{
    if (CheckBox3->isChecked()) {
        rgTipoCartaz->setEnabled(true);
        PanelTitulo->show();
        Dataset();
    } else {
        rgTipoCartaz->setEnabled(false);
        PanelTitulo->hide();
        Dataset();
        rgTipoCartaz->setItemIndex(-1);
        ComboBox1->setCurrentIndex(2);
        ImgControl();
    }
    selecionaCartaz(0);
}

void TFRelCartaz::selecionaCartaz(int index)
{
    // An unchanged format needs no second run, since SetCartazIni has already called Dataset for
    // it.
    if (rgTipoCartaz->itemIndex() == index)
        return;
    rgTipoCartaz->setItemIndex(index);
    if (index >= 0)
        Dataset();
}

// Called by FormCreate for the starting state. Unlike SetCartazIni, it leaves the poster format at
// -1 when the box is not ticked.
void TFRelCartaz::CheckBox3Click()
{
    if (CheckBox3->isChecked()) {
        rgTipoCartaz->setEnabled(true);
        PanelTitulo->show();
        Dataset();
    } else {
        rgTipoCartaz->setEnabled(false);
        PanelTitulo->hide();
        rgTipoCartaz->setItemIndex(-1);
        ComboBox1->setCurrentIndex(2);
        ImgControl();
        Dataset();
    }
}

void TFRelCartaz::atualizaObj()
{
    PreencheFiltroPromo(*ClasseDTO);
    Dataset();
}

void TFRelCartaz::ImgControl()
{
    // Runs ahead of the range check, so the record and the filter are refreshed even when a blank
    // border item was chosen.
    atualizaObj();
    const int i = ComboBox1->currentIndex();
    if (i < 0 || i > 2)
        return;
    Image2->setVisible(i == 0);
    Image1->setVisible(i == 1);
    Image3->setVisible(i == 2);
}

void TFRelCartaz::PreencheFiltroPromo(TFiltroPromoDTO &Obj)
{
    Obj.PapelLiso = CheckBox3->isChecked();
    // An index outside the range leaves the field as an earlier call set it. Paper 1, poster 2 and
    // border 1, for example, give "a4", "a5" and "o".
    const int papel = rgTipoPapel->itemIndex();
    if (papel >= 0 && papel <= 2)
        Obj.tipoPapel = QString::fromLatin1(LetrasPapel[papel]);
    const int poster = rgTipoCartaz->itemIndex();
    if (poster >= 0 && poster <= 3)
        Obj.tipoCartaz = QString::fromLatin1(LetrasPapel[poster]);
    const int borda = ComboBox1->currentIndex();
    if (borda >= 0 && borda <= 2)
        Obj.Modelo = QString::fromLatin1(LetrasBorda[borda]);
    // Not final: callers pass *ClasseDTO, the same object Dataset writes to, and the call below
    // can still change VariosProd and Multiplos there.
    Obj.VariosProd = CheckBox1->isChecked();
    // Must come before the title and the line are written: Dataset may append a new poster record,
    // and the texts have to land in that one.
    Dataset();
    // Title and line go into the record being inserted, or the current one when none is.
    platform::dataset::EditarDataSet(*CDSCartaz);
    // All groups receive the texts, whether or not the chosen sheet uses them, so no count is
    // needed here.
    for (int n = 1; n <= Slots; ++n) {
        CDSCartaz->fieldByName(groupField(QStringLiteral("fantasia"), n)).setAsString(labels::textoAnsi(Edit1->text()));
        CDSCartaz->fieldByName(groupField(QStringLiteral("info"), n)).setAsString(labels::textoAnsi(Edit2->text()));
    }
}

void TFRelCartaz::LimpaMemo()
{
    for (int n = 1; n <= Slots; ++n) {
        const Slot &s = slot[size_t(n)];
        for (QLineEdit *e : {s.produto, s.preco, s.unidade, s.codigo})
            e->clear();
        // The number is cleared along with the text, because copySlot would otherwise print the
        // old price in an empty slot.
        ValorProdutoCartaz[size_t(n)] = 0;
    }
}

void TFRelCartaz::LimpaProdutos()
{
    // Makes the slots free again for firstFreeSlot. After LimpaMemo this call is needed, since
    // that leaves the product text blank.
    for (int n = 1; n <= Slots; ++n)
        slot[size_t(n)].produto->setText(ProdutoVazio);
}

// Returns the product for the code in Edit3 and throws when the box is empty or the code is not
// found, so a caller that goes on has a valid product.
TViewProdutoEssencialVO TFRelCartaz::produtoPorCodigo()
{
    if (Edit3->text().isEmpty())
        throw platform::Exception(QStringLiteral("Informe um Codigo de Produto Válido."));
    auto produto = Api->BuscarProdutoCodigo(Edit3->text());
    if (!produto)
        throw platform::Exception(QStringLiteral("Codigo não Localizado no Sistema."));
    return *produto;
}

void TFRelCartaz::appendProductRow(MemDataset &destino, const TViewProdutoEssencialVO &produto, bool comGtin)
{
    // The point-of-sale description is preferred and the name used when that is empty. The cut to
    // 30 is made after the conversion, so it applies to the text that is stored.
    const QString nome = platform::cutText(labels::textoAnsi(produto.DescricaoPDV.isEmpty() ? produto.Nome : produto.DescricaoPDV), 30);
    QString codigo = texto(produto.Codigo);
    // Without a GTIN column, a code that is present but empty is replaced by the GTIN. A null code
    // leaves the field empty.
    if (!comGtin && produto.Codigo.HasValue() && codigo.isEmpty())
        codigo = texto(produto.Gtin);
    destino.append();
    destino.fieldByName(QStringLiteral("Produto")).setAsString(nome);
    destino.fieldByName(QStringLiteral("CodigoInterno")).setAsString(codigo);
    if (comGtin)
        destino.fieldByName(QStringLiteral("GTIN")).setAsString(texto(produto.Gtin));
    destino.fieldByName(QStringLiteral("Unidade")).setAsString(texto(produto.Unid));
    destino.fieldByName(QStringLiteral("valor")).setAsFloat(produto.ValorVenda);
    destino.post();
}

// Reads the current row of CDSGrid2, so the caller must have posted the product there just before.
// The row goes into slot n whether or not the slot is free.
void TFRelCartaz::fillSlot(int n)
{
    Slot &s = slot[size_t(n)];
    s.produto->setText(CDSGrid2->fieldByName(QStringLiteral("Produto")).asString());
    s.preco->setText(cartaz::priceText(CDSGrid2->fieldByName(QStringLiteral("valor")).asFloat()));
    s.unidade->setText(CDSGrid2->fieldByName(QStringLiteral("Unidade")).asString());
    s.codigo->setText(CDSGrid2->fieldByName(QStringLiteral("CodigoInterno")).asString());
    // Read back from the text just shown, so that the number going into the poster record is the
    // price the person sees in the box.
    ValorProdutoCartaz[size_t(n)] = cartaz::priceFromText(s.preco->text());
}

void TFRelCartaz::BtnAdicionarClick()
{
    PeList.clear();
    std::optional<TViewProdutoEssencialVO> porCodigo;
    // A name wins when both boxes are filled; the code is then not looked up.
    const bool porNome = !EdtNomeProduto->text().isEmpty();
    if (porNome)
        PeList = Api->BuscarProduto(EdtNomeProduto->text(), 0);
    else
        porCodigo = produtoPorCodigo();

    // The lookups above come first, so an error there leaves the typed text and the slots as they
    // were. With no free slot the product is dropped, though the boxes below are still cleared.
    if (const int n = firstFreeSlot()) {
        if (porNome) {
            // A name only lists the products; the user puts one into the slot from the search panel.
            Panel5->show();
            for (const auto &produto : PeList)
                appendProductRow(*CDSShow, produto, false);
        } else {
            appendProductRow(*CDSGrid2, *porCodigo, false);
            fillSlot(n);
        }
    }
    Edit3->clear();
    EdtNomeProduto->clear();
    Edit3->setFocus();
    // Carries the filled slot into the poster record, now that its text and price are complete.
    Dataset();
    PeList.clear();
}

void TFRelCartaz::BtnPesquisa()
{
    // Rows are added below those already listed; TelaPesquisa is the search that empties the list
    // first.
    Panel5->show();
    PeList.clear();
    if (!EdtNomeProduto->text().isEmpty()) {
        listaPorNome(EdtNomeProduto->text());
    } else {
        appendProductRow(*CDSShow, produtoPorCodigo(), true);
    }
    EdtNomeProduto->clear();
    Edit3->clear();
    Edit5->setFocus();
    PeList.clear();
}

// Lists the first page of the answer with GTINs. PeList stays filled while the rows are written,
// and the callers clear it afterwards.
void TFRelCartaz::listaPorNome(const QString &texto)
{
    PeList = Api->BuscarProduto(texto, 0);
    for (const auto &produto : PeList)
        appendProductRow(*CDSShow, produto, true);
}

void TFRelCartaz::TelaPesquisa()
{
    CDSShow->emptyDataSet();
    PeList.clear();
    if (!Edit5->text().isEmpty())
        listaPorNome(Edit5->text());
    Edit5->clear();
    EdtNomeProduto->clear();
    Edit5->setFocus();
    PeList.clear();
}

void TFRelCartaz::JvBitBtn2Click()
{
    const int n = firstFreeSlot();
    // Nothing is chosen while the grid shows no row: the slot stays free and the panel open.
    const bool temLinha = !CDSShow->isEmpty();
    if (n && temLinha) {
        CDSGrid2->append();
        // The two datasets share their field definition from ConfiguraGrid, so values can be
        // copied by name. The row is posted before fillSlot reads it.
        for (const char *campo : {"Produto", "Unidade", "valor", "CodigoInterno"}) {
            const QString nome = QString::fromLatin1(campo);
            CDSGrid2->fieldByName(nome).setValue(CDSShow->fieldByName(nome).value());
        }
        CDSGrid2->post();
        fillSlot(n);
        Panel5->hide();
    }
    Dataset();
}

void TFRelCartaz::JvBitBtn3Click()
{
    CDSShow->emptyDataSet();
    Panel5->hide();
}

void TFRelCartaz::BtnExcluirClick()
{
    // Searches from the end, so the last visible product goes first. With slots 1 to 3 filled,
    // slot 3 is emptied and the next product added lands there again. Products in hidden slots are
    // passed over and kept.
    for (int n = Slots; n >= 1; --n) {
        Slot &s = slot[size_t(n)];
        // A slot is filled when it shows a product, whether or not the product has a code.
        if (s.produto->isHidden() || s.produto->text().isEmpty() || s.produto->text() == ProdutoVazio)
            continue;
        for (QLineEdit *e : {s.produto, s.preco, s.unidade, s.codigo})
            e->clear();
        ValorProdutoCartaz[size_t(n)] = 0;
        // Needed after the clear, since a blank box would count neither as filled here nor as free
        // in firstFreeSlot.
        s.produto->setText(ProdutoVazio);
        return;
    }
}

QString TFRelCartaz::caminhoTemplate(const TFiltroPromoDTO &Obj)
{
    return platform::report::templatePath(cartaz::templateFile(Obj));
}

// One fixed path: a new print writes over the PDF of the print before.
QString TFRelCartaz::caminhoPdf()
{
    return platform::appPath(QStringLiteral("Temp/") + cartaz::ArquivoPdf);
}

void TFRelCartaz::CriaRelatorio()
{
    // Each print starts from new report objects; those of the print before go now.
    relatorio = std::make_unique<Relatorio>();
    relatorio->frxRelatorio.setDataset(QStringLiteral("CabRel"), relatorio->CDSCabRel);
}

// Builds the report from the poster records, exports it as a PDF and returns that file open for
// reading; the caller owns it. Throws when the folder cannot be created or the file cannot be
// opened.
std::unique_ptr<QFile> TFRelCartaz::ObjetoDePromo(TFiltroPromoDTO &Obj)
{
    CriaRelatorio();
    const QString pasta = platform::appPath(QStringLiteral("Temp"));
    if (!QDir().mkpath(pasta))
        throw platform::FileError(QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(pasta)));
    QStringList aliases;
    // Gives every field an alias equal to its own name, such as "info=info".
    for (int i = 0; i < CDSCartaz->fieldCount(); ++i)
        aliases << CDSCartaz->field(i).fieldName() + u'=' + CDSCartaz->field(i).fieldName();
    platform::report::Report &frxRelatorio = relatorio->frxRelatorio;
    frxRelatorio.setDataset(QStringLiteral("DBD1"), *CDSCartaz, aliases);
    // A missing template raises nothing: the poster comes out empty.
    frxRelatorio.loadFromFile(caminhoTemplate(Obj));
    // prepare lays out the pages once; the preview in btnImprimirClick then takes them from
    // prepared() without a second run.
    platform::report::ui::reportOutput().exportPdf(frxRelatorio.prepare(), caminhoPdf());
    auto arquivo = std::make_unique<QFile>(caminhoPdf());
    if (!arquivo->open(QIODevice::ReadOnly))
        throw platform::FileError(QStringLiteral("Não foi possível abrir o arquivo %1.").arg(QDir::toNativeSeparators(caminhoPdf())));
    return arquivo;
}

void TFRelCartaz::btnImprimirClick()
{
    // PreencheFiltroPromo comes last before the report, because it writes the title and the line
    // into the record that Dataset leaves current.
    Dataset();
    PreencheFiltroPromo(*ClasseDTO);
    // The exported file is not read here; it closes at once.
    ObjetoDePromo(*ClasseDTO);
    platform::report::ui::reportOutput().preview(relatorio->frxRelatorio.prepared());
    // Reached only when the export and the preview raised nothing; after an error the slots keep
    // their products for another attempt. LimpaProdutos has to follow LimpaMemo to mark the slots
    // as free.
    LimpaMemo();
    LimpaProdutos();
}

void TFRelCartaz::Configuraes1Click()
{
    // The new settings window takes the place of the old one, whose printer is released first.
    substituirFConfiguracao(new TFConfiguracao);
    // The window is kept after it closes, because label prints go on using its printer component.
    // FConfiguracao is tested again since it can have become null while the dialog ran.
    if (platform::ui::runModal(*FConfiguracao) == QDialog::Accepted && FConfiguracao)
        FConfiguracao->close();
}

void TFRelCartaz::Home1Click()
{
    close();
}
