// The scans between the terminals and Quelvar, without sockets: the order they are handed out in, the limits
// that refuse them, and the connection each answer goes to when Quelvar names only an address.
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/ScanLedger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace proto = vp::protocol;
using vp::ScanLedger;

namespace {

constexpr std::uint32_t ShopA = 0x0200007F; // 127.0.0.2 in network order
constexpr std::uint32_t ShopB = 0x0300007F;

// The port is derived from the connection, so connection 1 scans from port 40001. The ledger's own
// connection number goes to `take` separately, and the tests must keep the two in step.
vp::ScannedBarcode scanOf(std::string code, std::uint32_t ip, std::uint16_t connection)
{
    // The sum is an int, which braces would refuse to narrow to 16 bits without the cast.
    return {std::move(code), ip, std::uint16_t(40000 + connection), connection};
}

// The codes handed out, in order, until none is left.
std::vector<std::string> handOutAll(ScanLedger &ledger)
{
    // Draining has a side effect the tests rely on: each scan returned here leaves the queue and
    // then waits for its answer.
    std::vector<std::string> codes;
    while (auto scan = ledger.handOut())
        codes.push_back(scan->barcode);
    return codes;
}

TEST(ScanLedger, ScansAreHandedOutInArrivalOrderOverEveryConnection)
{
    ScanLedger ledger;
    ledger.open(1, ShopA);
    ledger.open(2, ShopB);
    ASSERT_TRUE(ledger.take(1, scanOf("A1", ShopA, 1)));
    ASSERT_TRUE(ledger.take(2, scanOf("B1", ShopB, 2)));
    // Connection 1 scans again after connection 2, so a ledger that emptied one connection before
    // the next would give A1, A2, B1 and fail.
    ASSERT_TRUE(ledger.take(1, scanOf("A2", ShopA, 1)));
    const auto first = ledger.handOut();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ip, ShopA);
    EXPECT_EQ(first->connection, 1);
    EXPECT_EQ(first->port, 40001);
    EXPECT_EQ(handOutAll(ledger), (std::vector<std::string>{"B1", "A2"}));
    EXPECT_FALSE(ledger.handOut());
}

TEST(ScanLedger, AnAnswerGoesToTheOldestScanHandedOutAtItsAddress)
{
    ScanLedger ledger;
    ledger.open(1, ShopA);
    ledger.open(2, ShopA); // a second terminal behind the same address
    ledger.open(3, ShopB);
    // Connection 2 scans before connection 1 although it was opened later, so neither the number
    // nor the order of opening can pass for the order of the scans.
    ASSERT_TRUE(ledger.take(2, scanOf("A-second", ShopA, 2)));
    ASSERT_TRUE(ledger.take(3, scanOf("B", ShopB, 3)));
    ASSERT_TRUE(ledger.take(1, scanOf("A-first", ShopA, 1)));
    // This early answer must use nothing up: all three scans are still handed out and answered
    // below.
    EXPECT_FALSE(ledger.answer(ShopA)) << "nothing handed out yet";
    handOutAll(ledger);
    const auto a1 = ledger.answer(ShopA);
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->connection, 2u);
    EXPECT_EQ(a1->barcode, "A-second");
    const auto b = ledger.answer(ShopB);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->connection, 3u);
    const auto a2 = ledger.answer(ShopA);
    ASSERT_TRUE(a2);
    EXPECT_EQ(a2->connection, 1u);
    EXPECT_EQ(a2->barcode, "A-first");
    EXPECT_FALSE(ledger.answer(ShopA)) << "every scan there answered";
    EXPECT_FALSE(ledger.waiting(1));
    EXPECT_EQ(ledger.waitingAt(ShopA), 0u);
}

TEST(ScanLedger, AnAddressHasAtMostItsShareWaitingOverAllItsConnections)
{
    ScanLedger ledger;
    ledger.open(1, ShopA);
    ledger.open(2, ShopA);
    ledger.open(3, ShopB);
    // The scans alternate between connections 1 and 2, so each holds only about half the share
    // when both are refused: the count belongs to the address.
    for (std::size_t i = 0; i < proto::MaxPendingPerAddress; ++i)
        ASSERT_TRUE(ledger.take(1 + i % 2, scanOf("A" + std::to_string(i), ShopA, std::uint16_t(1 + i % 2))));
    EXPECT_EQ(ledger.waitingAt(ShopA), proto::MaxPendingPerAddress);
    EXPECT_FALSE(ledger.take(1, scanOf("over", ShopA, 1)));
    EXPECT_FALSE(ledger.take(2, scanOf("over", ShopA, 2)));
    EXPECT_TRUE(ledger.take(3, scanOf("B", ShopB, 3))) << "another address has its own share";
    // Handed out still counts; answered frees one place.
    ASSERT_TRUE(ledger.handOut());
    EXPECT_FALSE(ledger.take(1, scanOf("over", ShopA, 1)));
    ASSERT_TRUE(ledger.answer(ShopA));
    // The place freed was held by a scan of connection 1 (i = 0), yet connection 2 may take it.
    EXPECT_TRUE(ledger.take(2, scanOf("room again", ShopA, 2)));
    EXPECT_EQ(ledger.waitingAt(ShopA), proto::MaxPendingPerAddress);
}

TEST(ScanLedger, TheServerQueuesAtMostItsWholeShare)
{
    ScanLedger ledger;
    // The division must leave no remainder, or the loops would stop short of MaxQueuedScans and
    // the count checked after them would fail.
    const std::size_t addresses = proto::MaxQueuedScans / proto::MaxPendingPerAddress;
    for (std::size_t a = 0; a < addresses; ++a) {
        ledger.open(a + 1, std::uint32_t(a + 1));
        for (std::size_t i = 0; i < proto::MaxPendingPerAddress; ++i)
            ASSERT_TRUE(ledger.take(a + 1, scanOf("x", std::uint32_t(a + 1), 1)));
    }
    EXPECT_EQ(ledger.queued(), proto::MaxQueuedScans);
    // A fresh address with nothing waiting, so only the limit of the whole server can refuse its
    // scan.
    ledger.open(99999, 0xFFFFFFFF);
    EXPECT_FALSE(ledger.take(99999, scanOf("x", 0xFFFFFFFF, 1)));
    EXPECT_EQ(ledger.waitingAt(0xFFFFFFFF), 0u);
    // Unlike the share of an address, this limit counts queued scans only, so handing one out
    // makes room without an answer.
    ASSERT_TRUE(ledger.handOut());
    EXPECT_TRUE(ledger.take(99999, scanOf("x", 0xFFFFFFFF, 1))) << "a scan handed out leaves the queue";
}

TEST(ScanLedger, AClosedConnectionsScansAreDroppedAndItsLateAnswerReachesNobody)
{
    ScanLedger ledger;
    ledger.open(1, ShopA);
    ASSERT_TRUE(ledger.take(1, scanOf("handed", ShopA, 1)));
    ASSERT_TRUE(ledger.handOut());
    // One scan is handed out and one still queued when the connection closes, so `close` meets
    // both states.
    ASSERT_TRUE(ledger.take(1, scanOf("queued", ShopA, 1)));
    ledger.close(1);
    EXPECT_FALSE(ledger.waiting(1));
    EXPECT_EQ(ledger.waitingAt(ShopA), 0u);
    EXPECT_FALSE(ledger.handOut()) << "a queued scan of a terminal that left is not looked up";
    // The same terminal comes back on a new connection and scans: the answer to its old scan is not its own.
    ledger.open(2, ShopA);
    ASSERT_TRUE(ledger.take(2, scanOf("new", ShopA, 2)));
    ASSERT_TRUE(ledger.handOut());
    // An answer names only an address, so the ledger must still remember the closed connection's
    // scan and let it use up the first answer; otherwise "new" would get the price of "handed".
    EXPECT_FALSE(ledger.answer(ShopA)) << "the old scan's answer goes nowhere";
    const auto own = ledger.answer(ShopA);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->connection, 2u);
    EXPECT_EQ(own->barcode, "new");
}

TEST(ScanLedger, AnEndedConnectionIsAnsweredNoMoreButCountsUntilClosed)
{
    ScanLedger ledger;
    ledger.open(1, ShopA);
    ledger.open(2, ShopA);
    ASSERT_TRUE(ledger.take(1, scanOf("handed", ShopA, 1)));
    ASSERT_TRUE(ledger.handOut());
    ASSERT_TRUE(ledger.take(1, scanOf("queued", ShopA, 1)));
    ASSERT_TRUE(ledger.take(2, scanOf("other", ShopA, 2)));
    ledger.end(1);
    // Three wait: "handed", "queued" and "other". Skipping "queued" leaves two, and the two
    // answers, the first reaching nobody, bring the count to zero.
    EXPECT_EQ(ledger.waitingAt(ShopA), 3u);
    EXPECT_EQ(handOutAll(ledger), (std::vector<std::string>{"other"})) << "the ended connection's scan is skipped";
    EXPECT_EQ(ledger.waitingAt(ShopA), 2u);
    EXPECT_FALSE(ledger.answer(ShopA)) << "its scan handed out is answered to nobody";
    const auto other = ledger.answer(ShopA);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->connection, 2u);
    EXPECT_EQ(ledger.waitingAt(ShopA), 0u);
    // Nothing of connection 1 is left to count, so closing it must not take its scans off a second
    // time.
    ledger.close(1);
    EXPECT_EQ(ledger.waitingAt(ShopA), 0u);
}

TEST(ScanLedger, ScansHandedOutAndNeverAnsweredAreForgottenOnlyForConnectionsGone)
{
    ScanLedger ledger;
    ledger.open(1, ShopA);
    ASSERT_TRUE(ledger.take(1, scanOf("kept", ShopA, 1)));
    ASSERT_TRUE(ledger.handOut());
    // Terminals that scan once each and leave, their scans taken and never answered.
    for (std::uint64_t id = 2; id < 2 + proto::MaxQueuedScans + 100; ++id) {
        const auto ip = std::uint32_t(id);
        ledger.open(id, ip);
        ASSERT_TRUE(ledger.take(id, scanOf("gone", ip, 1)));
        ASSERT_TRUE(ledger.handOut());
        ledger.close(id);
    }
    EXPECT_LE(ledger.handedOut(), proto::MaxQueuedScans);
    // "kept" is the oldest scan handed out, so forgetting by age alone would have lost it first.
    EXPECT_TRUE(ledger.waiting(1));
    const auto kept = ledger.answer(ShopA);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->barcode, "kept");
}

} // namespace
