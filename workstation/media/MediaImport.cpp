/*
 * Turns a media file into a clip record ready for the library, or into the reason why it cannot be
 * one. The file is probed first, then a video standard is chosen from its facts or taken as given.
 * The length in frames and the start timecode are both worked out from that standard, so it must
 * be settled before them. A plan without a clip carries its reason and error instead.
 */
#include "workstation/media/MediaImport.h"

#include "host/IKXClipStore.h"
#include "host/KXVideoStandard.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/media/MediaProbe.h"
#include "workstation/media/MediaStandard.h"
#include "workstation/media/StartTimecodePlan.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace workstation::media {

namespace {

struct StandardChoice {
    std::optional<std::uint32_t> standard;
    std::string refusal;  // why there is none
};

StandardChoice StandardFor(const MediaFacts& facts, std::optional<std::uint32_t> given)
{
    // A given standard wins over every fact of the file, even a rate that would be refused below.
    if (given)
        return {given, ""};
    if (!facts.hasPicture)
        return {KX_VIDEOSTANDARD_PAL_25_1, ""};
    const std::string rate = FrameRateText(facts.rate);
    // A variable rate is only an average, so the nearest standard will do; a constant rate must
    // match one.
    if (facts.variableRate) {
        if (auto standard = StandardNearestFrameRate(facts.rate))
            return {standard, ""};
        return {std::nullopt, "its picture's frames come at irregular times (a variable frame rate) averaging " + rate +
                                  " frames per second, far from every video standard's rate (" +
                                  FrameRateFamiliesText() + ")"};
    }
    if (auto standard = StandardForFrameRate(facts.rate))
        return {standard, ""};
    return {std::nullopt, "its picture runs at " + rate + " frames per second, which is no video standard's rate (" +
                              FrameRateFamiliesText() + ")"};
}

// A picture at its standard's rate counts its own frames. Anything else (sound alone, a
// variable rate, a rate the user gave a standard for) is counted in the standard's frames over
// the file's duration, and its proxy is made at that rate, so that frame n of the clip is
// frame n of the proxy.
std::uint32_t LengthFrames(const MediaFacts& facts, std::uint32_t standard)
{
    const FrameRate rate = FrameRateOfStandard(standard);
    const std::optional<std::uint32_t> own = StandardForFrameRate(facts.rate);
    // The rates are compared, not the standards, so a given standard other than the file's own
    // still keeps the picture's count when both run at the same rate.
    if (facts.hasPicture && !facts.variableRate && own && FrameRateOfStandard(*own) == rate)
        return facts.pictureFrames;
    // 2.87 seconds at 30000/1001 come to 86.01 and give 86 frames. The duration is a double and
    // comes first, so no integer division cuts the rate.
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
    plan.facts = *probe.facts;
    const StandardChoice chosen = StandardFor(plan.facts, standard);
    if (!chosen.standard) {
        plan.reason = chosen.refusal;
        // Of the two refusals only this one can be helped by naming a standard, as a given one
        // skips the choice.
        plan.standardWouldImport = true;
        plan.error = file.string() + ": " + plan.reason + ". Give --standard to import it anyway";
        return plan;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(file), ec);
    library::ClipRecord record;
    record.info.name = file.stem().string();
    if (record.info.name.empty())
        record.info.name = file.filename().string();
    // An absolute path keeps the file findable from any working directory; if it cannot be
    // resolved further, it is kept as it stands.
    record.info.mediaFile = ec ? std::filesystem::absolute(file).string() : absolute.string();
    record.info.videoStandard = *chosen.standard;
    record.info.lengthFrames = LengthFrames(plan.facts, *chosen.standard);
    record.info.audioChannels = plan.facts.audioChannels;
    record.info.mediaClasses = (plan.facts.hasPicture ? NLE_KXIMPORTCLASS::KXCLIP_CLASS_VIDEO : 0u) |
                               (plan.facts.audioChannels > 0 ? NLE_KXIMPORTCLASS::KXCLIP_CLASS_AUDIO : 0u);
    if (plan.facts.hasPicture && plan.facts.variableRate)
        plan.conformed = "variable frame rate, conformed to " + FrameRateText(FrameRateOfStandard(*chosen.standard)) +
                         ": " + std::to_string(record.info.lengthFrames) + " frames";
    const StartTimecodePlan timecode = PlanStartTimecode(plan.facts.timecode, *chosen.standard);
    record.info.startTimecode = timecode.start;
    record.info.timecodeRate = timecode.rate;
    record.info.reelName = timecode.reel;
    plan.timecode = timecode.report;
    plan.clip = std::move(record);
    return plan;
}

}  // namespace workstation::media
