/*
 * Drives the login window through the main window's button and checks what reaches Conexao.ini,
 * which messages appear and whether the program is asked to end. The helper struct plays one whole
 * login in its constructor and keeps the outcome for the checks. Tests that look at files set up a
 * temporary program folder first, as the save happens while the helper is being built. The last
 * two tests create the dialog directly, for its layout and its keys.
 */
#include "brisvane/TelaInicial.h"
#include "platform/error.h"
#include "session/ConexaoIni.h"
#include "session/ui/UInserirSenha.h"
#include "uisupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <optional>

using testsupport::RecordingServices;

namespace {

const QString Fechando = QStringLiteral("O Brisvane será fechado, execute novamente para aplicar as alterações.");

// Opens the login window from a not-connected main window and types into it.
struct Login
{
    Login(const QString &login, const QString &senha, bool salvar = true)
    {
        // Installed before the click below, because the dialog is opened and answered while that
        // click runs. The strings are captured by copy, the results go into this object.
        services.answerDialog = [=, this](QDialog &dialog) {
            auto &d = static_cast<TFCadSenha &>(dialog);
            notPlain = testsupport::labelsNotPlain(d);
            d.edtLogin->setText(login);
            d.edtSenha->setText(senha);
            (salvar ? d.BitBtn1 : d.BitBtn2)->click();
            return d.result();
        };
        // The callable throws in place of a connection, which leaves the main window without a
        // session.
        TTelaInicial w([] { throw platform::Exception(QStringLiteral("sem sessão")); });
        w.btnSenha->click();
        EXPECT_EQ(FCadSenha->parent(), &w);
        // Read while w lives: the dialog is its child, is deleted with it and then clears
        // FCadSenha.
        result = FCadSenha->result();
    }
    RecordingServices services;
    int result = -1;
    QStringList notPlain; // labels of the login window that would take HTML for rich text
};

} // namespace

TEST(LoginWindow, SavesTheCnpjAsTypedAndTheEncodedPasswordThenEndsTheProgram)
{
    testsupport::TempAppDir dir;
    Login login(QStringLiteral("12.345.678/0001-95"), QStringLiteral("abc"));
    EXPECT_EQ(login.services.dialogs, QStringList{QStringLiteral("FCadSenha")});
    // The CNPJ keeps its punctuation, and the password appears only in encoded form.
    EXPECT_EQ(testsupport::readFile(dir.file("Conexao.ini")), "[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\nSenha=bc`\r\n");
    EXPECT_EQ(login.services.texts(), QStringList{Fechando});
    EXPECT_EQ(login.services.terminations, 1);
    EXPECT_EQ(login.result, QDialog::Accepted);
    EXPECT_EQ(login.notPlain, QStringList());
}

TEST(LoginWindow, RewritesTheTwoKeysInPlaceAndKeepsEverythingElse)
{
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("Conexao.ini"),
                           "[VELMOR]\r\nSenha=x\r\nCNPJ=11.111.111/1111-11\r\nUrlApiVelmor=http://127.0.0.1:1/\r\n"
                           "[Gerais]\r\nImprimirPreco=T\r\n");
    Login login(QStringLiteral("12345678000195"), QStringLiteral("12")); // "12" encodes to itself
    // Senha stays ahead of CNPJ although the save passes them the other way round: existing keys
    // keep their place.
    EXPECT_EQ(testsupport::readFile(dir.file("Conexao.ini")),
              "[VELMOR]\r\nSenha=12\r\nCNPJ=12345678000195\r\nUrlApiVelmor=http://127.0.0.1:1/\r\n"
              "[Gerais]\r\nImprimirPreco=T\r\n");
    EXPECT_EQ(login.services.terminations, 1);
}

// A Conexao.ini copied from Windows as CONEXAO.INI is the file the two keys go into: no second file beside it.
TEST(LoginWindow, WritesIntoConexaoIniNamedInCapitals)
{
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("CONEXAO.INI"), "[velmor]\r\ncnpj=11.111.111/1111-11\r\n");
    Login login(QStringLiteral("12345678000195"), QStringLiteral("12"));
    // Section and key are matched without regard to case and keep their spelling; the absent Senha
    // is added at the section's end.
    EXPECT_EQ(testsupport::readFile(dir.file("CONEXAO.INI")), "[velmor]\r\ncnpj=12345678000195\r\nSenha=12\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("CONEXAO.INI")});
    EXPECT_EQ(login.services.terminations, 1);
}

TEST(LoginWindow, AnEmptyPasswordOrCancelWritesNothingAndTheProgramGoesOn)
{
    // Saving with an empty password still gives Accepted, since the dialog closes after the
    // handler returns early. Cancel discards a password that was typed.
    const struct
    {
        QString senha;
        bool salvar;
        int result;
    } cases[] = {{QString(), true, QDialog::Accepted}, {QStringLiteral("abc"), false, QDialog::Rejected}};
    for (const auto &c : cases) {
        // A new folder for each case, so a file left by one could not affect the next.
        testsupport::TempAppDir dir;
        Login login(QStringLiteral("12.345.678/0001-95"), c.senha, c.salvar);
        EXPECT_FALSE(QFile::exists(dir.file("Conexao.ini")));
        EXPECT_TRUE(login.services.messages.empty());
        EXPECT_EQ(login.services.terminations, 0);
        EXPECT_EQ(login.result, c.result);
    }
}

TEST(LoginWindow, ASettingsFileThatCannotBeWrittenShowsTheErrorAndTheProgramGoesOn)
{
    testsupport::TempAppDir dir;
    // A folder under that name cannot be opened for writing as a file, so the save has to fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Conexao.ini"))); // a folder where the file should be
    Login login(QStringLiteral("12.345.678/0001-95"), QStringLiteral("abc"));
    ASSERT_EQ(login.services.messages.size(), 1u);
    EXPECT_EQ(login.services.messages[0].icon, platform::ui::MessageIcon::Error);
    // The exact wording is left open; it must just not be the notice that announces a successful
    // save.
    EXPECT_NE(login.services.messages[0].text, Fechando);
    EXPECT_EQ(login.services.terminations, 0);
    EXPECT_EQ(login.result, QDialog::Accepted);
}

// On a disk that fills up during the save: the error names the file, Conexao.ini stays byte for byte, no
// temporary is left, and the program neither says it saved nor ends.
TEST(LoginWindow, AFullDiskKeepsConexaoIniAndSaysWhichFile)
{
    testsupport::TempAppDir dir;
    const QString arquivo = dir.file("Conexao.ini");
    const std::string antes = "[VELMOR]\r\nCNPJ=11.111.111/1111-11\r\nSenha=x\r\nUrlApiVelmor=http://127.0.0.1:1/\r\n";
    testsupport::writeFile(arquivo, antes);
    // Declared outside the block so that the outcome outlives the full disk. emplace builds the
    // object in place, which keeps the `this` captured by its dialog handler valid.
    std::optional<Login> login;
    {
        const testsupport::DiskFullAfter disco(40);
        login.emplace(QStringLiteral("12.345.678/0001-95"), QStringLiteral("abc"));
    }
    ASSERT_EQ(login->services.messages.size(), 1u);
    EXPECT_EQ(login->services.messages[0].icon, platform::ui::MessageIcon::Error);
    EXPECT_EQ(login->services.messages[0].text.toStdString(),
              QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo passou do tamanho máximo permitido.")
                  .arg(arquivo)
                  .toStdString());
    EXPECT_EQ(login->services.terminations, 0);
    // The old content has to survive whole, not cut off or with one key changed.
    EXPECT_EQ(testsupport::readFile(arquivo), antes);
    EXPECT_EQ(testsupport::entriesOf(dir.path()), QStringList{QStringLiteral("Conexao.ini")});
}

TEST(LoginWindow, Layout)
{
    TFCadSenha d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Cadastro de Senha"));
    EXPECT_EQ(d.size(), QSize(469, 178));
    EXPECT_EQ(d.edtSenha->echoMode(), QLineEdit::Password);
    // Without a mask the CNPJ can be typed with or without punctuation, as the tests above do.
    EXPECT_TRUE(d.edtLogin->inputMask().isEmpty());
    EXPECT_EQ(d.BitBtn1->text(), QStringLiteral("&Salvar"));
    EXPECT_TRUE(d.BitBtn1->isDefault());
    EXPECT_EQ(d.BitBtn2->text(), QStringLiteral("&Cancelar"));
}

TEST(LoginWindow, EnterSavesAndEscapeCancels)
{
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        // Enter leads to a real save, whose notice and request to end the program are recorded
        // here instead of stopping the test run.
        RecordingServices services;
        testsupport::TempAppDir dir;
        // Over the main window, whose Enter moves the focus on: in the login window Enter still saves.
        TTelaInicial w([] { throw platform::Exception(QStringLiteral("sem sessão")); });
        w.show();
        // Declared after w, so it is destroyed first; otherwise w would delete this stack object
        // as its child.
        TFCadSenha d(&w);
        d.show();
        d.edtLogin->setText(QStringLiteral("1"));
        d.edtSenha->setText(QStringLiteral("a"));
        d.edtSenha->setFocus();
        testsupport::pressKey(d.edtSenha, key);
        EXPECT_EQ(d.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
        // The password is not empty, so whether the file exists depends on the key alone.
        EXPECT_EQ(QFile::exists(dir.file("Conexao.ini")), key == Qt::Key_Return);
    }
}
