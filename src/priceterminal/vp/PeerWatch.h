#pragma once
// Whether a terminal is still there, as its connection's TCP shows it. A terminal that vanished (power cut,
// pulled cable, behind a router that booted again and drops what it no longer knows) says nothing; what
// shows it gone is transmissions of ours left unanswered, counted, never seconds of silence (an answer that
// a few lost round trips keep unacknowledged is silent for long). The rules are plain functions of a
// TcpReading; the settings below act on a socket. The rules themselves: src/priceterminal/PROTOCOL.md,
// "Finding a terminal gone"; the odds and the measurements behind the numbers: bench/quelvar/NOTES.md.
#include "platform/net/TcpLink.h"
#include "priceterminal/vp/Protocol.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace vp {

// How soon a connection whose terminal vanished without a word is found dead and closed, or taken as gone
// for a newcomer.
struct DeadPeerTimings
{
    int idleSeconds = protocol::KeepaliveIdleSeconds;
    int intervalSeconds = protocol::KeepaliveIntervalSeconds;
    int probes = protocol::KeepaliveProbes;
    unsigned unacknowledgedMs = protocol::UnacknowledgedMs;
    // Transmissions (probes, or retransmissions of data in flight) left unanswered in a row, a second apart
    // while newcomers keep coming, before a connection is taken as gone.
    int unansweredProbes = protocol::UnansweredProbes;
};

// TCP's counts of keepalive probes and of retransmissions when the terminal's data last came: what was sent
// before that is not left unanswered, whatever TCP counts.
struct HeardCounts
{
    unsigned probes = 0;
    unsigned retransmits = 0;

    bool operator==(const HeardCounts &) const = default;
};

// What TCP has seen of a connection's terminal lately.
struct PeerLife
{
    bool ended = false;         // reset or ended: no longer established (or nothing could be read)
    std::uint32_t silentMs = 0; // since the last data or acknowledgement from the terminal
    unsigned unanswered = 0;    // transmissions of ours in a row since the terminal was last heard from
    HeardCounts heard;          // the counts to remember from now on

    bool operator==(const PeerLife &) const = default;
};

// The life a reading shows, given the counts remembered from when the terminal was last heard from; none read
// (not a TCP socket any more) is a connection ended.
PeerLife lifeOf(const std::optional<platform::net::TcpReading> &reading, HeardCounts heard);
// The counts to remember when the terminal's data comes.
HeardCounts heardFrom(const platform::net::TcpReading &reading);
// Taken as gone: UnansweredProbes transmissions in a row left unanswered, and no scan of it waiting (a
// terminal whose scan waits has been heard from, and its scan is never lost for a newcomer).
bool takenAsGone(const PeerLife &life, bool scanWaiting, int unansweredLimit);
// Whether the connection received a segment that TCP took neither as data nor as an acknowledgement since the
// last look, `msSinceLook` ago, when TCP counted `seenBefore` segments received (none: not looked at yet):
// most likely a connection request from the very port pair of this connection.
bool strayArrived(const platform::net::TcpReading &now, std::optional<unsigned> seenBefore, std::uint32_t msSinceLook);

// All the server keeps of one connection's probing.
struct Probing
{
    DeadPeerTimings timings;    // its keepalive, as set when it was admitted
    int retransmitPauseMs = 0;  // its longest pause between retransmissions, as the system set it
    HeardCounts heard;
    // Whether its keepalive runs fast, a probe a second without a break, to find out whether the terminal is
    // still there; and until when it goes on doing so.
    bool fast = false;
    std::chrono::steady_clock::time_point until{};
    // What TCP had received on it, in segments, at the last look for segments it did not take, and when.
    std::optional<unsigned> segmentsSeen;
    std::chrono::steady_clock::time_point segmentsSeenAt{};
};

// When the server last did each of its looks that run at a fixed rate, however busy it is: an address's
// connections probed again (at most once a second, however many newcomers are told BUSY there), and every
// connection looked at, for segments TCP did not take and, while probed, for one gone.
struct ProbeSchedule
{
    std::unordered_map<std::uint32_t, std::chrono::steady_clock::time_point> addressProbedAt;
    std::chrono::steady_clock::time_point lookedAt{};

    // Whether a look last done at `last` is due at `now` (never done is due); if so, `last` becomes `now`.
    static bool due(std::chrono::steady_clock::time_point &last, std::chrono::steady_clock::time_point now,
                    std::chrono::steady_clock::duration every);
};

// TCP finds out by itself that a terminal has vanished, which would otherwise keep its connection, and its
// place, until the server stops. Returns the probing the connection starts with.
Probing watchForDeadPeer(int fd, const DeadPeerTimings &timings);
// A probe now, then a probe a second; data in flight retransmitted about as often instead of backing off.
void probeFast(int fd);
// Back to the connection's normal keepalive and retransmissions.
void probeAsUsual(int fd, const Probing &probing);

} // namespace vp
