#pragma once
// The login window: replaces the CNPJ in Conexao.ini, stores an encoded password beside it and ends Brisvane,
// so that the next start logs in with the new values.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFCadSenha : public QDialog
{
    Q_OBJECT
public:
    explicit TFCadSenha(QWidget *parent = nullptr);
    ~TFCadSenha() override;

    void BitBtn1Click();

    QLabel *Label1 = nullptr;
    QLineEdit *edtLogin = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtSenha = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
};

extern TFCadSenha *FCadSenha;
