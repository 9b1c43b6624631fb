#pragma once
// The timecode the camera recorded, as a clip's frames see it: the source timecode of clip frame
// n is the start timecode plus n frames, counted as the clip's standard counts. A start whose
// rate or counting (drop-frame or not) differs from the standard's is kept for the record but
// not applied: the clip's frames then have no source timecode.

#include "workstation/library/LibraryStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace workstation::library {

// The frames per second a standard's labels count at, as rates are written ("25",
// "30000/1001"); empty for a value that is no standard.
std::string TimecodeRateOfStandard(std::uint32_t standard);

// Whether two rate texts ("25", "25/1", "30000/1001", "2997/100") are the same rate; one part in
// five thousand keeps 29.97 apart from 30.
bool SameTimecodeRate(const std::string& a, const std::string& b);

// The start as a frame count under the clip's standard; nullopt when the clip has none or it
// does not apply.
std::optional<std::uint32_t> SourceStartFrames(const ClipInfo& clip);

// Why a kept start is not applied ("it counts at 30 frames a second, the clip's standard at
// 25"); empty when it applies or there is none.
std::string SourceStartMismatch(const ClipInfo& clip);

// The source timecode of a clip frame; empty when the start does not apply.
std::string SourceTimecodeOf(const ClipInfo& clip, std::uint32_t frame);

}  // namespace workstation::library
