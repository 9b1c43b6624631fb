/*
 * Decides whether a clip's recorded start timecode fits its video standard, and labels the clip's
 * frames from that start. The standard's counting is found by probing the timecode formatter, then
 * compared with the clip's stored rate, separator and label. SourceTimecodeOf relies on
 * SourceStartFrames, which yields a number just when SourceStartMismatch has no objection.
 */
#include "workstation/library/SourceTimecode.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/VideoStandardText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace workstation::library {

namespace {

struct Rate {
    std::int64_t num = 0;
    std::int64_t den = 1;
};

// Reads "25" or "30000/1001"; without a slash the denominator stays 1. An empty or overflowing
// numerator leaves num at 0, so the sign check rejects it.
std::optional<Rate> ParseRate(std::string_view text)
{
    Rate rate;
    const auto slash = text.find('/');
    const std::string_view numText = text.substr(0, slash);
    if (std::from_chars(numText.data(), numText.data() + numText.size(), rate.num).ptr !=
        numText.data() + numText.size())
        return std::nullopt;
    if (slash != std::string_view::npos) {
        const std::string_view denText = text.substr(slash + 1);
        if (std::from_chars(denText.data(), denText.data() + denText.size(), rate.den).ptr !=
            denText.data() + denText.size())
            return std::nullopt;
    }
    if (rate.num <= 0 || rate.den <= 0)
        return std::nullopt;
    return rate;
}

double Value(Rate rate)
{
    return static_cast<double>(rate.num) / static_cast<double>(rate.den);
}

// The labels of one second, and whether the standard's labels are dropped: its own label of
// that count ends in ";00".
struct Counting {
    int fps = 0;
    bool drop = false;
};

// Formats frame number fps for each candidate and takes the one that lands on exactly one second.
// With 25 labels a second, 24 gives "00:00:00:24" and is passed over, then 25 gives "00:00:01:00".
std::optional<Counting> CountingOf(std::uint32_t standard)
{
    for (int fps : {24, 25, 30, 50, 60}) {
        const std::string second = FramesToTimecodeText(standard, static_cast<std::uint32_t>(fps));
        if (second == "00:00:01;00")
            return Counting{fps, true};
        if (second == "00:00:01:00")
            return Counting{fps, false};
    }
    return std::nullopt;
}

// Looks at the separator before the two frame digits: "01:00:00;00" is drop-frame, and so is a
// label with anything but a colon there.
bool IsDropLabel(const std::string& label)
{
    return label.size() >= 3 && label[label.size() - 3] != ':';
}

std::string RateWords(const std::string& rate)
{
    const auto parsed = ParseRate(rate);
    if (!parsed)
        return "an unknown rate";
    const double value = Value(*parsed);
    char text[32];
    // Whole rates print without decimals: "50/2" gives 25, "30000/1001" gives 29.97.
    if (parsed->num % parsed->den == 0)
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(parsed->num / parsed->den));
    else
        std::snprintf(text, sizeof(text), "%.2f", value);
    return std::string(text) + " frames a second";
}

}  // namespace

std::string TimecodeRateOfStandard(std::uint32_t standard)
{
    const auto counting = CountingOf(standard);
    if (!counting)
        return "";
    return counting->drop ? std::to_string(counting->fps * 1000) + "/1001" : std::to_string(counting->fps);
}

bool SameTimecodeRate(const std::string& a, const std::string& b)
{
    const auto x = ParseRate(a);
    const auto y = ParseRate(b);
    // The tolerance is 0.02 percent: 2997/100 matches 30000/1001, but 30 does not, being 0.1
    // percent away. A rate that cannot be parsed matches nothing, not even itself.
    return x && y && std::abs(Value(*x) - Value(*y)) < Value(*y) / 5000;
}

// Gives the reason for the first failed check. Empty means no objection, which includes a clip
// with no start timecode, so callers must test for that separately.
std::string SourceStartMismatch(const ClipInfo& clip)
{
    if (clip.startTimecode.empty())
        return "";
    const auto counting = CountingOf(clip.videoStandard);
    if (!counting)
        return "the clip's video standard is unknown";
    const std::string own = TimecodeRateOfStandard(clip.videoStandard);
    if (!SameTimecodeRate(clip.timecodeRate, own))
        return "it counts at " + RateWords(clip.timecodeRate) + ", the clip's standard at " + RateWords(own);
    if (IsDropLabel(clip.startTimecode) != counting->drop)
        return counting->drop ? "it is non-drop-frame timecode, the clip's standard counts drop-frame"
                              : "it is drop-frame timecode, the clip's standard counts non-drop-frame";
    if (!ParseLength(clip.startTimecode, clip.videoStandard))
        return "the label " + clip.startTimecode + " is no frame of the clip's standard";
    return "";
}

std::optional<std::uint32_t> SourceStartFrames(const ClipInfo& clip)
{
    if (clip.startTimecode.empty() || !SourceStartMismatch(clip).empty())
        return std::nullopt;
    return ParseLength(clip.startTimecode, clip.videoStandard);
}

std::string SourceTimecodeOf(const ClipInfo& clip, std::uint32_t frame)
{
    const auto start = SourceStartFrames(clip);
    // Subtracting from the maximum keeps the sum below from wrapping round to a small, wrong frame
    // number.
    if (!start || frame > std::numeric_limits<std::uint32_t>::max() - *start)
        return "";
    return FramesToTimecodeText(clip.videoStandard, *start + frame);
}

}  // namespace workstation::library
