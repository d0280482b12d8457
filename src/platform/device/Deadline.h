#pragma once
// The bound of a wait on a printer, a device or a queue: a time-out counted by the clock from when it was set,
// or from the last sign of progress when the wait renews it.
#include <algorithm>
#include <chrono>

namespace platform::device {

class Deadline
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(int ms) : m_span(ms), m_at(Clock::now() + m_span) {}
    // The other side moved on: the time-out counts again from now.
    void renew() { m_at = Clock::now() + m_span; }
    bool passed() const { return Clock::now() >= m_at; }
    // Milliseconds left; 0 once passed.
    long long leftMs() const
    {
        return std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(m_at - Clock::now()).count());
    }
    // How long a wait may sleep before it looks again: what is left, at most `lookMs`, at least 1 ms.
    int nextLookMs(int lookMs) const { return int(std::clamp<long long>(leftMs(), 1, lookMs)); }

private:
    std::chrono::milliseconds m_span;
    Clock::time_point m_at;
};

} // namespace platform::device
