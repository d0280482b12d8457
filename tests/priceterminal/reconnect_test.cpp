// When a terminal connects again: after BUSY, a refused connect or an ended connection it waits a random
// pause, so that many terminals kept out together do not all try again at the same moments.
#include "loopback.h"
#include "priceterminal/simterm/ReconnectPause.h"
#include "priceterminal/simterm/SimulatedTerminal.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A server that tells every newcomer BUSY and closes its connection.
void tellBusy(int fd)
{
    ::send(fd, "BUSY\n", 5, MSG_NOSIGNAL);
    ::close(fd);
}

// The range of each pause in a row of refusals: from 250 ms to a longest pause that starts at 750 ms and
// doubles with each refusal, up to 4 s; every draw falls within its range, whatever the seed.
TEST(ReconnectPause, EachPauseFallsWithinARangeThatWidensUpToFourSeconds)
{
    const int longest[] = {750, 1500, 3000, 4000, 4000, 4000, 4000};
    for (const std::uint32_t seed : {1u, 2u, 42u, 7400u, 4294967295u}) {
        simterm::ReconnectPause pause(seed);
        for (std::size_t k = 0; k < std::size(longest); ++k) {
            EXPECT_EQ(pause.longestMs(), longest[k]) << "seed " << seed << ", refusal " << k;
            const int ms = pause.next();
            EXPECT_GE(ms, 250) << "seed " << seed << ", refusal " << k;
            EXPECT_LE(ms, longest[k]) << "seed " << seed << ", refusal " << k;
        }
    }
}

// A greeting starts the row again: the next pause is drawn from the first range.
TEST(ReconnectPause, AGreetingBringsBackTheFirstRange)
{
    simterm::ReconnectPause pause(3);
    for (int k = 0; k < 10; ++k)
        pause.next();
    ASSERT_EQ(pause.longestMs(), 4000);
    pause.reset();
    EXPECT_EQ(pause.longestMs(), 750);
    EXPECT_LE(pause.next(), 750);
    EXPECT_EQ(pause.longestMs(), 1500);
}

// The draws spread over their whole range, and a long row of refusals does not narrow it.
TEST(ReconnectPause, DrawsSpreadOverTheirRange)
{
    struct Case
    {
        int refusalsBefore;
        int longest;
    };
    for (const Case &c : {Case{0, 750}, Case{1, 1500}, Case{2, 3000}, Case{20, 4000}}) {
        simterm::ReconnectPause pause(11);
        std::set<int> seen;
        for (int draw = 0; draw < 2000; ++draw) {
            pause.reset();
            for (int k = 0; k < c.refusalsBefore; ++k)
                pause.next();
            ASSERT_EQ(pause.longestMs(), c.longest);
            const int ms = pause.next();
            ASSERT_GE(ms, 250);
            ASSERT_LE(ms, c.longest);
            seen.insert(ms);
        }
        const int width = c.longest - 250;
        // Both ends of the range are reached within a tenth of its width, and no value dominates.
        EXPECT_LE(*seen.begin(), 250 + width / 10) << c.longest;
        EXPECT_GE(*seen.rbegin(), c.longest - width / 10) << c.longest;
        EXPECT_GE(seen.size(), std::size_t(std::min(width, 2000) / 3)) << c.longest;
    }
}

// Each terminal draws from a random source of its own: a hundred of them started together do not pause alike.
TEST(ReconnectPause, TerminalsStartedTogetherDrawPausesOfTheirOwn)
{
    std::set<std::vector<int>> rows;
    std::set<int> firstPauses;
    for (int terminal = 0; terminal < 100; ++terminal) {
        simterm::ReconnectPause pause;
        std::vector<int> row;
        for (int k = 0; k < 4; ++k)
            row.push_back(pause.next());
        firstPauses.insert(row.front());
        rows.insert(row);
    }
    EXPECT_EQ(rows.size(), 100u);
    // 100 draws among 501 values give about 91 different ones; fewer than 50 would take a broken source.
    EXPECT_GE(firstPauses.size(), 50u);
}

// Terminals kept out together (told BUSY, or finding nothing listening) try again at moments of their own:
// the pause before each one's second try is drawn between 250 and 750 ms, independently of the others'.
// Twenty draws that all fall within 150 ms of each other would take a broken random source.
TEST(Reconnect, TerminalsKeptOutTogetherTryAgainAtMomentsOfTheirOwn)
{
    looptest::AcceptingServer busy(tellBusy);
    ASSERT_NE(busy.port(), 0);
    struct Case
    {
        const char *name;
        std::uint16_t port;
    };
    for (const Case &c : {Case{"BUSY", busy.port()}, Case{"nada escuta", looptest::portNobodyListensOn()}}) {
        constexpr int Terminals = 20;
        std::vector<std::vector<Clock::time_point>> tries(Terminals);
        std::vector<std::thread> threads;
        for (int i = 0; i < Terminals; ++i)
            threads.emplace_back([&, i] {
                simterm::SimulatedTerminal terminal;
                // Long enough for two tries at least.
                terminal.connectRetryingBusy("127.0.0.1", c.port, looptest::terminalAddress(i), 1500,
                                             [&] { tries[std::size_t(i)].push_back(Clock::now()); });
            });
        for (std::thread &t : threads)
            t.join();
        std::vector<long long> secondTry;
        for (int i = 0; i < Terminals; ++i) {
            const auto &at = tries[std::size_t(i)];
            ASSERT_GE(at.size(), 2u) << c.name << ": terminal " << i << " did not try again";
            const long long pauseMs = std::chrono::duration_cast<std::chrono::milliseconds>(at[1] - at[0]).count();
            EXPECT_GE(pauseMs, 250) << c.name << ": terminal " << i;
            // The draw, and the connect that follows it.
            EXPECT_LE(pauseMs, 750 + 250) << c.name << ": terminal " << i;
            secondTry.push_back(pauseMs);
        }
        const auto [shortest, longest] = std::minmax_element(secondTry.begin(), secondTry.end());
        EXPECT_GE(*longest - *shortest, 150) << c.name << ": every terminal tried again after " << *shortest << " to "
                                            << *longest << " ms";
    }
}

} // namespace
