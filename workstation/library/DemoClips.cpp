/*
 * Builds the fixed list of demo clips, and a variant whose news clip carries placeholder attribute
 * texts.
 */
#include "workstation/library/DemoClips.h"

#include "workstation/library/LibraryStore.h"

#include <cstdint>
#include <vector>

namespace workstation::library {

std::vector<ClipRecord> DemoClipDefinitions()
{
    // Sets the descriptive fields only; the attributes are left for the caller to add.
    auto clip = [](const char* name, std::uint32_t frames, std::uint32_t standard, std::uint32_t channels,
                   std::uint32_t classes) {
        ClipRecord record;
        record.info.name = name;
        record.info.lengthFrames = frames;
        record.info.videoStandard = standard;
        record.info.audioChannels = channels;
        record.info.mediaClasses = classes;
        return record;
    };
    // The news clip must stay at index kDemoNewsClip, since callers pick it by position. Lengths
    // are frame counts at the nominal rate: the first is 25 * 60 * 3 + 12 = 4512, and the 29.97
    // clip counts 30 to the second.
    return {
        clip("城市防汛演练", 25 * 60 * 3 + 12, kStandardPal25, 2, kClipClassVideo),  // 3 min 12 frames
        clip("Harbour interview", 30 * 60 * 90, kStandardNtsc2997Drop, 8, kClipClassVideo),
        clip("Stadium opening, 50p", 50 * 45, kStandard50, 12, kClipClassVideo),
        clip("Archive film reel", 24 * 60 * 10, kStandard24, 0, kClipClassVideo),
        clip("Street ambience (sound only)", 25 * 30, kStandardPal25, 2, 0),
    };
}

std::vector<ClipRecord> PlaceholderDemoClips()
{
    auto clips = DemoClipDefinitions();
    // The assignment replaces the whole attribute list of the news clip; the other clips keep
    // none.
    clips[kDemoNewsClip].attributes = {
        {kBasicInfoAttributeKey, u"<TongGaoData/>"},
        {kLogAttributeKey,
         u"placeholder log: 00:00:01:00-00:00:05:00, 00:00:10:00-00:00:20:00, 00:01:00:00-00:01:30:00"},
    };
    return clips;
}

}  // namespace workstation::library
