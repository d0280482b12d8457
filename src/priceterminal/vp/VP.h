#pragma once
// The price check terminal library Quelvar calls: the same ten operations and connection table as the
// terminal maker's library, served by our own line protocol over TCP (PROTOCOL.md beside this folder). It
// does not drive the real terminals. The network side runs on a thread of its own; every operation may be
// called from any thread.
#include <cstddef>
#include <cstdint>

constexpr int TabSockSlots = 1024;

// The connected-terminal table, byte for byte as the terminal maker's library fills it (little-endian).
struct TTABSOCK
{
    std::int32_t TabSock[TabSockSlots]; // connection number of each slot
    std::uint32_t TabIP[TabSockSlots];  // IPv4 address as Inet_NtoA takes it (network order in memory); 0: free
    std::int32_t NumSockConec;          // slots to scan, from slot 0
};
static_assert(sizeof(TTABSOCK) == 8196);
static_assert(offsetof(TTABSOCK, TabSock) == 0);
static_assert(offsetof(TTABSOCK, TabIP) == 4096);
static_assert(offsetof(TTABSOCK, NumSockConec) == 8192);

// Returned texts are NUL-terminated Windows-1252 strings owned by the library; each stays valid until the
// same operation is called again on the same thread.
void vInitialize();
const char *dll_version();
std::uint32_t tc_startserver();
std::uint8_t bTerminate();
const char *bReceiveBarcode(std::uint32_t &Ip, std::uint16_t &Porta, std::uint32_t &Socket);
void bSendProdPrice(std::uint32_t Ip, const char *Produto, const char *Preco);
void bSendProdNotFound(std::uint32_t Ip);
void bSendDisplayMsg(std::uint32_t Socket, const char16_t *Linha1, const char16_t *Linha2, std::int32_t Tempo);
void GetTabConectados(TTABSOCK *Tab, std::uint32_t Modo);
const char *Inet_NtoA(std::uint32_t Ip);

namespace vp {

// Where the next tc_startserver listens: an IPv4 address text ("0.0.0.0" for every interface) and a TCP
// port (0 picks a free one). Defaults: every interface, protocol::DefaultPort.
void configureListen(const char *address, std::uint16_t port);
// The port the running server listens on; 0 while stopped.
std::uint16_t listeningPort();

// Open files the program asks for at start: a full connection table beside the program's own descriptors,
// with room to spare, yet small enough for code that walks every possible descriptor.
constexpr std::uint64_t DescriptorsWanted = 4096;
// Raises the program's soft open-file limit to `wanted`, or as near as the hard limit allows; never lowers
// it. True when the soft limit is now at least `wanted`. The server keeps its reserve of descriptors for
// the rest of the program whatever the limit (PROTOCOL.md, Limits).
bool raiseDescriptorLimit(std::uint64_t wanted = DescriptorsWanted);

} // namespace vp
