#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace workstation::exchange {

namespace {

using nlohmann::json;

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const json& Member(const json& object, const char* name, const std::string& where)
{
    if (!object.is_object() || !object.contains(name))
        throw Malformed(where + ": \"" + name + "\" is missing");
    return object.at(name);
}

std::string Text(const json& object, const char* name, const std::string& where)
{
    if (!object.contains(name) || object.at(name).is_null())
        return {};
    const json& value = object.at(name);
    if (!value.is_string())
        throw Malformed(where + ": \"" + name + "\" is not a text");
    return value.get<std::string>();
}

class OtioReader {
public:
    OtioReader(const ClipLog& clip, const FrameRate& rate) : m_clip(clip), m_rate(rate) {}

    Imported Read(const json& document);

private:
    // A time in the clip's frames; a time between frames or at another rate is reported.
    std::int64_t Frames(const json& time, int number, const std::string& where);

    const ClipLog& m_clip;
    const FrameRate m_rate;
    bool m_rateReported = false;
    std::vector<Loss> m_losses;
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
    if (std::fabs(r - clipRate) > clipRate * 1e-9 && !m_rateReported) {
        m_rateReported = true;
        m_losses.push_back({LossKind::rateDiffers, 0,
                            where + ": the file's rate " + rate.dump() + " is not the clip's " +
                                RateText(m_rate) + "; times are taken to the nearest frame"});
    }
    const double frames = v / r * clipRate;
    if (std::fabs(frames) > 1e15)
        return frames > 0 ? 1000000000000000LL : -1000000000000000LL;
    const double nearest = std::nearbyint(frames);
    if (std::fabs(frames - nearest) > 1e-6 && !m_rateReported)
        m_losses.push_back({LossKind::notOnFrame, number,
                            where + ": a time between two frames, taken to the nearer one"});
    return static_cast<std::int64_t>(nearest);
}

Imported OtioReader::Read(const json& document)
{
    const std::string schema = Text(document, "OTIO_SCHEMA", "the document");
    if (schema.rfind("Clip.", 0) != 0)
        throw Malformed("the document is a \"" + schema + "\", not an OpenTimelineIO Clip");
    std::vector<FoundEntry> found;
    if (!document.contains("markers") || document.at("markers").is_null())
        return CheckedEntries(m_clip, {}, std::move(m_losses));
    const json& markers = document.at("markers");
    if (!markers.is_array())
        throw Malformed("\"markers\" is not a list");
    int number = 0;
    for (const json& marker : markers) {
        ++number;
        const std::string where = "marker " + std::to_string(number);
        if (Text(marker, "OTIO_SCHEMA", where).rfind("Marker.", 0) != 0)
            throw Malformed(where + ": not a Marker");
        const json& range = Member(marker, "marked_range", where);
        FoundEntry entry;
        entry.in = Frames(Member(range, "start_time", where), number, where);
        entry.out = entry.in + Frames(Member(range, "duration", where), number, where);
        entry.soundBite = Text(marker, "name", where);
        entry.logNote = Text(marker, "comment", where);
        entry.where = where;
        found.push_back(std::move(entry));
    }
    return CheckedEntries(m_clip, std::move(found), std::move(m_losses));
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
        return OtioReader(clip, *rate).Read(json::parse(text));
    } catch (const json::exception& e) {
        // Also a number too large for a double: JSON, but not one that can be read.
        return {{}, {}, "not JSON that can be read: " + std::string(e.what())};
    } catch (const Malformed& e) {
        return {{}, {}, e.what()};
    }
}

}  // namespace workstation::exchange
