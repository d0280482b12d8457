#pragma once
// A network link of the test's own between two network namespaces, carried packet by packet by a relay in
// user space that can delay and lose packets and cut the link: a slow or lossy network, and a printer that
// vanishes (switched off, cable pulled). Made in a process that already has a network namespace of its own
// (see testsupport::inChildProcess): that namespace is the device's side, 10.77.0.1; a second one, made here,
// is the printer's side, 10.77.0.2. The kernel's own delay and loss queue is not needed, so the link works
// where it is missing. The link carries IP packets, or, as a local network, Ethernet frames: the systems on its
// two sides then look each other's addresses up (ARP) over it, and those lookups are delayed, lost and cut as
// every packet is.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <linux/if_tun.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class RelayedLink
{
public:
    // One direction of the link: every packet is held `delayMs`, and `lossPercent` of them are lost.
    struct Way
    {
        int delayMs = 0;
        int lossPercent = 0;
    };
    static constexpr const char *kPrinterAddress = "10.77.0.2";
    // An address of the printer's network that nobody holds.
    static constexpr const char *kNobodysAddress = "10.77.0.3";
    enum class Medium { Ip, Ethernet };

    // The link, up and relaying; nullptr when the namespace or the tunnel devices cannot be made here.
    static std::unique_ptr<RelayedLink> make(Way toPrinter, Way fromPrinter, unsigned seed, Medium medium = Medium::Ip)
    {
        std::unique_ptr<RelayedLink> link(new RelayedLink(toPrinter, fromPrinter, seed));
        link->m_ethernet = medium == Medium::Ethernet;
        link->m_deviceNet = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (link->m_deviceNet < 0 || !bringUp("lo", nullptr) || (link->m_tun[0] = openTunnel("brvdev", link->m_ethernet)) < 0 ||
            !bringUp("brvdev", "10.77.0.1") || ::unshare(CLONE_NEWNET) != 0)
            return nullptr;
        link->m_printerNet = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const bool printerSide = link->m_printerNet >= 0 && bringUp("lo", nullptr) &&
                                 (link->m_tun[1] = openTunnel("brvprn", link->m_ethernet)) >= 0 && bringUp("brvprn", kPrinterAddress);
        if (::setns(link->m_deviceNet, CLONE_NEWNET) != 0 || !printerSide)
            return nullptr;
        link->m_stop = ::eventfd(0, EFD_CLOEXEC);
        if (link->m_stop < 0)
            return nullptr;
        link->m_relay = std::thread([l = link.get()] { l->relay(); });
        return link;
    }

    ~RelayedLink()
    {
        if (m_relay.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
            m_relay.join();
        }
        for (const int fd : {m_tun[0], m_tun[1], m_stop, m_deviceNet, m_printerNet})
            if (fd >= 0)
                ::close(fd);
    }
    RelayedLink(const RelayedLink &) = delete;
    RelayedLink &operator=(const RelayedLink &) = delete;

    // A socket listening on the printer's side at `port`, with connections of input buffer `receiveBuffer`
    // (the system's when 0); -1 when none could be made.
    int listen(int port, int receiveBuffer = 0)
    {
        int server = -1;
        inPrinterNetwork([&] {
            server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (server < 0)
                return;
            if (receiveBuffer > 0)
                ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(uint16_t(port));
            ::inet_pton(AF_INET, kPrinterAddress, &addr.sin_addr);
            if (::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(server, 1) != 0) {
                ::close(server);
                server = -1;
            }
        });
        return server;
    }

    // Runs `what` in the printer's network: the sockets it makes live there, wherever they are used later.
    void inPrinterNetwork(const std::function<void()> &what)
    {
        if (::setns(m_printerNet, CLONE_NEWNET) != 0)
            return;
        what();
        ::setns(m_deviceNet, CLONE_NEWNET);
    }

    // From now on every packet is lost, both ways: the printer has vanished.
    void cut() { m_cut = true; }
    // A delay spike: every packet that comes, either way, in the next `ms` milliseconds is held until they have
    // passed (then it goes on with the way's own delay), in its order.
    void holdFor(int ms) { m_holdUntil = (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count(); }
    // A burst of loss: every packet that comes, either way, in the next `ms` milliseconds is lost.
    void loseFor(int ms) { m_loseUntil = (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count(); }
    // The link carries packets again (the cable is back, the printer switched on with its connection alive).
    void restore() { m_cut = false; }
    // The link is a router that boots again (a power flicker): it forgets every TCP connection through it and
    // from then on drops, without an answer, the packets of those it does not know, as most routers do with
    // connections their address translation has forgotten. It knows a connection again once the printer's
    // side opens it (its SYN) and the other side accepts it (its SYN-ACK); in between, what the other side
    // sends but a SYN-ACK does not fit the connection being opened and is dropped as invalid.
    void forgetConnections() { ++m_forgets; }
    // Packets to the printer's side that the router dropped as those of connections it had forgotten.
    int droppedToPrinter() const { return m_dropped; }
    // Segments sent to the printer's side with neither data nor any flag but ACK: on an idle connection, the
    // keepalive probes.
    int bareAcksToPrinter() const { return m_bareAcks; }
    // Whether the ways lose their share of packets; they do from the start unless told otherwise.
    void setLosing(bool losing) { m_losing = losing; }
    // The device whose TCP port on the printer's side is `port` goes out of range: every packet of that
    // connection is lost, both ways, until it comes back (port 0). The other connections are not touched.
    void outOfRange(std::uint16_t port) { m_outOfRange = port; }

private:
    using Clock = std::chrono::steady_clock;

    RelayedLink(Way toPrinter, Way fromPrinter, unsigned seed) : m_way{toPrinter, fromPrinter}, m_random(seed) {}

    static int openTunnel(const char *name, bool ethernet)
    {
        const int fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        ifreq req{};
        req.ifr_flags = short((ethernet ? IFF_TAP : IFF_TUN) | IFF_NO_PI);
        std::strncpy(req.ifr_name, name, IFNAMSIZ - 1);
        if (::ioctl(fd, TUNSETIFF, &req) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Gives the interface `name` the address `address` in a /24 (none when null) and brings it up.
    static bool bringUp(const char *name, const char *address)
    {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return false;
        ifreq req{};
        std::strncpy(req.ifr_name, name, IFNAMSIZ - 1);
        bool ok = true;
        auto setAddress = [&](unsigned long request, const char *text) {
            auto *in = reinterpret_cast<sockaddr_in *>(&req.ifr_addr);
            in->sin_family = AF_INET;
            ok = ok && ::inet_pton(AF_INET, text, &in->sin_addr) == 1 && ::ioctl(s, request, &req) == 0;
        };
        if (address) {
            setAddress(SIOCSIFADDR, address);
            setAddress(SIOCSIFNETMASK, "255.255.255.0");
        }
        ok = ok && ::ioctl(s, SIOCGIFFLAGS, &req) == 0;
        req.ifr_flags = short(req.ifr_flags | IFF_UP);
        ok = ok && ::ioctl(s, SIOCSIFFLAGS, &req) == 0;
        ::close(s);
        return ok;
    }

    // Moves packets between the two tunnels: index 0 carries what the device sends, 1 what the printer sends.
    void relay()
    {
        struct Held
        {
            Clock::time_point due;
            std::vector<char> bytes;
        };
        std::deque<Held> held[2];
        std::vector<char> buf(65536);
        std::uniform_int_distribution<int> percent(0, 99);
        // What the router knows of the connection of each printer-side TCP port, once it has forgotten them all.
        std::vector<std::uint8_t> known;
        int forgets = 0;
        for (;;) {
            if (const int f = m_forgets; f != forgets) {
                forgets = f;
                known.assign(65536, Unknown);
            }
            int waitMs = -1;
            const auto now = Clock::now();
            for (const auto &q : held)
                if (!q.empty()) {
                    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(q.front().due - now).count();
                    waitMs = int(std::max<long long>(0, waitMs < 0 ? ms : std::min<long long>(waitMs, ms)));
                }
            pollfd p[3] = {{m_stop, POLLIN, 0}, {m_tun[0], POLLIN, 0}, {m_tun[1], POLLIN, 0}};
            if (::poll(p, 3, waitMs) < 0 && errno != EINTR)
                return;
            if (p[0].revents)
                return;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i + 1].revents & POLLIN))
                    continue;
                ssize_t n;
                while ((n = ::read(m_tun[i], buf.data(), buf.size())) > 0) {
                    if (!passesRouter(i, buf.data(), std::size_t(n), known))
                        continue;
                    const auto at = Clock::now();
                    if (m_cut || at.time_since_epoch().count() < m_loseUntil ||
                        (m_losing && percent(m_random) < m_way[i].lossPercent))
                        continue;
                    const auto heldUntil = Clock::time_point(Clock::duration(m_holdUntil.load()));
                    held[i].push_back({std::max(at, heldUntil) + std::chrono::milliseconds(m_way[i].delayMs),
                                       std::vector<char>(buf.begin(), buf.begin() + n)});
                }
            }
            for (int i = 0; i < 2; ++i)
                while (!held[i].empty() && held[i].front().due <= Clock::now()) {
                    if (!m_cut) {
                        const std::vector<char> &bytes = held[i].front().bytes;
                        [[maybe_unused]] const ssize_t n = ::write(m_tun[1 - i], bytes.data(), bytes.size());
                    }
                    held[i].pop_front();
                }
        }
    }

    enum : std::uint8_t { Unknown, Opening, Known };

    // Whether a packet going way `way` passes a router that knows the connections in `known` (all of them
    // while it has forgotten none), noting the connections the printer's side opens and the other accepts.
    // Nothing of a device out of range passes.
    bool passesRouter(int way, const char *bytes, std::size_t size, std::vector<std::uint8_t> &known)
    {
        auto *p = reinterpret_cast<const unsigned char *>(bytes);
        if (m_ethernet) {
            // An Ethernet frame: its IP packet after the header; anything else (address lookups) passes.
            if (size < 14 || p[12] != 0x08 || p[13] != 0x00)
                return true;
            p += 14;
            size -= 14;
        }
        if (size < 20 || (p[0] >> 4) != 4 || p[9] != IPPROTO_TCP)
            return true;
        const std::size_t tcp = std::size_t(p[0] & 0x0F) * 4;
        if (size < tcp + 14)
            return true;
        const unsigned char flags = p[tcp + 13];
        const std::size_t payload = (std::size_t(p[2]) << 8 | p[3]) - tcp - std::size_t(p[tcp + 12] >> 4) * 4;
        if (way == 0 && flags == 0x10 && payload == 0)
            ++m_bareAcks;
        // The printer's port: the source of what it sends, the destination of what it receives.
        const std::size_t at = way == 1 ? tcp : tcp + 2;
        const std::size_t port = std::size_t(p[at]) << 8 | p[at + 1];
        if (port == m_outOfRange)
            return false;
        if (known.empty())
            return true;
        if (way == 1 && (flags & 0x12) == 0x02)
            known[port] = Opening;
        else if (way == 0 && known[port] == Opening && (flags & 0x12) == 0x12)
            known[port] = Known;
        const bool passes = known[port] == Known || (known[port] == Opening && way == 1);
        if (!passes && way == 0)
            ++m_dropped;
        return passes;
    }

    Way m_way[2];
    bool m_ethernet = false;
    std::atomic<int> m_forgets{0};
    std::atomic<int> m_dropped{0};
    std::atomic<int> m_bareAcks{0};
    std::atomic<std::uint16_t> m_outOfRange{0};
    std::mt19937 m_random;
    std::atomic<bool> m_cut{false};
    std::atomic<Clock::rep> m_holdUntil{0};
    std::atomic<Clock::rep> m_loseUntil{0};
    std::atomic<bool> m_losing{true};
    int m_tun[2] = {-1, -1};
    int m_stop = -1;
    int m_deviceNet = -1;
    int m_printerNet = -1;
    std::thread m_relay;
};

} // namespace testsupport
