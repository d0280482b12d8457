#pragma once
// The scans between the terminals and Quelvar: those queued, in arrival order over every connection; those
// handed to Quelvar and not answered yet; and the connection each answer goes to. Quelvar names only the
// terminal's address when it answers, so an answer goes with the oldest scan handed out for that address.
// Connections are named by ids the server never gives twice; the ledger knows no descriptor.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace vp {

struct ScannedBarcode
{
    std::string barcode;
    std::uint32_t ip = 0;        // network order in memory
    std::uint16_t port = 0;      // the terminal's TCP port
    std::uint16_t connection = 0;
};

class ScanLedger
{
public:
    using ConnectionId = std::uint64_t;

    // Where an answer goes: the connection whose scan it answers, and that scan's code.
    struct Delivery
    {
        ConnectionId connection = 0;
        std::string barcode;
    };

    void open(ConnectionId id, std::uint32_t ip);
    // The connection has ended and is closed at the end of the server's turn: its queued scans are not handed
    // out, and the answers to its scans handed out reach nobody. Until it is closed they still count towards
    // its address.
    void end(ConnectionId id);
    // Forgets the connection. Its queued scans are dropped: nobody would see their answers. Its scans handed
    // out stay until their answers come, so that those answers are dropped instead of being taken by a later
    // scan from the same address (the same terminal come back, say).
    void close(ConnectionId id);
    void clear();

    // Queues a scan of an open connection; false when it is refused (BUSY): its address has
    // MaxPendingPerAddress scans waiting over all its connections, or the server MaxQueuedScans queued.
    bool take(ConnectionId id, ScannedBarcode scan);
    // The oldest queued scan of a connection that has not ended, now handed out.
    std::optional<ScannedBarcode> handOut();
    // Where the answer to the oldest scan handed out for `ip` goes; none when no scan is handed out there, or
    // when that scan's connection has ended or closed (the answer then reaches nobody; the scan counts as
    // answered all the same).
    std::optional<Delivery> answer(std::uint32_t ip);

    // Whether a scan of the connection waits: queued, or handed out and not answered.
    bool waiting(ConnectionId id) const;
    // Scans waiting over every connection of an address.
    std::size_t waitingAt(std::uint32_t ip) const;
    std::size_t queued() const { return m_queue.size(); }
    std::size_t handedOut() const { return m_handedOut.size(); }

private:
    struct Connection
    {
        std::uint32_t ip = 0;
        std::size_t queued = 0;
        std::deque<std::uint64_t> awaiting; // scans handed out and not answered, oldest first
        bool ended = false;
    };
    struct Queued
    {
        ConnectionId connection = 0;
        std::uint64_t sequence = 0;
        ScannedBarcode scan;
    };
    struct HandedOut
    {
        std::uint32_t ip = 0;
        ConnectionId connection = 0;
        std::uint64_t sequence = 0;
        std::string barcode;
    };

    void forgetUnansweredOfConnectionsGone();
    void release(std::uint32_t ip, std::size_t scans);

    std::unordered_map<ConnectionId, Connection> m_connections;
    std::unordered_map<std::uint32_t, std::size_t> m_waitingAt;
    std::deque<Queued> m_queue;
    std::deque<HandedOut> m_handedOut; // oldest first
    std::uint64_t m_nextSequence = 1;
};

} // namespace vp
