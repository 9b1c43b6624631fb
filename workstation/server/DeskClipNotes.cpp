/*
 * Appends the running orders' notes on one clip to a JSON object that the caller has already
 * opened, and leaves that object open. Each use and each kept field becomes one object in its
 * array, and a list with nothing in it is left out, key and all. Start and duration go out as
 * stored, while the timecode range is built from clamped frames.
 */
#include "workstation/server/DeskClipNotes.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/mos/MosRundownStore.h"
#include "workstation/text/JsonText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace workstation::server {

namespace {

// Bounds the count instead of letting it wrap: a bare cast would turn -1 into 4294967295, where
// this gives 0.
std::uint32_t ClipFrames(std::int64_t frames)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames, 0, std::numeric_limits<std::uint32_t>::max()));
}

void WriteUse(text::JsonText& out, const library::ClipInfo& clip, const mos::ClipUse& use)
{
    out.BeginObject().Key("ro").String(use.roSlug).Key("story").String(use.storySlug).Key("start");
    if (use.edStart)
        out.Number(*use.edStart);
    else
        out.Null();
    out.Key("duration");
    if (use.edDur)
        out.Number(*use.edDur);
    else
        out.Null();
    out.Key("range");
    if (use.edStart) {
        // With a start of 100 and a duration of 50 the range ends at 150; without a duration it
        // ends at the clip's length.
        const std::int64_t end = use.edDur ? *use.edStart + *use.edDur : clip.lengthFrames;
        out.String(library::FramesToTimecodeText(clip.videoStandard, ClipFrames(*use.edStart)) + "-" +
                   library::FramesToTimecodeText(clip.videoStandard, ClipFrames(end)));
    } else {
        out.Null();
    }
    out.EndObject();
}

void WriteKept(text::JsonText& out, const mos::KeptStoryField& kept)
{
    out.BeginObject()
        .Key("ro")
        .String(kept.roSlug)
        .Key("story")
        .String(kept.storySlug)
        .Key("field")
        .String(kept.field)
        .Key("clip")
        .String(kept.clipText)
        .Key("sent")
        .String(kept.storyText)
        .EndObject();
}

}  // namespace

void WriteClipNotes(text::JsonText& out, const library::ClipInfo& clip, const mos::ClipRundownNotes& notes)
{
    if (!notes.uses.empty()) {
        out.Key("uses").BeginArray();
        for (const mos::ClipUse& use : notes.uses)
            WriteUse(out, clip, use);
        out.EndArray();
    }
    if (!notes.kept.empty()) {
        out.Key("kept").BeginArray();
        for (const mos::KeptStoryField& kept : notes.kept)
            WriteKept(out, kept);
        out.EndArray();
    }
}

}  // namespace workstation::server
