#include "priceterminal/vp/PeerWatch.h"

#include <algorithm>
#include <limits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vp {
namespace {

// TCP keeps its times of the last data and acknowledgement in ticks of a few milliseconds.
constexpr std::uint32_t TcpTickSlackMs = 20;

// While probed, a little over the probes' second: the first retransmissions come sooner (0.2, 0.4 and 0.8 s
// apart on a short link), so that data in flight goes through its unanswered transmissions in about the time
// the probes of an idle connection take, never sooner.
constexpr int RetransmitAtLeastEveryMs = 1200;

} // namespace

// From TCP_INFO, as Linux keeps it: `probes` counts the keepalive probes sent since an acknowledgement last
// came, sent only while nothing of ours is in flight (`unacked` 0); with data in flight, `retransmits` counts
// its retransmissions on time-out (tail loss probes are not counted: fewer, never more, than were sent), back
// to 0 once the terminal acknowledges new data. Both go back to 0 with an acknowledgement TCP processes, but a
// data segment that acknowledges nothing new takes TCP's fast path and leaves them as they were: a terminal
// that scans after probes it missed has been heard from all the same, so what was counted when its data came
// is taken off. A count lower than that has started again since, and is counted whole from then on. The last
// transmission is not counted: its answer may still be on its way.
PeerLife lifeOf(const std::optional<platform::net::TcpReading> &reading, HeardCounts heard)
{
    if (!reading)
        return {true, std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<unsigned>::max(), heard};
    const auto since = [](unsigned count, unsigned &whenHeard) {
        if (count < whenHeard)
            whenHeard = 0;
        return count - whenHeard;
    };
    const unsigned probes = since(reading->probes, heard.probes);
    const unsigned sent = probes + (reading->unacked > 0 ? since(reading->retransmits, heard.retransmits) + 1u : 0u);
    return {!reading->is(platform::net::TcpState::Established), std::min(reading->lastDataRecvMs, reading->lastAckRecvMs),
            sent > 0 ? sent - 1 : 0, heard};
}

HeardCounts heardFrom(const platform::net::TcpReading &reading)
{
    return {reading.probes, reading.retransmits};
}

bool takenAsGone(const PeerLife &life, bool scanWaiting, int unansweredLimit)
{
    return !scanWaiting && life.unanswered >= unsigned(unansweredLimit);
}

// TCP's times count from the terminal's last data or acknowledgement: one older than the last look means that
// whatever was counted since was taken as neither.
bool strayArrived(const platform::net::TcpReading &now, std::optional<unsigned> seenBefore, std::uint32_t msSinceLook)
{
    return now.segmentsIn && seenBefore && *now.segmentsIn != *seenBefore &&
           std::min(now.lastDataRecvMs, now.lastAckRecvMs) > msSinceLook + TcpTickSlackMs;
}

bool ProbeSchedule::due(std::chrono::steady_clock::time_point &last, std::chrono::steady_clock::time_point now,
                        std::chrono::steady_clock::duration every)
{
    if (last != std::chrono::steady_clock::time_point{} && now - last < every)
        return false;
    last = now;
    return true;
}

Probing watchForDeadPeer(int fd, const DeadPeerTimings &t)
{
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &t.idleSeconds, sizeof t.idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &t.intervalSeconds, sizeof t.intervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &t.probes, sizeof t.probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &t.unacknowledgedMs, sizeof t.unacknowledgedMs);
    Probing probing;
    probing.timings = t;
    probing.retransmitPauseMs = platform::net::retransmissionCap(fd);
    return probing;
}

// A probe sent now is answered at once by a terminal that is on, and by a terminal that has rebooted (its old
// connection unknown to it) with a reset, which ends the connection: setting the idle time to 1 s on a
// connection idle for longer sends a keepalive probe at once. Linux still ends the connection only after the
// full time-out without a word, so a probe that goes unanswered never cuts a terminal. Data in flight (an
// answer, a greeting) stops the keepalive probes; its retransmissions take their place, about a second apart
// instead of doubling up to minutes (kernels that take the cap), so a connection left with data
// unacknowledged shows itself gone about as soon as an idle one, through as many transmissions unanswered.
void probeFast(int fd)
{
    const int soon = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &soon, sizeof soon);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &soon, sizeof soon);
    platform::net::capRetransmissions(fd, RetransmitAtLeastEveryMs);
}

// Setting the idle time again restarts its timer, which would cancel a probe not sent yet: done only once the
// probing has ended.
void probeAsUsual(int fd, const Probing &probing)
{
    const DeadPeerTimings &t = probing.timings;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &t.intervalSeconds, sizeof t.intervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &t.idleSeconds, sizeof t.idleSeconds);
    if (probing.retransmitPauseMs > 0)
        platform::net::capRetransmissions(fd, probing.retransmitPauseMs);
}

} // namespace vp
