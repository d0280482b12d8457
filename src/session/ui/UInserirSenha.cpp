/*
 * Builds the login dialog in code and, on save, writes the typed login and the encoded password to
 * the settings file, tells the user to start the program again and asks for it to end. Save runs
 * its handler through a guard and then accepts the dialog, while cancel only rejects it.
 */
#include "session/ui/UInserirSenha.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/ui/Guard.h"
#include "platform/ui/PlainLabel.h"
#include "platform/ui/Services.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TFCadSenha *FCadSenha = nullptr;

TFCadSenha::TFCadSenha(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadSenha"));
    setWindowTitle(QStringLiteral("Cadastro de Senha"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(469, 178);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Bevel1"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *fields = new QGridLayout(frame);
    Label1 = platform::ui::plainLabel(QStringLiteral("Login"), frame);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtLogin = new QLineEdit(frame);
    edtLogin->setObjectName(QStringLiteral("edtLogin"));
    Label2 = platform::ui::plainLabel(QStringLiteral("Senha"), frame);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtSenha = new QLineEdit(frame);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(edtLogin, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(edtSenha, 1, 1);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("&Salvar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Push buttons in a QDialog are auto-default, so Cancel would answer Enter while it has the
    // focus; switched off, Enter stays with Salvar.
    BitBtn2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // The OK button closes the dialog whatever its handler did, as a button with a modal result does.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // A failed write ends in an error message from the guard and accept() still follows, so
        // Accepted does not mean that anything was saved.
        platform::ui::guard(this, [this] { BitBtn1Click(); });
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the fixed size set above: its centre, (234, 88), is taken from the screen's. Without a
    // screen the position stays as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFCadSenha::~TFCadSenha()
{
    // The constructor does not set the pointer, so it may hold another window, which must stay
    // reachable.
    if (FCadSenha == this)
        FCadSenha = nullptr;
}

void TFCadSenha::BitBtn1Click()
{
    // Only the password is checked: an empty login is written as it is.
    if (edtSenha->text().isEmpty())
        return;
    platform::IniFile ini(platform::appPath(ConexaoIni::Arquivo));
    // When this write throws, neither the notice nor the termination below is reached.
    ini.writeStrings(ConexaoIni::SecaoVelmor, {{ConexaoIni::ChaveCNPJ, edtLogin->text()},
                                               {ConexaoIni::ChaveSenha, CodificaSenha(edtSenha->text())}});
    platform::ui::showMessage(this, QStringLiteral("O Brisvane será fechado, execute novamente para aplicar as alterações."));
    platform::ui::terminate();
}
