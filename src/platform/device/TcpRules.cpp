#include "platform/device/TcpRules.h"

#include <algorithm>
#include <cerrno>

namespace platform::device::tcp {

bool printLost(Peer peer, int outstanding, long long quietMs)
{
    if (outstanding > 0)
        return true;
    // A printer that cut the print off resets the connection as it takes the bytes in, its stack having
    // acknowledged every one; a reset long after ended an idle connection.
    return peer == Peer::Reset && quietMs < kGiveUpMs;
}

Step nextStep(const Reading &r)
{
    const bool lost = r.peer != Peer::Open && printLost(r.peer, r.outstanding, r.quietMs);
    switch (r.phase) {
    case Phase::Sending:
        // Printers close connections that stay idle, and a write to a connection the printer already closed
        // still succeeds: the bytes would be lost. The bytes go only to a connection the printer holds; one
        // that ended having taken everything is made again once, one that ended with bytes not taken is not
        // replaced (they were lost), and a connection whose print ended is not used again.
        if (!r.open)
            return r.connectedAgain ? Step::Closed : Step::ConnectAgain;
        if (r.peer == Peer::Open)
            return Step::GoOn;
        if (r.connectedAgain)
            return Step::Closed;
        if (r.peer == Peer::Gone)
            return Step::Vanished;
        return r.carried && lost ? Step::Closed : Step::ConnectAgain;
    case Phase::Room:
        if (r.peer == Peer::Gone)
            return Step::Vanished;
        if (r.peer != Peer::Open)
            return Step::Closed;
        if (r.room)
            return Step::GoOn;
        break;
    case Phase::AllTaken:
        // Done when the printer has acknowledged every byte, however slowly it reads; a printer that ended the
        // connection after acknowledging every byte (an idle connection dropped well after) has them.
        if (!r.open || !r.carried)
            return Step::Done;
        if (r.peer == Peer::Gone)
            return Step::Vanished;
        if (r.peer != Peer::Open)
            return lost ? Step::Closed : Step::Done;
        if (r.outstanding <= 0)
            return Step::EndOurSide;
        break;
    case Phase::PeerEnd:
        // A printer whose stack took the whole print and then vanished never acknowledges our end, while a
        // live one does at once, or once it has room. Once acknowledged, a printer that reads to the end
        // closes cleanly, one that threw bytes away resets; one that keeps the connection has everything.
        if (r.peer == Peer::Gone)
            return Step::Vanished;
        if (r.peer == Peer::Reset)
            return Step::Closed;
        if (r.peer == Peer::Closed)
            return Step::Done;
        if (r.outstanding <= 0)
            return r.handedOver ? Step::Done : Step::Wait;
        break;
    }
    if (r.unanswered >= kUnanswered)
        return Step::Vanished;
    if (r.timedOut)
        return Step::TimedOut;
    return Step::Wait;
}

Step afterSendError(int err)
{
    switch (err) {
    case EINTR: return Step::GoOn;
    case EAGAIN: return Step::Wait;
    case ETIMEDOUT: return Step::Vanished;
    case EPIPE:
    case ECONNRESET: return Step::Closed;
    default: return err == EWOULDBLOCK ? Step::Wait : Step::SendError;
    }
}

Peer peerByError(int err)
{
    if (err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH)
        return Peer::Gone;
    return err != 0 ? Peer::Reset : Peer::Closed;
}

int unanswered(const platform::net::TcpReading &info)
{
    if (info.state == 0)
        return 0;
    return std::max<int>(info.retransmits, info.probes - 1);
}

int unansweredAtTheEnd(const platform::net::TcpReading &info)
{
    return info.is(platform::net::TcpState::Close) ? std::max<int>(info.retransmits, info.probes) : unanswered(info);
}

AttemptStep attemptStep(const Attempt &a)
{
    if (a.ended) {
        if (a.err == 0)
            return {AttemptStep::Connected};
        if (a.lookups > 0) {
            const int inARow = a.lookupsBefore + a.lookups;
            if (inARow < kUnanswered && !a.timedOut)
                return {AttemptStep::Again, 0, inARow};
            return {AttemptStep::Failed, a.err, inARow, true};
        }
        // The system gave the SYNs up: its own count, at least ours.
        if (a.err == ETIMEDOUT)
            return {AttemptStep::Failed, a.err, std::max(a.syns + 1, kUnanswered)};
        return {AttemptStep::Failed, a.err, a.syns};
    }
    if (a.syns >= kUnanswered || a.timedOut)
        return {AttemptStep::Failed, ETIMEDOUT, std::max(a.syns, 1)};
    return {AttemptStep::Wait};
}

bool failedUnanswered(int err, int unanswered)
{
    // Unreachable without a lookup of the printer's address gone unanswered: a router said so, or the system
    // had no way there; its SYNs never left.
    return unanswered > 0 && err == ETIMEDOUT;
}

} // namespace platform::device::tcp
