// The reading of a TCP connection and the settings the printer port and the terminal server share, on a
// loopback connection.
#include "loopbacksocket.h"
#include "platform/net/TcpLink.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <poll.h>

namespace {

using platform::net::TcpState;

// Sets up both ends of one connection in a single thread. A step that fails leaves its descriptor
// at -1 instead of throwing, so a test asserts on the descriptor it needs before using the pair.
struct LoopbackPair
{
    int listener = -1, client = -1, server = -1;
    LoopbackPair()
    {
        std::uint16_t port = 0;
        // port goes in as 0 and is filled in by the call, which is why the client address is built
        // afterwards.
        listener = testsupport::boundOnLoopback(port, 1);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the handshake into the listener's backlog, so connect returns
        // before accept is called and one thread is enough.
        if (listener >= 0 && client >= 0 && ::connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            server = ::accept(listener, nullptr, nullptr);
    }
    ~LoopbackPair()
    {
        for (int fd : {listener, client, server})
            if (fd >= 0)
                ::close(fd);
    }
};

TEST(TcpLink, ReadsAnOpenConnectionAndNothingElse)
{
    LoopbackPair pair;
    ASSERT_GE(pair.server, 0);
    ASSERT_EQ(::send(pair.client, "x", 1, MSG_NOSIGNAL), 1);
    char c;
    ASSERT_EQ(::recv(pair.server, &c, 1, 0), 1);
    const auto r = platform::net::readTcp(pair.server);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->is(TcpState::Established));
    EXPECT_EQ(r->retransmits, 0);
    EXPECT_EQ(r->probes, 0);
    ASSERT_TRUE(r->segmentsIn); // every kernel this runs on counts them
    // The ACK that ends the handshake and the segment carrying the byte make two.
    EXPECT_GE(*r->segmentsIn, 2u);
    EXPECT_FALSE(platform::net::readTcp(-1));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_FALSE(platform::net::readTcp(pipeFds[0])); // not a socket
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(TcpLink, TheRetransmissionCapIsTakenOrRefusedAsAWhole)
{
    LoopbackPair pair;
    ASSERT_GE(pair.client, 0);
    if (platform::net::capRetransmissions(pair.client, 1200))
        EXPECT_EQ(platform::net::retransmissionCap(pair.client), 1200);
    else
        EXPECT_EQ(platform::net::retransmissionCap(pair.client), 0); // a kernel without the setting
}

TEST(TcpLink, AConnectionClosedAfterResetOnCloseResetsThePeer)
{
    LoopbackPair pair;
    ASSERT_GE(pair.server, 0);
    // Has to come before close, because it changes what close sends.
    platform::net::resetOnClose(pair.server);
    ::close(pair.server);
    // Keeps the destructor from closing the same number twice.
    pair.server = -1;
    pollfd p{pair.client, POLLIN, 0};
    // A reset wakes poll too, so recv cannot block; after an ordinary close it would return 0.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char c;
    EXPECT_EQ(::recv(pair.client, &c, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

} // namespace
