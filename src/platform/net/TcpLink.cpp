// Read with the kernel's own view of TCP_INFO (the C library's names fewer fields: no segment count), and the
// neighbour table through the kernel's routing socket.
#include "platform/net/TcpLink.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <string>
#include <unistd.h>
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
    // The kernel sets len to the bytes it filled in, which depends on its version. The reading
    // counts only if that reaches the end of tcpi_last_ack_recv, the furthest of the fields copied
    // unconditionally below.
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
    // This field lies further on in the structure, so it needs its own length check. Left empty
    // when not covered, it cannot be mistaken for a count of 0 segments.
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
    // A failed call also gives 0, so the caller cannot tell a bad descriptor from a kernel without
    // the option.
    return ::getsockopt(fd, IPPROTO_TCP, kTcpRtoMaxMs, &ms, &len) == 0 ? ms : 0;
}

namespace {

// A setting of the system's neighbour table for an interface (/proc/sys/net/ipv4/neigh/<interface>/<name>).
int neighbourSetting(int family, int ifindex, const char *name, int fallback)
{
    // The settings directory is named after the interface, so the index has to be turned into a
    // name first; an index that no longer exists gives the fallback.
    char interface[IF_NAMESIZE] = {};
    if (!::if_indextoname(unsigned(ifindex), interface))
        return fallback;
    const std::string path = std::string("/proc/sys/net/") + (family == AF_INET6 ? "ipv6" : "ipv4") + "/neigh/" +
                             interface + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fallback;
    char text[32] = {};
    // One byte less than the zeroed buffer is read, so the text stays terminated; atoi stops at
    // the line end, and "3\n" gives 3.
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? std::atoi(text) : fallback;
}

} // namespace

// Asks the kernel for its neighbour table over a netlink socket, picks out the entry for the
// address, and then reads that entry's interface settings through neighbourSetting(). The address
// must not be null and must be as large as its family's structure.
std::optional<NeighbourReading> readNeighbour(const sockaddr *address)
{
    const void *wanted = nullptr;
    std::size_t size = 0;
    if (address->sa_family == AF_INET) {
        wanted = &reinterpret_cast<const sockaddr_in *>(address)->sin_addr;
        size = sizeof(in_addr);
    } else if (address->sa_family == AF_INET6) {
        wanted = &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
        size = sizeof(in6_addr);
    } else {
        return std::nullopt;
    }
    const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0)
        return std::nullopt;
    struct
    {
        nlmsghdr header;
        ndmsg neighbour;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    // A dump returns the family's whole table, possibly over several datagrams, so the matching is
    // done here.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.neighbour.ndm_family = std::uint8_t(address->sa_family);
    std::optional<NeighbourReading> found;
    int ifindex = 0;
    if (::send(s, &request, sizeof request, 0) == ssize_t(sizeof request)) {
        alignas(nlmsghdr) char buf[32768];
        for (bool done = false; !done;) {
            pollfd p{s, POLLIN, 0};
            // Each datagram is waited for at most one second; a time-out or error ends the loop
            // but keeps an entry already found.
            const ssize_t n = ::poll(&p, 1, 1000) == 1 ? ::recv(s, buf, sizeof buf, 0) : -1;
            if (n <= 0)
                break;
            int left = int(n);
            for (auto *h = reinterpret_cast<nlmsghdr *>(buf); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                // The first match wins; later entries are only read past until the end message.
                if (h->nlmsg_type != RTM_NEWNEIGH || found)
                    continue;
                const auto *entry = static_cast<const ndmsg *>(NLMSG_DATA(h));
                int attributes = int(NLMSG_PAYLOAD(h, sizeof(ndmsg)));
                // The attributes follow the aligned ndmsg. The length is compared before the
                // bytes, 4 for IPv4 and 16 for IPv6, so memcmp stays within both addresses.
                for (auto *a = reinterpret_cast<const rtattr *>(reinterpret_cast<const char *>(entry) + NLMSG_ALIGN(sizeof(ndmsg)));
                     RTA_OK(a, attributes); a = RTA_NEXT(a, attributes))
                    if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == size && std::memcmp(RTA_DATA(a), wanted, size) == 0) {
                        found = NeighbourReading{};
                        // ndm_state is a set of bits, hence the mask rather than a comparison.
                        found->lookupFailed = (entry->ndm_state & NUD_FAILED) != 0;
                        ifindex = entry->ndm_ifindex;
                    }
            }
        }
    }
    ::close(s);
    // The two settings add up: with the fallbacks, 3 + 0 gives 3 lookups. A sum of 0 is raised to
    // 1, so the count is at least one.
    if (found)
        found->lookupsPerResolution = std::max(1, neighbourSetting(address->sa_family, ifindex, "mcast_solicit", 3) +
                                                      neighbourSetting(address->sa_family, ifindex, "app_solicit", 0));
    return found;
}

void resetOnClose(int fd)
{
    // Lingering switched on with a time of zero makes close() discard unsent data and send a reset
    // instead of the normal shutdown. This only sets the option, so it has to be called before the
    // descriptor is closed.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

} // namespace platform::net
