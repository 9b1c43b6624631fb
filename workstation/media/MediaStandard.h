#pragma once
// The video standard a media file's frame rate belongs to: each rate family of the host's
// timecodes takes the first of its standards in the host's table.

#include "workstation/media/MediaProbe.h"

#include <cstdint>
#include <optional>
#include <string>

namespace workstation::media {

// nullopt for a rate of no family (23.976, 48, 60, 120 ...). 25 frames per second counts for
// 25p and 50i alike; 29.97 and 59.94 material takes the drop-frame families.
std::optional<std::uint32_t> StandardForFrameRate(FrameRate rate);

// The family of a variable frame rate's average: the nearest, when the average is within
// kConformSlack of its rate (a phone's 30 that drops frames in poor light averages 28 or so);
// nullopt for an average far from every family's rate.
inline constexpr double kConformSlack = 0.15;
std::optional<std::uint32_t> StandardNearestFrameRate(FrameRate average);

// The families as a user reads them in a refusal.
std::string FrameRateFamiliesText();

// The frames per second of a standard's family (30000/1001 for 29.97 drop-frame); 0/1 for a
// value that is no standard.
FrameRate FrameRateOfStandard(std::uint32_t standard);

}  // namespace workstation::media
