// Who gets a place when a terminal connects, as a plain function of the table, without sockets: the cases
// the protocol states, the system calls a refused newcomer costs (each connection's life read), and that
// repeated takes come to an end.
#include "priceterminal/vp/Admission.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace proto = vp::protocol;
using vp::PeerLife;
using vp::admission::Decision;
using vp::admission::Use;

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point at(int seconds)
{
    return Clock::time_point{} + std::chrono::seconds(seconds);
}

// Answered once, at `last`; answered twice, at `before` then `last`.
Use usedOnce(int last)
{
    return {Clock::time_point{}, at(last)};
}
Use usedTwice(int before, int last)
{
    return {at(before), at(last)};
}

PeerLife live(std::uint32_t silentMs = 0)
{
    return {false, silentMs, 0, {}};
}
PeerLife unansweredFor(unsigned transmissions)
{
    return {false, 30000, transmissions, {}};
}
PeerLife reset()
{
    return {true, 0, 0, {}};
}

struct FakeConnection
{
    std::uint32_t ip = 0;
    Use use;
    PeerLife life = live();
    bool scanWaiting = false;
    bool ending = false;
    int unansweredLimit = proto::UnansweredProbes;
};

FakeConnection of(std::uint32_t ip)
{
    FakeConnection c;
    c.ip = ip;
    return c;
}

// A connection table of the test's own: slots given in order, each address's slots in the order it took them,
// and every read of a connection's life counted (each is a system call in the server).
struct FakeTable
{
    std::map<int, FakeConnection> connections;
    vp::admission::SlotsByAddress slotsAt;
    std::vector<int> lifeAskedOf;
    int nextSlot = 0;

    int add(FakeConnection c)
    {
        const int slot = nextSlot++;
        slotsAt[c.ip].push_back(slot);
        connections[slot] = c;
        return slot;
    }
    // `count` connections of `ip`, each made by `make(i)`; the first slot.
    int addMany(std::uint32_t ip, int count, const std::function<FakeConnection(int)> &make)
    {
        const int first = nextSlot;
        for (int i = 0; i < count; ++i) {
            FakeConnection c = make(i);
            c.ip = ip;
            add(c);
        }
        return first;
    }
    void replace(int slot, std::uint32_t ip)
    {
        std::erase(slotsAt[connections[slot].ip], slot);
        if (slotsAt[connections[slot].ip].empty())
            slotsAt.erase(connections[slot].ip);
        connections[slot] = of(ip);
        slotsAt[ip].push_back(slot);
    }
    Decision admit(std::uint32_t ip, bool freePlace, bool shortOfDescriptors = false)
    {
        lifeAskedOf.clear();
        const vp::admission::Table view{
            slotsAt,
            [this](int slot) {
                const FakeConnection &c = connections.at(slot);
                return vp::admission::Seat{c.ending, c.use, c.unansweredLimit};
            },
            [this](int slot) { return connections.at(slot).scanWaiting; },
            [this](int slot) {
                lifeAskedOf.push_back(slot);
                return connections.at(slot).life;
            }};
        return vp::admission::admit(view, ip, freePlace, shortOfDescriptors);
    }
};

constexpr std::uint32_t A = 1, B = 2, C = 3;

FakeConnection liveInUse(int i)
{
    return {0, usedTwice(1000 + i, 2000 + i)};
}
FakeConnection idle(int)
{
    return {};
}

Decision take(int slot)
{
    return {Decision::Kind::Take, slot};
}
const Decision Refuse{Decision::Kind::Refuse, -1};
const Decision FreePlace{Decision::Kind::FreePlace, -1};

struct AdmitCase
{
    const char *name;
    std::function<void(FakeTable &)> build;
    std::uint32_t newcomer;
    bool freePlace;
    bool shortOfDescriptors;
    Decision expected;
    std::size_t lifeReads;
};

void PrintTo(const AdmitCase &c, std::ostream *os)
{
    *os << c.name;
}

const AdmitCase AdmitCases[] = {
    // 1: room at the address and in the table.
    {"free_place_is_given", [](FakeTable &t) { t.addMany(A, 31, liveInUse); }, A, true, false, FreePlace, 0},
    {"free_place_for_a_new_address", [](FakeTable &t) { t.addMany(B, 32, idle); }, A, true, false, FreePlace, 0},
    // 2 and 3: an address at its share makes room only among its own connections.
    {"at_its_share_all_live_is_busy", [](FakeTable &t) { t.addMany(A, 32, liveInUse); }, A, true, false, Refuse, 32},
    {"at_its_share_one_closing_anyway",
     [](FakeTable &t) { t.addMany(A, 32, [](int i) { FakeConnection c = liveInUse(i); c.ending = i == 5; return c; }); },
     A, true, false, take(5), 5},
    {"at_its_share_one_reset",
     [](FakeTable &t) { t.addMany(A, 32, [](int i) { FakeConnection c = liveInUse(i); c.life = i == 9 ? reset() : live(); return c; }); },
     A, true, false, take(9), 10},
    {"at_its_share_one_left_twenty_unanswered",
     [](FakeTable &t) { t.addMany(A, 32, [](int i) { FakeConnection c = idle(i); c.life = unansweredFor(i == 30 ? 20 : 19); return c; }); },
     A, true, false, take(30), 31},
    {"at_its_share_nineteen_unanswered_is_not_enough",
     [](FakeTable &t) { t.addMany(A, 32, [](int i) { FakeConnection c = idle(i); c.life = unansweredFor(19); return c; }); },
     A, true, false, Refuse, 32},
    {"at_its_share_gone_but_a_scan_waits",
     [](FakeTable &t) { t.addMany(A, 32, [](int i) { FakeConnection c = idle(i); c.life = unansweredFor(i == 3 ? 40 : 0); c.scanWaiting = i == 3; return c; }); },
     A, true, false, Refuse, 32},
    {"at_its_share_a_connection_with_a_limit_of_its_own",
     [](FakeTable &t) { t.addMany(A, 32, [](int i) { FakeConnection c = idle(i); c.life = unansweredFor(3); c.unansweredLimit = i == 7 ? 3 : 20; return c; }); },
     A, true, false, take(7), 8},
    {"at_its_share_in_a_full_table_takes_no_other_address",
     [](FakeTable &t) { t.addMany(A, 32, liveInUse); t.addMany(B, 20, idle); }, A, false, false, Refuse, 32},
    {"at_its_share_short_of_descriptors_likewise",
     [](FakeTable &t) { t.addMany(A, 32, liveInUse); t.addMany(B, 20, idle); }, A, true, true, Refuse, 32},
    // 2 before sharing: its own connection found gone goes first.
    {"full_table_its_own_gone_first",
     [](FakeTable &t) {
         t.add({A, usedOnce(5), unansweredFor(25)});
         t.addMany(B, 10, idle);
     },
     A, false, false, take(0), 1},
    // 4
    {"full_table_a_connection_closing_anyway_the_lowest_first",
     [](FakeTable &t) {
         t.add({A, usedOnce(5)});
         t.addMany(B, 4, idle);
         t.addMany(C, 4, liveInUse);
         t.connections[7].ending = true;
         t.connections[3].ending = true;
     },
     A, false, false, take(3), 1},
    // 5: not in use first: the longest silent of the address holding most of them, at least two more.
    {"full_table_longest_silent_not_in_use_of_the_address_holding_most",
     [](FakeTable &t) {
         const std::uint32_t bSilence[] = {100, 500, 300}, cSilence[] = {10, 900, 900, 50, 20};
         for (const std::uint32_t ms : bSilence)
             t.add({B, {}, live(ms)});
         for (const std::uint32_t ms : cSilence)
             t.add({C, {}, live(ms)});
     },
     A, false, false, take(4), 5},
    {"full_table_two_more_not_one",
     [](FakeTable &t) {
         t.add(of(A));
         t.addMany(B, 2, idle);
         t.addMany(C, 20, liveInUse);
     },
     A, false, false, Refuse, 1},
    {"full_table_not_in_use_counted_but_only_those_with_no_scan_waiting_go",
     [](FakeTable &t) {
         t.add({B, {}, live(9000), true});
         t.add({B, {}, live(10), false});
         t.add({B, {}, live(8000), true});
     },
     A, false, false, take(1), 1},
    {"full_table_not_in_use_all_scanning_and_terminals_in_use_stay",
     [](FakeTable &t) {
         t.addMany(B, 3, [](int) { FakeConnection c; c.scanWaiting = true; return c; });
         t.addMany(C, 10, liveInUse);
     },
     A, false, false, Refuse, 0},
    {"full_table_one_not_in_use_elsewhere_keeps_every_terminal_in_use",
     [](FakeTable &t) {
         t.add(of(B));
         t.addMany(C, 30, liveInUse);
     },
     A, false, false, Refuse, 0},
    {"short_of_descriptors_with_a_free_slot_shares_the_table",
     [](FakeTable &t) { t.addMany(B, 3, idle); },
     A, true, true, take(0), 3},
    // 6
    {"full_table_its_own_not_in_use_takes_nothing_in_use",
     [](FakeTable &t) {
         t.add(of(A));
         t.addMany(B, 10, liveInUse);
     },
     A, false, false, Refuse, 1},
    // 7: the least in use, by its last two answers, the earlier first.
    {"full_table_all_in_use_the_least_in_use_goes",
     [](FakeTable &t) {
         t.add({B, usedTwice(300, 900)});
         t.add({B, usedTwice(200, 950)});
         t.add({C, usedTwice(250, 260)});
         t.add({C, usedTwice(400, 500)});
     },
     A, false, false, take(1), 0},
    {"one_scan_answered_is_less_in_use_than_two_however_recent",
     [](FakeTable &t) {
         t.add({B, usedTwice(1, 2)});
         t.add({B, usedOnce(5000)});
         t.add({B, usedTwice(3, 4)});
     },
     A, false, false, take(1), 0},
    {"of_two_answered_once_the_earlier",
     [](FakeTable &t) {
         t.add({B, usedOnce(700)});
         t.add({B, usedOnce(600)});
     },
     A, false, false, take(1), 0},
    {"least_in_use_skips_one_whose_scan_waits",
     [](FakeTable &t) {
         t.add({B, usedOnce(10), live(), true});
         t.add({B, usedOnce(20)});
         t.add({B, usedTwice(1, 2)});
     },
     A, false, false, take(1), 0},
    {"least_in_use_only_from_addresses_two_more_than_the_newcomers",
     [](FakeTable &t) {
         t.add({A, usedTwice(900, 901)});
         t.add({A, usedTwice(902, 903)});
         t.addMany(B, 3, [](int i) { return FakeConnection{0, usedTwice(1 + i, 2 + i)}; });
         t.addMany(C, 4, [](int i) { return FakeConnection{0, usedTwice(100 + i, 200 + i)}; });
     },
     A, false, false, take(5), 2},
    {"least_in_use_must_be_less_in_use_than_every_one_of_the_newcomers",
     [](FakeTable &t) {
         t.add({A, usedTwice(1, 2)});
         t.addMany(B, 5, [](int i) { return FakeConnection{0, usedTwice(100 + i, 200 + i)}; });
     },
     A, false, false, Refuse, 1},
    {"an_address_of_one_connection_each_gives_nothing_to_a_new_one",
     [](FakeTable &t) {
         for (std::uint32_t ip = 100; ip < 164; ++ip)
             t.add({ip, usedOnce(int(ip))});
     },
     A, false, false, Refuse, 0},
};

class AdmissionRuleTest : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(AdmissionRuleTest, DecidesAsTheProtocolSays)
{
    const AdmitCase &c = GetParam();
    FakeTable table;
    c.build(table);
    EXPECT_EQ(table.admit(c.newcomer, c.freePlace, c.shortOfDescriptors), c.expected);
    EXPECT_EQ(table.lifeAskedOf.size(), c.lifeReads) << "each read of a connection's life is a system call";
}

INSTANTIATE_TEST_SUITE_P(Cases, AdmissionRuleTest, ::testing::ValuesIn(AdmitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A flood of newcomers refused costs one read of a connection's life per connection of the newcomer's own
// address, and none of other addresses' unless a place is found among them.
TEST(AdmissionRule, ARefusedNewcomerReadsTheLifeOfItsOwnAddressOnly)
{
    FakeTable table;
    for (std::uint32_t ip = 10; ip < 42; ++ip)
        table.addMany(ip, 32, liveInUse);
    EXPECT_EQ(table.admit(10, false), Refuse);
    EXPECT_EQ(table.lifeAskedOf.size(), 32u);
    EXPECT_TRUE(std::all_of(table.lifeAskedOf.begin(), table.lifeAskedOf.end(), [](int slot) { return slot < 32; }));
    table.admit(500, false); // a new address, every terminal more in use than nothing at all of its own: a take
    EXPECT_TRUE(table.lifeAskedOf.empty());
}

std::size_t sumOfSquares(const FakeTable &t, const std::function<bool(const FakeConnection &)> &counted)
{
    std::size_t sum = 0;
    for (const auto &[ip, slots] : t.slotsAt) {
        const auto n = std::size_t(std::count_if(slots.begin(), slots.end(), [&](int slot) { return counted(t.connections.at(slot)); }));
        sum += n * n;
    }
    return sum;
}

// A full table whose terminals keep scanning, and newcomers from addresses in it and from new ones, whatever
// they scan: each take lowers a sum of squares (of the connections not in use per address when one of those
// goes, of the connections per address when one in use goes), so the takes come to an end.
TEST(AdmissionRule, RepeatedTakesComeToAnEnd)
{
    constexpr int Slots = 96;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        FakeTable table;
        const auto notInUse = [](const FakeConnection &c) { return !c.use.inUse(); };
        const auto any = [](const FakeConnection &) { return true; };
        int clock = 1;
        while (table.nextSlot < Slots) {
            const std::uint32_t ip = 1 + rng() % 6;
            if (table.slotsAt[ip].size() < proto::MaxConnectionsPerAddress) {
                FakeConnection c = of(ip);
                if (rng() % 3 != 0)
                    c.use.answered(at(clock++));
                table.add(c);
            }
        }
        const std::size_t bound = sumOfSquares(table, notInUse) / 2 + std::size_t(Slots) * Slots / 2;
        std::size_t takes = 0;
        const auto newcomer = [&](std::uint32_t ip, bool answeredAtOnce) {
            const std::size_t notInUseBefore = sumOfSquares(table, notInUse);
            const std::size_t heldBefore = sumOfSquares(table, any);
            const Decision d = table.admit(ip, false);
            EXPECT_NE(d.kind, Decision::Kind::FreePlace);
            if (d.kind != Decision::Kind::Take)
                return false;
            const bool tookOneInUse = table.connections.at(d.slot).use.inUse();
            table.replace(d.slot, ip);
            if (tookOneInUse)
                EXPECT_LE(sumOfSquares(table, any) + 2, heldBefore) << "seed " << seed;
            else
                EXPECT_LE(sumOfSquares(table, notInUse) + 2, notInUseBefore) << "seed " << seed;
            if (answeredAtOnce)
                table.connections[d.slot].use.answered(at(clock++));
            ++takes;
            return true;
        };
        // Newcomers from 9 addresses, 3 of them not in the table; the terminals in it keep scanning.
        for (int step = 0; step < 3000; ++step) {
            if (rng() % 2 == 0) {
                auto it = table.connections.begin();
                std::advance(it, rng() % table.connections.size());
                it->second.use.answered(at(clock++));
            }
            newcomer(1 + rng() % 9, rng() % 2 == 0);
        }
        // Then each address tries again, in turns, every connection taken answered at once (the soonest the
        // next take may come), until a turn passes without a take.
        bool took = true;
        for (std::size_t turn = 0; took && turn <= bound; ++turn) {
            took = false;
            for (std::uint32_t ip = 1; ip <= 9; ++ip)
                took = newcomer(ip, true) || took;
        }
        EXPECT_FALSE(took) << "seed " << seed;
        EXPECT_LE(takes, bound) << "seed " << seed;
        for (const auto &[ip, slots] : table.slotsAt)
            EXPECT_LE(slots.size(), proto::MaxConnectionsPerAddress);
    }
}

} // namespace
