#pragma once
// The shelf-label window ("Etiqueta Gondula"): products collected from the web ERP into label rows (by code
// or GTIN, by price change since a date and time, by promotion) and printed on the label printer through
// the label layouts, or on an ordinary printer through the report template of the chosen label type.
//
// The main window's tiles open it as:
//     FRelEtiquetaGondula = new TFRelEtiquetaGondula;
//     FRelEtiquetaGondula->show();
//     FRelEtiquetaGondula->rgTipoEtq->setItemIndex(tipo);
//     LayoutEtiqueta = layout;                 // most tiles
//     FRelEtiquetaGondula->trocarimagem(figura);
// It frees itself when closed.
#include "platform/dataset/MemDataset.h"
#include "platform/report/Report.h"
#include "session/ApiVelmorController.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace platform::ui {
class RadioGroup;
}
namespace labels::ui {
class DatasetGrid;
}

// The layout number the label printer print hands to the layouts; 0 at start, written only by the tiles.
extern int LayoutEtiqueta;

// Puts the dataset into edit mode unless it is already being edited or inserted; an empty dataset gets its
// first row appended.
using platform::dataset::EditarDataSet;

class TFRelEtiquetaGondula : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window and runs FormCreate.
    explicit TFRelEtiquetaGondula(QWidget *parent = nullptr);
    // Runs FormDestroy; clears FRelEtiquetaGondula when it holds this window.
    ~TFRelEtiquetaGondula() override;

    void trocarimagem(const QString &Caminho);
    void ConfiguraGrid();
    void CargaBalancaServidor();

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    bool FormKeyDown(QKeyEvent &Key);
    void BtnAdicionarClick();
    void BtnExcluirClick();
    void BtnBuscaAlteradosClick();
    void BtnBuscaPromocaoClick();
    void btnImprimirClick();
    void BtnBalancaClick();
    bool EdtIdProdutoKeyDown(QKeyEvent &Key);
    void EditAlturaEtqExit();
    void chkImprimirPrecoClick();
    void chkImprimirNomeFantasiaClick();
    void chkLocalDataClick();
    void chkImprimirPrecoAtacadoClick();
    void FormClick();
    void Configuraes1Click();

    QLineEdit *EdtIdProduto = nullptr;
    QLineEdit *EdtNomeProduto = nullptr;
    QLineEdit *EdtQtdEtiquetas = nullptr;
    QLineEdit *EditIdPromocao = nullptr;
    QDateEdit *EditDataAlt = nullptr;
    QTimeEdit *EditHora = nullptr;
    QLineEdit *EditAlturaEtq = nullptr;
    QCheckBox *cbLinhas = nullptr;
    QCheckBox *cbValor = nullptr;
    QCheckBox *chkImprimirPreco = nullptr;
    QCheckBox *chkImprimirNomeFantasia = nullptr;
    QCheckBox *chkLocalData = nullptr;
    QCheckBox *chkImprimirPrecoAtacado = nullptr;
    platform::ui::RadioGroup *rgTipoEtq = nullptr;
    QPushButton *BtnAdicionar = nullptr;
    QPushButton *BtnExcluir = nullptr;
    QPushButton *btnImprimir = nullptr;
    QPushButton *BtnBuscaPromocao = nullptr;
    QPushButton *BtnBuscaAlterados = nullptr;
    QPushButton *BtnBalanca = nullptr;
    labels::ui::DatasetGrid *GridEtiqueta = nullptr;
    QLabel *Image2 = nullptr;
    QAction *Home = nullptr;
    QAction *Configuraes1 = nullptr;

    platform::dataset::MemDataset *CDSEtiqueta = nullptr;
    platform::dataset::MemDataset *CDSEtiquetaImp = nullptr;
    platform::dataset::MemDataset *CDSCabRel = nullptr;
    platform::report::Report frxEtiqueta;
    std::unique_ptr<TApiVelmorController> Api;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montarJanela();
    // The label type chosen by the tile (index of rgTipoEtq).
    int tipoEtiqueta() const;
    // Back to a fresh entry after a product was added.
    void prontoParaOProximo();
    void imprimirNaImpressora();
    void imprimirPeloRelatorio();
    void gravarOpcao(const QString &chave, const QCheckBox *caixa);
    bool m_shown = false;
};

extern TFRelEtiquetaGondula *FRelEtiquetaGondula;
