// Quelvar's window over a fake terminal library and a fake lookup: start and stop, the barcode poll, the
// terminal list and its selection, display messages.
#include "brisvane/tiles/x11/controls_whole.h"
#include "fakelibrary.h"
#include "platform/error.h"
#include "priceterminal/UConsulta.h"
#include "uisupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

// Fixture for the window tests. open() builds a TFConsulta whose services are lambdas over the
// fixture's fields, so a test steers the window by changing those fields and calling its timer
// slots directly, without waiting for real time. The window keeps a pointer to library, and the
// lambdas capture this. Each test therefore holds its window in a local variable, which is
// destroyed before the fixture it depends on.
class ConsultaTest : public ::testing::Test
{
protected:
    // Creation already logs in and, when that works, starts the server. Whatever should affect
    // those steps (loginFailures, loginAssincrono, library.startResult, settings files) must be
    // set before this call. With loginOk false every login of this window fails, whatever
    // loginFailures says.
    std::unique_ptr<TFConsulta> open(bool loginOk = true)
    {
        ConsultaServices s;
        s.library = &library;
        // Stands in for the ERP lookup. The code is recorded before onLookup runs, so a lookup
        // started from inside the hook would show up in lookups too. There are three outcomes: a
        // product, nullopt for an unknown code, and an exception for the code "FALHA", which lets
        // a test tell "not found" from "could not ask".
        s.buscaPreco = [this](const QString &codigo) -> std::optional<ProdutoConsultado> {
            lookups.push_back(codigo);
            if (onLookup)
                onLookup();
            if (codigo == QStringLiteral("FALHA"))
                throw platform::Exception(QStringLiteral("Falha na conexão com Servidor."));
            const auto it = products.find(codigo);
            if (it == products.end())
                return std::nullopt;
            return it->second;
        };
        // Counts each attempt, failed ones included. The post-decrement makes loginFailures the
        // number of failures still to come: with 3, calls one to three see 3, 2 and 1 and throw,
        // and the fourth sees 0 and succeeds, leaving -1. loginError is read at the moment of the
        // throw, so a test can change the reason between attempts.
        s.verificaToken = [this, loginOk] {
            ++logins;
            if (!loginOk || loginFailures-- > 0)
                throw platform::Exception(loginError);
        };
        // Without the flag these three services stay empty and the window's retries go through
        // verificaToken, on the calling thread. With it, a retry only stores its completion
        // callback, and the test decides when and how that attempt ends.
        if (loginAssincrono) {
            s.loginEmSegundoPlano = [this](std::function<void(const QString &)> fim) { tentativas.push_back(std::move(fim)); };
            s.cancelaLoginEmSegundoPlano = [this] { ++cancelamentos; };
            s.adiaLoginDasConsultas = [this](std::function<QString()> motivo) { adiamento = std::move(motivo); };
        }
        auto w = std::make_unique<TFConsulta>(std::move(s));
        // Drops anything recorded during creation, so that tests can compare library.sent as a
        // whole with what their own actions caused.
        library.sent.clear();
        return w;
    }

    // Splitting an empty text gives a list with one empty string, not an empty list. A test for a
    // cleared memo should therefore look at the plain text itself.
    static QStringList memo(const TFConsulta &w) { return w.MemoRecv->toPlainText().split(u'\n'); }
    static QStringList rows(const TFConsulta &w)
    {
        QStringList out;
        for (int i = 0; i < w.ListTerms->count(); ++i)
            out << w.ListTerms->item(i)->text();
        return out;
    }

    FakeTerminalLibrary library;
    std::map<QString, ProdutoConsultado> products;
    QStringList lookups;
    testsupport::RecordingServices ui;
    // Runs in the middle of a lookup, which is how a test makes something happen while the window
    // is still waiting for a price.
    std::function<void()> onLookup;
    int logins = 0;
    int loginFailures = 0; // logins that fail before one works (with loginOk)
    QString loginError = QStringLiteral("Abra o arquivo Conexao.ini");
    // The background login as the program has it: each try ends when the test calls its end.
    bool loginAssincrono = false;
    // Completion callbacks of the background attempts, in the order they were begun. Calling one
    // with an empty string reports a successful login; any other text is the reason for the
    // failure.
    std::vector<std::function<void(const QString &)>> tentativas;
    // The function the window hands over for lookups to ask before logging in. Its result is the
    // reason to hold back, or an empty string when they may log in. The std::function itself
    // becomes empty once the window is gone.
    std::function<QString()> adiamento;
    int cancelamentos = 0;
};

TEST_F(ConsultaTest, CreationShowsTheVersionLogsInAndStartsTheServer)
{
    auto w = open();
    EXPECT_EQ(memo(*w), QStringList({QStringLiteral("Versão da DLL: Fake VP 9.9 - não controla os terminais reais"),
                                     QStringLiteral("Servidor inicializado com sucesso.")}));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Brisvane Conectado!"));
    EXPECT_EQ(w->Label1->textFormat(), Qt::PlainText); // the state may quote the ERP
    EXPECT_EQ(w->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(w->BtnIniciar->text(), QStringLiteral("Parar"));
    EXPECT_EQ(w->BtnMonitora->palette().color(QPalette::ButtonText), QColor(0, 128, 0));
    EXPECT_TRUE(w->BtnMensagens->isEnabled());
    EXPECT_FALSE(w->BtnProdutos->isEnabled());
    EXPECT_TRUE(w->Timer100ms->isActive());
    EXPECT_TRUE(w->Timer3Seg->isActive());
    EXPECT_EQ(w->Timer100ms->interval(), 100);
    EXPECT_EQ(w->Timer3Seg->interval(), 3000);
    // Before the first refresh of the terminal list the selected socket is -1. A refresh without a
    // selection turns it into 0, as the list tests below show.
    EXPECT_EQ(w->socketSelecionado(), -1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tanca - Servidor de Consulta de Preço Velmor"));
    EXPECT_EQ(w->EdtLine1->text(), QStringLiteral("TANCA "));
    EXPECT_EQ(w->EdtLine1->maxLength(), 20);
    EXPECT_EQ(w->EdtLine2->text(), QStringLiteral("INFORMATICA"));
    EXPECT_EQ(w->EdtTimeEx->text(), QStringLiteral("4"));
}

// Two settings files whose names differ only in letter case: the server, which runs unattended, writes in its
// activity memo which one it logs in with, right after the library's version.
TEST_F(ConsultaTest, TwoSpellingsOfConexaoIniAreToldInTheMemo)
{
    // Both files must exist before open(), because the memo line about them is written while the
    // window is being created.
    testsupport::TempAppDir app;
    testsupport::writeFile(app.file(QStringLiteral("conexao.ini")), "[VELMOR]\r\nCNPJ=1\r\n");
    testsupport::writeFile(app.file(QStringLiteral("CONEXAO.INI")), "[VELMOR]\r\nCNPJ=2\r\n");
    auto w = open();
    EXPECT_EQ(memo(*w), QStringList({QStringLiteral("Versão da DLL: Fake VP 9.9 - não controla os terminais reais"),
                                     QStringLiteral("Na pasta \"%1\" há arquivos cujos nomes diferem só nas maiúsculas e "
                                                    "minúsculas: \"CONEXAO.INI\", \"conexao.ini\". Os programas usam "
                                                    "\"CONEXAO.INI\" e não leem \"conexao.ini\". Apague ou renomeie o "
                                                    "que não deve valer.")
                                         .arg(app.path()),
                                     QStringLiteral("Servidor inicializado com sucesso.")}));
    EXPECT_TRUE(ui.messages.empty());
}

// On the smallest screens the windows are held to (1024 x 768, and 1366 x 768 or 1280 x 800 at 125 %), the
// window fits under its title bar with every control whole and apart.
TEST_F(ConsultaTest, TheWindowFitsTheSmallestScreensWhole)
{
    auto w = open();
    w->show();
    // Showing the window posts layout requests. Delivering them here gives the controls their
    // final geometry before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(QRect(QPoint(), testsupport::RoomOnSmallScreens).contains(QRect(QPoint(), w->size())))
        << w->width() << "x" << w->height();
    for (const std::string &fault : controlswhole::faults(w.get()))
        ADD_FAILURE() << fault;
}

TEST_F(ConsultaTest, AFailedLoginLeavesTheServerStopped)
{
    auto w = open(false);
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    EXPECT_EQ(w->Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(library.starts, 0);
    EXPECT_EQ(w->BtnIniciar->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(w->BtnMonitora->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_FALSE(w->BtnMensagens->isEnabled());
    EXPECT_FALSE(w->Timer100ms->isActive());
    EXPECT_EQ(memo(*w).last(), QStringLiteral("Login no servidor Velmor não foi feito: Abra o arquivo Conexao.ini"));
    // The user can still start it.
    w->Iniciar1Click();
    EXPECT_EQ(library.starts, 1);
    EXPECT_EQ(w->BtnIniciar->text(), QStringLiteral("Parar"));
}

// The ERP was not up when Quelvar started: the login is tried again every few seconds, each new reason is
// logged once, and the first login that works starts the server as a login at creation does.
TEST_F(ConsultaTest, TheBackgroundLoginStartsTheServerOnceLoggedIn)
{
    // Creation uses up the first of the three failures and the next two timer calls use up the
    // others, so the third timer call logs in. That makes the four logins counted below.
    loginFailures = 3;
    loginError = QStringLiteral("Não foi possível conectar ao servidor http://10.0.0.1:2004: conexão recusada.");
    auto w = open();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    EXPECT_TRUE(w->TimerLogin->isActive());
    EXPECT_EQ(w->TimerLogin->interval(), 10000);
    EXPECT_TRUE(w->TimerLogin->isSingleShot());
    EXPECT_EQ(library.starts, 0);
    // This attempt fails with the same text as the one at creation, so it must add no memo line.
    // The next one fails with a new text and must add one. That is why the memo holds two failure
    // lines after three failures.
    w->TimerLoginTimer();
    loginError = QStringLiteral("O servidor Velmor recusou o login pelo CNPJ 1: CNPJ não cadastrado.");
    w->TimerLoginTimer();
    EXPECT_EQ(library.starts, 0);
    EXPECT_TRUE(w->TimerLogin->isActive());
    w->TimerLoginTimer();
    EXPECT_EQ(logins, 4);
    EXPECT_EQ(library.starts, 1);
    EXPECT_FALSE(w->TimerLogin->isActive());
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Brisvane Conectado!"));
    EXPECT_EQ(w->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(w->BtnIniciar->text(), QStringLiteral("Parar"));
    EXPECT_TRUE(w->Timer100ms->isActive());
    // mid(1) skips the library's version line, which comes first whatever the login does.
    EXPECT_EQ(memo(*w).mid(1), (QStringList{
        QStringLiteral("Login no servidor Velmor não foi feito: Não foi possível conectar ao servidor http://10.0.0.1:2004: "
                       "conexão recusada."),
        QStringLiteral("Login no servidor Velmor não foi feito: O servidor Velmor recusou o login pelo CNPJ 1: CNPJ não "
                       "cadastrado."),
        QStringLiteral("Login no servidor Velmor feito."), QStringLiteral("Servidor inicializado com sucesso.")}));
}

// The background login's request waits off the window thread: one try at a time, whatever the timer does
// meanwhile; while it is under way or has just failed, lookups are told not to log in, and why; once logged
// in they may again. The window's end cancels a try under way.
TEST_F(ConsultaTest, TheBackgroundLoginRunsOneTryAtATimeAndHoldsTheLookupsLoginsMeanwhile)
{
    loginAssincrono = true;
    loginFailures = 1;
    loginError = QStringLiteral("Tempo limite da conexão foi atingido (servidor http://10.0.0.1:2004).");
    auto w = open();
    ASSERT_TRUE(adiamento);
    const QString depoisDaFalha = QStringLiteral("Sem sessão com o servidor Velmor; o login é tentado de novo em segundo "
                                                 "plano. Última falha: Tempo limite da conexão foi atingido (servidor "
                                                 "http://10.0.0.1:2004).");
    const QString duranteATentativa = QStringLiteral("Sem sessão com o servidor Velmor; o login está sendo tentado em "
                                                     "segundo plano.");
    EXPECT_EQ(adiamento(), depoisDaFalha);
    // The second call arrives while the first attempt is still open and must not begin another,
    // hence one stored callback. The first call has also stopped the single-shot timer, which runs
    // again only after the attempt reports a failure.
    w->TimerLoginTimer();
    w->TimerLoginTimer();
    ASSERT_EQ(tentativas.size(), 1u);
    EXPECT_EQ(adiamento(), duranteATentativa);
    EXPECT_FALSE(w->TimerLogin->isActive());
    tentativas[0](QStringLiteral("O servidor Velmor recusou o login pelo CNPJ 1: CNPJ não cadastrado."));
    EXPECT_TRUE(w->TimerLogin->isActive());
    EXPECT_TRUE(adiamento().endsWith(QStringLiteral("Última falha: O servidor Velmor recusou o login pelo CNPJ 1: CNPJ não cadastrado.")));
    EXPECT_EQ(library.starts, 0);
    w->TimerLoginTimer();
    ASSERT_EQ(tentativas.size(), 2u);
    // An empty reason means success: the window starts the server and clears the hold on lookups
    // in the same step.
    tentativas[1](QString());
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Brisvane Conectado!"));
    EXPECT_EQ(library.starts, 1);
    EXPECT_EQ(adiamento(), QString());
    EXPECT_EQ(memo(*w).mid(1), (QStringList{
        QStringLiteral("Login no servidor Velmor não foi feito: Tempo limite da conexão foi atingido (servidor "
                       "http://10.0.0.1:2004)."),
        QStringLiteral("Login no servidor Velmor não foi feito: O servidor Velmor recusou o login pelo CNPJ 1: CNPJ não "
                       "cadastrado."),
        QStringLiteral("Login no servidor Velmor feito."), QStringLiteral("Servidor inicializado com sucesso.")}));
    EXPECT_EQ(logins, 1); // only the login at creation ran on the window thread

    // The second attempt has already ended, yet destroying the window still calls the cancel
    // service once. Cancelling must therefore be harmless when nothing is under way.
    w.reset();
    EXPECT_EQ(cancelamentos, 1);
    EXPECT_FALSE(adiamento); // removed with the window
}

// A server started or stopped by hand before the login worked is left as the user put it.
TEST_F(ConsultaTest, TheBackgroundLoginLeavesAServerStartedOrStoppedByHand)
{
    loginFailures = 1;
    auto w = open();
    w->Iniciar1Click();
    EXPECT_EQ(library.starts, 1);
    w->TimerLoginTimer();
    EXPECT_EQ(library.starts, 1);
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Brisvane Conectado!"));

    // The first window used up its failure and its later success left the counter at -1, so it has
    // to be set again for the second window's creation to fail. That window is then started and
    // stopped by hand, and the late login must not undo the stop.
    loginFailures = 1;
    auto parado = open();
    parado->Iniciar1Click();
    parado->Parar1Click();
    parado->TimerLoginTimer();
    EXPECT_EQ(parado->BtnIniciar->text(), QStringLiteral("Iniciar"));
    EXPECT_FALSE(parado->TimerLogin->isActive());
}

TEST_F(ConsultaTest, AFailedStartIsLoggedAndShown)
{
    // A result of 0 is the library's failure value. It is set before open() because the server is
    // started during creation.
    library.startResult = 0;
    auto w = open();
    EXPECT_EQ(memo(*w).last(), QStringLiteral("Erro inicializando servidor."));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Erro inicializando servidor.")});
    EXPECT_EQ(w->BtnIniciar->text(), QStringLiteral("Iniciar"));
    EXPECT_FALSE(w->Timer100ms->isActive());
    EXPECT_FALSE(w->Timer3Seg->isActive());
}

TEST_F(ConsultaTest, StopAndAFailedStop)
{
    auto w = open();
    // A refused stop leaves the window in its running state, with the button still on "Parar" and
    // the polling timer active. The fake counts the refused call too, so stops is 1 here and 2
    // after the stop that works.
    library.terminateResult = 0;
    w->BtnIniciar->click();
    EXPECT_EQ(memo(*w).last(), QStringLiteral("Erro inicializando servidor."));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Erro inicializando servidor.")});
    EXPECT_EQ(w->BtnIniciar->text(), QStringLiteral("Parar"));
    EXPECT_TRUE(w->Timer100ms->isActive());

    library.terminateResult = 1;
    w->Iniciar1Click(); // running: the pop-up "Iniciar" does nothing
    EXPECT_EQ(library.stops, 1);
    w->Parar1Click();
    EXPECT_EQ(library.stops, 2);
    EXPECT_EQ(memo(*w).last(), QStringLiteral("Servidor interrompido."));
    EXPECT_EQ(w->BtnIniciar->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(w->BtnMonitora->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_FALSE(w->BtnMensagens->isEnabled());
    EXPECT_FALSE(w->Timer100ms->isActive());
    EXPECT_FALSE(w->Timer3Seg->isActive());
    w->Parar1Click(); // stopped: the pop-up "Parar" does nothing
    EXPECT_EQ(library.stops, 2);
}

// One scanned barcode and both of its visible results: what the library is told to send to the
// terminal, and the line the memo gains. A product of nullopt puts nothing in the catalogue, so
// the lookup either misses or, for "FALHA", throws.
struct PollCase
{
    const char *name;
    std::string barcode;
    std::optional<ProdutoConsultado> product;
    std::string sent;
    QString memoLine;
};

class PollTest : public ConsultaTest, public ::testing::WithParamInterface<PollCase>
{
};

TEST_P(PollTest, AnswersTheTerminalAndLogsTheLine)
{
    const PollCase &c = GetParam();
    if (c.product)
        products[QString::fromStdString(c.barcode)] = *c.product;
    auto w = open();
    // Taken after creation, which has already written its own lines. The comparison below then
    // proves that one scan adds exactly one line, even when the lookup fails.
    const qsizetype before = memo(*w).size();
    library.scans.push_back({c.barcode, "192.168.0.31", 50123});
    w->Timer100msTimer();
    EXPECT_EQ(library.sent, std::vector<std::string>{c.sent});
    EXPECT_EQ(memo(*w).size(), before + 1);
    EXPECT_EQ(memo(*w).last(), c.memoLine);
}

// The terminal gets single-byte text, so É is sent as \xC9 and a character without a byte there
// becomes "?", in the memo as well. The double nearest 0.285 lies slightly below it, so rounding
// its exact binary value would give 0.28 where 0.29 is expected. An empty name with price 0 still
// counts as found, since only a missing product means not found. A failed lookup sends the same
// NOTFOUND as an unknown code, and only the memo tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollTest,
    ::testing::Values(
        PollCase{"found", "7891000100103", ProdutoConsultado{QStringLiteral("CAFÉ TORRADO 500G"), 21.9},
                 "PRICE 192.168.0.31|CAF\xC9 TORRADO 500G|R$ 21.90",
                 QStringLiteral("192.168.0.31:50123 -> 7891000100103|CAFÉ TORRADO 500G|R$ 21.90")},
        PollCase{"no_thousands_separator", "1", ProdutoConsultado{QStringLiteral("TV"), 1234.5},
                 "PRICE 192.168.0.31|TV|R$ 1234.50", QStringLiteral("192.168.0.31:50123 -> 1|TV|R$ 1234.50")},
        PollCase{"rounded_price", "2", ProdutoConsultado{QStringLiteral("X"), 0.285},
                 "PRICE 192.168.0.31|X|R$ 0.29", QStringLiteral("192.168.0.31:50123 -> 2|X|R$ 0.29")},
        PollCase{"outside_the_code_page", "3", ProdutoConsultado{QStringLiteral("Ω CHÁ 漢"), 2},
                 "PRICE 192.168.0.31|? CH\xC1 ?|R$ 2.00", QStringLiteral("192.168.0.31:50123 -> 3|? CHÁ ?|R$ 2.00")},
        PollCase{"empty_name_is_still_found", "4", ProdutoConsultado{QString(), 0},
                 "PRICE 192.168.0.31||R$ 0.00", QStringLiteral("192.168.0.31:50123 -> 4||R$ 0.00")},
        PollCase{"not_found", "789", std::nullopt, "NOTFOUND 192.168.0.31",
                 QStringLiteral("192.168.0.31:50123 -> 789|PRODUTO NAO ENCONTRADO")},
        PollCase{"lookup_failed", "FALHA", std::nullopt, "NOTFOUND 192.168.0.31",
                 QStringLiteral("192.168.0.31:50123 -> FALHA|PRODUTO NAO ENCONTRADO|Falha na consulta: Falha na conexão com "
                                "Servidor.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConsultaTest, NoScanSendsNothing)
{
    auto w = open();
    const QStringList before = memo(*w);
    w->Timer100msTimer();
    EXPECT_TRUE(library.sent.empty());
    EXPECT_TRUE(lookups.isEmpty());
    EXPECT_EQ(memo(*w), before);
}

TEST_F(ConsultaTest, OneBarcodePerTickInArrivalOrder)
{
    products[QStringLiteral("A")] = {QStringLiteral("PRIMEIRO"), 1};
    auto w = open();
    // Both scans are queued before the first tick. One tick takes one scan, so "B" waits for the
    // next, and since only "A" is in the catalogue the two answers cannot be mistaken for each
    // other.
    library.scans.push_back({"A", "127.0.0.2", 1});
    library.scans.push_back({"B", "127.0.0.3", 2});
    w->Timer100msTimer();
    EXPECT_EQ(library.sent, std::vector<std::string>{"PRICE 127.0.0.2|PRIMEIRO|R$ 1.00"});
    w->Timer100msTimer();
    EXPECT_EQ(library.sent, (std::vector<std::string>{"PRICE 127.0.0.2|PRIMEIRO|R$ 1.00", "NOTFOUND 127.0.0.3"}));
    EXPECT_EQ(lookups, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(ConsultaTest, ATickDuringALookupDoesNotStartAnother)
{
    auto w = open();
    library.scans.push_back({"A", "127.0.0.2", 1});
    library.scans.push_back({"B", "127.0.0.2", 1});
    // The hook re-enters the poll from inside the lookup of "A", as an event loop running during a
    // slow request would. The nested tick must return without taking "B" from the queue, which is
    // why one scan is left at the end.
    onLookup = [&] { w->Timer100msTimer(); };
    w->Timer100msTimer();
    EXPECT_EQ(lookups, QStringList{QStringLiteral("A")});
    EXPECT_EQ(library.sent, std::vector<std::string>{"NOTFOUND 127.0.0.2"});
    EXPECT_EQ(library.scans.size(), 1u);
}

TEST_F(ConsultaTest, RefreshListsOccupiedSlotsAndDropsAMissingSelection)
{
    auto w = open();
    library.setSlot(0, "127.0.0.2", 5);
    // An empty address marks a free slot. It gets no row, so row numbers and slot numbers drift
    // apart: slot 2 is shown in row 1.
    library.setSlot(1, "", 0);
    library.setSlot(2, "127.0.0.3", 9);
    w->Timer3SegTimer();
    EXPECT_EQ(rows(*w), (QStringList{QStringLiteral("127.0.0.2:5"), QStringLiteral("127.0.0.3:9")}));
    EXPECT_EQ(w->ListTerms->currentRow(), -1);
    EXPECT_EQ(w->socketSelecionado(), 0);
    // Compares the whole table byte by byte: the window keeps the library's slots as they are,
    // gaps included, and filters only what it lists.
    EXPECT_EQ(std::memcmp(&w->TabTerms(), &library.table, sizeof(TTABSOCK)), 0);

    // The selection follows its terminal when the row moves.
    w->ListTerms->setCurrentRow(1);
    w->ListTermsClick();
    EXPECT_EQ(w->socketSelecionado(), 9);
    // Freeing slot 0 moves the chosen terminal from row 1 to row 0. The selection is kept by
    // socket number, 9, and not by row, or it would now point at 127.0.0.4.
    library.setSlot(0, "", 0);
    library.setSlot(3, "127.0.0.4", 11);
    w->Timer3SegTimer();
    EXPECT_EQ(rows(*w), (QStringList{QStringLiteral("127.0.0.3:9"), QStringLiteral("127.0.0.4:11")}));
    EXPECT_EQ(w->ListTerms->currentRow(), 0);
    EXPECT_EQ(w->socketSelecionado(), 9);

    // A terminal that leaves loses the selection.
    library.setSlot(2, "", 0);
    w->Timer3SegTimer();
    EXPECT_EQ(rows(*w), QStringList{QStringLiteral("127.0.0.4:11")});
    EXPECT_EQ(w->ListTerms->currentRow(), -1);
    EXPECT_EQ(w->socketSelecionado(), 0);
}

TEST_F(ConsultaTest, ClickingARowSelectsTheSocketOfThatSlot)
{
    auto w = open();
    // The occupied slots are 4 and 7, so row 1 stands for slot 7 and socket 301. Using the row
    // directly as a slot index would give the wrong terminal. With no current row the selected
    // socket falls back to 0.
    library.setSlot(0, "", 0);
    library.setSlot(4, "10.0.0.7", 300);
    library.setSlot(7, "10.0.0.8", 301);
    w->Timer3SegTimer();
    w->ListTerms->setCurrentRow(1);
    w->ListTermsClick();
    EXPECT_EQ(w->socketSelecionado(), 301);
    w->ListTerms->setCurrentRow(-1);
    w->ListTermsClick();
    EXPECT_EQ(w->socketSelecionado(), 0);
}

TEST_F(ConsultaTest, MovingTheSelectionWithTheKeysPicksTheTerminal)
{
    auto w = open();
    library.setSlot(0, "10.0.0.7", 300);
    library.setSlot(1, "10.0.0.8", 301);
    w->Timer3SegTimer();
    EXPECT_EQ(w->socketSelecionado(), 0);
    // A plain key event with no mouse click: moving the current row must be enough to choose a
    // terminal. From no selection, the first Down lands on row 0.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w->ListTerms, &down);
    ASSERT_EQ(w->ListTerms->currentRow(), 0);
    EXPECT_EQ(w->socketSelecionado(), 300);
    QApplication::sendEvent(w->ListTerms, &down);
    EXPECT_EQ(w->socketSelecionado(), 301);
    // The refresh's own selection changes leave the chosen terminal alone.
    library.setSlot(0, "", 0);
    w->Timer3SegTimer();
    EXPECT_EQ(w->ListTerms->currentRow(), 0);
    EXPECT_EQ(w->socketSelecionado(), 301);
}

TEST_F(ConsultaTest, TableSlotCountIsClampedToTheTable)
{
    auto w = open();
    struct Case
    {
        std::int32_t count;
        qsizetype rows;
    };
    // Every slot is filled first, so the number of rows depends only on the count written into the
    // table below. A negative count lists nothing, and one as large as 1 << 30 stops at
    // TabSockSlots instead of reading past the array.
    for (int i = 0; i < TabSockSlots; ++i)
        library.setSlot(i, "127.0.0.2", i + 1);
    for (const Case c : {Case{0, 0}, Case{-5, 0}, Case{3, 3}, Case{TabSockSlots, TabSockSlots}, Case{1 << 30, TabSockSlots}}) {
        library.table.NumSockConec = c.count;
        w->Timer3SegTimer();
        EXPECT_EQ(w->ListTerms->count(), c.rows) << c.count;
        EXPECT_EQ(w->socketSelecionado(), 0);
    }
}

TEST_F(ConsultaTest, AFailedRefreshLogsTheLineAndKeepsTheRows)
{
    auto w = open();
    library.setSlot(0, "127.0.0.2", 5);
    w->Timer3SegTimer();
    // A failed refresh keeps the rows from the last good one. It is reported in the memo with date
    // and time and not in a dialog, because this timer fires every three seconds and nobody may be
    // there to close it.
    library.tableFails = true;
    w->Timer3SegTimer();
    EXPECT_EQ(rows(*w), QStringList{QStringLiteral("127.0.0.2:5")});
    const QRegularExpression line(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Não existe terminal de consulta ativo no momento!$"));
    EXPECT_TRUE(line.match(memo(*w).last()).hasMatch()) << memo(*w).last().toStdString();
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(ConsultaTest, DisplayMessageGoesToTheSelectedSocket)
{
    auto w = open();
    library.setSlot(0, "127.0.0.2", 5);
    // 65535 is the largest 16-bit unsigned value: the socket must reach the library and the memo
    // without turning negative or being cut.
    library.setSlot(1, "127.0.0.3", 65535);
    w->Timer3SegTimer();
    w->BtnMsgSend->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Selecione um Terminal")});
    EXPECT_TRUE(library.sent.empty());

    // Setting the current row is enough here, without a call to ListTermsClick, because the window
    // follows the list's row changes.
    w->ListTerms->setCurrentRow(1);
    w->EdtLine1->setText(QStringLiteral("PROMOÇÃO"));
    w->EdtTimeEx->setText(QStringLiteral("7"));
    w->BtnMsgSend->click();
    EXPECT_EQ(library.sent, std::vector<std::string>{"MSG 65535|PROMOÇÃO|INFORMATICA|7"});
    EXPECT_EQ(memo(*w).last(), QStringLiteral("127.0.0.3:65535 -> Mensagem enviada ao Terminal"));
}

TEST_F(ConsultaTest, DisplayMessageWithATimeThatIsNotANumberSendsNothing)
{
    auto w = open();
    library.setSlot(0, "127.0.0.2", 5);
    w->Timer3SegTimer();
    w->ListTerms->setCurrentRow(0);
    // The whole text has to be a number. Accepting the leading 4 would send a message with a time
    // the user did not type correctly.
    w->EdtTimeEx->setText(QStringLiteral("4s"));
    w->BtnMsgSend->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("'4s' não é um valor inteiro válido")});
    EXPECT_TRUE(library.sent.empty());
}

TEST_F(ConsultaTest, PagesAndMemo)
{
    auto w = open();
    w->BtnMensagens->click();
    EXPECT_EQ(w->PC->currentWidget(), w->TabMensagens);
    w->BtnMonitora->click();
    EXPECT_EQ(w->PC->currentWidget(), w->TabMonitora);
    w->BtnLimparMemo->click();
    EXPECT_TRUE(w->MemoRecv->toPlainText().isEmpty());
    w->show();
    w->TrayIcon1DblClick();
    EXPECT_FALSE(w->isVisible());
    w->TrayIcon1DblClick();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(FConsulta, w.get());
    // "Encerrar" ends the program without stopping the server first.
    w->EncerrarClick();
    EXPECT_EQ(ui.terminations, 1);
    EXPECT_EQ(library.stops, 0);
}

// A terminal server runs for weeks: the activity memo keeps only its last lines, the newest at the end.
TEST_F(ConsultaTest, MemoKeepsOnlyItsLastLines)
{
    products[QStringLiteral("1")] = ProdutoConsultado{QStringLiteral("ARROZ"), 23.9};
    auto w = open();
    // Creation writes two lines and each scan one, so the oldest line left belongs to i = 250:
    // code 100250 from port 40250. Even values of i use unknown codes and odd ones the known "1".
    // The last scan's port 40249 relies on MemoMaxLines being a multiple of 1000, so another limit
    // may need new expected values.
    const int scans = TFConsulta::MemoMaxLines + 250;
    for (int i = 0; i < scans; ++i) {
        library.scans.push_back({i % 2 ? "1" : std::to_string(100000 + i), "10.0.0.7", std::uint16_t(40000 + i % 1000)});
        w->Timer100msTimer();
    }
    ASSERT_EQ(library.sent.size(), size_t(scans));
    const QStringList lines = memo(*w);
    ASSERT_EQ(lines.size(), TFConsulta::MemoMaxLines);
    EXPECT_EQ(w->MemoRecv->blockCount(), TFConsulta::MemoMaxLines);
    EXPECT_EQ(lines.first(), QStringLiteral("10.0.0.7:40250 -> 100250|PRODUTO NAO ENCONTRADO"));
    EXPECT_EQ(lines.last(), QStringLiteral("10.0.0.7:40249 -> 1|ARROZ|R$ 23.90"));
    // Emptied, it fills again up to the same bound.
    w->BtnLimparMemo->click();
    library.scans.push_back({"1", "10.0.0.7", 40000});
    w->Timer100msTimer();
    EXPECT_EQ(memo(*w), QStringList{QStringLiteral("10.0.0.7:40000 -> 1|ARROZ|R$ 23.90")});
}

// A product name of megabytes from the web ERP: the terminal is answered, the memo line is cut with "…", and the
// next terminal's scan is answered at once instead of after minutes. Line breaks in a name never start what
// reads as another memo entry.
TEST_F(ConsultaTest, AHugeNameIsAnsweredAndItsMemoLineCut)
{
    const QString enorme(3 * 1024 * 1024, u'N');
    products[QStringLiteral("ENORME")] = ProdutoConsultado{enorme, 9.9};
    products[QStringLiteral("1")] = ProdutoConsultado{QStringLiteral("ARROZ"), 23.9};
    // The name imitates a memo entry after a line feed. Each line break must come out as a space,
    // so that one scan stays one line in the memo.
    products[QStringLiteral("2")] = ProdutoConsultado{QStringLiteral("LINHA 1\n10.0.0.9:1 -> 3|FALSO\r|R$ 0.01"), 1};
    auto w = open();
    w->show();
    library.scans.push_back({"ENORME", "10.0.0.1", 1});
    library.scans.push_back({"1", "10.0.0.2", 2});
    library.scans.push_back({"2", "10.0.0.3", 3});
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < 3; ++i) {
        w->Timer100msTimer();
        // Lets the shown window lay out and paint the new memo text, so the measured time covers
        // display as well as the answer.
        QApplication::processEvents();
    }
    // A generous bound: on a loaded machine with sanitizers the three answers take well under a second.
    EXPECT_LT(relogio.elapsed(), 30000);
    ASSERT_EQ(library.sent.size(), 3u);
    EXPECT_TRUE(library.sent[0].starts_with("PRICE 10.0.0.1|NNNN"));
    EXPECT_EQ(library.sent[1], "PRICE 10.0.0.2|ARROZ|R$ 23.90");
    const QStringList linhas = memo(*w);
    ASSERT_GE(linhas.size(), 3);
    const QString cortada = linhas[linhas.size() - 3];
    // The limit includes the "…" itself: the cut line is exactly MemoMaxLineChars long, with the
    // ellipsis as its last character.
    EXPECT_EQ(cortada.size(), TFConsulta::MemoMaxLineChars);
    EXPECT_TRUE(cortada.startsWith(QStringLiteral("10.0.0.1:1 -> ENORME|NNNN")));
    EXPECT_TRUE(cortada.endsWith(QStringLiteral("N…")));
    EXPECT_EQ(linhas[linhas.size() - 2], QStringLiteral("10.0.0.2:2 -> 1|ARROZ|R$ 23.90"));
    EXPECT_EQ(linhas.last(), QStringLiteral("10.0.0.3:3 -> 2|LINHA 1 10.0.0.9:1 -> 3|FALSO |R$ 0.01|R$ 1.00"));
    w->hide();
}

TEST_F(ConsultaTest, TrayBringsAMinimisedOrHiddenWindowBack)
{
    auto w = open();
    // The program starts minimised, and many desktops have no taskbar: the tray brings the window back at its
    // normal size, then hides it, then brings it back again.
    w->showMinimized();
    w->TrayIcon1DblClick();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    w->TrayIcon1DblClick();
    EXPECT_FALSE(w->isVisible());
    // Minimised and then hidden, the window keeps its minimised state. Making it visible is not
    // enough; that state has to be cleared too.
    w->showMinimized();
    w->hide();
    w->TrayIcon1DblClick();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
}

} // namespace

#include "priceterminal/ConnectionModule.h"

namespace {

// Checks the connection's settings while it is still closed, so no database file is needed. The
// pool must hold as many entries as were asked for.
TEST(ConnectionModule, SetsUpLumbrixWithoutOpeningIt)
{
    TSQLiteConnection module;
    SQLiteConnection = &module;
    const QSqlDatabase db = TSQLiteConnection::CreateConnection();
    EXPECT_EQ(db.driverName(), QStringLiteral("QSQLITE"));
    EXPECT_EQ(db.databaseName(), QStringLiteral("Lumbrix.db"));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(TSQLiteConnection::CreatePool(3).size(), 3u);
    EXPECT_EQ(module.params(), (QStringList{QStringLiteral("Database=Lumbrix.db"), QStringLiteral("EnableForeignKeys=False")}));
}

} // namespace
