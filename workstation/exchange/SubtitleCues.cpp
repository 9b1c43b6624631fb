/*
 * Converts between frames and the timing lines of subtitle cues, for SubRip and WebVTT alike; the
 * separator before the milliseconds and the optional hours are parameters. On the way out, IsCue
 * filters entries and AppendCueTiming prints their times. On the way in, ReadCueTiming splits a
 * line into words and clocks, and CueFrames takes the milliseconds to frames. Whatever is changed
 * or dropped is added to the caller's losses, while a malformed line gives nullopt.
 */
#include "workstation/exchange/SubtitleCues.h"

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/FrameRate.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

// Only an empty string counts as no soundbite; one made of blanks is still a cue.
bool IsCue(const Entry& entry, int number, std::vector<Loss>& losses)
{
    if (!entry.soundBite.empty())
        return true;
    losses.push_back(
        {LossKind::entryDropped, number,
         "entry " + std::to_string(number) + ": no soundbite, so there is no subtitle to write; left out"});
    return false;
}

void AppendCueTiming(std::string& text, const FrameRate& rate, const Entry& entry, char separator, int number,
                     std::vector<Loss>& losses)
{
    // The clamp works on a copy, so the entry itself keeps its out point.
    int out = entry.out;
    if (out < entry.in) {
        losses.push_back({LossKind::durationLost, number,
                          "entry " + std::to_string(number) + ": it ends before it starts; written with no duration"});
        out = entry.in;
    }
    const long long start = FrameToMilliseconds(rate, entry.in);
    const long long end = FrameToMilliseconds(rate, out);
    char line[96];
    // Each unit is cut out by division and remainder: 3,661,001 ms gives 01:01:01 and 001. The
    // hours have no remainder taken, so they grow past two digits instead of wrapping at 100.
    const int length =
        std::snprintf(line, sizeof(line), "%02lld:%02lld:%02lld%c%03lld --> %02lld:%02lld:%02lld%c%03lld",
                      start / 3600000, start / 60000 % 60, start / 1000 % 60, separator, start % 1000, end / 3600000,
                      end / 60000 % 60, end / 1000 % 60, separator, end % 1000);
    text.append(line, static_cast<std::size_t>(length));
}

std::pair<std::int64_t, std::int64_t> CueFrames(const FrameRate& rate, const CueTimes& times, int number,
                                                const std::string& where, std::vector<Loss>& losses)
{
    // Beyond any clip's last frame (2^31 frames at 60 a second are some 10,000 hours), and so
    // small enough that the conversions cannot overflow.
    constexpr std::int64_t kBeyondAnyClipMs = 1'000'000'000'000;
    // Only an upper bound is needed for times from ReadCueTiming, since its clocks hold digits
    // alone and cannot be negative.
    const std::int64_t startMs = std::min(times.startMs, kBeyondAnyClipMs);
    const std::int64_t endMs = std::min(times.endMs, kBeyondAnyClipMs);
    const std::int64_t start = MillisecondsToFrame(rate, startMs);
    const std::int64_t end = MillisecondsToFrame(rate, endMs);
    // A time lies on a frame if converting its frame back gives the same milliseconds. At 25
    // frames a second, 40 ms is frame 1, but 41 ms also goes to frame 1, comes back as 40 and is
    // reported.
    if (FrameToMilliseconds(rate, start) != startMs || FrameToMilliseconds(rate, end) != endMs)
        losses.push_back(
            {LossKind::notOnFrame, number,
             where + ": a time between two frames at " + RateText(rate) + " frames a second, taken to the nearer one"});
    // The order of the two is not checked here; an end before the start is passed on as it is.
    return {start, end};
}

namespace {

// Takes exactly count digits, and leaves value alone if the text does not fit. The result of
// from_chars needs no check: the characters are known to be digits, and the callers allow nine at
// most, which fit 64 bits.
bool Digits(std::string_view text, std::size_t count, std::int64_t& value)
{
    if (text.size() != count || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

// "HH:MM:SS,mmm" (hours of two or more digits) or, where allowed, "MM:SS.mmm".
std::optional<std::int64_t> ReadClock(std::string_view text, char separator, bool hoursOptional)
{
    // The clock is taken apart from its end, so that missing hours show only at the last step.
    // "01:02:03,004" gives 4 ms, then 3 seconds, then 2 minutes and 1 hour, together 3,723,004 ms.
    const std::size_t fraction = text.rfind(separator);
    if (fraction == std::string_view::npos)
        return std::nullopt;
    std::int64_t ms = 0, seconds = 0, minutes = 0, hours = 0;
    if (!Digits(text.substr(fraction + 1), 3, ms))
        return std::nullopt;
    const std::string_view clock = text.substr(0, fraction);
    const std::size_t last = clock.rfind(':');
    if (last == std::string_view::npos || !Digits(clock.substr(last + 1), 2, seconds))
        return std::nullopt;
    const std::string_view front = clock.substr(0, last);
    const std::size_t first = front.rfind(':');
    if (first == std::string_view::npos) {
        if (!hoursOptional || !Digits(front, 2, minutes))
            return std::nullopt;
    } else {
        // Nine digits of hours still fit 64 bits once turned into milliseconds. A further colon
        // would end up in this part and fail the digit check.
        const std::string_view hourText = front.substr(0, first);
        if (hourText.size() < 2 || hourText.size() > 9 || !Digits(hourText, hourText.size(), hours) ||
            !Digits(front.substr(first + 1), 2, minutes))
            return std::nullopt;
    }
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

// Cuts the next word off the front of line, so that repeated calls walk through it; at the end of
// the line the word is empty.
std::string_view Word(std::string_view& line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

}  // namespace

std::optional<CueTimes> ReadCueTiming(std::string_view line, char separator, bool hoursOptional)
{
    // The three calls to Word must run in this order, as each moves the line on. The arrow has to
    // be a word of its own, with blanks around it.
    const auto start = ReadClock(Word(line), separator, hoursOptional);
    if (Word(line) != "-->")
        return std::nullopt;
    const auto end = ReadClock(Word(line), separator, hoursOptional);
    if (!start || !end)
        return std::nullopt;
    return CueTimes{*start, *end};
}

}  // namespace workstation::exchange
