#pragma once
// How long a terminal waits before it connects again, after BUSY, a refused connect or an ended connection.
// The pause is drawn at random, so that terminals kept out together (a full address, a server that is not up
// yet, a restart that ended every connection at once) do not all try again at the same moments; and its
// range widens while the refusals go on: a hundred terminals waiting at a full address try about 50 times a
// second once their ranges are at their widest (a pause of 2.1 s on average), not 400 times as they would
// every quarter of a second. A greeting brings back the first range, so a terminal that was in a moment ago
// is back within 750 ms when it can be.
#include <cstdint>
#include <random>

namespace simterm {

class ReconnectPause
{
public:
    static constexpr int ShortestMs = 250;
    // The longest pause of the first range; it doubles with every refusal in a row, up to LongestMs.
    static constexpr int FirstLongestMs = 750;
    static constexpr int LongestMs = 4000;

    // Seeded from the system's random source: terminals started together draw pauses of their own.
    ReconnectPause();
    explicit ReconnectPause(std::uint32_t seed);

    // The longest pause the next draw may give; the shortest is always ShortestMs.
    int longestMs() const { return m_longestMs; }
    // Draws the next pause, in milliseconds, and widens the range for the one after.
    int next();
    // After a greeting: the next pause is drawn from the first range again.
    void reset() { m_longestMs = FirstLongestMs; }

private:
    std::mt19937 m_random;
    int m_longestMs = FirstLongestMs;
};

} // namespace simterm
