/*
 * Derives the real frame rate of a video standard and converts between frames, milliseconds and
 * timecode labels. FrameRateOf gets the rate by asking the library for labels, and the other
 * conversions work on the FrameRate it gives. They use whole numbers only, with rates held as
 * fractions, so 30000/1001 brings no drift over long clips. ReadLabel also accepts labels the
 * counting has no frame for, and reports how it read them.
 */
#include "workstation/exchange/FrameRate.h"

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/library/VideoStandardText.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::exchange {

std::optional<FrameRate> FrameRateOf(std::uint32_t standard)
{
    // The module's own labels tell the family: the frames per second are the first count that
    // makes one second, and drop-frame labels carry ';'.
    for (int fps : {24, 25, 30, 50, 60}) {
        // For a 30000/1001 standard frame 30 is the first to read "00:00:01;00", which gives 30
        // labels a second and the drop flag. A standard that matches none of the five counts has
        // no known rate.
        const std::string second = FrameLabel(standard, fps);
        if (second == "00:00:01;00")
            return FrameRate{fps, fps * 1000LL, 1001, true};
        if (second == "00:00:01:00")
            return FrameRate{fps, fps, 1, false};
    }
    return std::nullopt;
}

std::string RateText(const FrameRate& rate)
{
    if (rate.den == 1)
        return std::to_string(rate.num);
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

double RateValue(const FrameRate& rate)
{
    return static_cast<double>(rate.num) / static_cast<double>(rate.den);
}

std::string FrameLabel(std::uint32_t standard, int frames)
{
    return library::FramesToTimecodeText(standard, static_cast<std::uint32_t>(frames));
}

std::int64_t FrameToMilliseconds(const FrameRate& rate, std::int64_t frame)
{
    // Adding half the divisor before dividing rounds to the nearest for frames from zero up. Frame
    // 1 at 30000/1001 lies at 33.37 ms and gives 33.
    return (2 * frame * 1000 * rate.den + rate.num) / (2 * rate.num);
}

std::int64_t MillisecondsToFrame(const FrameRate& rate, std::int64_t ms)
{
    const std::int64_t d = 1000 * rate.den;
    // The same rounding the other way: 33 ms at 30000/1001 is 0.99 of a frame and gives frame 1
    // again.
    return (2 * ms * rate.num + d) / (2 * d);
}

namespace {

bool ReadField(std::string_view text, std::size_t from, std::size_t length, std::int64_t& value)
{
    if (from + length > text.size())
        return false;
    for (std::size_t i = from; i < from + length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    // Only digits get this far, and the caller passes at most six, so the conversion cannot
    // overflow.
    value = 0;
    std::from_chars(text.data() + from, text.data() + from + length, value);
    return true;
}

}  // namespace

std::optional<std::int64_t> ReadLabel(std::string_view text, const FrameRate& counting, int entry,
                                      const std::string& where, std::vector<Loss>& losses)
{
    const std::size_t colon = text.find(':');
    // One to six hour digits, then exactly the nine characters ":MM:SS:FF". The size test also
    // makes the fixed positions read below valid.
    if (colon == std::string_view::npos || colon == 0 || colon > 6 || text.size() != colon + 9)
        return std::nullopt;
    std::int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    const char separator = text[colon + 6];
    if (!ReadField(text, 0, colon, hours) || !ReadField(text, colon + 1, 2, minutes) || text[colon + 3] != ':' ||
        !ReadField(text, colon + 4, 2, seconds) || !ReadField(text, colon + 7, 2, frames) ||
        (separator != ':' && separator != ';' && separator != '.' && separator != ','))
        return std::nullopt;
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    const std::string label(text);
    // Frame 29 under 25 frames a second is read as frame 24. This comes before the counting, which
    // needs a frame within the second.
    if (frames >= counting.fps) {
        losses.push_back({LossKind::frameBeyondRate, entry,
                          where + ": the label " + label + " has frame " + std::to_string(frames) + " of a second of " +
                              std::to_string(counting.fps) + " frames; read as frame " +
                              std::to_string(counting.fps - 1)});
        frames = counting.fps - 1;
    }
    if (!counting.drop && separator != ':') {
        losses.push_back({LossKind::semicolonNonDrop, entry,
                          where + ": the drop-frame label " + label + " is read as a non-drop label of this clip"});
    }
    const std::int64_t totalMinutes = hours * 60 + minutes;
    std::int64_t count = (totalMinutes * 60 + seconds) * counting.fps + frames;
    if (counting.drop) {
        // Two labels are skipped per minute at 30 frames a second, four at 60, except in every
        // tenth minute.
        const int drop = counting.fps / 15;
        if (minutes % 10 != 0 && seconds == 0 && frames < drop) {
            losses.push_back(
                {LossKind::skippedLabel, entry,
                 where + ": the label " + label + " does not exist in drop-frame timecode; read as the next frame"});
            // Moves to the first label that exists: 00:01:00;00 counts 1800, becomes 1802 like
            // 00:01:00;02, and ends as frame 1800 after the subtraction below.
            count += drop - frames;
        }
        // Takes off the labels skipped so far. 00:10:00;00 at 30 counts 18000, less 2 for nine of
        // the ten minutes, which is frame 17982.
        count -= drop * (totalMinutes - totalMinutes / 10);
    }
    return count;
}

}  // namespace workstation::exchange
