#include "config/TelaPrincipal.h"
#include "brisvane/tiles/x11/controls_whole.h"
#include "platform/version.h"
#include "uisupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using platform::ui::MessageIcon;
using testsupport::RecordingServices;

namespace {

const QString NaoInformado = QStringLiteral("O CNPJ deve ser informado.");
// The check meets the blank of the first position not typed.
const QString Incompleto = QStringLiteral("' ' não é um valor inteiro válido");

// The window as the installer shows it, with `digitado` typed into the CNPJ box and "Salvar" pressed.
struct Salvar
{
    explicit Salvar(const QString &digitado)
    {
        tela.show();
        for (const QChar c : digitado)
            testsupport::pressKey(tela.EditCNPJ, 0, Qt::NoModifier, QString(c));
        tela.BtnOK->click();
    }
    RecordingServices services;
    TFTelaPrincipal tela;
};

} // namespace

TEST(ConfigBrisvane, TheCnpjBoxGivesTheMaskedTextWithBlanks)
{
    TFTelaPrincipal tela;
    tela.show();
    EXPECT_EQ(FTelaPrincipal, &tela);
    EXPECT_EQ(tela.textoCNPJ(), QStringLiteral("  .   .   /    -  "));
    for (const QChar c : QStringLiteral("1234567"))
        testsupport::pressKey(tela.EditCNPJ, 0, Qt::NoModifier, QString(c));
    EXPECT_EQ(tela.textoCNPJ(), QStringLiteral("12.345.67 /    -  "));
    tela.EditCNPJ->setText(QStringLiteral("12345678000195"));
    EXPECT_EQ(tela.textoCNPJ(), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(tela.EditCNPJ->maxLength(), 18);
    // Minimised and restored, the window is shown again by the window system: what was typed stays.
    tela.setWindowState(Qt::WindowMinimized);
    tela.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(tela.textoCNPJ(), QStringLiteral("12.345.678/0001-95"));
    tela.hide();
    tela.show(); // each showing by the program starts from an empty box
    EXPECT_EQ(tela.textoCNPJ(), QStringLiteral("  .   .   /    -  "));
    EXPECT_EQ(tela.focusWidget(), tela.EditCNPJ);
    EXPECT_EQ(testsupport::labelsNotPlain(tela), QStringList());
}

TEST(ConfigBrisvane, AValidCnpjIsWrittenInItsMaskedFormAndTheProgramEnds)
{
    const struct
    {
        const char *digitado;
        const char *arquivo;
    } cases[] = {
        {"12345678000195", "[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\n"},
        {"00000000000000", "[VELMOR]\r\nCNPJ=00.000.000/0000-00\r\n"}, // both check digits are 0
    };
    for (const auto &c : cases) {
        testsupport::TempAppDir dir;
        Salvar salvar(QString::fromLatin1(c.digitado));
        EXPECT_EQ(testsupport::readFile(dir.file("Conexao.ini")), c.arquivo);
        EXPECT_TRUE(salvar.services.messages.empty());
        EXPECT_EQ(salvar.services.terminations, 1);
    }
}

TEST(ConfigBrisvane, AnotherRunReplacesTheCnpjAndKeepsTheRestOfTheFile)
{
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("Conexao.ini"),
                           "; loja\r\n[VELMOR]\r\ncnpj=11.111.111/1111-11\r\nSenha=bc`\r\n[Gerais]\r\nAlturaEtq=3\r\n");
    Salvar salvar(QStringLiteral("12345678000195"));
    EXPECT_EQ(testsupport::readFile(dir.file("Conexao.ini")),
              "; loja\r\n[VELMOR]\r\ncnpj=12.345.678/0001-95\r\nSenha=bc`\r\n[Gerais]\r\nAlturaEtq=3\r\n");
    EXPECT_EQ(salvar.services.terminations, 1);
}

// A Conexao.ini copied from Windows in capitals is the file the CNPJ goes into: no second file beside it. Where
// two spellings stand side by side, the CNPJ goes into "Conexao.ini", the one the programs read, and the
// installer is told which file counts before the program ends.
TEST(ConfigBrisvane, TheCnpjGoesIntoTheFileFoundWhateverTheLetterCaseOfItsName)
{
    const std::string antes = "[VELMOR]\r\nCNPJ=11.111.111/1111-11\r\n";
    const std::string depois = "[VELMOR]\r\nCNPJ=12.345.678/0001-95\r\n";
    {
        testsupport::TempAppDir dir;
        testsupport::writeFile(dir.file("CONEXAO.INI"), antes);
        Salvar salvar(QStringLiteral("12345678000195"));
        EXPECT_EQ(testsupport::readFile(dir.file("CONEXAO.INI")), depois);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"CONEXAO.INI"});
        EXPECT_TRUE(salvar.services.messages.empty());
        EXPECT_EQ(salvar.services.terminations, 1);
    }
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("CONEXAO.INI"), antes);
    testsupport::writeFile(dir.file("Conexao.ini"), antes);
    Salvar salvar(QStringLiteral("12345678000195"));
    EXPECT_EQ(testsupport::readFile(dir.file("Conexao.ini")), depois);
    EXPECT_EQ(testsupport::readFile(dir.file("CONEXAO.INI")), antes);
    ASSERT_EQ(salvar.services.messages.size(), 1u);
    EXPECT_EQ(salvar.services.messages[0].text,
              QStringLiteral("Na pasta \"%1\" há arquivos cujos nomes diferem só nas maiúsculas e minúsculas: "
                             "\"Conexao.ini\", \"CONEXAO.INI\". Os programas usam \"Conexao.ini\" e não leem "
                             "\"CONEXAO.INI\". Apague ou renomeie o que não deve valer.")
                  .arg(dir.path()));
    EXPECT_EQ(salvar.services.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(salvar.services.terminations, 1);
}

TEST(ConfigBrisvane, AWrongOrIncompleteCnpjWritesNothingAndTheWindowStays)
{
    const struct
    {
        const char *digitado;
        QString mensagem;
        MessageIcon icone;
    } cases[] = {
        {"12345678000196", NaoInformado, MessageIcon::None},      // wrong check digits
        {"1234567800019", NaoInformado, MessageIcon::None},       // only a check digit missing
        {"", Incompleto, MessageIcon::Error},                     // nothing typed
        {"1234567", Incompleto, MessageIcon::Error},              // typed half way
    };
    for (const auto &c : cases) {
        testsupport::TempAppDir dir;
        Salvar salvar(QString::fromLatin1(c.digitado));
        EXPECT_FALSE(QFile::exists(dir.file("Conexao.ini"))) << c.digitado;
        ASSERT_EQ(salvar.services.messages.size(), 1u) << c.digitado;
        EXPECT_EQ(salvar.services.messages[0].text, c.mensagem) << c.digitado;
        EXPECT_EQ(salvar.services.messages[0].icon, c.icone) << c.digitado;
        EXPECT_EQ(salvar.services.terminations, 0) << c.digitado;
        EXPECT_TRUE(salvar.tela.isVisible());
    }
}

TEST(ConfigBrisvane, WrongCheckDigitsSelectTheWholeText)
{
    Salvar salvar(QStringLiteral("12345678000196"));
    EXPECT_EQ(salvar.tela.EditCNPJ->selectedText(), QStringLiteral("12.345.678/0001-96"));
    EXPECT_EQ(salvar.tela.focusWidget(), salvar.tela.EditCNPJ);
}

TEST(ConfigBrisvane, ASettingsFileThatCannotBeWrittenShowsTheErrorAndTheWindowStays)
{
    testsupport::TempAppDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Conexao.ini")));
    Salvar salvar(QStringLiteral("12345678000195"));
    ASSERT_EQ(salvar.services.messages.size(), 1u);
    EXPECT_EQ(salvar.services.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(salvar.services.terminations, 0);
}

TEST(ConfigBrisvane, TheCaptionCarriesTheVersionOrNothing)
{
    testsupport::TempAppDir dir;
    testsupport::writeFile(dir.file("sem-versao"), "x");
    const struct
    {
        QString executavel;
        QString caption;
    } cases[] = {
        {platform::executablePath(), QStringLiteral("Configurações do Sistema -  Versão: " BRISVANE_VERSION_TEXT)},
        {dir.file("sem-versao"), QStringLiteral("Configurações do Sistema -  Versão: ")},
    };
    for (const auto &c : cases) {
        TFTelaPrincipal tela(c.executavel);
        EXPECT_EQ(tela.windowTitle(), QStringLiteral("Dalvix Sistemas")); // until it is shown
        tela.show();
        EXPECT_EQ(tela.windowTitle(), c.caption);
    }
}

TEST(ConfigBrisvane, ClosingTheWindowEndsTheProgram)
{
    RecordingServices services;
    TFTelaPrincipal tela;
    tela.show();
    tela.close();
    EXPECT_EQ(services.terminations, 1);
    EXPECT_EQ(tela.size(), QSize(942, 494));
    EXPECT_FALSE(tela.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(tela.windowFlags() & Qt::WindowMinimizeButtonHint);
}

// On the smallest screens the windows are held to (1024 x 768, and 1366 x 768 or 1280 x 800 at 125 %), the
// window fits under its title bar with every control whole and apart.
TEST(ConfigBrisvane, TheWindowFitsTheSmallestScreensWhole)
{
    TFTelaPrincipal tela;
    tela.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(QRect(QPoint(), testsupport::RoomOnSmallScreens).contains(QRect(QPoint(), tela.size())))
        << tela.width() << "x" << tela.height();
    for (const std::string &fault : controlswhole::faults(&tela))
        ADD_FAILURE() << fault;
}
