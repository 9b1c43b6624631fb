#pragma once
// A clip for a media file: its length, video standard and sound channels as the file gives
// them, and the file's path.

#include "workstation/library/LibraryStore.h"
#include "workstation/media/MediaProbe.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace workstation::media {

struct MediaImportPlan {
    std::optional<library::ClipRecord> clip;  // ready for SqliteLibraryStore::AddClip
    MediaFacts facts;
    // Why the file gives no clip, when clip is empty: error with the file's path and, where a
    // standard would import it, the command line's way to give one; reason with neither.
    std::string error;
    std::string reason;
    bool standardWouldImport = false;
    // How a picture of a variable frame rate was made a clip, for the import's report:
    // "variable frame rate, conformed to 29.97: 86 frames"; empty otherwise.
    std::string conformed;
    // What became of the file's start timecode, for the import's report (StartTimecodePlan.h).
    std::string timecode;
};

// The clip's standard comes from the picture's frame rate unless one is given; a constant rate
// of no family is refused then. A variable rate is conformed to the standard of the family its
// average is nearest (or to the given one): the clip counts the file's duration in that
// standard's frames, and its proxy is made at that constant rate. Sound without picture is
// counted in frames of the given standard, else of the 25 family: the newsroom's house rate,
// and any family would count it exactly.
MediaImportPlan PlanMediaImport(const std::filesystem::path& file, std::optional<std::uint32_t> standard);

}  // namespace workstation::media
