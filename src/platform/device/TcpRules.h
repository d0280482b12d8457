#pragma once
// The rules of a print to a network printer, as plain functions of what the system tells of the connection:
// whether the printer still holds it, the bytes it has not acknowledged, the transmissions of ours it left
// unanswered, the time since it last moved. The port (TcpPort.cpp) only reads these values and does the step
// the rules give. A print goes: connect, send what the printer takes (waiting for room when its input is
// full), wait for it to acknowledge every byte, send our end of the connection, wait for its end; it ends in
// one outcome: done, or the printer ended the connection with the print lost, vanished, or took nothing for
// the write time-out.
#include "platform/net/TcpLink.h"

namespace platform::device::tcp {

// A network printer is taken as vanished (switched off, unplugged, its link down) only once this many
// transmissions of ours in a row have gone unanswered, each given its time: retransmissions of the print's
// bytes, window probes while the printer's input is full, retransmissions of our end of the connection, and
// the connection's opening packets (SYN). Counted in transmissions, never in seconds: a delay spike or a few
// lost packets in a row make a long silence, not many unanswered transmissions, since the pause between two
// of them grows (0.2, 0.4, 0.8 s on a local network) up to kRetransmitAtMostEveryMs. A printer that is on
// answers each one it gets, even a paused one (its window probes).
// Fifteen is the bound Linux itself keeps for window probes (tcp_retries2, 15 unless the administrator set it
// otherwise), which no connection can raise: while the printer's window is shut the system gives the
// connection up at the fifteenth probe unanswered, and that end is reported as this count's.
// The odds for a live printer: on a link that loses 20 % of its packets each way a transmission's round trip
// fails with p = 1 - 0.8 x 0.8 = 0.36, fifteen in a row with p^15 = 2.2e-7; a print of 300 labels (some 50 KB)
// meets at most a few hundred transmissions that could start such a run (each retransmission time-out and
// window probe), so a live printer is stopped about once in 10,000 to 50,000 prints at 20 % loss each way. At
// 10 % each way p^15 = 1.5e-11; on a 5 % link, a printer pausing (its probes 1.2 s apart) has them go fifteen
// in a row unanswered with p^15 = 7e-16. At 30 % each way p = 0.51 and p^15 = 4.1e-5: about one print in 100
// stopped, which a bound no connection can raise does not let us better. A delay spike holds every
// transmission for its length: a 5 s spike holds six (at 0, 0.2, 0.6, 1.4, 2.6, 3.8 s), a spike must last
// some 16 s to hold fifteen. A printer switched off is reported some 16 s after its last answer on a local
// network (0.2 + 0.4 + 0.8 + 12 x 1.2 s, then the fifteenth's time), up to some 19 s on a slow link (1.2 s
// apart from the first), within the write time-out of 30 s. Measured: bench/print-ports/NOTES.md.
inline constexpr int kUnanswered = 15;
// The longest pause between two retransmissions (or window probes) of a connection to a printer, so that the
// transmissions above come about a second apart at most instead of backing off to two minutes. Linux 6.15 and
// later take it per connection (TCP_RTO_MAX_MS); an older kernel refuses it and keeps its own back-off (0.2 s
// doubling to two minutes, 1 s doubling for SYNs), so that there a printer switched off during a print is
// found by the write time-out ("Tempo esgotado", 30 s without progress) before fifteen transmissions go
// unanswered, and a connection to a printer switched off fails at the write time-out after the five SYNs
// sent by then.
inline constexpr int kRetransmitAtMostEveryMs = 1200;
// Once a network printer has acknowledged every byte of a print and our end of the connection, how long it is
// given to end the connection in turn. A printer that threw bytes away resets it instead; a printer that
// keeps the connection open has acknowledged everything: only the reset is an error. Not evidence of a
// printer that vanished (that is counted above): the printer has just answered.
inline constexpr int kHandOverMs = 2000;
// A printer that throws a job away does so as it takes the bytes in, so a reset this soon after the
// printer last acknowledged bytes (or after the last write) is that job's loss, whether it comes while the
// print is sent or at its end. Printers, firewalls and NAT drop idle connections only after seconds or
// minutes: a later reset of a connection whose every byte was acknowledged ended an idle connection, and the
// next job reconnects as after a close.
inline constexpr int kGiveUpMs = 1000;


// What the printer did with the connection: holds it, ended it cleanly, reset it, or the system gave the
// connection up (its transmissions unanswered, the address unreachable).
enum class Peer { Open, Closed, Reset, Gone };

// Where a print on the connection is.
enum class Phase {
    Sending,  // bytes to send: the kept connection must still be the printer's
    Room,     // the connection's queue is full: waiting for room for more bytes
    AllTaken, // every byte written: waiting for the printer to acknowledge them all
    PeerEnd,  // our end of the connection sent: waiting for its acknowledgement and the printer's end
};

// What the port read of the connection.
struct Reading
{
    Phase phase = Phase::Sending;
    Peer peer = Peer::Open;
    bool open = true;           // there is a connection whose print has not ended (our end not sent)
    bool connectedAgain = false; // Sending: the connection was just made again for these bytes
    bool carried = false;       // the connection carried bytes of the print
    int outstanding = 0;        // bytes the printer has not acknowledged (and our end, once sent)
    int unanswered = 0;         // transmissions of ours in a row the printer left unanswered
    long long quietMs = 0;      // since the printer last acknowledged bytes, or since the last write if sooner
    bool room = false;          // Room: the connection takes more bytes
    bool timedOut = false;      // the write time-out passed: without progress (Room, AllTaken), since our end (PeerEnd)
    bool handedOver = false;    // PeerEnd: the printer has had everything acknowledged for kHandOverMs
};

enum class Step {
    GoOn,         // send (again)
    Wait,         // look again shortly; the print's watcher is told meanwhile
    ConnectAgain, // the kept connection ended with everything taken: a new one for these bytes
    EndOurSide,   // every byte acknowledged: send our end of the connection
    Done,         // the printer has the print
    Closed,       // fails: the printer ended the connection with the print lost
    Vanished,     // fails: the printer left kUnanswered transmissions unanswered, or the system gave it up
    TimedOut,     // fails: the printer took nothing for the write time-out
    SendError,    // fails: the system refused the bytes for another reason
};

Step nextStep(const Reading &r);

// The step after a send the system refused with `err`: the call again, a wait for room, or which failure.
Step afterSendError(int err);

// Whether the connection the printer ended took bytes of the print with it: bytes were left unacknowledged,
// or the printer reset it while still taking them in (within kGiveUpMs of its last acknowledgement).
bool printLost(Peer peer, int outstanding, long long quietMs);

// How a connection ended, by its pending error.
Peer peerByError(int err);

// Transmissions of ours in a row that the printer left unanswered, each given its time (the last counts once
// the next has left): retransmissions of bytes or of our end in flight (the first transmission unanswered,
// then each retransmission but the last), window probes while the printer's input is full (all but the last,
// the first having no transmission before it awaiting an answer), SYNs while connecting. Any answer that moves
// the connection on sets them back to 0; an answer to a window probe (the printer still full) too.
int unanswered(const platform::net::TcpReading &info);
// The count to report once the connection was given up: the system gives it up after so many window probes
// unanswered in a row (tcp_retries2, 15 unless the administrator set it otherwise; by then every one of them
// had its time) before the count above reaches its bound.
int unansweredAtTheEnd(const platform::net::TcpReading &info);

// One attempt to connect to one of the printer's addresses, as the port reads it. A printer on the local network
// whose address the system must look up first (no neighbour entry: the first print after the computer starts,
// or after a failed one) gets no SYN before it answers the lookup: the lookups are then the transmissions that
// go unanswered, and the system gives the attempt up after a few of them (three, a second apart, by default).
// They count as the SYNs do, in a row across the attempts made again for the address, so that a printer that is
// dozing (a Wi-Fi printer waking up) is waited for up to the same bound, and an address nobody holds fails at it.
struct Attempt
{
    bool ended = false; // the system ended the attempt: connected, or failed with `err`
    int err = 0;
    int syns = 0;       // the attempt's SYNs left unanswered so far
    bool timedOut = false; // the write time-out passed since the first attempt at the address began
    int lookupsBefore = 0; // lookups of the address left unanswered in a row by the attempts before this one
    int lookups = 0;    // the attempt ended for want of an answer to the address's lookups: how many it sent
};
struct AttemptStep
{
    enum Kind { Wait, Connected, Again, Failed } kind = Wait;
    int err = 0;        // Failed: why
    int unanswered = 0; // Failed: the transmissions left unanswered in a row, as the message tells them; Again:
                        // the lookups left unanswered so far
    bool nobodyAtTheAddress = false; // Failed: those were lookups of the address: nobody answered for it
};
// Waits while the SYNs go unanswered fewer than kUnanswered in a row, and at most the write time-out (a kernel
// that cannot shorten their back-off sends only five by then); connects again while the address's lookups go
// unanswered fewer than kUnanswered in a row.
AttemptStep attemptStep(const Attempt &a);
// Whether a connection that failed with `err` after `unanswered` SYNs failed for want of an answer: the message
// then counts them.
bool failedUnanswered(int err, int unanswered);

} // namespace platform::device::tcp
