#pragma once
// What a clip keeps of the start timecode its media file records, and the import report's line
// about it. A timecode that jumps, is damaged or lies past 24 hours is not kept: the clip counts
// from its first frame and the line says why. One whose rate or counting differs from the
// clip's standard is kept and not applied.

#include "workstation/media/MediaProbe.h"

#include <cstdint>
#include <string>

namespace workstation::media {

struct StartTimecodePlan {
    std::string start;  // the label kept; empty: none
    std::string rate;   // "25", "30000/1001"
    std::string reel;
    std::string report;  // one line for the import's report
    bool applied = false;
};

StartTimecodePlan PlanStartTimecode(const TimecodeReading& reading, std::uint32_t standard);

}  // namespace workstation::media
