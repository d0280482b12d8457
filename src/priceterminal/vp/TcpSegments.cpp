/*
 * Reads from the kernel how many segments a TCP socket has received, and how long ago data and an
 * acknowledgement last came.
 */
#include "priceterminal/vp/TcpSegments.h"

#include <cstddef>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vp {

std::optional<SegmentsIn> segmentsIn(int fd)
{
    tcp_info info{};
    socklen_t len = sizeof info;
    // The kernel sets len to what it filled in; a shorter one means the count was not written.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_segs_in) + sizeof info.tcpi_segs_in)
        return std::nullopt;
    return SegmentsIn{info.tcpi_segs_in, info.tcpi_last_data_recv, info.tcpi_last_ack_recv};
}

} // namespace vp
