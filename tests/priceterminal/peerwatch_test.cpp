// Whether a terminal is still there, read from what TCP tells of its connection, without sockets: the
// transmissions it left unanswered, a connection taken as gone, a segment TCP took as nothing, and the looks
// that run at a fixed rate.
#include "priceterminal/vp/PeerWatch.h"

#include <gtest/gtest.h>

#include <ostream>

#include <limits>

using platform::net::TcpReading;
using vp::HeardCounts;
using vp::PeerLife;

namespace {

// Linux's own numbers for these TCP states. In CLOSE_WAIT the far end has already sent its FIN,
// which is why the half-closed row expects an ended connection even with no transmission
// unanswered.
constexpr std::uint8_t Established = 1;
constexpr std::uint8_t CloseWait = 8;

TcpReading reading(std::uint8_t probes, std::uint8_t retransmits, std::uint32_t unacked, std::uint8_t state = Established)
{
    TcpReading r;
    r.state = state;
    r.probes = probes;
    r.retransmits = retransmits;
    r.unacked = unacked;
    // The acknowledgement is more recent than the data, so a silence of 5000 ms shows that the
    // smaller of the two ages is used. The stray-segment test also builds on these ages and on the
    // count of 10 segments.
    r.lastDataRecvMs = 7000;
    r.lastAckRecvMs = 5000;
    r.segmentsIn = 10;
    return r;
}

struct LifeCase
{
    const char *name;
    TcpReading reading;
    // Input baseline: counts up to these values are treated as answered.
    HeardCounts heard;  // remembered from when the terminal was last heard from
    unsigned unanswered;
    HeardCounts heardAfter;
    bool ended = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LifeCase; a failing case is then printed by name.
void PrintTo(const LifeCase &c, std::ostream *os)
{
    *os << c.name;
}

// With nothing in flight the newest probe is not counted, as its answer may still be coming: 7
// probes with 3 heard give 7 - 3 - 1 = 3. With data in flight the probes count whole and
// retransmissions are added: 3 + 2 = 5. A count below its baseline has started again, so the
// baseline drops to 0: 2 probes against 5 heard give 2 - 0 - 1 = 1. With nothing in flight the
// retransmissions and their baseline are left alone.
const LifeCase LifeCases[] = {
    {"idle_nothing_sent", reading(0, 0, 0), {}, 0, {}},
    {"one_probe_its_answer_may_be_on_its_way", reading(1, 0, 0), {}, 0, {}},
    {"probes_all_but_the_last_unanswered", reading(5, 0, 0), {}, 4, {}},
    {"twenty_probes", reading(20, 0, 0), {}, 19, {}},
    {"twenty_one_probes", reading(21, 0, 0), {}, 20, {}},
    {"probes_before_its_data_came_are_answered", reading(7, 0, 0), {3, 0}, 3, {3, 0}},
    {"probes_started_again_since_its_data_counted_whole", reading(2, 0, 0), {5, 0}, 1, {0, 0}},
    {"data_in_flight_sent_once", reading(0, 0, 1), {}, 0, {}},
    {"data_in_flight_retransmitted", reading(0, 6, 1), {}, 6, {}},
    {"retransmissions_before_its_data_came_are_answered", reading(0, 6, 1), {0, 2}, 4, {0, 2}},
    {"retransmissions_started_again_counted_whole", reading(0, 1, 2), {0, 4}, 1, {0, 0}},
    {"retransmissions_not_read_with_nothing_in_flight", reading(3, 9, 0), {0, 5}, 2, {0, 5}},
    {"probes_stay_counted_while_data_follows_them", reading(3, 2, 1), {}, 5, {}},
    {"half_closed_is_ended", reading(0, 0, 0, CloseWait), {}, 0, {}, true},
};

class PeerLifeTest : public ::testing::TestWithParam<LifeCase> {};

TEST_P(PeerLifeTest, CountsTheTransmissionsLeftUnansweredSinceTheTerminalWasHeardFrom)
{
    const LifeCase &c = GetParam();
    const PeerLife life = vp::lifeOf(c.reading, c.heard);
    EXPECT_EQ(life.unanswered, c.unanswered);
    EXPECT_EQ(life.heard, c.heardAfter);
    EXPECT_EQ(life.ended, c.ended);
    EXPECT_EQ(life.silentMs, 5000u) << "since the later of its last data and its last acknowledgement";
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PeerLifeTest, ::testing::ValuesIn(LifeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PeerLife, NothingReadIsAConnectionEndedAndTakenAsGone)
{
    // Without a reading the remembered counts {4, 2} come back unchanged, and the largest possible
    // count reaches whatever limit is set.
    const PeerLife life = vp::lifeOf(std::nullopt, {4, 2});
    EXPECT_TRUE(life.ended);
    EXPECT_EQ(life.unanswered, std::numeric_limits<unsigned>::max());
    EXPECT_EQ(life.silentMs, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(life.heard, (HeardCounts{4, 2}));
    EXPECT_TRUE(vp::takenAsGone(life, false, 20));
    EXPECT_FALSE(vp::takenAsGone(life, true, 20)) << "a connection with a scan waiting is never taken";
}

TEST(PeerLife, TheCountsHeardAreThoseOfTheReading)
{
    EXPECT_EQ(vp::heardFrom(reading(7, 3, 1)), (HeardCounts{7, 3}));
}

TEST(PeerLife, TakenAsGoneAfterItsLimitOfTransmissionsUnansweredWithNoScanWaiting)
{
    // Only the unanswered count varies here, and reaching the limit is enough. As the newest probe
    // is left out, an idle connection with a limit of 20 is taken at its 21st probe.
    const auto after = [](unsigned unanswered) { return PeerLife{false, 0, unanswered, {}}; };
    EXPECT_FALSE(vp::takenAsGone(after(19), false, 20));
    EXPECT_TRUE(vp::takenAsGone(after(20), false, 20));
    EXPECT_TRUE(vp::takenAsGone(after(21), false, 20));
    EXPECT_FALSE(vp::takenAsGone(after(200), true, 20));
    EXPECT_TRUE(vp::takenAsGone(after(3), false, 3)) << "the limit is the connection's own";
}

TEST(PeerLife, ASegmentTakenAsNeitherDataNorAcknowledgementSinceTheLastLook)
{
    // The last arguments are the segment count at the previous look and the milliseconds since it.
    // A stray needs a grown count and a last taken segment more than 20 ms older than that look:
    // 5000 - 4979 = 21 passes, 5000 - 4980 = 20 does not.
    TcpReading r = reading(0, 0, 0); // last heard from 5 s ago
    EXPECT_FALSE(vp::strayArrived(r, std::nullopt, 1000)) << "not looked at before";
    EXPECT_FALSE(vp::strayArrived(r, 10u, 1000)) << "nothing received since";
    EXPECT_TRUE(vp::strayArrived(r, 9u, 1000)) << "received since, and nothing taken since";
    EXPECT_FALSE(vp::strayArrived(r, 9u, 4980)) << "within TCP's tick of the look: it may have been taken";
    EXPECT_TRUE(vp::strayArrived(r, 9u, 4979));
    r.lastAckRecvMs = 300;
    EXPECT_FALSE(vp::strayArrived(r, 9u, 1000)) << "an acknowledgement taken since the look";
    r.segmentsIn.reset();
    EXPECT_FALSE(vp::strayArrived(r, 9u, 1000)) << "a system that does not count them";
}

TEST(ProbeSchedule, ALookIsDueWhenNeverDoneOrOnceItsPeriodHasPassed)
{
    using namespace std::chrono_literals;
    const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
    // Starts at the clock's epoch, 100 s before t0, so the first look is due at once.
    std::chrono::steady_clock::time_point last{};
    EXPECT_TRUE(vp::ProbeSchedule::due(last, t0, 1s));
    EXPECT_EQ(last, t0);
    // A refusal must leave the stored time alone; if it moved, frequent asking would keep
    // postponing the next look. The period is inclusive: 999 ms is too early, exactly 1 s is due.
    EXPECT_FALSE(vp::ProbeSchedule::due(last, t0 + 999ms, 1s));
    EXPECT_EQ(last, t0);
    EXPECT_TRUE(vp::ProbeSchedule::due(last, t0 + 1s, 1s));
    EXPECT_EQ(last, t0 + 1s);
}

} // namespace
