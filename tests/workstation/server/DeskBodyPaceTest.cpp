// The time a request's body is given: a grace, then what it earns by what came, to a deadline.

#include "workstation/server/DeskBodyPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

using namespace std::chrono_literals;
using workstation::server::DeskBodyPace;

TEST(DeskBodyPace, ABodyEarnsTimeByWhatCameUpToItsDeadline)
{
    const DeskBodyPace pace{1000, 10s, 60s};
    const auto start = DeskBodyPace::Clock::now();
    struct Case {
        std::uint64_t received;
        std::chrono::milliseconds allowed;
    };
    const Case cases[] = {
        {0, 10s},         {1, 10001ms},  // a byte a second earns a millisecond a byte: it falls behind at once
        {999, 10999ms},   {1000, 11s},    {50000, 60s},
        {49999, 59999ms}, {1000000, 60s}, {std::numeric_limits<std::uint64_t>::max(), 60s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pace.Until(start, c.received) - start, c.allowed) << c.received;
    // A rate of nothing is a byte a second, not a division by zero.
    const DeskBodyPace none{0, 1s, 5s};
    EXPECT_EQ(none.Until(start, 2) - start, 3s);
}
