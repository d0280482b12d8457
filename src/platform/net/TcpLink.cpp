// Read with the kernel's own view of TCP_INFO: the C library's names fewer fields (no segment count).
#include "platform/net/TcpLink.h"

#include <cstddef>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform::net {
namespace {

#ifdef TCP_RTO_MAX_MS
constexpr int kTcpRtoMaxMs = TCP_RTO_MAX_MS;
#else
constexpr int kTcpRtoMaxMs = 44; // the system headers of older distributions do not name it
#endif

} // namespace

std::optional<TcpReading> readTcp(int fd)
{
    if (fd < 0)
        return std::nullopt;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv)
        return std::nullopt;
    TcpReading r;
    r.state = info.tcpi_state;
    r.retransmits = info.tcpi_retransmits;
    r.probes = info.tcpi_probes;
    r.unacked = info.tcpi_unacked;
    r.lastDataRecvMs = info.tcpi_last_data_recv;
    r.lastAckRecvMs = info.tcpi_last_ack_recv;
    if (len >= offsetof(tcp_info, tcpi_segs_in) + sizeof info.tcpi_segs_in)
        r.segmentsIn = info.tcpi_segs_in;
    return r;
}

bool capRetransmissions(int fd, int ms)
{
    return ::setsockopt(fd, IPPROTO_TCP, kTcpRtoMaxMs, &ms, sizeof ms) == 0;
}

int retransmissionCap(int fd)
{
    int ms = 0;
    socklen_t len = sizeof ms;
    return ::getsockopt(fd, IPPROTO_TCP, kTcpRtoMaxMs, &ms, &len) == 0 ? ms : 0;
}

void resetOnClose(int fd)
{
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

} // namespace platform::net
