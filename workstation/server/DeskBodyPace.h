#pragma once
// How long a request's body may take to arrive: a grace for the first bytes, then at least so
// many bytes a second on average, and never longer than the route's deadline. The time a body
// is given grows with what has come, so a sender that keeps a connection alive with a byte now
// and then falls behind and is cut off, while one that sends steadily is never.

#include <chrono>
#include <cstdint>

namespace workstation::server {

struct DeskBodyPace {
    using Clock = std::chrono::steady_clock;

    std::uint64_t minBytesPerSecond = 4096;
    std::chrono::milliseconds grace{10000};
    std::chrono::milliseconds deadline{30000};

    // When a body that started at `start` and has brought `received` bytes runs out of time.
    Clock::time_point Until(Clock::time_point start, std::uint64_t received) const;
};

}  // namespace workstation::server
