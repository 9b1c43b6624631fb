#pragma once
// Times as exact fractions of a second, as FCPXML writes them ("1001/30000s", "5s", "1.5s"),
// and their frame under a frame rate.

#include "workstation/exchange/FrameRate.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace workstation::exchange {

struct Rational {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;  // 1 to 2^32, as FCPXML allows

    bool operator==(const Rational&) const = default;
};

// nullopt for anything but "[-]N[/D]s" or "[-]N.Ms".
std::optional<Rational> ParseSeconds(std::string_view text);

// The nearest frame to the time counted from origin; exact is false when the time falls
// between two frames. Times too far out for a frame count give a frame past any clip.
std::int64_t NearestFrame(const Rational& seconds, const Rational& origin, const FrameRate& rate, bool& exact);

// Whether a frame of the file (its frameDuration) is a frame of the rate.
bool IsFrameOf(const Rational& frameDuration, const FrameRate& rate);

}  // namespace workstation::exchange
