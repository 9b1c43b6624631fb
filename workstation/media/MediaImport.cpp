/*
 * Turns a media file into a clip record ready for the library. The file is probed first, then a
 * video standard is settled, and the length is counted in that standard's frames, so the standard
 * must be known before the length. A failure at either of the first two steps returns a plan
 * without a clip and with the reason filled in.
 */
#include "workstation/media/MediaImport.h"

#include "host/IKXClipStore.h"
#include "workstation/media/MediaStandard.h"

#include <cmath>

namespace workstation {

namespace {

// A given standard wins over everything the probe found, including a variable rate. On refusal the
// text goes to error, which the caller passes as the plan's reason.
std::optional<std::uint32_t> StandardFor(const MediaFacts& facts, std::optional<std::uint32_t> given,
                                         std::string& error)
{
    if (given)
        return given;
    if (!facts.hasPicture)
        return KX_VIDEOSTANDARD_PAL_25_1;
    const std::string rate = FrameRateText(facts.rate);
    if (facts.variableRate) {
        error = "its picture's frames come at irregular times (a variable frame rate), which no video "
                "standard has; the standards' rates are " + FrameRateFamiliesText() +
                ". Give --standard to import it anyway";
        return std::nullopt;
    }
    if (auto standard = StandardForFrameRate(facts.rate))
        return standard;
    error = "its picture runs at " + rate + " frames per second, which is no video standard's rate (" +
            FrameRateFamiliesText() + "). Give --standard to import it anyway";
    return std::nullopt;
}

// A picture at its standard's rate counts its own frames. Anything else (sound alone, a rate
// the user gave a standard for) is counted in the standard's frames over the file's duration,
// and its proxy is made at that rate, so that frame n of the clip is frame n of the proxy.
std::uint32_t LengthFrames(const MediaFacts& facts, std::uint32_t standard)
{
    const FrameRate rate = FrameRateOfStandard(standard);
    // The optional is tested before it is dereferenced, as a rate of no family gives none. A given
    // standard whose rate equals the picture's also takes this path.
    if (facts.hasPicture && !facts.variableRate && StandardForFrameRate(facts.rate) &&
        FrameRateOfStandard(*StandardForFrameRate(facts.rate)) == rate)
        return facts.pictureFrames;
    // Rounded to the nearest frame: 10.03 seconds at 25/1 is 250.75, so 251 frames.
    return static_cast<std::uint32_t>(std::llround(facts.durationSeconds * rate.num / rate.den));
}

}  // namespace

MediaImportPlan PlanMediaImport(const std::filesystem::path& file, std::optional<std::uint32_t> standard)
{
    MediaImportPlan plan;
    MediaProbeResult probe = ProbeMediaFile(file);
    if (!probe.facts) {
        plan.reason = probe.error;
        plan.error = file.string() + ": " + plan.reason;
        return plan;
    }
    // Kept even when no standard is found below, so a refused plan still carries the facts.
    plan.facts = *probe.facts;
    const auto chosen = StandardFor(plan.facts, standard, plan.reason);
    if (!chosen) {
        plan.error = file.string() + ": " + plan.reason;
        return plan;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(file), ec);
    ClipRecord record;
    record.info.name = file.stem().string();
    if (record.info.name.empty())
        record.info.name = file.filename().string();
    // When the links and dots in the path cannot be resolved, the plain absolute path is stored.
    record.info.mediaFile = ec ? std::filesystem::absolute(file).string() : absolute.string();
    record.info.videoStandard = *chosen;
    record.info.lengthFrames = LengthFrames(plan.facts, *chosen);
    record.info.audioChannels = plan.facts.audioChannels;
    // Each class is a flag of its own, so a file with picture and sound carries both.
    record.info.mediaClasses = (plan.facts.hasPicture ? NLE_KXIMPORTCLASS::KXCLIP_CLASS_VIDEO : 0u) |
                               (plan.facts.audioChannels > 0 ? NLE_KXIMPORTCLASS::KXCLIP_CLASS_AUDIO : 0u);
    plan.clip = std::move(record);
    return plan;
}

}  // namespace workstation
