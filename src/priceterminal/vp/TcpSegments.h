#pragma once
// What TCP has received on a connection, counted in segments: more than the C library's view of TCP_INFO
// names, so read apart from it.
#include <optional>

namespace vp {

struct SegmentsIn
{
    // Every segment TCP received on the connection, whatever it did with it.
    unsigned segments = 0;
    // Milliseconds since it last took data, and an acknowledgement, from the other end.
    unsigned sinceDataMs = 0;
    unsigned sinceAckMs = 0;
};

// None when the system does not count them (Linux before 4.2) or the connection is no longer there.
std::optional<SegmentsIn> segmentsIn(int fd);

} // namespace vp
