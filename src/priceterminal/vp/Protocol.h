#pragma once
// The line protocol between the terminal library and the price check terminals (documented in
// src/priceterminal/PROTOCOL.md). Shared by the server and the simulated terminal so both sides agree on
// keywords and limits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::protocol {

constexpr std::uint16_t DefaultPort = 7400;

// Longest line a terminal may send, line end excluded.
constexpr std::size_t MaxLineBytes = 256;
constexpr std::size_t MaxBarcodeBytes = 64;
// What a reply may carry of the product name and price, and of each display line.
constexpr std::size_t MaxNameBytes = 160;
constexpr std::size_t MaxPriceBytes = 32;
constexpr std::size_t MaxDisplayLineBytes = 20;
constexpr int MaxDisplaySeconds = 999;

// Scans waiting (queued, or taken by Quelvar and not answered yet) for all the connections of one IPv4
// address together, and scans queued in the whole server. Beyond them a scan gets BUSY.
constexpr std::size_t MaxPendingPerAddress = 8;
constexpr std::size_t MaxQueuedScans = 4096;
// A terminal holds one connection, so what one address may have waiting is also what one terminal may.
constexpr std::size_t MaxPendingPerTerminal = MaxPendingPerAddress;
// Connections one IPv4 address may hold at once, whatever the rest of the table holds. A terminal needs one,
// but several terminals may share an address (behind a NAT router or a Wi-Fi bridge): twice the 16 a shop
// may put behind one, so that all of them rebooting at once still find room beside their old connections.
// An address at its limit that connects again takes the place only of one of its connections found dead (a
// terminal back from a power cut whose old connection never ended answers a probe with a reset) or that left
// UnansweredProbes transmissions unanswered; otherwise it is told BUSY and its connections are probed, so
// that a terminal back from a power cut finds room at its next try.
// When the whole table is full, places are shared between addresses below their 32: a connection not in use
// (no scan answered on it) gives way first, from an address holding at least two more of them than the
// newcomer's; only when none is held does a connection in use give way, the least in use (used least
// recently, judged by its last two answered scans, the earlier first) among addresses holding at least two
// more connections than the newcomer's, and only if it is less in use than every connection of the
// newcomer's address. A terminal that keeps scanning never goes before a connection idle since its one scan;
// each such take leaves one connection not in use and lowers the sum of the squares of the connections per
// address, so takes come to an end (TerminalServer.cpp, placeFor).
constexpr std::size_t MaxConnectionsPerAddress = 32;
// Transmissions of ours in a row that a connection may leave unanswered, while it is probed, before it is
// taken as gone: reset, and its place given to a newcomer. It is probed while newcomers from its address are
// told BUSY, and when it receives a
// segment its TCP takes neither as data nor as an acknowledgement: a connection request from its very port
// pair, which a terminal back from a power flicker that connects from its old port sends, and whose answer a
// router that booted again drops; nothing else of that terminal reaches the server, and its address may have
// room. What sets the probing off proves nothing: only the transmissions left unanswered do. Keepalive probes, a
// second apart while the probing lasts; and while data of ours is in flight (an answer, a greeting) TCP sends
// no probe but retransmits the data, which the server then has sent again 1.2 s apart at most instead of
// backing off to minutes (Linux 6.15 and later; on an older kernel such a connection goes only by the
// keepalive time-out below). Counted in transmissions, never in seconds: a few lost round trips of an answer
// make a long silence. A router that booted again (a power flicker takes it down with the terminals) drops,
// without an answer, the packets of the connections it no longer knows, so the reset a rebooted terminal
// would send never comes. The last transmission counts once the next has left: each had its second.
// A terminal that is on answers. On a Wi-Fi link that loses 30 % of its packets each way a round trip fails
// with p = 1 - 0.7 x 0.7 = 0.51, twenty in a row with p^20 = 1.4e-6, and such a run can start at each answered
// transmission, about one a second x (1 - p): a live terminal is taken about 2.5e-3 times in an hour of
// probing (once in 400 hours), 32 of them together 0.08 times (once in 12 hours). A terminal that scans is
// no worse off: its answers and their retransmissions are transmissions like the probes and come no faster,
// and its scans show it heard from. At 20 % each way p = 0.36 and p^20 = 1.3e-9: 32 terminals once in
// 10,000 hours of probing. At 40 % each way p = 0.64 and p^20 = 1.3e-4: a terminal is taken 0.17 times an
// hour of probing, 32 of them 5.5 times (once in 11 minutes); holding them as well as at 30 % would take 30
// transmissions, and keep terminals behind a router that drops out some 31 s after a flicker. Probing lasts
// only while newcomers keep coming (a device in a boot loop). Measured (bench/quelvar/soak_terminal_loss, 32
// terminals scanning every 20 s beside a device in a boot loop, 100 ms each way, 10 minutes a rate): see
// PROTOCOL.md. Ten probes would take a terminal on a 30 % link twice an hour. A terminal taken connects
// again; a connection with a scan waiting is never taken. Behind a router that drops, a rebooted terminal is
// greeted some 21 s after its first try, one that connects from its old port too (some 25 s at most, its
// next request after the reset included), alone at its address or not; without the system's count of
// segments received (Linux before 4.2), one alone at its address that connects from its old port only after
// the keepalive time-out, 180 s.
constexpr int UnansweredProbes = 20;
// How long a terminal that vanished (power cut, cable pulled: no FIN, no RST) keeps its connection: after
// KeepaliveIdleSeconds without a word from it, TCP probes it every KeepaliveIntervalSeconds, and the
// connection ends once nothing has come from it for UnacknowledgedMs (60 + 12 x 10 s = 180 s); data sent
// to it and not acknowledged for UnacknowledgedMs ends the connection too (a terminal that vanished with an
// answer on its way). Twelve probes, not three: on a Wi-Fi link that loses 30 % of its packets each way, a
// probe's round trip fails half the time, and three failures in a row would cut an idle terminal that is on
// some 70 times a day; twelve in a row, about once in six days. Longer would leave a table that a vanished
// host filled closed to new terminals for longer.
// A terminal back from a power cut does not wait for this: its old connection is probed when it connects.
constexpr int KeepaliveIdleSeconds = 60;
constexpr int KeepaliveIntervalSeconds = 10;
constexpr int KeepaliveProbes = 12;
constexpr unsigned UnacknowledgedMs = 180000;
// Descriptors the server leaves to the rest of the program: it never keeps a connection on one of the top
// DescriptorReserve descriptor numbers below the program's open-file limit.
constexpr std::size_t DescriptorReserve = 64;
// Replies a terminal has not read yet; beyond this the server drops the connection.
constexpr std::size_t MaxUnreadReplyBytes = 64 * 1024;

constexpr std::string_view Hello = "HELLO";
constexpr std::string_view Scan = "SCAN";
constexpr std::string_view Price = "PRICE";
constexpr std::string_view NotFound = "NOTFOUND";
constexpr std::string_view Message = "MSG";
constexpr std::string_view Busy = "BUSY";
constexpr std::string_view Error = "ERR";

// Longest line the server sends, line end excluded: a PRICE with the longest code, name and price (264).
constexpr std::size_t MaxReplyLineBytes = Price.size() + 1 + MaxBarcodeBytes + 1 + MaxNameBytes + 1 + MaxPriceBytes;

constexpr std::string_view ErrLong = "LONG";
constexpr std::string_view ErrCommand = "COMMAND";
constexpr std::string_view ErrBarcode = "BARCODE";

// A text field: control bytes (below 0x20 and 0x7F, TAB, CR and LF among them) become blanks, then the
// text is cut to `maxBytes`.
std::string field(std::string_view text, std::size_t maxBytes);
// Keyword and fields joined by TAB, ended by LF. The fields must already be clean (see field()).
std::string line(std::string_view keyword, const std::vector<std::string_view> &fields = {});
// A line without its end split at TAB.
std::vector<std::string> split(std::string_view line);
// 1 to MaxBarcodeBytes printable ASCII characters other than the blank.
bool validBarcode(std::string_view barcode);

// What one line from a terminal asks: the scan of a code, or nothing but an ERR with its reason.
struct Request
{
    std::string barcode;    // the code scanned; empty for an error
    std::string_view error; // ErrLong, ErrCommand or ErrBarcode; empty for a scan

    bool isScan() const { return error.empty(); }
    bool operator==(const Request &) const = default;
};

// The request of one line without its LF (a CR before the LF is no part of it); none for an empty line.
std::optional<Request> parseRequest(std::string_view line);

// Cuts what a terminal sends, in pieces of any size, into lines and reads the request of each, in order.
// A line that grows past MaxLineBytes (one byte of grace for the CR of CR LF) before its LF comes is an
// ErrLong at once, and the rest of it, up to its LF, is dropped: a terminal cannot make the server hold more.
class LineReader
{
public:
    std::vector<Request> read(std::string_view bytes);

private:
    std::string m_line;
    bool m_discarding = false;
};

} // namespace vp::protocol
