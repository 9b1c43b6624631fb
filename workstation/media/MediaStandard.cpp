/*
 * Maps frame rates to the host's video standards and back. One table of rate families serves both
 * lookups: a tight match for steady rates and a nearest match for variable averages. The way back
 * does not use the table but derives the rate from the labels the host's timecode functions
 * produce.
 */
#include "workstation/media/MediaStandard.h"

#include "host/KXVideoStandard.h"
#include "logkeeper/Timecode.h"
#include "platform/CString.h"
#include "workstation/media/MediaProbe.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace workstation::media {

namespace {

struct RateFamily {
    FrameRate rate;
    std::uint32_t firstStandard;
};

// The closest two rates, 29.97 and 30, lie one part in a thousand apart, so the exact lookup's
// windows never overlap and the order here cannot change its answer.
const std::array<RateFamily, 6> kFamilies = {{
    {{25, 1}, KX_VIDEOSTANDARD_PAL_25_1},
    {{30000, 1001}, KX_VIDEOSTANDARD_NTSC_2997DF_1},
    {{30, 1}, KX_VIDEOSTANDARD_NTSC_30_1},
    {{24, 1}, KX_VIDEOSTANDARD_FILM_24_1},
    {{50, 1}, KX_VIDEOSTANDARD_PAL_50_1},
    {{60000, 1001}, KX_VIDEOSTANDARD_NTSC_5994DF_1},
}};

double Value(FrameRate rate)
{
    return static_cast<double>(rate.num) / rate.den;
}

}  // namespace

std::optional<std::uint32_t> StandardForFrameRate(FrameRate rate)
{
    if (rate.num <= 0 || rate.den <= 0)
        return std::nullopt;
    // Containers store rates as ratios of their own time bases (2997/100, 25025/1001 ...); one
    // part in five thousand keeps 29.97 apart from 30 and 23.976 apart from 24.
    for (const RateFamily& family : kFamilies)
        if (std::abs(Value(rate) - Value(family.rate)) < Value(family.rate) / 5000)
            return family.firstStandard;
    return std::nullopt;
}

std::optional<std::uint32_t> StandardNearestFrameRate(FrameRate average)
{
    if (average.num <= 0 || average.den <= 0)
        return std::nullopt;
    const RateFamily* nearest = nullptr;
    // Starting at the slack makes it the cutoff too: a family farther off never becomes nearest.
    // An average of 28 is 0.0657 from 29.97 and 0.0667 from 30, so it takes 29.97.
    double nearestDistance = kConformSlack;
    for (const RateFamily& family : kFamilies) {
        const double distance = std::abs(Value(average) - Value(family.rate)) / Value(family.rate);
        if (distance <= nearestDistance) {
            nearest = &family;
            nearestDistance = distance;
        }
    }
    return nearest ? std::optional(nearest->firstStandard) : std::nullopt;
}

std::string FrameRateFamiliesText()
{
    // Written by hand, so it must change together with kFamilies.
    return "25 (25p and 50i), 29.97 drop-frame, 30, 24, 50 and 59.94 drop-frame";
}

FrameRate FrameRateOfStandard(std::uint32_t standard)
{
    const auto value = static_cast<KX_VIDEO_STANDARD>(standard);
    CString probe;
    FramesToTimecode(value, 0, probe);
    if (probe.IsEmpty())
        return {0, 1};
    // The label count of one second, and whether labels are dropped.
    const int labels = TimecodeToFrames(u"00:00:01:00", value);
    CString minute;
    FramesToTimecode(value, static_cast<unsigned>(labels * 60), minute);
    const bool dropFrame = minute.ToUtf8().find(';') != std::string::npos;
    // With 30 labels a second, a semicolon gives 30000/1001 and its absence 30/1.
    return dropFrame ? FrameRate{labels * 1000, 1001} : FrameRate{labels, 1};
}

}  // namespace workstation::media
