// Quelvar's window over the real terminal library on loopback, with simulated terminals on their own
// loopback addresses. Timers run for real; every wait is bounded.
#include "loopback.h"
#include "priceterminal/UConsulta.h"
#include "priceterminal/vp/VP.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

using looptest::terminalAddress;
using looptest::waitUntil;

namespace {

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vp::configureListen("127.0.0.1", 0);
        ConsultaServices s;
        s.library = &library;
        s.buscaPreco = [this](const QString &codigo) -> std::optional<ProdutoConsultado> {
            const auto it = catalogue.find(codigo);
            if (it == catalogue.end())
                return std::nullopt;
            return it->second;
        };
        s.verificaToken = [] {};
        s.mensagem = [this](const QString &text) { messages << text; };
        window = std::make_unique<TFConsulta>(std::move(s));
        port = vp::listeningPort();
        ASSERT_NE(port, 0);
    }

    void TearDown() override
    {
        window.reset();
        ::bTerminate();
    }

    std::unique_ptr<simterm::SimulatedTerminal> terminal(int k)
    {
        return looptest::connectTerminal(port, terminalAddress(k));
    }

    // Runs the window's event loop (its timers) until the terminal has a line or the time-out passes.
    std::optional<std::string> answer(simterm::SimulatedTerminal &t, int timeoutMs = 5000)
    {
        std::optional<std::string> line;
        waitUntil([&] {
            QCoreApplication::processEvents();
            return (line = t.readLine(0)).has_value();
        }, timeoutMs);
        return line;
    }

    QStringList rowsAfterRefresh()
    {
        window->Timer3SegTimer();
        QStringList out;
        for (int i = 0; i < window->ListTerms->count(); ++i)
            out << window->ListTerms->item(i)->text();
        return out;
    }

    TVPLibrary library;
    std::map<QString, ProdutoConsultado> catalogue{
        {QStringLiteral("7891000100103"), {QStringLiteral("CAFÉ TORRADO 500G"), 21.9}},
        {QStringLiteral("7891000200200"), {QStringLiteral("ARROZ TIPO 1 5KG"), 27.45}},
        {QStringLiteral("7891000300307"), {QStringLiteral("FEIJÃO CARIOCA 1KG"), 8}},
    };
    QStringList messages;
    std::unique_ptr<TFConsulta> window;
    std::uint16_t port = 0;
};

TEST_F(EndToEndTest, EachTerminalGetsItsOwnAnswer)
{
    const std::vector<std::string> codes{"7891000100103", "7891000200200", "0000", "7891000300307"};
    const std::vector<std::string> expected{"PRICE\tCAF\xC9 TORRADO 500G\tR$ 21.90", "PRICE\tARROZ TIPO 1 5KG\tR$ 27.45",
                                            "NOTFOUND", "PRICE\tFEIJ\xC3O CARIOCA 1KG\tR$ 8.00"};
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> terminals;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        terminals.push_back(terminal(int(k)));
        ASSERT_TRUE(terminals.back());
    }
    for (std::size_t k = 0; k < codes.size(); ++k)
        ASSERT_TRUE(terminals[k]->scan(codes[k]));
    for (std::size_t k = 0; k < codes.size(); ++k)
        EXPECT_EQ(answer(*terminals[k]), expected[k]) << k;
    for (auto &t : terminals)
        EXPECT_FALSE(t->readLine(20));
    const QString memo = window->MemoRecv->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("127.0.0.3:")));
    EXPECT_TRUE(memo.contains(QStringLiteral(" -> 0000|PRODUTO NAO ENCONTRADO")));
    EXPECT_TRUE(memo.contains(QStringLiteral(" -> 7891000100103|CAFÉ TORRADO 500G|R$ 21.90")));
}

TEST_F(EndToEndTest, RowsAppearAndVanishAsTerminalsComeAndGo)
{
    EXPECT_TRUE(rowsAfterRefresh().isEmpty());
    auto a = terminal(0);
    auto b = terminal(1);
    ASSERT_TRUE(a && b);
    const QString rowA = QStringLiteral("127.0.0.2:%1").arg(a->connectionNumber());
    const QString rowB = QStringLiteral("127.0.0.3:%1").arg(b->connectionNumber());
    EXPECT_EQ(rowsAfterRefresh(), (QStringList{rowA, rowB}));

    window->ListTerms->setCurrentRow(1);
    window->ListTermsClick();
    EXPECT_EQ(window->socketSelecionado(), b->connectionNumber());
    a->close();
    ASSERT_TRUE(waitUntil([&] { return rowsAfterRefresh() == QStringList{rowB}; }));
    EXPECT_EQ(window->ListTerms->currentRow(), 0);
    b->close();
    ASSERT_TRUE(waitUntil([&] { return rowsAfterRefresh().isEmpty(); }));
    EXPECT_EQ(window->socketSelecionado(), 0);
}

TEST_F(EndToEndTest, DisplayMessageReachesTheSelectedTerminalOnly)
{
    auto a = terminal(0);
    auto b = terminal(1);
    ASSERT_TRUE(a && b);
    rowsAfterRefresh();
    window->ListTerms->setCurrentRow(1);
    window->EdtLine1->setText(QStringLiteral("OFERTA"));
    window->EdtLine2->setText(QStringLiteral("PÃO DE QUEIJO"));
    window->BtnMsgSend->click();
    EXPECT_EQ(b->readLine(3000), "MSG\t4\tOFERTA\tP\xC3O DE QUEIJO");
    EXPECT_FALSE(a->readLine(100));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(EndToEndTest, MisbehavingClientsDoNotStopTheServerAnsweringOthers)
{
    auto calm = terminal(0);
    auto junk = terminal(1);
    auto longLines = terminal(2);
    auto flood = terminal(3);
    ASSERT_TRUE(calm && junk && longLines && flood);
    junk->sendRaw(std::string("\x01\x02garbage\0\xFF\n", 12));
    longLines->sendRaw(std::string(100000, '9'));
    std::string burst;
    for (int i = 0; i < 500; ++i)
        burst += "SCAN\t7891000200200\n";
    flood->sendRaw(burst);
    ASSERT_TRUE(calm->scan("7891000100103"));
    EXPECT_EQ(answer(*calm, 10000), "PRICE\tCAF\xC9 TORRADO 500G\tR$ 21.90");
    EXPECT_EQ(junk->readLine(3000), "ERR\tCOMMAND");
    EXPECT_EQ(longLines->readLine(3000), "ERR\tLONG");
    // A second scan of the calm terminal is still answered while the flood is being worked off.
    ASSERT_TRUE(calm->scan("0000"));
    EXPECT_EQ(answer(*calm, 10000), "NOTFOUND");
    EXPECT_EQ(rowsAfterRefresh().size(), 4);
}

} // namespace
