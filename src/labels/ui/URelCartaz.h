#pragma once
// The poster window ("Gerador de Cartaz"): up to eight products of the web ERP placed in slots, the paper,
// poster size and border choosing the template, and a print that writes the poster record, exports it as
// Temp/Objeto_De_Promo_.pdf and shows it in the preview. It is shown without waiting and frees itself when
// closed. Each window keeps its own slot prices.
#include "labels/ClassDTO.h"
#include "labels/Cartaz.h"
#include "platform/dataset/MemDataset.h"
#include "session/ApiVelmorController.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFile;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace labels::ui {
class DatasetGrid;
}
namespace platform::ui {
class RadioGroup;
}

class TFRelCartaz : public QMainWindow
{
    Q_OBJECT
public:
    // Sets the global FRelCartaz, builds the window and runs FormCreate. The window deletes itself when
    // closed.
    explicit TFRelCartaz(QWidget *parent = nullptr);
    ~TFRelCartaz() override;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    bool FormKeyDown(QKeyEvent &key);
    void Dataset();
    void SetCartazIni();
    void CheckBox3Click();
    void atualizaObj();
    void ImgControl();
    void BtnAdicionarClick();
    void BtnPesquisa();
    void TelaPesquisa();
    void JvBitBtn2Click();
    void JvBitBtn3Click();
    void BtnExcluirClick();
    void btnImprimirClick();
    void Configuraes1Click();
    void Home1Click();
    void ConfiguraGrid();
    void LimpaMemo();
    void LimpaProdutos();
    void PreencheFiltroPromo(TFiltroPromoDTO &Obj);
    void CriaRelatorio();
    // Exports the poster and returns the PDF opened for reading; the file closes with the returned object.
    std::unique_ptr<QFile> ObjetoDePromo(TFiltroPromoDTO &Obj);

    // The full path of the template the options ask for, and of the exported PDF.
    static QString caminhoTemplate(const TFiltroPromoDTO &Obj);
    static QString caminhoPdf();

    // One product slot: its four text boxes.
    struct Slot
    {
        QLineEdit *produto = nullptr;
        QLineEdit *preco = nullptr;
        QLineEdit *unidade = nullptr;
        QLineEdit *codigo = nullptr;
    };
    // Slots 1 to 8 (index 0 unused).
    std::array<Slot, labels::cartaz::Slots + 1> slot{};
    // The slot prices, index 1 to 8; zero for an empty slot.
    std::array<double, labels::cartaz::Slots + 1> ValorProdutoCartaz{};

    std::unique_ptr<TFiltroPromoDTO> ClasseDTO;
    std::unique_ptr<TApiVelmorController> Api;
    std::vector<TViewProdutoEssencialVO> PeList;
    platform::dataset::MemDataset *CDSShow = nullptr;
    platform::dataset::MemDataset *CDSGrid2 = nullptr;
    platform::dataset::MemDataset *CDSCartaz = nullptr;
    // The report objects of the last print.
    struct Relatorio;
    std::unique_ptr<Relatorio> relatorio;

    QCheckBox *CheckBox3 = nullptr;
    QWidget *PanelTitulo = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *EdtNomeProduto = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *BtnAdicionar = nullptr;
    QPushButton *BtnExcluir = nullptr;
    QPushButton *JvBitBtn5 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QPushButton *JvBitBtn1 = nullptr;
    QPushButton *btnImprimir = nullptr;
    QPushButton *botaoCancela = nullptr;
    platform::ui::RadioGroup *rgTipoPapel = nullptr;
    platform::ui::RadioGroup *rgTipoCartaz = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image3 = nullptr;
    QWidget *Panel5 = nullptr;
    labels::ui::DatasetGrid *DBGrid1 = nullptr;
    QPushButton *JvBitBtn3 = nullptr;
    QPushButton *JvBitBtn2 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QPushButton *JvBitBtn4 = nullptr;
    QAction *Home1 = nullptr;
    QAction *Configuraes1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // A click in the title or the information line refreshes the poster record, as a change does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildSlots(QWidget *parent);
    QWidget *buildSearchPanel(QWidget *parent);
    void showSlots(int k);
    // Chooses a poster size; a new choice runs the slot table, as a click does.
    void selecionaCartaz(int index);
    int firstFreeSlot() const;
    void appendPoster();
    void copySlot(int s, int n);
    // A product as a row of the search grid or of the slot rows. The search fills "GTIN" and keeps the code
    // as it is; otherwise a code that is present but empty gives way to the GTIN.
    void appendProductRow(platform::dataset::MemDataset &destino, const TViewProdutoEssencialVO &produto,
                          bool comGtin);
    // The first page of the products found by name, as rows of the search grid.
    void listaPorNome(const QString &texto);
    // The slot takes the current row of CDSGrid2.
    void fillSlot(int n);
    // The product of the code box, or the failure the add and the search share.
    TViewProdutoEssencialVO produtoPorCodigo();

    bool m_shown = false;
};

extern TFRelCartaz *FRelCartaz;
