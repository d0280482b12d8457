#pragma once
// The label printer settings window ("Configuração"): the printer's port, language and print settings,
// stored in section "ETQ" of Brisvane.ini; test labels; a picture loaded into the printer's memory. It owns
// the program's one label printer component, which every label print uses after ConfigurarBrsETQ.
#include "labels/ConfiguracaoETQ.h"

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFConfiguracao : public QDialog, public labels::ConfiguradorETQ
{
    Q_OBJECT
public:
    // Builds the window and runs FormCreate (lists, defaults, then the settings file when it exists).
    explicit TFConfiguracao(QWidget *parent = nullptr);
    // Deactivates its component; clears FConfiguracao when it holds this window.
    ~TFConfiguracao() override;

    void FormCreate();
    void LerParametros();
    void GravarParametros();
    void ConfigurarBrsETQ() override;
    void ImprimirEtiquetaComCopiasEAvanco();

    void bConfLerClick();
    void bConfSalvarClick();
    void bEtqSimplesClick();
    void bEtqCarreirasClick();
    void bEtqBlocoClick();
    void bQRCodeClick();
    void bImprimirImagemClick();
    void bCarregarImgClick();
    void cbModeloChange();

    // labels::ConfiguradorETQ
    TBrsETQ &BrsETQ() override { return *m_brsEtq; }
    QString textoAvanco() const override;

    // The controls' values as the settings file stores them, and back.
    labels::ParametrosETQ parametros() const;
    void mostrarParametros(const labels::ParametrosETQ &p);

    QComboBox *cbPorta = nullptr;
    QComboBox *cbModelo = nullptr;
    QLineEdit *edTemperatura = nullptr;
    QComboBox *cbDPI = nullptr;
    QLineEdit *edMargemEsquerda = nullptr;
    QLineEdit *edVelocidade = nullptr;
    QComboBox *cbPagCodigo = nullptr;
    QComboBox *cbBackFeed = nullptr;
    QLineEdit *edAvanco = nullptr;
    QComboBox *cbOrigem = nullptr;
    QCheckBox *ckMemoria = nullptr;
    QPushButton *bConfSalvar = nullptr;
    QPushButton *bConfLer = nullptr;
    QLabel *Image1 = nullptr;
    QLineEdit *edNomeImg = nullptr;
    QPushButton *bCarregarImg = nullptr;
    QRadioButton *rbArquivo = nullptr;
    QRadioButton *rbStream = nullptr;
    QLineEdit *eCopias = nullptr;
    QPushButton *bEtqSimples = nullptr;
    QPushButton *bEtqCarreiras = nullptr;
    QPushButton *bEtqBloco = nullptr;
    QPushButton *bImprimirImagem = nullptr;
    QPushButton *bQRCode = nullptr;
    // The picture open dialog, run modally through the platform services (tests answer it); made the first
    // time a picture is chosen.
    QFileDialog *OpenPictureDialog1 = nullptr;

    // The picture shown in Image1 (the logo kept in the window, or the file last loaded; null when empty).
    const QImage &imagem() const { return m_imagem; }
    void setImagem(const QImage &imagem);

private:
    void montarJanela();
    // A test print: configure, draw and print with the copies and advance boxes, deactivate.
    void imprimirTeste(const QString &nome, const std::function<void(TBrsETQ &, int, int)> &imprimir);
    // Shows the picture dialog with the model's filter; the chosen file, or "" when cancelled.
    QString escolherImagem();

    std::unique_ptr<TBrsETQ> m_brsEtq;
    labels::ArquivoETQ m_arquivo; // the settings file as the controls last read or wrote it
    QImage m_imagem;
    QString m_extensaoEscolhida; // extension of the file last chosen in the dialog, dot included
};

extern TFConfiguracao *FConfiguracao;

// Puts `novo` into FConfiguracao: the old window's printer is deactivated first, then the old window is
// deleted. Every label print from then on uses the new window's component.
void substituirFConfiguracao(TFConfiguracao *novo);
