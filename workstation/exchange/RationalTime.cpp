/*
 * Converts times written in seconds into exact fractions, and fractions into frame numbers.
 * ParseSeconds takes forms such as 1001/30000s, 3.25s and 12s. NearestFrame and IsFrameOf then
 * work in 128-bit integers, so with a rate such as 30000/1001 the one rounding is the last step to
 * a whole frame.
 */
#include "workstation/exchange/RationalTime.h"

#include "workstation/exchange/FrameRate.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace workstation::exchange {

namespace {

__extension__ using Wide = __int128;

// A cross product of 2^62 and 2^32 is 2^94, and the difference of two is at most 2^95, which
// leaves about 32 bits for the rate and the doubling in NearestFrame.
constexpr std::int64_t kMaxDenominator = std::int64_t{1} << 32;
constexpr std::int64_t kMaxNumerator = std::int64_t{1} << 62;

bool ReadInteger(std::string_view text, std::int64_t& value)
{
    // from_chars would accept a leading minus, so the digits are checked first; a number too large
    // for 64 bits then fails in from_chars.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<Rational> ParseSeconds(std::string_view text)
{
    if (text.size() < 2 || text.back() != 's')
        return std::nullopt;
    text.remove_suffix(1);
    bool negative = false;
    if (text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    Rational time;
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        if (!ReadInteger(text.substr(0, slash), time.numerator) ||
            !ReadInteger(text.substr(slash + 1), time.denominator) || time.denominator == 0)
            return std::nullopt;
    } else if (const std::size_t point = text.find('.'); point != std::string_view::npos) {
        const std::string_view whole = text.substr(0, point), fraction = text.substr(point + 1);
        std::int64_t integer = 0, part = 0;
        // Nine digits keep the denominator at or below 10^9, which is under 2^32. Leading zeros
        // count through the length: 1.05s has part 5 and denominator 100, so 105/100.
        if (fraction.size() > 9 || !ReadInteger(whole, integer) || !ReadInteger(fraction, part))
            return std::nullopt;
        time.denominator = 1;
        for (std::size_t i = 0; i < fraction.size(); ++i)
            time.denominator *= 10;
        if (integer > std::numeric_limits<std::int64_t>::max() / time.denominator)
            return std::nullopt;
        time.numerator = integer * time.denominator + part;
    } else if (!ReadInteger(text, time.numerator)) {
        return std::nullopt;
    }
    if (time.numerator > kMaxNumerator || time.denominator > kMaxDenominator)
        return std::nullopt;
    if (negative)
        time.numerator = -time.numerator;
    return time;
}

std::int64_t NearestFrame(const Rational& seconds, const Rational& origin, const FrameRate& rate, bool& exact)
{
    // frames = (seconds - origin) * num / den; with the bounds of ParseSeconds no product
    // leaves 128 bits.
    const Wide top =
        (Wide{seconds.numerator} * origin.denominator - Wide{origin.numerator} * seconds.denominator) * rate.num;
    const Wide bottom = Wide{seconds.denominator} * origin.denominator * rate.den;
    exact = top % bottom == 0;
    // Rounds halves away from zero: 1/50 s from origin 0 at 25 has top 25 and bottom 50, so (50 +
    // 50) / 100 = 1, and -1/50 s gives -1.
    Wide frames = (2 * top + (top >= 0 ? bottom : -bottom)) / (2 * bottom);
    constexpr Wide kFar = std::int64_t{1} << 50;
    if (frames > kFar)
        frames = kFar;
    if (frames < -kFar)
        frames = -kFar;
    return static_cast<std::int64_t>(frames);
}

bool IsFrameOf(const Rational& frameDuration, const FrameRate& rate)
{
    // Cross-multiplied, so fractions not in lowest terms match too: 2002/60000 is one frame at
    // 30000/1001.
    return Wide{frameDuration.numerator} * rate.num == Wide{frameDuration.denominator} * rate.den;
}

}  // namespace workstation::exchange
