#pragma once
// The TCP server behind the library's operations: accepts terminals, reads their scans into one queue in
// arrival order, and writes the replies Quelvar hands it. One network thread does all socket work; the
// public operations only take the state lock and wake that thread.
#include "priceterminal/vp/PeerWatch.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/ScanLedger.h"
#include "priceterminal/vp/VP.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vp {

// The connection number after `cursor`: numbers run 1..65535 and wrap, skipping those `inUse` reports, so a
// number always names one open connection. At most TabSockSlots numbers are ever in use, so one is free.
std::uint16_t nextConnectionNumber(std::uint16_t &cursor, const std::function<bool(std::uint16_t)> &inUse);

class TerminalServer
{
public:
    TerminalServer();
    ~TerminalServer();
    TerminalServer(const TerminalServer &) = delete;
    TerminalServer &operator=(const TerminalServer &) = delete;

    // False when the address cannot be bound or the server already runs.
    bool start(const std::string &address, std::uint16_t port);
    // Closes every connection and the listener; true once stopped (also when it was not running).
    bool stop();
    bool running() const;
    // Applies to the connections accepted from then on; the defaults suit a shop's network.
    void setDeadPeerTimings(const DeadPeerTimings &timings);
    std::uint16_t port() const;

    std::optional<ScannedBarcode> receive();
    void sendPrice(std::uint32_t ip, std::string_view name, std::string_view price);
    void sendNotFound(std::uint32_t ip);
    void sendDisplay(std::uint16_t connection, std::string_view line1, std::string_view line2, int seconds);
    void table(TTABSOCK &out) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vp
