/*
 * Reads the markers of an OpenTimelineIO clip into log entries. ReadOtio settles the rate and the
 * text, then an OtioReader parses the JSON with a callback that turns a completed marker into a
 * FoundEntry and drops it from the tree. Once the parse is over, Read checks the document, shifts
 * the found times from the media's time to the clip's frames and passes them to CheckedEntries.
 * Malformed input travels as an exception and leaves ReadOtio as the error text of the result.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

namespace {

using nlohmann::json;

// Thrown for JSON that parses but does not have the expected shape. ReadMarker holds it back until
// the parse is over; elsewhere it runs up to ReadOtio, which makes its text the error.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const json& Member(const json& object, const char* name, const std::string& where)
{
    if (!object.is_object() || !object.contains(name))
        throw Malformed(where + ": \"" + name + "\" is missing");
    return object.at(name);
}

// A missing or null member gives an empty text. So does an argument that is no object at all,
// since contains is then false; ReadMarker relies on this to reject such a marker by its empty
// schema.
std::string Text(const json& object, const char* name, const std::string& where)
{
    if (!object.contains(name) || object.at(name).is_null())
        return {};
    const json& value = object.at(name);
    if (!value.is_string())
        throw Malformed(where + ": \"" + name + "\" is not a text");
    return value.get<std::string>();
}

// Reads the clip's markers as the parser completes each one, so that only one marker's tree is
// ever held, however long the log.
class OtioReader {
public:
    OtioReader(const ClipLog& clip, const FrameRate& rate) : m_clip(clip), m_rate(rate) {}

    Imported Read(std::string_view text);

private:
    // What the parser shows the reader; false drops the value from the document's tree.
    bool Parsed(int depth, json::parse_event_t event, json& parsed);
    void ReadMarker(const json& marker);
    // Markers lie in the media's time: the active media reference's available range starts at
    // the media's first frame (the camera's timecode); nullopt when the file gives none.
    std::optional<std::int64_t> MediaOrigin(const json& document);
    void ToClipFrames(const json& document);
    // A time in the clip's frames; a time between frames or at another rate is reported.
    std::int64_t Frames(const json& time, int number, const std::string& where);

    const ClipLog& m_clip;
    const FrameRate m_rate;
    // Also silences the reports of times between frames, which are to be expected once the file's
    // rate differs from the clip's.
    bool m_rateReported = false;
    bool m_inMarkers = false;  // the parser is inside the document's "markers" list
    int m_number = 0;
    std::vector<FoundEntry> m_found;
    std::vector<Loss> m_losses;
    std::string m_markerError;  // the first marker that could not be read
};

std::int64_t OtioReader::Frames(const json& time, int number, const std::string& where)
{
    const json& rate = Member(time, "rate", where);
    const json& value = Member(time, "value", where);
    if (!rate.is_number() || !value.is_number())
        throw Malformed(where + ": a time's rate and value must be numbers");
    const double r = rate.get<double>(), v = value.get<double>();
    if (!std::isfinite(r) || !std::isfinite(v) || r <= 0)
        throw Malformed(where + ": a time's rate must be above 0 and its value finite");
    const double clipRate = RateValue(m_rate);
    // The tolerance is relative and narrow: a rounded 29.97 differs from 30000/1001 by about one
    // part in a million and is reported, once for the file.
    if (std::fabs(r - clipRate) > clipRate * 1e-9 && !m_rateReported) {
        m_rateReported = true;
        m_losses.push_back({LossKind::rateDiffers, 0,
                            where + ": the file's rate " + rate.dump() + " is not the clip's " + RateText(m_rate) +
                                "; times are taken to the nearest frame"});
    }
    // Seconds times the clip's rate: 48 at rate 24 is 2 seconds, which is frame 50 in a clip at
    // 25.
    const double frames = v / r * clipRate;
    // Bounded before the cast, because converting a double outside the range of int64 is
    // undefined. The bound also leaves ample room for adding a duration or subtracting the origin.
    if (std::fabs(frames) > 1e15)
        return frames > 0 ? 1000000000000000LL : -1000000000000000LL;
    const double nearest = std::nearbyint(frames);
    if (std::fabs(frames - nearest) > 1e-6 && !m_rateReported)
        m_losses.push_back(
            {LossKind::notOnFrame, number, where + ": a time between two frames, taken to the nearer one"});
    return static_cast<std::int64_t>(nearest);
}

void OtioReader::ReadMarker(const json& marker)
{
    const int number = ++m_number;
    if (!m_markerError.empty())
        return;
    const std::string where = "marker " + std::to_string(number);
    try {
        if (Text(marker, "OTIO_SCHEMA", where).rfind("Marker.", 0) != 0)
            throw Malformed(where + ": not a Marker");
        const json& range = Member(marker, "marked_range", where);
        FoundEntry entry;
        entry.in = Frames(Member(range, "start_time", where), number, where);
        // Start and duration are each rounded to a frame, and the out point is the sum of the two
        // rounded values.
        entry.out = entry.in + Frames(Member(range, "duration", where), number, where);
        entry.soundBite = Text(marker, "name", where);
        entry.logNote = Text(marker, "comment", where);
        entry.where = where;
        m_found.push_back(std::move(entry));
    } catch (const Malformed& e) {
        // Kept instead of thrown through the parser, so a syntax error later in the file, or a
        // document that is not a Clip, takes precedence. Read throws it after those checks.
        m_markerError = e.what();
    }
}

std::optional<std::int64_t> OtioReader::MediaOrigin(const json& document)
{
    const std::string key =
        document.contains("active_media_reference_key") && document.at("active_media_reference_key").is_string()
            ? document.at("active_media_reference_key").get<std::string>()
            : "DEFAULT_MEDIA";
    // A Clip.2 keeps its references by key and a Clip.1 has a single media_reference; the keyed
    // one is preferred and the single one is the fallback.
    const json* reference = nullptr;
    if (document.contains("media_references") && document.at("media_references").is_object() &&
        document.at("media_references").contains(key))
        reference = &document.at("media_references").at(key);
    else if (document.contains("media_reference"))
        reference = &document.at("media_reference");
    // Having no range is a normal case and gives nullopt, but a range without a start_time is
    // malformed and makes Member throw.
    if (!reference || !reference->is_object() || !reference->contains("available_range") ||
        reference->at("available_range").is_null())
        return std::nullopt;
    const std::string where = "the media reference's available_range";
    return Frames(Member(reference->at("available_range"), "start_time", where), 0, where);
}

void OtioReader::ToClipFrames(const json& document)
{
    const auto origin = MediaOrigin(document);
    if (!origin) {
        SourceToClipFrames(m_clip, m_found, m_losses);
        return;
    }
    int number = 0;
    // With media starting at frame 90000, a marker at 90050 lands on clip frame 50. A marker ahead
    // of the start is reported and goes on with a negative in point. Read has already thrown if a
    // marker failed, so the count here matches the marker's number in the file.
    for (FoundEntry& entry : m_found) {
        ++number;
        if (entry.in < *origin)
            m_losses.push_back(
                {LossKind::beforeSourceStart, number, entry.where + ": it starts before the media's available range"});
        entry.in -= *origin;
        entry.out -= *origin;
    }
}

// The document is depth 0, its "markers" list depth 1 and each marker depth 2.
bool OtioReader::Parsed(int depth, json::parse_event_t event, json& parsed)
{
    using Event = json::parse_event_t;
    // A key at depth 1 is one of the document's own members, so the next such key turns the flag
    // off again; a "markers" key inside metadata lies deeper and changes nothing.
    if (depth == 1 && event == Event::key)
        m_inMarkers = parsed == "markers";
    if (!m_inMarkers || depth != 2)
        return true;
    // These events bring a complete value; start events pass so that the marker gets built first.
    // A bare number or text in the list arrives as a value, and ReadMarker rejects it as not a
    // Marker.
    if (event == Event::object_end || event == Event::array_end || event == Event::value) {
        ReadMarker(parsed);
        return false;
    }
    return true;
}

Imported OtioReader::Read(std::string_view text)
{
    const json document = json::parse(
        text, [this](int depth, json::parse_event_t event, json& parsed) { return Parsed(depth, event, parsed); });
    const std::string schema = Text(document, "OTIO_SCHEMA", "the document");
    if (schema.rfind("Clip.", 0) != 0)
        throw Malformed("the document is a \"" + schema + "\", not an OpenTimelineIO Clip");
    if (!document.contains("markers") || document.at("markers").is_null())
        return CheckedEntries(m_clip, {}, std::move(m_losses));
    // The list is empty by now even for a long log, as Parsed dropped its items, so its size says
    // nothing about the markers found.
    if (!document.at("markers").is_array())
        throw Malformed("\"markers\" is not a list");
    if (!m_markerError.empty())
        throw Malformed(m_markerError);
    // Has to wait for the whole document, since the media reference may stand after the markers in
    // the file.
    ToClipFrames(document);
    return CheckedEntries(m_clip, std::move(m_found), std::move(m_losses));
}

}  // namespace

Imported ReadOtio(const ClipLog& clip, std::string_view file)
{
    const auto rate = FrameRateOf(clip.standard);
    if (!rate)
        return {{}, {}, "the clip has no known video standard"};
    std::string error;
    const std::string_view text = TextBody(file, error);
    if (!error.empty())
        return {{}, {}, error};
    try {
        return OtioReader(clip, *rate).Read(text);
    } catch (const json::exception& e) {
        // Also a number too large for a double: JSON, but not one that can be read.
        return {{}, {}, "not JSON that can be read: " + std::string(e.what())};
    } catch (const Malformed& e) {
        return {{}, {}, e.what()};
    }
}

}  // namespace workstation::exchange
