#pragma once
// A clip for a media file: its length, video standard and sound channels as the file gives
// them, and the file's path.

#include "workstation/library/MediaLibrary.h"
#include "workstation/media/MediaProbe.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace workstation {

struct MediaImportPlan {
    std::optional<ClipRecord> clip;  // ready for MediaLibrary::AddClip
    MediaFacts facts;
    std::string error;               // why the file gives no clip, when clip is empty
    std::string reason;              // the same without the file's path
};

// The clip's standard comes from the picture's frame rate unless one is given; a rate of no
// family is refused then. Sound without picture is counted in frames of the given standard,
// else of the 25 family: the newsroom's house rate, and any family would count it exactly.
MediaImportPlan PlanMediaImport(const std::filesystem::path& file,
                                std::optional<std::uint32_t> standard);

}  // namespace workstation
