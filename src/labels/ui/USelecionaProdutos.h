#pragma once
// The wholesale shelf-label window ("Etiqueta Gôndola Atacarejo"): collects web ERP products into label rows
// by code, by price change, by change date or by promotion, prints them as wholesale shelf strips through
// their template, keeps four label options in Conexao.ini and starts the local scale load. It is shown
// without waiting and frees itself when closed.
#include "platform/dataset/MemDataset.h"
#include "platform/report/Report.h"
#include "session/ApiVelmorController.h"

#include <QMainWindow>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QAction;
class QKeyEvent;

namespace labels::ui {
class DatasetGrid;
}

class TFSelecionaProdutos : public QMainWindow
{
    Q_OBJECT
public:
    // Sets the global FSelecionaProdutos, builds the window and runs FormCreate. The window deletes itself
    // when closed.
    explicit TFSelecionaProdutos(QWidget *parent = nullptr);
    // Runs FormDestroy; clears FSelecionaProdutos when it holds this window.
    ~TFSelecionaProdutos() override;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    // Window keys, seen before the focused control; returns whether the key was used up (never: it goes on).
    bool FormKeyDown(QKeyEvent &key);
    void EdtIdProdutoKeyDown(QKeyEvent &key);
    void BtnAdicionarClick();
    void BtnBuscaAlteradosClick();
    void BtnBuscaPromocaoClick();
    void BtnPesquisarClick();
    void BtnExcluirClick();
    void btnImprimirClick();
    void BtnBalancaClick();
    void chkImprimirPrecoClick();
    void chkImprimirNomeFantasiaClick();
    void chkLocalDataClick();
    void chkImprimirPrecoAtacadoClick();
    void Home1Click();
    void ConfiguraDataSets();
    void trocarimagem(const QString &Caminho);

    std::unique_ptr<TApiVelmorController> Api;
    platform::dataset::MemDataset *CDSEtiqueta = nullptr;
    platform::dataset::MemDataset *CDSEtiquetaImp = nullptr;
    platform::dataset::MemDataset *CDSCabRel = nullptr;
    platform::report::Report frxEtiqueta;

    QLineEdit *EdtIdProduto = nullptr;
    QLineEdit *EdtNomeProduto = nullptr;
    QLineEdit *EdtQtdEtiquetas = nullptr;
    QDateEdit *EditDataAlt = nullptr;
    QTimeEdit *EditHora = nullptr;
    QLineEdit *EditIdPromocao = nullptr;
    QPushButton *BtnAdicionar = nullptr;
    QPushButton *BtnExcluir = nullptr;
    QPushButton *btnImprimir = nullptr;
    QPushButton *BtnPesquisar = nullptr;
    QPushButton *BtnBuscaAlterados = nullptr;
    QPushButton *BtnBuscaPromocao = nullptr;
    QPushButton *BtnBalanca = nullptr;
    QCheckBox *chkImprimirPreco = nullptr;
    QCheckBox *chkImprimirNomeFantasia = nullptr;
    QCheckBox *chkLocalData = nullptr;
    QCheckBox *chkImprimirPrecoAtacado = nullptr;
    labels::ui::DatasetGrid *GridEtiqueta = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QAction *Home1 = nullptr;
    QAction *Configuraes1 = nullptr;

    // The date and time the pickers hold, as the program's date-time values.
    double dataAlt() const;
    double hora() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void resetEdits();
    void optionClick(QCheckBox *box, const QString &chave);
    bool m_shown = false;
};

extern TFSelecionaProdutos *FSelecionaProdutos;
