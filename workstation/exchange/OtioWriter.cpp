/*
 * Writes a clip's log as an OpenTimelineIO Clip with one marker per entry. WriteOtio first reports
 * the entries that end before they start, then builds the clip's tree with an empty markers list,
 * which DumpWithLongList fills by calling the marker function for one entry at a time. Markers and
 * ranges are placed in the media's time from the same origin, so subtracting the start of the
 * available range gives the clip's frames back.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/JsonLongList.h"
#include "workstation/exchange/StoryJson.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace workstation::exchange {

namespace {

nlohmann::json Time(double rate, std::int64_t frames)
{
    // OpenTimelineIO holds a time's value as a double, so the frame count is written as one: 50
    // becomes 50.0.
    return {{"OTIO_SCHEMA", "RationalTime.1"}, {"rate", rate}, {"value", static_cast<double>(frames)}};
}

nlohmann::json Range(double rate, std::int64_t start, std::int64_t duration)
{
    return {{"OTIO_SCHEMA", "TimeRange.1"}, {"start_time", Time(rate, start)}, {"duration", Time(rate, duration)}};
}

}  // namespace

Exported WriteOtio(const ClipLog& clip)
{
    Exported result;
    const FrameRate frameRate = FrameRateOf(clip.standard).value_or(FrameRate{25, 25, 1, false});
    // 30000/1001 as the nearest double, never the rounded 29.97.
    const double rate = RateValue(frameRate);
    for (std::size_t i = 0; i < clip.entries.size(); ++i)
        if (clip.entries[i].out < clip.entries[i].in)
            result.losses.push_back(
                {LossKind::durationLost, static_cast<int>(i + 1),
                 "entry " + std::to_string(i + 1) + ": it ends before it starts; written with no duration"});
    // Markers lie in the media's time, which starts at the camera's timecode.
    const std::int64_t origin = clip.sourceStart.value_or(0);
    auto marker = [&](std::size_t index, std::string&) -> nlohmann::json {
        const Entry& entry = clip.entries[index];
        // Widened to 64 bits before the subtraction, then held at 0 for the entries reported
        // above. With origin 90000, in 50 and out 125, the marker starts at 90050 and lasts 75.
        const std::int64_t duration = std::max<std::int64_t>(0, static_cast<std::int64_t>(entry.out) - entry.in);
        return {{"OTIO_SCHEMA", "Marker.2"},
                {"metadata", nlohmann::json::object()},
                {"name", entry.soundBite},
                {"color", entry.soundBite.empty() ? "BLUE" : "GREEN"},
                {"marked_range", Range(rate, origin + entry.in, duration)},
                {"comment", entry.logNote}};
    };
    // What a Clip has no field for goes under the tgedit metadata; an empty reel or a missing
    // story is left out.
    nlohmann::json own = {{"clipGuid", clip.guid}, {"videoStandard", clip.standard}, {"rate", RateText(frameRate)}};
    if (!clip.reel.empty())
        own["reel"] = clip.reel;
    if (clip.story)
        own["story"] = StoryCopyJson(*clip.story);
    // markers must be an empty list here, as that is the place DumpWithLongList fills.
    // active_media_reference_key must name the entry in media_references, where OtioReader looks
    // up the available range.
    const nlohmann::json document = {{"OTIO_SCHEMA", "Clip.2"},
                                     {"metadata", {{"tgedit", own}}},
                                     {"name", clip.name},
                                     {"source_range", Range(rate, origin, clip.lengthFrames)},
                                     {"effects", nlohmann::json::array()},
                                     {"markers", nlohmann::json::array()},
                                     {"enabled", true},
                                     {"media_references",
                                      {{"DEFAULT_MEDIA",
                                        {{"OTIO_SCHEMA", "MissingReference.1"},
                                         {"metadata", nlohmann::json::object()},
                                         {"name", clip.name},
                                         {"available_range", Range(rate, origin, clip.lengthFrames)},
                                         {"available_image_bounds", nullptr}}}}},
                                     {"active_media_reference_key", "DEFAULT_MEDIA"}};
    result.text = DumpWithLongList(document, "markers", clip.entries.size(), marker, 4) + "\n";
    return result;
}

}  // namespace workstation::exchange
