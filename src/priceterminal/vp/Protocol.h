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
// Connections one IPv4 address may hold at once, whatever the rest of the table holds: twice the 16 terminals
// a shop may put behind one NAT router or Wi-Fi bridge, so that all of them rebooting at once find room beside
// their old connections. Who gets a place beyond it, or in a full table: PROTOCOL.md, "Admission".
constexpr std::size_t MaxConnectionsPerAddress = 32;
// Transmissions of ours in a row (keepalive probes and retransmissions alike) that a probed connection may
// leave unanswered before it is taken as gone. Counted, never seconds: a few lost round trips of an answer
// make a long silence. Fewer would take live terminals on lossy links, more would keep terminals behind a
// router that booted again out for longer (PROTOCOL.md, "Finding a terminal gone"; the odds and what was
// measured: bench/quelvar/NOTES.md).
constexpr int UnansweredProbes = 20;
// A terminal that vanished (no FIN, no RST) keeps its connection until TCP finds it gone: after
// KeepaliveIdleSeconds without a word, a probe every KeepaliveIntervalSeconds, and the connection ends once
// nothing has come for UnacknowledgedMs (60 + 12 x 10 s = 180 s), as it does when data sent to it stays
// unacknowledged that long. Twelve probes, so that a lossy Wi-Fi link does not cut a terminal that is on
// (bench/quelvar/NOTES.md).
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
