#include "priceterminal/vp/Admission.h"

#include <algorithm>
#include <tuple>

// The numbers in the comments are those of the rule in PROTOCOL.md.
namespace vp::admission {
namespace {

// Of the connections in `slots` that `eligible` accepts, the one silent the longest (the first of equals);
// -1 when none.
template<typename Eligible>
int longestSilent(const Table &t, const std::vector<int> &slots, const Eligible &eligible)
{
    int longest = -1;
    std::uint32_t longestMs = 0;
    for (const int slot : slots) {
        if (!eligible(slot))
            continue;
        const std::uint32_t silent = t.life(slot).silentMs;
        if (longest < 0 || silent > longestMs) {
            longest = slot;
            longestMs = silent;
        }
    }
    return longest;
}

// The connection whose place a newcomer from `ip` takes, or -1. `shareTheTable`: the places are short and the
// newcomer's address is below its share, so places are shared between addresses (rules 4 to 7).
int placeFor(const Table &t, std::uint32_t ip, bool shareTheTable)
{
    const auto ownEntry = t.slotsAt.find(ip);
    const std::vector<int> *own = ownEntry == t.slotsAt.end() ? nullptr : &ownEntry->second;
    const std::size_t held = own ? own->size() : 0;
    // 2: a connection of its own address found dead, or taken as gone.
    if (own)
        for (const int slot : *own) {
            const Seat s = t.seat(slot);
            if (s.ending)
                return slot;
            const PeerLife life = t.life(slot);
            if (life.ended || takenAsGone(life, t.scanWaiting(slot), s.unansweredLimit))
                return slot;
        }
    // 3
    if (!shareTheTable)
        return -1;
    // 4: closed at the end of this turn anyway; the lowest slot first.
    int ending = -1;
    for (const auto &entry : t.slotsAt)
        for (const int slot : entry.second)
            if ((ending < 0 || slot < ending) && t.seat(slot).ending)
                ending = slot;
    if (ending >= 0)
        return ending;
    // 5: connections not in use go first, from the address holding the most of them, when it holds at least
    // two more than the newcomer's: a take that only swapped two addresses' counts would go back and forth.
    const auto notInUseIn = [&t](const std::vector<int> &slots) {
        return std::size_t(std::count_if(slots.begin(), slots.end(), [&t](int slot) { return t.seat(slot).notInUse(); }));
    };
    const auto givesUp = [&t](int slot) { return t.seat(slot).notInUse() && !t.scanWaiting(slot); };
    const std::size_t ownNotInUse = own ? notInUseIn(*own) : 0;
    bool notInUseElsewhere = false;
    const std::vector<int> *donor = nullptr;
    std::size_t donorNotInUse = 0;
    for (const auto &[address, slots] : t.slotsAt) {
        if (address == ip)
            continue;
        const std::size_t n = notInUseIn(slots);
        notInUseElsewhere = notInUseElsewhere || n > 0;
        if (n > donorNotInUse && std::any_of(slots.begin(), slots.end(), givesUp)) {
            donor = &slots;
            donorNotInUse = n;
        }
    }
    // While any is held elsewhere, no terminal in use goes.
    if (notInUseElsewhere)
        return donor && donorNotInUse >= ownNotInUse + 2 ? longestSilent(t, *donor, givesUp) : -1;
    // 6: a host with connections of its own not in use takes nothing in use.
    if (ownNotInUse > 0)
        return -1;
    // 7: the least in use, from an address holding at least two more than the newcomer's, and only when it is
    // less in use than every connection of the newcomer's own address.
    int leastInUse = -1;
    Use leastUse;
    for (const auto &[address, slots] : t.slotsAt) {
        if (address == ip || slots.size() < held + 2)
            continue;
        for (const int slot : slots) {
            const Use use = t.seat(slot).use;
            if ((leastInUse < 0 || lessInUse(use, leastUse)) && !t.scanWaiting(slot)) {
                leastInUse = slot;
                leastUse = use;
            }
        }
    }
    if (leastInUse < 0)
        return -1;
    if (own)
        for (const int slot : *own)
            if (!lessInUse(leastUse, t.seat(slot).use))
                return -1;
    return leastInUse;
}

} // namespace

bool lessInUse(const Use &a, const Use &b)
{
    return std::tie(a.before, a.last) < std::tie(b.before, b.last);
}

Decision admit(const Table &table, std::uint32_t ip, bool freePlace, bool shortOfDescriptors)
{
    const bool shortOfPlaces = !freePlace || shortOfDescriptors;
    const auto own = table.slotsAt.find(ip);
    const bool atShare = own != table.slotsAt.end() && own->second.size() >= protocol::MaxConnectionsPerAddress;
    // 1
    if (!shortOfPlaces && !atShare)
        return {Decision::Kind::FreePlace, -1};
    const int slot = placeFor(table, ip, shortOfPlaces && !atShare);
    if (slot < 0)
        return {Decision::Kind::Refuse, -1};
    return {Decision::Kind::Take, slot};
}

} // namespace vp::admission
