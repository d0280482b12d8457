// The terminal library over loopback: scans, replies by address, display messages by connection number,
// the connection table, and clients that misbehave.
#include "loopback.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"
#include "priceterminal/vp/VP.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <sys/resource.h>

using looptest::connectTerminal;
using looptest::ipOf;
using looptest::terminalAddress;
using looptest::waitUntil;
namespace proto = vp::protocol;

namespace {

// Counts the slots that hold an address, since NumSockConec alone overstates it: that is how many
// slots to scan, and a slot freed below the last used one reads 0. With two terminals and the
// first gone, NumSockConec is still 2 while this returns 1.
int connectedCount(const vp::TerminalServer &server)
{
    TTABSOCK tab;
    server.table(tab);
    int n = 0;
    for (int i = 0; i < tab.NumSockConec; ++i)
        n += tab.TabIP[i] != 0;
    return n;
}

// Gives each test its own server on loopback, so no scan or connection carries over between tests.
// Port 0 lets the system pick a free port, which is why clients ask server.port() for it.
// Terminals held in a test body are destroyed before the server, which belongs to the fixture.
class TerminalServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start("127.0.0.1", 0)); }

    // Polls receive() until it hands out a scan or waitUntil gives up, in which case the result is
    // empty and must be checked before use. Taking a scan also decides what the next reply to its
    // address answers, so the tests call this before sendPrice or sendNotFound.
    std::optional<vp::ScannedBarcode> waitScan()
    {
        std::optional<vp::ScannedBarcode> scan;
        waitUntil([&] { return (scan = server.receive()).has_value(); });
        return scan;
    }

    vp::TerminalServer server;
};

TEST_F(TerminalServerTest, ScanIsQueuedOnceWithTheTerminalsAddressAndPort)
{
    auto t = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->scan("7891000100103"));
    const auto scan = waitScan();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->barcode, "7891000100103");
    EXPECT_EQ(scan->ip, ipOf("127.0.0.2"));
    EXPECT_NE(scan->port, 0);
    EXPECT_EQ(scan->connection, t->connectionNumber());
    // A scan leaves the queue when it is handed out, so a second call finds nothing.
    EXPECT_FALSE(server.receive());
}

TEST_F(TerminalServerTest, PriceAndNotFoundRepliesAreSentByteForByte)
{
    auto t = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(t);
    t->scan("1");
    t->scan("2");
    // Only scan 1 is taken here; 2 may already be queued, but the price below must still name 1.
    // The \xC9 byte has to come back unchanged, as one byte, with no conversion on the way.
    ASSERT_TRUE(waitScan());
    server.sendPrice(ipOf("127.0.0.2"), "CAF\xC9 TORRADO 500G", "R$ 21.90");
    EXPECT_EQ(t->readLine(3000), "PRICE\t1\tCAF\xC9 TORRADO 500G\tR$ 21.90");
    ASSERT_TRUE(waitScan());
    server.sendNotFound(ipOf("127.0.0.2"));
    EXPECT_EQ(t->readLine(3000), "NOTFOUND\t2");
}

TEST_F(TerminalServerTest, ReplyTextsAreCleanedAndCut)
{
    auto t = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(t);
    const std::string longestCode(proto::MaxBarcodeBytes, '7');
    t->scan(longestCode);
    ASSERT_TRUE(waitScan());
    // Tab, line feed and carriage return would break the line format, so each is turned into a
    // blank. The name starts with the 5 bytes "A B C" and the price with the 4 bytes "R$ 1", hence
    // the -5 and -4 when the expected padding is worked out below.
    server.sendPrice(ipOf("127.0.0.2"), std::string("A\tB\nC") + std::string(300, 'x'), "R$\r1" + std::string(100, '0'));
    const auto line = t->readLine(3000);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "PRICE\t" + longestCode + "\tA B C" + std::string(proto::MaxNameBytes - 5, 'x') + "\tR$ 1" +
                         std::string(proto::MaxPriceBytes - 4, '0'));
    // The longest code, name and price together fill a reply line to exactly its limit, not
    // counting the line end, which readLine leaves off.
    EXPECT_EQ(line->size(), proto::MaxReplyLineBytes);
}

TEST_F(TerminalServerTest, EachTerminalGetsItsOwnAnswer)
{
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> terminals;
    for (int k = 0; k < 3; ++k) {
        terminals.push_back(connectTerminal(server.port(), terminalAddress(k)));
        ASSERT_TRUE(terminals.back());
        terminals.back()->scan("code" + std::to_string(k));
        // Each scan is taken before the next terminal connects, so all three are waiting for an
        // answer when the replies start.
        ASSERT_TRUE(waitUntil([&] { return server.receive().has_value(); }));
    }
    // Answering in reverse shows that the address picks the terminal, not the order of the scans.
    for (int k = 2; k >= 0; --k)
        server.sendPrice(ipOf(terminalAddress(k)), "P" + std::to_string(k), "R$ 1.00");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(terminals[k]->readLine(3000), "PRICE\tcode" + std::to_string(k) + "\tP" + std::to_string(k) + "\tR$ 1.00");
}

TEST_F(TerminalServerTest, DisplayMessageGoesToTheConnectionNumberOnly)
{
    auto a = connectTerminal(server.port(), terminalAddress(0));
    auto b = connectTerminal(server.port(), terminalAddress(1));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->connectionNumber(), b->connectionNumber());
    // The second text is cut to its first 20 characters, "INFORMATICA COM LINH", while the
    // trailing blank of the first text is kept.
    server.sendDisplay(b->connectionNumber(), "TANCA ", "INFORMATICA COM LINHA LONGA", 4);
    EXPECT_EQ(b->readLine(3000), "MSG\t4\tTANCA \tINFORMATICA COM LINH");
    EXPECT_FALSE(a->readLine(100));
    // Empty texts still leave their tabs in the line, so the field count stays the same, and a
    // time of 100000 is held to 999.
    server.sendDisplay(a->connectionNumber(), "", "", 100000);
    EXPECT_EQ(a->readLine(3000), "MSG\t999\t\t");
}

TEST_F(TerminalServerTest, TableShowsTerminalsAsTheyComeAndGo)
{
    auto a = connectTerminal(server.port(), terminalAddress(0));
    auto b = connectTerminal(server.port(), terminalAddress(1));
    ASSERT_TRUE(a && b);
    TTABSOCK tab;
    server.table(tab);
    ASSERT_EQ(tab.NumSockConec, 2);
    EXPECT_EQ(tab.TabIP[0], ipOf("127.0.0.2"));
    EXPECT_EQ(tab.TabSock[0], a->connectionNumber());
    EXPECT_EQ(tab.TabIP[1], ipOf("127.0.0.3"));
    EXPECT_EQ(tab.TabSock[1], b->connectionNumber());
    a->close();
    // The server notices a closed connection on its own time, so the table is polled before the
    // exact slot values are checked.
    ASSERT_TRUE(waitUntil([&] { return connectedCount(server) == 1; }));
    server.table(tab);
    EXPECT_EQ(tab.TabIP[0], 0u);
    EXPECT_EQ(tab.TabSock[0], 0);
    // Slot 1 is still taken, so the number of slots to scan stays 2 although slot 0 is now all
    // zeros.
    EXPECT_EQ(tab.NumSockConec, 2);
    // A newcomer takes the free slot and a number no other connection holds.
    auto c = connectTerminal(server.port(), terminalAddress(2));
    ASSERT_TRUE(c);
    server.table(tab);
    EXPECT_EQ(tab.TabIP[0], ipOf("127.0.0.4"));
    EXPECT_NE(tab.TabSock[0], b->connectionNumber());
    // Connection numbers stay within 1 to 65535: they fit 16 bits, and 0 is what a free slot
    // shows.
    EXPECT_GT(tab.TabSock[0], 0);
    EXPECT_LE(tab.TabSock[0], 65535);
}

TEST_F(TerminalServerTest, AnAnswerNobodyWaitsForReachesNoTerminal)
{
    auto a = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(a);
    // No scan at all: nothing is sent.
    server.sendPrice(ipOf("127.0.0.2"), "SEM PEDIDO", "R$ 1.00");
    EXPECT_FALSE(a->readLine(100));

    // The terminal scans, then leaves and comes back from the same address before its answer is ready:
    // the late answer must not be taken for the answer to the next scan.
    ASSERT_TRUE(a->scan("1"));
    ASSERT_TRUE(waitScan());
    a->close();
    // The server must have seen the old connection go before the terminal returns; otherwise both
    // could be in the table when the late answer is sent.
    ASSERT_TRUE(waitUntil([&] { return connectedCount(server) == 0; }));
    auto back = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(back);
    // Sent before the new connection has scanned anything, so it must be dropped rather than kept
    // for scan 2.
    server.sendPrice(ipOf("127.0.0.2"), "ATRASADO", "R$ 9.99");
    ASSERT_TRUE(back->scan("2"));
    const auto scan = waitScan();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->barcode, "2");
    server.sendPrice(scan->ip, "CERTO", "R$ 2.00");
    EXPECT_EQ(back->readLine(3000), "PRICE\t2\tCERTO\tR$ 2.00");
    // Nothing follows the right answer, so the late one was not merely delayed.
    EXPECT_FALSE(back->readLine(50));
}

TEST_F(TerminalServerTest, TwoTerminalsOnOneAddressAreAnsweredInScanOrder)
{
    auto first = connectTerminal(server.port(), terminalAddress(0));
    auto second = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(first && second);
    // The terminal that connected last scans first, so connection order and scan order give
    // different results. Waiting for each scan before sending the next fixes the order as B, then
    // A, and the first reply must go to B.
    ASSERT_TRUE(second->scan("B"));
    ASSERT_TRUE(waitScan());
    ASSERT_TRUE(first->scan("A"));
    ASSERT_TRUE(waitScan());
    server.sendNotFound(ipOf("127.0.0.2"));
    server.sendPrice(ipOf("127.0.0.2"), "A", "R$ 1.00");
    EXPECT_EQ(second->readLine(3000), "NOTFOUND\tB");
    EXPECT_EQ(first->readLine(3000), "PRICE\tA\tA\tR$ 1.00");
}

// Every answer names the code it answers, so a terminal that gave up waiting tells the late answer to an
// earlier scan from the answer to its current one.
TEST_F(TerminalServerTest, EachAnswerNamesTheCodeItAnswers)
{
    auto t = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(t);
    const std::uint32_t ip = ipOf("127.0.0.2");
    // Two scans handed out before either is answered: the answers go with them in scan order.
    ASSERT_TRUE(t->scan("A1"));
    ASSERT_TRUE(t->scan("B2"));
    ASSERT_TRUE(waitScan());
    ASSERT_TRUE(waitScan());
    server.sendNotFound(ip);
    server.sendPrice(ip, "PRODUTO B", "R$ 2.00");
    EXPECT_EQ(t->readLine(3000), "NOTFOUND\tA1");
    EXPECT_EQ(t->readLine(3000), "PRICE\tB2\tPRODUTO B\tR$ 2.00");

    // The terminal gives up on C3 and scans D4; C3's answer comes late, a display message, then D4's answer.
    ASSERT_TRUE(t->scan("C3"));
    ASSERT_TRUE(waitScan());
    ASSERT_TRUE(t->scan("D4"));
    // D4 may have reached the server by now, but it has not been handed out, so this price goes
    // with C3, the only scan awaiting an answer.
    server.sendPrice(ip, "PRODUTO C", "R$ 3.00");
    server.sendDisplay(t->connectionNumber(), "OI", "", 1);
    const auto d = waitScan();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->barcode, "D4");
    server.sendNotFound(d->ip);
    std::vector<std::vector<std::string>> others;
    // awaitAnswer has to read past C3's late price and the display message to reach D4's answer.
    // The callback gets the message but not the late price, so others ends up with one entry.
    const auto answer = t->awaitAnswer("D4", 3000, [&](const std::vector<std::string> &line) { others.push_back(line); });
    EXPECT_EQ(answer, (std::vector<std::string>{"NOTFOUND", "D4"}));
    EXPECT_EQ(others, (std::vector<std::vector<std::string>>{{"MSG", "1", "OI", ""}}));
}

// Two terminals on one address with a scan each handed out; the first leaves before its answer is ready.
// Its answer reaches nobody: the other terminal gets only the answer to its own scan.
TEST_F(TerminalServerTest, TheAnswerToATerminalThatLeftIsNotTakenByAnotherOnItsAddress)
{
    auto first = connectTerminal(server.port(), terminalAddress(0));
    auto second = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->scan("A"));
    ASSERT_TRUE(waitScan());
    ASSERT_TRUE(second->scan("B"));
    ASSERT_TRUE(waitScan());
    first->close();
    ASSERT_TRUE(waitUntil([&] { return connectedCount(server) == 1; }));
    // This reply is used up by scan A, whose terminal has left, and reaches nobody. Were A's place
    // simply removed, it would be taken as the answer to B, and the second terminal would show the
    // price of another product.
    server.sendPrice(ipOf("127.0.0.2"), "PRODUTO A", "R$ 1.00");
    server.sendPrice(ipOf("127.0.0.2"), "PRODUTO B", "R$ 2.00");
    EXPECT_EQ(second->readLine(3000), "PRICE\tB\tPRODUTO B\tR$ 2.00");
    EXPECT_FALSE(second->readLine(50));
}

TEST(SimulatedTerminalAnswers, OnlyAnAnswerNamingTheScannedCodeAnswersIt)
{
    struct Case
    {
        std::vector<std::string> reply;
        bool answers;
    };
    // PRICE needs exactly four fields and NOTFOUND exactly two, with the whole code in the second:
    // 7890 does not answer 789. BUSY and ERR name no code yet end the wait, since the server will
    // send nothing more for that scan. MSG is no answer, as it can come at any moment.
    for (const Case &c : {Case{{"PRICE", "789", "ARROZ", "R$ 1.00"}, true}, Case{{"PRICE", "788", "ARROZ", "R$ 1.00"}, false},
                          Case{{"PRICE", "ARROZ", "R$ 1.00"}, false}, Case{{"PRICE", "789", "ARROZ", "R$ 1.00", "x"}, false},
                          Case{{"NOTFOUND", "789"}, true}, Case{{"NOTFOUND", "7890"}, false}, Case{{"NOTFOUND"}, false},
                          Case{{"BUSY"}, true}, Case{{"ERR", "BARCODE"}, true}, Case{{"MSG", "4", "A", "B"}, false},
                          Case{{""}, false}})
        EXPECT_EQ(simterm::SimulatedTerminal::answers(c.reply, "789"), c.answers) << testing::PrintToString(c.reply);
}

TEST_F(TerminalServerTest, ScansOfATerminalThatLeftAreDropped)
{
    auto a = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(a);
    a->scan("1");
    ASSERT_TRUE(waitUntil([&] { return connectedCount(server) == 1; }));
    // Give the scan time to arrive: the next line proves the server read it (it answers in order).
    a->sendRaw("BOGUS\n");
    ASSERT_EQ(a->readLine(3000), "ERR\tCOMMAND");
    a->close();
    ASSERT_TRUE(waitUntil([&] { return connectedCount(server) == 0; }));
    // The scan was queued but never handed out. It goes with its connection, so the program is not
    // asked to price something nobody waits for.
    EXPECT_FALSE(server.receive());
}

// One line the server must refuse, with the reply it earns. The bytes are a std::string so that
// they can hold NULs, and the name becomes part of the test's name, so it must be unique and made
// of letters, digits and underscores.
struct BadLineCase
{
    const char *name;
    std::string bytes;
    std::string reply;
};

class MalformedLineTest : public TerminalServerTest, public ::testing::WithParamInterface<BadLineCase>
{
};

TEST_P(MalformedLineTest, RepliesWithAnErrorAndKeepsServing)
{
    auto t = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->sendRaw(GetParam().bytes));
    EXPECT_EQ(t->readLine(3000), GetParam().reply);
    // A refused line must leave nothing in the queue. The good scan that follows uses the same
    // connection, which shows that the error neither closed it nor left bytes behind to spoil the
    // next line.
    EXPECT_FALSE(server.receive());
    ASSERT_TRUE(t->scan("789"));
    const auto scan = waitScan();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->barcode, "789");
}

// A code one byte over its limit still fits in a line and is refused as a BARCODE error; only a
// line over MaxLineBytes is LONG. The control byte literal is split in two because \x018 would be
// read as a single escape, and the NUL case passes its length, 4, because the text would otherwise
// end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedLineTest,
    ::testing::Values(BadLineCase{"unknown_command", "PRICE\tx\ty\n", "ERR\tCOMMAND"},
                      BadLineCase{"lower_case_keyword", "scan\t1\n", "ERR\tCOMMAND"},
                      BadLineCase{"scan_without_code", "SCAN\n", "ERR\tBARCODE"},
                      BadLineCase{"scan_with_blank", "SCAN\t78 91\r\n", "ERR\tBARCODE"},
                      BadLineCase{"scan_with_two_codes", "SCAN\t1\t2\n", "ERR\tBARCODE"},
                      BadLineCase{"scan_with_control_byte", std::string("SCAN\t7\x01" "8\n"), "ERR\tBARCODE"},
                      BadLineCase{"scan_with_high_byte", "SCAN\t7\xE9\n", "ERR\tBARCODE"},
                      BadLineCase{"code_too_long", "SCAN\t" + std::string(proto::MaxBarcodeBytes + 1, '7') + "\n", "ERR\tBARCODE"},
                      BadLineCase{"line_too_long_in_one_piece", std::string(proto::MaxLineBytes + 1, 'S') + "\n", "ERR\tLONG"},
                      BadLineCase{"line_too_long_without_end", "SCAN\t" + std::string(5000, '7') + "\n", "ERR\tLONG"},
                      BadLineCase{"nul_bytes", std::string("\0\0\0\n", 4), "ERR\tCOMMAND"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TerminalServerTest, EmptyLinesAreIgnored)
{
    auto t = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(t);
    // A lone carriage return before the line feed counts as an empty line too, and the one after
    // the code is not taken as part of it.
    t->sendRaw("\n\r\n\nSCAN\t5\r\n");
    const auto scan = waitScan();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->barcode, "5");
    EXPECT_FALSE(t->readLine(50));
}

TEST_F(TerminalServerTest, AFloodingTerminalGetsBusyAndTheOthersAreStillServed)
{
    auto flood = connectTerminal(server.port(), terminalAddress(0));
    auto calm = connectTerminal(server.port(), terminalAddress(1));
    ASSERT_TRUE(flood && calm);
    std::string burst;
    // All 200 scans go out in one write, far faster than they are taken. The server keeps the
    // first MaxPendingPerTerminal of them and answers BUSY to each of the others.
    for (int i = 0; i < 200; ++i)
        burst += "SCAN\t" + std::to_string(i) + "\n";
    ASSERT_TRUE(flood->sendRaw(burst));
    // Reading every BUSY also proves that the server has worked through the whole burst, so the
    // calm terminal's scan is sure to be queued after the accepted ones.
    for (std::size_t i = 0; i < 200 - proto::MaxPendingPerTerminal; ++i)
        ASSERT_EQ(flood->readLine(3000), "BUSY");
    calm->scan("calm");
    std::vector<std::string> order;
    // Takes whatever is queued on each poll, until the accepted scans of the flood and the single
    // calm one are all in. One scan too many would step over the count and fail the wait.
    ASSERT_TRUE(waitUntil([&] {
        while (auto s = server.receive())
            order.push_back(s->barcode);
        return order.size() == proto::MaxPendingPerTerminal + 1;
    }));
    // The scans kept are the earliest ones, in the order sent, and the flood did not crowd out the
    // other terminal.
    EXPECT_EQ(order.front(), "0");
    EXPECT_EQ(order.back(), "calm");
    server.sendPrice(ipOf("127.0.0.3"), "CALMO", "R$ 1.00");
    EXPECT_EQ(calm->readLine(3000), "PRICE\tcalm\tCALMO\tR$ 1.00");
}

TEST_F(TerminalServerTest, ATerminalThatNeverReadsIsDroppedAndTheOthersGoOn)
{
    auto junk = connectTerminal(server.port(), terminalAddress(0));
    auto calm = connectTerminal(server.port(), terminalAddress(1));
    ASSERT_TRUE(junk && calm);
    // Every junk line earns an error reply the client never reads; the server gives up on it.
    std::string lines;
    for (int i = 0; i < 4096; ++i)
        lines += "JUNK\n";
    // Stops as soon as a send fails, which is how the client learns it was dropped. The 100 rounds
    // are an upper bound: 409600 lines of 5 bytes, about 2 MB, which would earn over 4.5 MB of
    // replies, as ERR, tab and COMMAND alone take 11 bytes.
    for (int i = 0; i < 100 && junk->sendRaw(lines); ++i) {
    }
    // Allows more time than the default, because the server only gives up once its unread replies
    // have piled up.
    ASSERT_TRUE(waitUntil([&] { return connectedCount(server) == 1; }, 10000));
    calm->scan("1");
    const auto scan = waitScan();
    ASSERT_TRUE(scan);
    server.sendNotFound(scan->ip);
    EXPECT_EQ(calm->readLine(3000), "NOTFOUND\t1");
}

TEST_F(TerminalServerTest, StopClosesTheConnections)
{
    auto t = connectTerminal(server.port(), terminalAddress(0));
    ASSERT_TRUE(t);
    EXPECT_TRUE(server.stop());
    // No line arrives because the connection is closed, not because the wait ran out; the check of
    // connected() tells the two apart.
    EXPECT_FALSE(t->readLine(3000));
    EXPECT_FALSE(t->connected());
    // Stopping a stopped server counts as success, so callers need not know whether it was
    // running.
    EXPECT_TRUE(server.stop());
    EXPECT_FALSE(server.running());
}

TEST_F(TerminalServerTest, AFullTableAnswersBusy)
{
    // Both ends of every connection live in this process, beside the server's reserve for the program.
    constexpr rlim_t Needed = 2 * TabSockSlots + 2 * proto::DescriptorReserve + 128;
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    // A process without privileges cannot raise its limit above rlim_max, so where that is too low
    // the test is skipped rather than failed.
    if (lim.rlim_max < Needed)
        GTEST_SKIP() << "limite de arquivos abertos baixo demais";
    // Raises the soft limit if needed but never lowers it. The change lasts for the rest of the
    // process.
    lim.rlim_cur = std::max<rlim_t>(lim.rlim_cur, Needed);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> terminals;
    std::set<int> numbers;
    for (int i = 0; i < TabSockSlots; ++i) {
        // One terminal per address, as in a shop: 127.0.0.2 and up, then 127.0.1.2 and up.
        const std::string from = "127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 2);
        terminals.push_back(connectTerminal(server.port(), from));
        ASSERT_TRUE(terminals.back()) << i;
        numbers.insert(terminals.back()->connectionNumber());
    }
    // A set drops duplicates, so its size equals the slot count only if every connection got its
    // own number.
    EXPECT_EQ(numbers.size(), std::size_t(TabSockSlots));
    simterm::SimulatedTerminal extra;
    EXPECT_FALSE(extra.connect("127.0.0.1", server.port(), "127.0.9.9", 3000));
    EXPECT_EQ(extra.error(), "servidor ocupado (BUSY)");
    TTABSOCK tab;
    server.table(tab);
    EXPECT_EQ(tab.NumSockConec, TabSockSlots);
    // A terminal of the full table that connects again beside its connection, which is alive, is told BUSY
    // too: its connection stays and answers. (One back from a power cut takes the place of its old
    // connection, found dead: see the tests of vanished terminals.)
    simterm::SimulatedTerminal again;
    EXPECT_FALSE(again.connect("127.0.0.1", server.port(), "127.0.0.2", 3000));
    EXPECT_EQ(again.error(), "servidor ocupado (BUSY)");
    EXPECT_EQ(connectedCount(server), TabSockSlots);
    // The refused attempt from the same address must not have disturbed the first connection: it
    // still scans under its old number and gets its answer.
    ASSERT_TRUE(terminals.front()->scan("1"));
    const auto scan = waitScan();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->connection, terminals.front()->connectionNumber());
    server.sendNotFound(scan->ip);
    EXPECT_EQ(terminals.front()->readLine(3000), "NOTFOUND\t1");
}

TEST_F(TerminalServerTest, TableBytesFollowTheLibraryLayout)
{
    auto a = connectTerminal(server.port(), terminalAddress(0));
    auto b = connectTerminal(server.port(), terminalAddress(1));
    ASSERT_TRUE(a && b);
    // Leaving slot 0 free and slot 1 taken shows both kinds of slot in the bytes compared below.
    a->close();
    ASSERT_TRUE(waitUntil([&] { return connectedCount(server) == 1; }));
    TTABSOCK tab;
    // Filled with a value that is not zero, so that any byte the call fails to write shows up,
    // padding included.
    std::memset(&tab, 0xAB, sizeof tab);
    GetTabConectados(&tab, 1); // the global library is stopped: an empty table, every byte written
    std::array<unsigned char, sizeof(TTABSOCK)> bytes{};
    std::memcpy(bytes.data(), &tab, sizeof tab);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c == 0; }));

    server.table(tab);
    std::memcpy(bytes.data(), &tab, sizeof tab);
    std::array<unsigned char, sizeof(TTABSOCK)> expected{};
    // The number takes the first two bytes of a 4-byte slot, low byte first, and the other two
    // stay zero: 258 would be stored as 2, 1, 0, 0.
    const std::uint16_t number = b->connectionNumber();
    expected[4] = number & 0xFF; // slot 1, little-endian
    expected[5] = number >> 8;
    const unsigned char address[] = {127, 0, 0, 3}; // as Inet_NtoA takes it: the address bytes in order
    // The addresses start after 1024 numbers of 4 bytes each, at byte 4096, so slot 1 is 4 bytes
    // further on. The slot count follows after another 4096 bytes, at 8192.
    std::memcpy(&expected[4096 + 4], address, 4);
    expected[8192] = 2; // slots 0 and 1 to scan
    EXPECT_EQ(bytes, expected);
    EXPECT_STREQ(Inet_NtoA(tab.TabIP[1]), "127.0.0.3");
}

TEST(TerminalServerThreads, EveryOperationMayBeCalledFromAnyThread)
{
    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    constexpr int Terminals = 4;
    constexpr int ScansEach = 25;
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    // Quelvar's side: one thread answers each scan with its own code, others read the table and send
    // display messages at the same time.
    threads.emplace_back([&] {
        while (!done) {
            // The code is sent back as the product name as well, so that a terminal can check both
            // fields and notice an answer mixed up with another's.
            if (auto scan = server.receive())
                server.sendPrice(scan->ip, scan->barcode, "R$ 1.00");
            else
                std::this_thread::yield();
        }
    });
    for (int k = 0; k < 2; ++k) {
        threads.emplace_back([&] {
            TTABSOCK tab;
            int seen = 0;
            while (!done) {
                server.table(tab);
                // One message per answer at most, so the terminals are not buried in them.
                if (const int now = answered; now != seen) {
                    seen = now;
                    // The bound keeps the index inside the table whatever count was read. A
                    // terminal may leave between reading the table and sending, so the number may
                    // no longer be in use.
                    for (int i = 0; i < std::min(tab.NumSockConec, TabSockSlots); ++i)
                        if (tab.TabIP[i])
                            server.sendDisplay(std::uint16_t(tab.TabSock[i]), "A", "B", 1);
                }
                (void)server.port();
                (void)server.running();
                std::this_thread::yield();
            }
        });
    }
    std::vector<std::thread> terminals;
    for (int k = 0; k < Terminals; ++k) {
        // Failures here just return, since a fatal assertion would only leave the lambda. A
        // terminal that gives up early shows as a shortfall in answered.
        terminals.emplace_back([&, k] {
            auto t = connectTerminal(server.port(), terminalAddress(k));
            if (!t)
                return;
            for (int n = 0; n < ScansEach; ++n) {
                const std::string code = std::to_string(k) + "-" + std::to_string(n);
                if (!t->scan(code))
                    return;
                for (;;) { // display messages may come between the answers
                    const auto reply = t->readReply(5000);
                    // A display message is skipped; anything else, or no reply in time, ends the
                    // wait for this scan. Only a complete price with this very code in both fields
                    // is counted.
                    if (!reply || (*reply)[0] != proto::Message) {
                        if (reply && reply->size() == 4 && (*reply)[0] == proto::Price && (*reply)[1] == code &&
                            (*reply)[2] == code)
                            ++answered;
                        break;
                    }
                }
            }
        });
    }
    for (auto &t : terminals)
        t.join();
    // Every scan must have been answered correctly: 4 terminals with 25 scans each make 100.
    EXPECT_EQ(answered, Terminals * ScansEach);
    // Callers stopping at once: one stops the server, the others find it stopped.
    std::vector<std::thread> stoppers;
    // The helper threads are still reading, sending and asking for the port here, since done is
    // set only afterwards, so stopping is tried against calls in progress too.
    for (int k = 0; k < 3; ++k)
        stoppers.emplace_back([&] { EXPECT_TRUE(server.stop()); });
    EXPECT_TRUE(server.stop());
    for (auto &t : stoppers)
        t.join();
    done = true;
    // These threads use the server and the flags by reference, so they must end before those go
    // out of scope.
    for (auto &t : threads)
        t.join();
    EXPECT_FALSE(server.running());
}

TEST(TerminalLibrary, TenOperationsOverTheGlobalServer)
{
    vInitialize();
    EXPECT_NE(std::string(dll_version()).find("n\xE3o controla os terminais reais"), std::string::npos);
    vp::configureListen("127.0.0.1", 0);
    ASSERT_EQ(tc_startserver(), 1u);
    EXPECT_EQ(tc_startserver(), 0u); // already running
    const std::uint16_t port = vp::listeningPort();
    ASSERT_NE(port, 0);

    // Start from values other than 0, so that the check of ip shows the call clears it when there
    // is no scan.
    std::uint32_t ip = 1, sock = 1;
    std::uint16_t p = 1;
    EXPECT_STREQ(bReceiveBarcode(ip, p, sock), "");
    EXPECT_EQ(ip, 0u);

    auto t = connectTerminal(port, "127.0.0.9");
    ASSERT_TRUE(t);
    t->scan("42");
    std::string code;
    // The returned text is copied into code on every poll, and an empty text means no scan yet.
    // The same call fills ip, p and sock, which the replies below rely on.
    ASSERT_TRUE(waitUntil([&] { return !(code = bReceiveBarcode(ip, p, sock)).empty(); }));
    EXPECT_EQ(code, "42");
    EXPECT_STREQ(Inet_NtoA(ip), "127.0.0.9");
    EXPECT_EQ(sock, t->connectionNumber());
    bSendProdPrice(ip, "ARROZ", "R$ 5.00");
    EXPECT_EQ(t->readLine(3000), "PRICE\t42\tARROZ\tR$ 5.00");

    // The UTF-16 texts go out with one byte per character: Ç becomes C7 and Ã becomes C3, while Ω
    // has no such byte and is replaced by a question mark.
    bSendDisplayMsg(t->connectionNumber(), u"PROMOÇÃO", u"Ω HOJE", 4);
    EXPECT_EQ(t->readLine(3000), "MSG\t4\tPROMO\xC7\xC3O\t? HOJE");

    TTABSOCK tab;
    GetTabConectados(&tab, 1);
    EXPECT_EQ(tab.NumSockConec, 1);
    EXPECT_EQ(tab.TabIP[0], ip);

    EXPECT_EQ(bTerminate(), 1);
    // Once stopped, the library reports port 0, and a second bTerminate still returns 1.
    EXPECT_EQ(vp::listeningPort(), 0);
    EXPECT_EQ(bTerminate(), 1);
}

TEST(TerminalLibrary, StartFailsWhenThePortIsTaken)
{
    vp::TerminalServer other;
    ASSERT_TRUE(other.start("127.0.0.1", 0));
    // The other server holds this port for the whole test, so the library cannot listen on it and
    // returns 0.
    vp::configureListen("127.0.0.1", other.port());
    EXPECT_EQ(tc_startserver(), 0u);
    // Text that is no address also makes the start return 0; port 0 rules out a taken port as the
    // cause.
    vp::configureListen("não é endereço", 0);
    EXPECT_EQ(tc_startserver(), 0u);
}

TEST(TerminalLibrary, InetNtoAReadsTheAddressInNetworkOrder)
{
    // On a little-endian machine the value lies in memory as 7F 00 00 01, and the bytes are
    // printed in that order. Likewise 0xFE01A8C0 lies as C0 A8 01 FE, which is 192.168.1.254.
    EXPECT_STREQ(Inet_NtoA(0x0100007Fu), "127.0.0.1");
    EXPECT_STREQ(Inet_NtoA(0xFE01A8C0u), "192.168.1.254");
    EXPECT_STREQ(Inet_NtoA(0), "0.0.0.0");
}

} // namespace

namespace {

TEST(ConnectionNumbers, RunUpWrapAfter65535AndSkipNumbersInUse)
{
    const std::set<std::uint16_t> inUse{65535, 1, 2, 5};
    auto used = [&](std::uint16_t n) { return inUse.count(n) > 0; };
    // The cursor is moved on by each call. 65534 is free and is returned; next 65535 is taken, the
    // count wraps past 0, and 1 and 2 are taken, giving 3; then 4; then 5 is taken, giving 6.
    std::uint16_t cursor = 65534;
    EXPECT_EQ(vp::nextConnectionNumber(cursor, used), 65534);
    EXPECT_EQ(vp::nextConnectionNumber(cursor, used), 3);
    EXPECT_EQ(vp::nextConnectionNumber(cursor, used), 4);
    EXPECT_EQ(vp::nextConnectionNumber(cursor, used), 6);
    // Even with nothing in use, 0 is never given out, so a cursor at 0 yields 1.
    std::uint16_t zero = 0;
    EXPECT_EQ(vp::nextConnectionNumber(zero, [](std::uint16_t) { return false; }), 1);
}

} // namespace
