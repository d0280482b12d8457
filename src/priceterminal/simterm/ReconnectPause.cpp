/*
 * Draws random waits from a range that doubles up to a cap.
 */
#include "priceterminal/simterm/ReconnectPause.h"

#include <algorithm>

namespace simterm {

ReconnectPause::ReconnectPause()
    : ReconnectPause(std::random_device{}())
{
}

ReconnectPause::ReconnectPause(std::uint32_t seed)
    : m_random(seed)
{
}

int ReconnectPause::next()
{
    const int pause = std::uniform_int_distribution<int>(ShortestMs, m_longestMs)(m_random);
    // Successive upper bounds are 750, 1500, 3000, then 4000.
    m_longestMs = std::min(2 * m_longestMs, LongestMs);
    return pause;
}

} // namespace simterm
