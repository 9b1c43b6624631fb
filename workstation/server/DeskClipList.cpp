/*
 * Writes the library's clips as JSON, in two ways. Clips builds a JSON value with a row for each
 * listed clip; Text gets just the rows a query wants from the store and writes them straight to
 * text, with a clip's rundown notes where there are some. Both read the store anew on each call.
 */
#include "workstation/server/DeskClipList.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/SourceTimecode.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/mos/MosRundownStore.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskClipNotes.h"
#include "workstation/text/JsonText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::server {

namespace {

constexpr std::string_view kListStart = R"({"clips":[)";

// Writes the same fields as ClipJson, plus the notes when there are any; a field added or renamed
// in one needs the same change in the other. notes may be null.
void WriteClip(text::JsonText& out, const library::ClipInfo& clip, const mos::ClipRundownNotes* notes)
{
    out.BeginObject()
        .Key("guid")
        .String(clip.guid)
        .Key("name")
        .String(clip.name)
        .Key("length")
        .Number(clip.lengthFrames)
        .Key("lengthText")
        .String(library::FramesToTimecodeText(clip.videoStandard, clip.lengthFrames))
        .Key("standard")
        .Number(clip.videoStandard)
        .Key("channels")
        .Number(clip.audioChannels)
        .Key("classes")
        .Number(clip.mediaClasses)
        .Key("startTimecode")
        .String(clip.startTimecode)
        .Key("timecodeRate")
        .String(clip.timecodeRate)
        .Key("timecodeApplied")
        .Bool(library::SourceStartFrames(clip).has_value())
        .Key("reel")
        .String(clip.reelName);
    // The notes go into the clip's own object, so they have to be written before it is closed.
    if (notes)
        WriteClipNotes(out, clip, *notes);
    out.EndObject();
}

}  // namespace

DeskClipList::DeskClipList(const library::LibraryStore& library) : m_library(library) {}

nlohmann::json DeskClipList::ClipJson(const library::ClipInfo& clip)
{
    // timecodeApplied tells whether SourceStartFrames gives a start for the clip, not whether
    // startTimecode holds any text.
    return {{"guid", clip.guid},
            {"name", clip.name},
            {"length", clip.lengthFrames},
            {"lengthText", library::FramesToTimecodeText(clip.videoStandard, clip.lengthFrames)},
            {"standard", clip.videoStandard},
            {"channels", clip.audioChannels},
            {"classes", clip.mediaClasses},
            {"startTimecode", clip.startTimecode},
            {"timecodeRate", clip.timecodeRate},
            {"timecodeApplied", library::SourceStartFrames(clip).has_value()},
            {"reel", clip.reelName}};
}

nlohmann::json DeskClipList::Clips()
{
    nlohmann::json clips = nlohmann::json::array();
    for (const library::ClipInfo& clip : m_library.ListClips())
        clips.push_back(ClipJson(clip));
    return {{"clips", std::move(clips)}};
}

std::shared_ptr<const std::string> DeskClipList::Text(const DeskClipsQuery& query)
{
    // The running orders first: a change between the reads shows at the next one.
    const auto notes = mos::MosRundownStore::ReadNotes(m_library);
    const std::size_t total = m_library.CountClips();
    std::vector<library::ClipInfo> clips;
    std::size_t from = 0;
    if (query.clips.empty()) {
        // An offset past the end is held to total: with 5 clips, offset 9 becomes 5, and the
        // answer reports 5. Without a limit, SIZE_MAX asks for all the rest.
        from = std::min(query.offset, total);
        clips = m_library.ListClipsPage(from, query.limit.value_or(SIZE_MAX));
    } else {
        // Rows follow the query's order here. A GUID named twice gives two rows, and one that the
        // library does not have is left out without an error.
        for (const std::string& guid : query.clips)
            if (auto clip = m_library.GetClip(guid))
                clips.push_back(std::move(*clip));
    }
    // One writer takes all the rows, since the text is put between the brackets below as it is,
    // with no commas added there.
    text::JsonText rows;
    for (const library::ClipInfo& clip : clips) {
        const auto note = notes.find(clip.guid);
        WriteClip(rows, clip, note == notes.end() ? nullptr : &note->second);
    }
    std::string page(kListStart);
    page += rows.Text();
    page += R"(],"total":)" + std::to_string(total);
    // Named clips are no stretch of the list, so their answer has no offset; total still counts
    // the library, as in 2 rows of 40.
    if (query.clips.empty())
        page += R"(,"offset":)" + std::to_string(from);
    page += "}";
    return std::make_shared<const std::string>(std::move(page));
}

}  // namespace workstation::server
