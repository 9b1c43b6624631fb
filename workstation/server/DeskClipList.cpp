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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::server {

namespace {

constexpr std::string_view kListStart = R"({"clips":[)";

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
    if (notes)
        WriteClipNotes(out, clip, *notes);
    out.EndObject();
}

std::string ListEnd(std::size_t total, std::size_t offset)
{
    return R"(],"total":)" + std::to_string(total) + R"(,"offset":)" + std::to_string(offset) + "}";
}

}  // namespace

DeskClipList::DeskClipList(const library::LibraryStore& library) : m_library(library) {}

nlohmann::json DeskClipList::ClipJson(const library::ClipInfo& clip)
{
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

std::shared_ptr<const DeskClipList::Cache> DeskClipList::Current()
{
    std::lock_guard lock(m_mutex);
    std::optional<std::string> mark = m_library.ChangeMark();
    if (m_cache && mark && m_cache->mark == *mark)
        return m_cache;
    auto cache = std::make_shared<Cache>();
    cache->mark = mark.value_or("");
    cache->rowsStart = kListStart.size();
    // The text continues the opened array, so the writer's commas go between the clips.
    text::JsonText rows;
    std::string text(kListStart);
    // The running orders first: a change between the two reads shows at the next one.
    const auto notes = mos::MosRundownStore::ReadNotes(m_library);
    for (const library::ClipInfo& clip : m_library.ListClips()) {
        const auto note = notes.find(clip.guid);
        WriteClip(rows, clip, note == notes.end() ? nullptr : &note->second);
        cache->rowEnds.push_back(text.size() + rows.Text().size());
    }
    text += rows.Text();
    text += ListEnd(cache->rowEnds.size(), 0);
    cache->whole = std::make_shared<const std::string>(std::move(text));
    m_cache = cache;
    return m_cache;
}

std::shared_ptr<const std::string> DeskClipList::Text(const DeskClipsQuery& query)
{
    const std::shared_ptr<const Cache> cache = Current();
    const std::size_t total = cache->rowEnds.size();
    const std::size_t from = std::min(query.offset, total);
    const std::size_t to = query.limit ? std::min(total, from + *query.limit) : total;
    if (from == 0 && to == total)
        return cache->whole;
    const std::string& whole = *cache->whole;
    // Row i starts after row i-1's end and its comma.
    const std::size_t start = from == 0 ? cache->rowsStart : cache->rowEnds[from - 1] + 1;
    const std::size_t end = to == from ? start : cache->rowEnds[to - 1];
    std::string page(kListStart);
    page.append(whole, start, end - start);
    page += ListEnd(total, from);
    return std::make_shared<const std::string>(std::move(page));
}

}  // namespace workstation::server
