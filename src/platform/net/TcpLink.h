#pragma once
// What Linux tells of a TCP connection, read in one call, and the settings both of the programs' TCP ends
// use: the printer port and the terminal server. The reading is a plain copy of values, so the rules that
// decide by it (a printer vanished, a terminal gone) are functions of it and are tested without sockets.
#include <cstdint>
#include <optional>
#include <sys/socket.h>

namespace platform::net {

// The connection states the rules tell apart (the kernel's own numbers).
enum class TcpState : std::uint8_t { None = 0, Established = 1, SynSent = 2, Close = 7 };

struct TcpReading
{
    std::uint8_t state = 0;            // the kernel's state number; compare with TcpState
    std::uint8_t retransmits = 0;      // retransmissions on time-out in a row (SYNs while connecting)
    std::uint8_t probes = 0;           // keepalive or window probes since the peer last answered
    std::uint32_t unacked = 0;         // segments sent and not acknowledged
    std::uint32_t lastDataRecvMs = 0;  // since the peer's last data
    std::uint32_t lastAckRecvMs = 0;   // since the peer's last acknowledgement
    std::optional<std::uint32_t> segmentsIn; // every segment received; none before Linux 4.2

    bool is(TcpState s) const { return state == std::uint8_t(s); }
};

// None when the descriptor is not a TCP socket, or the kernel gives too little to decide by.
std::optional<TcpReading> readTcp(int fd);

// The longest pause between two retransmissions (or window or keepalive probes) of one connection, so that
// transmissions go on about that often instead of backing off to two minutes. Linux 6.15 and later take it
// per connection; an older kernel refuses it (false) and keeps its own back-off.
bool capRetransmissions(int fd, int ms);
// The connection's cap as the system set it; 0 when the kernel has none.
int retransmissionCap(int fd);

// What the system's table of neighbours (the addresses on its local networks, found by address lookups: ARP,
// or neighbour discovery for IPv6) tells of one address.
struct NeighbourReading
{
    bool lookupFailed = false;   // the last lookup of the address went unanswered
    int lookupsPerResolution = 3; // lookups the system sends for the address before it gives one up
};
// None when the address is not in the table (it is not on a local network, or was never looked up).
std::optional<NeighbourReading> readNeighbour(const sockaddr *address);

// Closing the connection then resets it: nothing the system still holds goes out later, and the peer's
// place is freed at once. For a peer that is gone, that has to make way, or whose print was dropped.
void resetOnClose(int fd);

} // namespace platform::net
