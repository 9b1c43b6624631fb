#include "workstation/server/DeskBodyPace.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace workstation::server {

DeskBodyPace::Clock::time_point DeskBodyPace::Until(Clock::time_point start, std::uint64_t received) const
{
    // The milliseconds earned by what came, held to the deadline before they can overflow.
    const auto cap = static_cast<std::uint64_t>(deadline.count());
    const std::uint64_t rate = std::max<std::uint64_t>(1, minBytesPerSecond);
    const std::uint64_t seconds = received / rate;
    const std::uint64_t earned = seconds >= cap ? cap : seconds * 1000 + (received % rate) * 1000 / rate;
    const auto allowed = std::min<std::uint64_t>(cap, static_cast<std::uint64_t>(grace.count()) + earned);
    return start + std::chrono::milliseconds(allowed);
}

}  // namespace workstation::server
