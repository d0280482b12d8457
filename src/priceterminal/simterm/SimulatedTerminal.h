#pragma once
// A price check terminal in software: connects to the terminal library's server (optionally from a given
// local address, so several terminals on one machine show different addresses), sends scans and reads the
// server's lines. Every wait is bounded by the caller's time-out.
#include "priceterminal/simterm/ReconnectPause.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simterm {

class SimulatedTerminal
{
public:
    // The bounds of a connection request (see tryConnect()).
    static constexpr int FirstRequestBoundMs = 3000;
    static constexpr int LongestRequestBoundMs = 12000;
    // The terminal's own TCP keepalive on every connection it makes, as a terminal's network stack keeps one:
    // after KeepaliveIdleSeconds without a word from the server, a probe, which the server's system answers
    // with an acknowledgement, or with a reset when it no longer holds the connection (the reset or FIN that
    // ended it was lost on the way); unanswered, another every KeepaliveIntervalSeconds, and the connection is
    // given up once KeepaliveProbes in a row went unanswered. Why these, in SimulatedTerminal.cpp.
    static constexpr int KeepaliveIdleSeconds = 30;
    static constexpr int KeepaliveIntervalSeconds = 5;
    static constexpr int KeepaliveProbes = 20;

    SimulatedTerminal() = default;
    ~SimulatedTerminal();
    SimulatedTerminal(const SimulatedTerminal &) = delete;
    SimulatedTerminal &operator=(const SimulatedTerminal &) = delete;

    // Connects and reads the server's greeting, all within `timeoutMs`. False on failure, with the reason in
    // error() (a server with no free slot answers BUSY and the connection fails).
    bool connect(const std::string &host, std::uint16_t port, const std::string &localAddress = {}, int timeoutMs = 2000);
    // One try as a terminal makes it: a connection request not answered within the terminal's request bound
    // (3 s at first, doubled each time a bound passes so, up to 12 s, and twice the handshake last measured
    // once greeted) is kept open and another made beside it, a few at most in flight; the first answered is the
    // connection and the others are closed. Once the connection is made, the greeting is waited for until
    // `timeoutMs` has passed, however slow the link.
    bool tryConnect(const std::string &host, std::uint16_t port, const std::string &localAddress, int timeoutMs);
    // The bound tryConnect() gives its next connection request.
    int requestBoundMs() const { return m_requestMs; }
    // Connects as a terminal does: told BUSY, finding nothing listening yet (the shop's PC boots slower than
    // its terminals) or with no answer to its connection requests (see tryConnect()), it connects again after
    // a random pause (ReconnectPause), until
    // `timeoutMs` has passed; `onFailedTry` is called after each failed try (toldBusy() and error() say
    // why). An address it cannot use at all ends the attempt at once.
    bool connectRetryingBusy(const std::string &host, std::uint16_t port, const std::string &localAddress, int timeoutMs,
                             const std::function<void()> &onFailedTry = {});
    // Waits before connecting again after a failed try or an ended connection: a random pause whose range
    // widens while the refusals go on and starts again from the shortest once a server greets us.
    void pauseBeforeConnectingAgain();
    // Whether the last connect failed because the server answered BUSY.
    bool toldBusy() const { return m_busy; }
    // Whether a later try may succeed where the last connect failed: after any failure but an unknown
    // server address or a local address that cannot be used.
    bool mayTryAgain() const { return m_mayTryAgain; }
    void close();
    // Drops the connection as a power cut does: the server is told nothing, neither FIN nor RST. Needs the
    // right to administer the network (TCP repair mode); false, with the connection left open, without it.
    bool vanish();
    bool connected() const { return m_fd >= 0; }
    const std::string &error() const { return m_error; }
    // Whether the last connection ended in silence: its keepalive probes went unanswered (the server's PC, or
    // the link, gone), not closed or reset by the server.
    bool endedInSilence() const { return m_endedInSilence; }
    // The connection number the server greeted us with.
    std::uint16_t connectionNumber() const { return m_number; }

    bool sendRaw(std::string_view bytes);
    bool scan(std::string_view barcode);
    // The next line from the server without its line end; none when the time-out passes or the server
    // closed the connection (then connected() turns false).
    std::optional<std::string> readLine(int timeoutMs);
    // The next line split at TAB.
    std::optional<std::vector<std::string>> readReply(int timeoutMs);
    // Waits at most `timeoutMs` for the answer to a scan of `barcode` (see answers()). An answer that names
    // another code is the late answer to an earlier scan this terminal gave up on: it is dropped, never
    // taken for this one. Other lines (display messages) go to `onOther`. None when the time passes or the
    // server closed the connection.
    std::optional<std::vector<std::string>> awaitAnswer(std::string_view barcode, int timeoutMs,
                                                        const std::function<void(const std::vector<std::string> &)> &onOther = {});
    // Whether `reply` answers a scan of `barcode`: PRICE or NOTFOUND naming that code, or BUSY or ERR, which
    // the server sends as soon as it reads the scan and which carry no code.
    static bool answers(const std::vector<std::string> &reply, std::string_view barcode);
    // Whether `reply` is a refusal (BUSY or ERR): the scan it answers was not looked up.
    static bool refuses(const std::vector<std::string> &reply);

    // What the terminal tells its user while a scan waits; each may be left empty.
    struct ScanEvents
    {
        // A line that answers no scan (a display message).
        std::function<void(const std::vector<std::string> &)> other;
        // The connection has ended; the terminal connects again.
        std::function<void()> ended;
        // A try to connect again failed (toldBusy() and error() say why).
        std::function<void()> failedTry;
        // Greeted on a new connection.
        std::function<void()> greeted;
    };
    struct ScanOutcome
    {
        // None when no answer came within the time-out, or no connection could be had (error() says why
        // when the terminal is left unconnected).
        std::optional<std::vector<std::string>> answer;
        // The connections the scan was sent on: 2 when its first one ended before the answer came.
        int sent = 0;
    };
    // Scans `barcode` and waits at most `timeoutMs` for its answer, as a terminal does. A terminal learns that
    // its connection has ended only when it reads the end or a reset: one out of range while the server reset
    // or closed its connection believes itself connected until its next scan meets the reset. So a connection
    // found ended, before the scan or before its answer, is made again (after a random pause, told BUSY or
    // refused trying again as connectRetryingBusy does), all within the same time-out, to the server of the
    // last connect(); and a scan whose connection ended unanswered is sent again on the new one, once only: a
    // scan that met ended connections twice is given up, so that none is sent without end. A scan sent twice
    // may be looked up twice; that is harmless.
    ScanOutcome scanAndAwait(std::string_view barcode, int timeoutMs, const ScanEvents &events = {});
    // Stays connected as a terminal does, from a connection made with connect() or tryConnect(), until `stop`
    // says so (never when empty): every line the server sends goes to `events.other`. A connection that ends
    // (the server closed or reset it, or the keepalive found it gone: see KeepaliveIdleSeconds) is made again,
    // after a random pause, however long that takes, each try bounded by `timeoutMs`: `events.ended` is
    // called when it ends, `events.failedTry` after each failed try, `events.greeted` once in again.
    void stayConnected(int timeoutMs, const ScanEvents &events, const std::function<bool()> &stop = {});

private:
    bool connect(const std::string &host, std::uint16_t port, const std::string &localAddress, int timeoutMs, int requestMs);

    int m_fd = -1;
    int m_requestMs = FirstRequestBoundMs;
    std::uint16_t m_number = 0;
    std::string m_buffer;
    std::string m_error;
    bool m_busy = false;
    bool m_mayTryAgain = false;
    bool m_endedInSilence = false;
    ReconnectPause m_pause;
    // The server of the last connect, and the local address it was made from.
    std::string m_host;
    std::uint16_t m_port = 0;
    std::string m_localAddress;
};

} // namespace simterm
