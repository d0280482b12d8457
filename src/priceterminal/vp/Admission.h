#pragma once
// Who gets a place when a terminal connects: a plain function of the connection table (the addresses, the
// connections each holds, how much each is in use) and of each connection's life, asked through a callback
// only when the rule needs it, as reading it costs a system call. The rule, numbered, is in
// src/priceterminal/PROTOCOL.md ("Admission"); why it is so: a connection that shows life is never closed for
// a newcomer, and one host cannot take the places of the terminals in use.
#include "priceterminal/vp/PeerWatch.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vp::admission {

using Clock = std::chrono::steady_clock;

// How much a connection is in use: when its last two scans were looked up and answered (the epoch for none).
// Lines refused (BUSY, ERR) do not count: any host can send them.
struct Use
{
    Clock::time_point before{};
    Clock::time_point last{};

    bool inUse() const { return last != Clock::time_point{}; }
    void answered(Clock::time_point at)
    {
        before = last;
        last = at;
    }
};

// Whether `a` is less in use than `b`: used less recently, judged by its last two answered scans, the earlier
// of the two first. So a terminal that keeps scanning counts as more in use than a connection idle since its
// one scan, even in the moments right after that scan.
bool lessInUse(const Use &a, const Use &b);

// What the rule reads of one connection of the table, at no cost.
struct Seat
{
    bool ending = false; // closed at the end of this turn anyway
    Use use;
    int unansweredLimit = protocol::UnansweredProbes;

    bool notInUse() const { return !ending && !use.inUse(); }
};

// The slots each address holds, in the order it took them.
using SlotsByAddress = std::unordered_map<std::uint32_t, std::vector<int>>;

struct Table
{
    const SlotsByAddress &slotsAt;
    std::function<Seat(int slot)> seat;
    // Whether a scan of the connection waits (queued or being looked up): such a connection is never taken.
    std::function<bool(int slot)> scanWaiting;
    // What TCP has seen of the connection's terminal: a system call, asked only when needed.
    std::function<PeerLife(int slot)> life;
};

struct Decision
{
    enum class Kind { FreePlace, Take, Refuse };
    Kind kind = Kind::Refuse;
    int slot = -1; // for Take: the connection that gives its place (it is reset)

    bool operator==(const Decision &) const = default;
};

// A newcomer from `ip`. `freePlace`: the table has a free slot; `shortOfDescriptors`: the program is within
// its reserve of its open-file limit (or has no descriptor left), so the newcomer is kept only in another's
// place.
Decision admit(const Table &table, std::uint32_t ip, bool freePlace, bool shortOfDescriptors);

} // namespace vp::admission
