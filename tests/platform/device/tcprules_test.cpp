// The network printer's rules as tables: what each reading of the connection leads to. The socket and link tests
// (device_test.cpp) show the same rules end to end.
#include "platform/device/TcpRules.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

using namespace platform::device::tcp;
using platform::net::TcpReading;
using platform::net::TcpState;

namespace {

// Turns a step into words so that EXPECT_STREQ prints both sides readably when a case fails. The
// texts stand in for the steps in the comparison, so they must stay distinct: a step added to the
// enum needs a line of its own here, since two that fell through to "?" would compare equal.
const char *stepName(Step s)
{
    // No default label, so a compiler that checks switches over enums can report a step left out.
    switch (s) {
    case Step::GoOn: return "segue";
    case Step::Wait: return "espera";
    case Step::ConnectAgain: return "conecta de novo";
    case Step::EndOurSide: return "encerra o nosso lado";
    case Step::Done: return "feita";
    case Step::Closed: return "fechou a conexão";
    case Step::Vanished: return "não respondeu";
    case Step::TimedOut: return "tempo esgotado";
    case Step::SendError: return "erro ao enviar";
    }
    return "?";
}

// A reading of a connection the printer holds, mid-print, with nothing amiss; each case changes what it names.
Reading live(Phase phase)
{
    // The fields not set below keep Reading's own defaults, and the tables lean on them: a case
    // that needs a closed connection, room in the queue, unanswered transmissions or a time-out
    // sets it itself.
    Reading r;
    r.phase = phase;
    // Something already went out on this connection, so a reset may have cost part of the print.
    // The cases of a connection not yet used turn this off.
    r.carried = true;
    // Bytes written but not acknowledged; what counts is that it is not zero. A case where the
    // printer took everything has to set 0, or its close reads as a loss.
    r.outstanding = 4096;
    // Well under the 1000 ms at which a reset stops counting as a loss, so a case about a late
    // reset must raise it.
    r.quietMs = 50;
    return r;
}

} // namespace

// Changes a live reading one case at a time and compares the step nextStep gives. The same event
// leads to different steps by phase, which is why closes and resets come back under several of
// them.
TEST(TcpRulesTest, EachReadingGivesOneStep)
{
    struct Case
    {
        const char *name;
        Reading r;
        Step step;
    };
    // The parameter is auto because each lambda in the table has a type of its own. The change is
    // made to a fresh reading, so no case sees what another one set.
    const auto with = [](Phase phase, auto change) {
        Reading r = live(phase);
        change(r);
        return r;
    };
    using P = Phase;
    // Where two conditions meet, the table fixes which wins: 15 unanswered together with the
    // time-out gives Vanished, not TimedOut. With nothing outstanding, a reset after 300 ms while
    // sending is Closed, but after 2500 ms it is ConnectAgain. Once our end is sent the quiet time
    // no longer excuses a reset: even 60000 ms gives Closed. There the time-out counts only while
    // our end is unacknowledged (outstanding 1); after that, only handedOver ends the wait on a
    // printer that keeps the connection open.
    const Case cases[] = {
        // Bytes to send: only to a connection the printer holds.
        {"sending, held", with(P::Sending, [](Reading &) {}), Step::GoOn},
        {"sending, no connection yet or its print ended", with(P::Sending, [](Reading &r) { r.open = false; }), Step::ConnectAgain},
        {"sending, none could be made again", with(P::Sending, [](Reading &r) { r.open = false; r.connectedAgain = true; }), Step::Closed},
        {"sending, made again but ended", with(P::Sending, [](Reading &r) { r.connectedAgain = true; r.peer = Peer::Closed; r.outstanding = 0; }), Step::Closed},
        {"sending, closed idle with everything taken", with(P::Sending, [](Reading &r) { r.peer = Peer::Closed; r.outstanding = 0; }), Step::ConnectAgain},
        {"sending, closed with bytes not taken", with(P::Sending, [](Reading &r) { r.peer = Peer::Closed; }), Step::Closed},
        {"sending, reset while taking the last job in", with(P::Sending, [](Reading &r) { r.peer = Peer::Reset; r.outstanding = 0; r.quietMs = 300; }), Step::Closed},
        {"sending, reset idle", with(P::Sending, [](Reading &r) { r.peer = Peer::Reset; r.outstanding = 0; r.quietMs = 2500; }), Step::ConnectAgain},
        {"sending, reset before any byte", with(P::Sending, [](Reading &r) { r.peer = Peer::Reset; r.carried = false; r.outstanding = 0; r.quietMs = 0; }), Step::ConnectAgain},
        {"sending, given up by the system", with(P::Sending, [](Reading &r) { r.peer = Peer::Gone; }), Step::Vanished},
        // The connection's queue is full.
        {"room: none yet", with(P::Room, [](Reading &) {}), Step::Wait},
        {"room: there", with(P::Room, [](Reading &r) { r.room = true; }), Step::GoOn},
        {"room: printer closed", with(P::Room, [](Reading &r) { r.peer = Peer::Closed; r.outstanding = 0; }), Step::Closed},
        {"room: printer reset", with(P::Room, [](Reading &r) { r.peer = Peer::Reset; r.quietMs = 5000; }), Step::Closed},
        {"room: given up", with(P::Room, [](Reading &r) { r.peer = Peer::Gone; }), Step::Vanished},
        {"room: 14 unanswered", with(P::Room, [](Reading &r) { r.unanswered = 14; }), Step::Wait},
        {"room: 15 unanswered", with(P::Room, [](Reading &r) { r.unanswered = 15; }), Step::Vanished},
        {"room: nothing taken for the time-out", with(P::Room, [](Reading &r) { r.timedOut = true; }), Step::TimedOut},
        {"room: 15 unanswered by the time-out", with(P::Room, [](Reading &r) { r.unanswered = 15; r.timedOut = true; }), Step::Vanished},
        // Every byte written: the printer acknowledges them, however slowly.
        {"all written, nothing sent on this connection", with(P::AllTaken, [](Reading &r) { r.carried = false; }), Step::Done},
        {"all written, the print ended already", with(P::AllTaken, [](Reading &r) { r.open = false; }), Step::Done},
        {"all written, bytes on their way", with(P::AllTaken, [](Reading &) {}), Step::Wait},
        {"all written, all acknowledged", with(P::AllTaken, [](Reading &r) { r.outstanding = 0; }), Step::EndOurSide},
        {"all written, closed having everything", with(P::AllTaken, [](Reading &r) { r.peer = Peer::Closed; r.outstanding = 0; }), Step::Done},
        {"all written, closed with bytes not taken", with(P::AllTaken, [](Reading &r) { r.peer = Peer::Closed; }), Step::Closed},
        {"all written, reset as it took them in", with(P::AllTaken, [](Reading &r) { r.peer = Peer::Reset; r.outstanding = 0; r.quietMs = 200; }), Step::Closed},
        {"all written, reset long after taking them", with(P::AllTaken, [](Reading &r) { r.peer = Peer::Reset; r.outstanding = 0; r.quietMs = 1500; }), Step::Done},
        {"all written, given up", with(P::AllTaken, [](Reading &r) { r.peer = Peer::Gone; r.outstanding = 0; }), Step::Vanished},
        {"all written, 15 unanswered", with(P::AllTaken, [](Reading &r) { r.unanswered = 15; }), Step::Vanished},
        {"all written, nothing taken for the time-out", with(P::AllTaken, [](Reading &r) { r.timedOut = true; }), Step::TimedOut},
        // Our end sent.
        {"our end: printer closed", with(P::PeerEnd, [](Reading &r) { r.peer = Peer::Closed; r.outstanding = 0; }), Step::Done},
        {"our end: printer reset, however long after", with(P::PeerEnd, [](Reading &r) { r.peer = Peer::Reset; r.outstanding = 0; r.quietMs = 60000; }), Step::Closed},
        {"our end: given up", with(P::PeerEnd, [](Reading &r) { r.peer = Peer::Gone; r.outstanding = 1; }), Step::Vanished},
        {"our end: not acknowledged yet", with(P::PeerEnd, [](Reading &r) { r.outstanding = 1; }), Step::Wait},
        {"our end: 15 unanswered", with(P::PeerEnd, [](Reading &r) { r.outstanding = 1; r.unanswered = 15; }), Step::Vanished},
        {"our end: not acknowledged for the time-out", with(P::PeerEnd, [](Reading &r) { r.outstanding = 1; r.timedOut = true; }), Step::TimedOut},
        {"our end: acknowledged, the printer still holding", with(P::PeerEnd, [](Reading &r) { r.outstanding = 0; r.timedOut = true; }), Step::Wait},
        {"our end: acknowledged, held past the hand-over", with(P::PeerEnd, [](Reading &r) { r.outstanding = 0; r.handedOver = true; }), Step::Done},
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide those after it; the name tells
    // which one failed.
    for (const Case &c : cases)
        EXPECT_STREQ(stepName(nextStep(c.r)), stepName(c.step)) << c.name;
}

// Sorts the errno of a failed send: an interrupted call goes on, a full queue waits, and an error
// that tells of the connection's end gives Vanished or Closed. The remaining errors listed become
// SendError, with no claim about the printer.
TEST(TcpRulesTest, ASendTheSystemRefusesGivesOneStep)
{
    struct Case
    {
        int err;
        // EAGAIN and EWOULDBLOCK are one value on Linux, but POSIX lets them differ, so both are
        // listed.
        Step step;
    } cases[] = {
        {EINTR, Step::GoOn},       {EAGAIN, Step::Wait},     {EWOULDBLOCK, Step::Wait}, {ETIMEDOUT, Step::Vanished},
        {EPIPE, Step::Closed},     {ECONNRESET, Step::Closed}, {ENOBUFS, Step::SendError}, {EHOSTUNREACH, Step::SendError},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(stepName(afterSendError(c.err)), stepName(c.step)) << c.err;
}

TEST(TcpRulesTest, HowAConnectionEndedAndWhatWasLost)
{
    // No error means the printer ended the connection in the orderly way.
    EXPECT_EQ(peerByError(0), Peer::Closed);
    EXPECT_EQ(peerByError(ECONNRESET), Peer::Reset);
    // A broken pipe is read as a reset, not as an orderly close.
    EXPECT_EQ(peerByError(EPIPE), Peer::Reset);
    for (int gone : {ETIMEDOUT, EHOSTUNREACH, ENETUNREACH})
        EXPECT_EQ(peerByError(gone), Peer::Gone) << gone;

    // After a close, only unacknowledged bytes mean a loss: 0 outstanding is none, 1 is a loss
    // even after 5000 ms. After a reset, acknowledged bytes count as lost too unless the
    // connection had been quiet for a whole second: 999 ms is a loss, 1000 ms is not. With bytes
    // outstanding, no quiet time helps a reset.
    struct Case
    {
        Peer peer;
        int outstanding;
        long long quietMs;
        bool lost;
    } cases[] = {
        {Peer::Closed, 0, 0, false},   {Peer::Closed, 1, 5000, true}, {Peer::Reset, 0, 999, true},
        {Peer::Reset, 0, 1000, false}, {Peer::Reset, 9, 60000, true}, {Peer::Gone, 0, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printLost(c.peer, c.outstanding, c.quietMs), c.lost) << int(c.peer) << " " << c.outstanding << " " << c.quietMs;
}

// The count of transmissions left unanswered, from what the system tells of the connection.
TEST(TcpRulesTest, TransmissionsLeftUnanswered)
{
    // Retransmissions count in full, while the latest window probe is left out because its answer
    // may still come: 6 probes give 5. At the end that allowance goes only if the state is Close,
    // so 15 probes give 14 by the first count and 15 by the second. State 0 means nothing was
    // read, so its 9 and 9 count for nothing.
    struct Case
    {
        std::uint8_t state, retransmits, probes;
        int unansweredNow, atTheEnd;
    } cases[] = {
        {0, 9, 9, 0, 0},                                   // nothing read
        {std::uint8_t(TcpState::Established), 0, 0, 0, 0},
        {std::uint8_t(TcpState::Established), 3, 0, 3, 3}, // retransmissions of bytes in flight
        {std::uint8_t(TcpState::Established), 0, 1, 0, 0}, // the first window probe waits for its answer
        {std::uint8_t(TcpState::Established), 0, 6, 5, 5},
        {std::uint8_t(TcpState::SynSent), 4, 0, 4, 4},
        {std::uint8_t(TcpState::Close), 0, 15, 14, 15},     // the system gave the connection up at the fifteenth probe
        {std::uint8_t(TcpState::Close), 15, 0, 15, 15},
    };
    for (const Case &c : cases) {
        // A new reading for each case, so the fields not set here stay at their defaults.
        TcpReading info;
        info.state = c.state;
        info.retransmits = c.retransmits;
        info.probes = c.probes;
        // The int casts make the message show numbers: a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(unanswered(info), c.unansweredNow) << int(c.state) << " " << int(c.retransmits) << " " << int(c.probes);
        EXPECT_EQ(unansweredAtTheEnd(info), c.atTheEnd) << int(c.state) << " " << int(c.retransmits) << " " << int(c.probes);
    }
}

TEST(TcpRulesTest, ConnectingCountsTheSyns)
{
    // The expected fields cover the whole outcome: err stays 0 unless the attempt failed, and the
    // unanswered count is 0 while it merely waits, even with 3 SYNs repeated.
    struct Case
    {
        const char *name;
        // In order: whether the attempt ended, its errno, the SYNs repeated, whether the write
        // time-out passed, then the lookups unanswered before this attempt and in it. Lookups add
        // up across attempts: 9 and 3 make 12, so it tries again; 12 and 3 make 15, so it fails
        // with nobody at the address. Past the write time-out it fails sooner, at 3 and 3. When
        // the system gives up, at least 15 are reported, so 7 becomes 15 but 15 becomes 16. Our
        // own time-out reports at least 1.
        Attempt a;
        AttemptStep::Kind kind;
        int err, unanswered;
        bool nobodyAtTheAddress;
    } cases[] = {
        {"waiting", {false, 0, 3, false}, AttemptStep::Wait, 0, 0, false},
        {"connected", {true, 0, 2, false}, AttemptStep::Connected, 0, 0, false},
        {"refused", {true, ECONNREFUSED, 0, false}, AttemptStep::Failed, ECONNREFUSED, 0, false},
        {"given up by the system", {true, ETIMEDOUT, 7, false}, AttemptStep::Failed, ETIMEDOUT, 15, false},
        {"given up by the system after ours", {true, ETIMEDOUT, 15, false}, AttemptStep::Failed, ETIMEDOUT, 16, false},
        {"15 unanswered", {false, 0, 15, false}, AttemptStep::Failed, ETIMEDOUT, 15, false},
        {"the write time-out", {false, 0, 0, true}, AttemptStep::Failed, ETIMEDOUT, 1, false},
        {"the write time-out after 5", {false, 0, 5, true}, AttemptStep::Failed, ETIMEDOUT, 5, false},
        // Nobody answered the address's lookups: SYNs that never left are not counted, the lookups are.
        {"3 lookups unanswered", {true, EHOSTUNREACH, 2, false, 0, 3}, AttemptStep::Again, 0, 3, false},
        {"12 in a row", {true, EHOSTUNREACH, 2, false, 9, 3}, AttemptStep::Again, 0, 12, false},
        {"15 in a row", {true, EHOSTUNREACH, 2, false, 12, 3}, AttemptStep::Failed, EHOSTUNREACH, 15, true},
        {"lookups, past the write time-out", {true, EHOSTUNREACH, 0, true, 3, 3}, AttemptStep::Failed, EHOSTUNREACH, 6, true},
        {"answered after lookups unanswered", {true, 0, 2, false, 6, 0}, AttemptStep::Connected, 0, 0, false},
        {"unreachable, no lookup of the address", {true, EHOSTUNREACH, 2, false, 0, 0}, AttemptStep::Failed, EHOSTUNREACH, 2, false},
    };
    for (const Case &c : cases) {
        const AttemptStep s = attemptStep(c.a);
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_EQ(s.err, c.err) << c.name;
        EXPECT_EQ(s.unanswered, c.unanswered) << c.name;
        EXPECT_EQ(s.nobodyAtTheAddress, c.nobodyAtTheAddress) << c.name;
    }
    // Only a time-out with at least one transmission unanswered qualifies.
    EXPECT_TRUE(failedUnanswered(ETIMEDOUT, 3));
    // Unreachable otherwise: a router said so; the SYNs never left.
    EXPECT_FALSE(failedUnanswered(EHOSTUNREACH, 2));
    // A time-out with nothing sent unanswered says nothing about the printer.
    EXPECT_FALSE(failedUnanswered(ETIMEDOUT, 0));
    // A refusal is itself an answer, whatever the count before it.
    EXPECT_FALSE(failedUnanswered(ECONNREFUSED, 4));
}
