/*
 * Builds clip records in memory for search tests, with no store involved. LoggedClip fills in the
 * clip's basic data and attaches the attributes, taking the log text from LogAttribute and, when a
 * story is given, the story text from StoryAttribute. The caller adds the finished record to a
 * library itself.
 */
#pragma once
// Clips with a log and a story, made the way the edit module stores them: the log as the
// content string of in, out, soundbite and note per entry, the story as TongGao XML.

#include "host/KXResData.h"
#include "logkeeper/Timecode.h"
#include "platform/CArray.h"
#include "tonggao/TongGaoXml.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <string>
#include <vector>

namespace workstation::testing {

// The in and out points are frame numbers; they become timecode text only when the log is written.
struct LoggedEntry {
    unsigned in = 0;
    unsigned out = 0;
    std::u16string soundBite;
    std::u16string logNote;
};

// Adds four strings per entry, always in the order in, out, soundbite, note. Empty texts are added
// too, since a skipped one would shift the fields after it.
inline std::u16string LogAttribute(const std::vector<LoggedEntry>& entries,
                                   std::uint32_t standard = workstation::library::kStandardPal25)
{
    CStringArray strings;
    for (const LoggedEntry& entry : entries) {
        CString in, out;
        FramesToTimecode(static_cast<KX_VIDEO_STANDARD>(standard), entry.in, in);
        FramesToTimecode(static_cast<KX_VIDEO_STANDARD>(standard), entry.out, out);
        strings.Add(in);
        strings.Add(out);
        strings.Add(CString(entry.soundBite));
        strings.Add(CString(entry.logNote));
    }
    return KXEFormatContentString(strings).Str();
}

inline std::u16string StoryAttribute(const TongGaoData& story)
{
    CString xml;
    BuildTongGaoXml(story, xml);
    return xml.Str();
}

// A null story leaves the basic info attribute out altogether, rather than storing an empty one.
inline workstation::library::ClipRecord LoggedClip(const std::string& name, const std::vector<LoggedEntry>& entries,
                                                   const TongGaoData* story = nullptr)
{
    workstation::library::ClipRecord clip;
    clip.info.name = name;
    // Ten minutes at 25 frames a second, 15000 frames. Entries are not checked against this
    // length.
    clip.info.lengthFrames = 25 * 600;
    clip.info.videoStandard = workstation::library::kStandardPal25;
    clip.info.audioChannels = 2;
    clip.info.mediaClasses = workstation::library::kClipClassVideo;
    clip.attributes.push_back({workstation::library::kLogAttributeKey, LogAttribute(entries)});
    if (story)
        clip.attributes.push_back({workstation::library::kBasicInfoAttributeKey, StoryAttribute(*story)});
    return clip;
}

}  // namespace workstation::testing
