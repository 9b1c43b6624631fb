#include "workstation/server/DeskClipList.h"

#include "workstation/library/VideoStandardText.h"

namespace workstation {

DeskClipList::DeskClipList(const LibraryStore& library) : m_library(library) {}

nlohmann::json DeskClipList::ClipJson(const ClipInfo& clip)
{
    return {{"guid", clip.guid},
            {"name", clip.name},
            {"length", clip.lengthFrames},
            {"lengthText", FramesToTimecodeText(clip.videoStandard, clip.lengthFrames)},
            {"standard", clip.videoStandard},
            {"channels", clip.audioChannels},
            {"classes", clip.mediaClasses}};
}

nlohmann::json DeskClipList::Clips()
{
    nlohmann::json clips = nlohmann::json::array();
    for (const ClipInfo& clip : m_library.ListClips())
        clips.push_back(ClipJson(clip));
    return {{"clips", std::move(clips)}};
}

}  // namespace workstation
