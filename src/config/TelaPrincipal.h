#pragma once
// ConfigBrisvane's one window: the shop's CNPJ, checked by its check digits and stored in Conexao.ini, from
// which Brisvane and Quelvar log in to the web ERP.
#include "platform/ui/MainWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFTelaPrincipal : public platform::ui::MainWindow
{
    Q_OBJECT
public:
    // `executavel` is the file whose version goes into the caption (the running executable by default).
    explicit TFTelaPrincipal(QString executavel = {}, QWidget *parent = nullptr);
    ~TFTelaPrincipal() override;

    void FormShow();
    void BtnOKClick();
    // The edit's text as the check receives it: points, slash and hyphen in place, a blank for every position
    // not typed.
    QString textoCNPJ() const;

    QLabel *lblBrisvaneVelmor = nullptr;
    QLineEdit *EditCNPJ = nullptr;
    QPushButton *BtnOK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_executavel;
};

extern TFTelaPrincipal *FTelaPrincipal;
