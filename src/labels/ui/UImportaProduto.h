#pragma once
// The product search dialog ("Pesquisar Produtos"): looks products up in the web ERP by a piece of text and
// hands the chosen row back through the result variables below, which the shelf-label windows read after
// the dialog closed with OK. The search field and kind are remembered in Conexao.ini but do not change the
// query. A full page of results is followed by the next page when the person scrolls past its last row.
#include "platform/dataset/MemDataset.h"
#include "session/ApiVelmorController.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::ui {
class RadioGroup;
}
namespace labels::ui {
class DatasetGrid;
}

// Result variables, living for the whole run of the program.
extern QString ModoPesquisaProduto;
extern QString IdProdutoSelecionado;
extern QString NomeProdutoSelecionado;
extern QString CodigoProdutoSelecionado;
extern QString GtinProdutoSelecionado;
extern QString ProdutoServicoSelecionado;

class TFImportaProduto : public QDialog
{
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit TFImportaProduto(QWidget *parent = nullptr);
    ~TFImportaProduto() override;

    // The callers' protocol: a new dialog into FImportaProduto, ModoPesquisaProduto "NFNao", shown modally,
    // freed when closed. True when it closed with OK; the result variables then hold the chosen product.
    static bool Pesquisar(QWidget *parent);

    void CriaCds();
    void CarregarCds(const QString &Sql);
    void Localiza();
    void Confirma();
    // Appends the next page of the last search; false when there is none.
    bool CarregarProximaPagina();

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    bool FormKeyDown(QKeyEvent &Key);
    bool EditLocalizaKeyDown(QKeyEvent &Key);
    void EditLocalizaKeyUp(QKeyEvent &Key);
    void EditLocalizaChange();
    void ComboTipoCloseUp();
    void RbTipoBuscaClick();
    bool GridPrincipalKeyDown(QKeyEvent &Key);
    void GridPrincipalDblClick();
    void botaoConfirmaClick();
    void CDSProdutoAfterScroll();

    // Rows the web ERP returns per page.
    static constexpr int TamanhoPagina = 50;

    QLineEdit *EditLocaliza = nullptr;
    QComboBox *ComboTipo = nullptr;
    platform::ui::RadioGroup *RbTipoBusca = nullptr;
    labels::ui::DatasetGrid *GridPrincipal = nullptr;
    QLabel *Label6 = nullptr;
    QPushButton *botaoConfirma = nullptr;
    QPushButton *botaoCancela = nullptr;

    platform::dataset::MemDataset *CDSProduto = nullptr;
    std::unique_ptr<TApiVelmorController> Api;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void montarJanela();
    void appendProdutos(const std::vector<TViewProdutoEssencialVO> &produtos, bool skipKnown);

    bool m_closed = false;
    bool m_shown = false;
    QString m_texto;          // text of the last search
    int m_pagina = 0;         // page last asked for
    bool m_haMais = false;    // the last page was full, so another may follow
};

extern TFImportaProduto *FImportaProduto;
