#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/StoryJson.h"

namespace workstation::exchange {

namespace {

nlohmann::json Time(double rate, std::int64_t frames)
{
    return {{"OTIO_SCHEMA", "RationalTime.1"}, {"rate", rate}, {"value", static_cast<double>(frames)}};
}

nlohmann::json Range(double rate, std::int64_t start, std::int64_t duration)
{
    return {{"OTIO_SCHEMA", "TimeRange.1"},
            {"start_time", Time(rate, start)},
            {"duration", Time(rate, duration)}};
}

}  // namespace

Exported WriteOtio(const ClipLog& clip)
{
    Exported result;
    const FrameRate frameRate = FrameRateOf(clip.standard).value_or(FrameRate{25, 25, 1, false});
    // 30000/1001 as the nearest double, never the rounded 29.97.
    const double rate = RateValue(frameRate);
    nlohmann::json markers = nlohmann::json::array();
    int number = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        std::int64_t duration = static_cast<std::int64_t>(entry.out) - entry.in;
        if (duration < 0) {
            result.losses.push_back({LossKind::durationLost, number,
                                     "entry " + std::to_string(number) +
                                         ": it ends before it starts; written with no duration"});
            duration = 0;
        }
        markers.push_back({{"OTIO_SCHEMA", "Marker.2"},
                           {"metadata", nlohmann::json::object()},
                           {"name", entry.soundBite},
                           {"color", entry.soundBite.empty() ? "BLUE" : "GREEN"},
                           {"marked_range", Range(rate, entry.in, duration)},
                           {"comment", entry.logNote}});
    }
    nlohmann::json own = {{"clipGuid", clip.guid},
                          {"videoStandard", clip.standard},
                          {"rate", RateText(frameRate)}};
    if (clip.story)
        own["story"] = StoryCopyJson(*clip.story);
    const nlohmann::json document = {
        {"OTIO_SCHEMA", "Clip.2"},
        {"metadata", {{"tgedit", own}}},
        {"name", clip.name},
        {"source_range", Range(rate, 0, clip.lengthFrames)},
        {"effects", nlohmann::json::array()},
        {"markers", markers},
        {"enabled", true},
        {"media_references",
         {{"DEFAULT_MEDIA",
           {{"OTIO_SCHEMA", "MissingReference.1"},
            {"metadata", nlohmann::json::object()},
            {"name", clip.name},
            {"available_range", Range(rate, 0, clip.lengthFrames)},
            {"available_image_bounds", nullptr}}}}},
        {"active_media_reference_key", "DEFAULT_MEDIA"}};
    result.text = document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return result;
}

}  // namespace workstation::exchange
