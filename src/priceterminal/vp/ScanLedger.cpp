/*
 * Follows each scan from the queue to its answer. take queues it, handOut moves it to the
 * handed-out record and to its connection's awaiting list, and answer matches the oldest record of
 * an address against the front of that list. A count per address covers both stages and must drop
 * once for each scan, whether it is answered, skipped or closed with its connection. The class
 * does no locking, so callers have to serialize their calls.
 */
#include "priceterminal/vp/ScanLedger.h"

#include "priceterminal/vp/Protocol.h"

#include <algorithm>

namespace vp {

void ScanLedger::open(ConnectionId id, std::uint32_t ip)
{
    m_connections[id] = Connection{ip, 0, {}, false};
}

void ScanLedger::end(ConnectionId id)
{
    if (const auto it = m_connections.find(id); it != m_connections.end())
        it->second.ended = true;
}

void ScanLedger::close(ConnectionId id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    std::erase_if(m_queue, [id](const Queued &q) { return q.connection == id; });
    // Both stages are given back at once: with 2 scans queued and 1 awaiting, the address count
    // drops by 3. The records in m_handedOut stay, to absorb their late answers.
    release(it->second.ip, it->second.queued + it->second.awaiting.size());
    m_connections.erase(it);
}

void ScanLedger::clear()
{
    m_connections.clear();
    m_waitingAt.clear();
    m_queue.clear();
    m_handedOut.clear();
}

bool ScanLedger::take(ConnectionId id, ScannedBarcode scan)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return false;
    // Counted per address, not per connection: one host opening more connections gets no larger share.
    std::size_t &atAddress = m_waitingAt[it->second.ip];
    // The lookup above creates a missing entry at 0, so a refusal by the full queue removes it
    // again; m_waitingAt holds no zero counts.
    if (atAddress >= protocol::MaxPendingPerAddress || m_queue.size() >= protocol::MaxQueuedScans) {
        if (atAddress == 0)
            m_waitingAt.erase(it->second.ip);
        return false;
    }
    ++atAddress;
    ++it->second.queued;
    m_queue.push_back({id, m_nextSequence++, std::move(scan)});
    return true;
}

std::optional<ScannedBarcode> ScanLedger::handOut()
{
    while (!m_queue.empty()) {
        Queued q = std::move(m_queue.front());
        m_queue.pop_front();
        const auto it = m_connections.find(q.connection);
        if (it == m_connections.end())
            continue;
        Connection &c = it->second;
        // Lowered before the check for an ended connection, so that close does not release the
        // same scan a second time.
        --c.queued;
        if (c.ended) {
            release(c.ip, 1);
            continue;
        }
        c.awaiting.push_back(q.sequence);
        // The code is copied because the scan itself is moved out to the caller below, while
        // answer still needs the code for its Delivery.
        m_handedOut.push_back({q.scan.ip, q.connection, q.sequence, q.scan.barcode});
        forgetUnansweredOfConnectionsGone();
        return std::move(q.scan);
    }
    return std::nullopt;
}

std::optional<ScanLedger::Delivery> ScanLedger::answer(std::uint32_t ip)
{
    const auto oldest = std::find_if(m_handedOut.begin(), m_handedOut.end(), [ip](const HandedOut &h) { return h.ip == ip; });
    if (oldest == m_handedOut.end())
        return std::nullopt;
    HandedOut scan = std::move(*oldest);
    m_handedOut.erase(oldest);
    const auto it = m_connections.find(scan.connection);
    // Sequence numbers are never reused: a scan handed out for a connection not awaiting it has been forgotten.
    if (it == m_connections.end() || it->second.awaiting.empty() || it->second.awaiting.front() != scan.sequence)
        return std::nullopt;
    Connection &c = it->second;
    c.awaiting.pop_front();
    release(c.ip, 1);
    if (c.ended)
        return std::nullopt;
    return Delivery{scan.connection, std::move(scan.barcode)};
}

bool ScanLedger::waiting(ConnectionId id) const
{
    const auto it = m_connections.find(id);
    return it != m_connections.end() && (it->second.queued > 0 || !it->second.awaiting.empty());
}

std::size_t ScanLedger::waitingAt(std::uint32_t ip) const
{
    const auto it = m_waitingAt.find(ip);
    return it == m_waitingAt.end() ? 0 : it->second;
}

void ScanLedger::release(std::uint32_t ip, std::size_t scans)
{
    if (scans == 0)
        return;
    const auto it = m_waitingAt.find(ip);
    if (it == m_waitingAt.end())
        return;
    // The count is unsigned: without the min, releasing more than it holds would wrap it to a huge
    // number and block the address.
    it->second -= std::min(scans, it->second);
    if (it->second == 0)
        m_waitingAt.erase(it);
}

// Keeps the record of handed-out scans bounded when the caller takes scans and never answers them: beyond the
// bound the oldest scans of connections gone are forgotten. Scans of open connections stay: each of those is
// bounded by the limit per address.
void ScanLedger::forgetUnansweredOfConnectionsGone()
{
    if (m_handedOut.size() <= protocol::MaxQueuedScans)
        return;
    const auto gone = [this](const HandedOut &h) {
        const auto it = m_connections.find(h.connection);
        return it == m_connections.end() ||
               std::find(it->second.awaiting.begin(), it->second.awaiting.end(), h.sequence) == it->second.awaiting.end();
    };
    // Goes from the oldest on and stops once the size is back at the bound, so one record over it
    // costs at most one erasure.
    for (auto it = m_handedOut.begin(); it != m_handedOut.end() && m_handedOut.size() > protocol::MaxQueuedScans;)
        it = gone(*it) ? m_handedOut.erase(it) : it + 1;
}

} // namespace vp
