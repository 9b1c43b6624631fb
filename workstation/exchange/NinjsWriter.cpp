/*
 * Writes the story as a ninjs JSON document with the log entries as its associations. The document
 * is first built with an empty associations object; DumpWithLongList then calls the part lambda
 * for each entry and writes the results in that place. Some story fields are written even when
 * empty, others only when they have text.
 */
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/JsonLongList.h"
#include "workstation/exchange/StoryJson.h"

namespace workstation::exchange {

Exported WriteNinjs(const ClipLog& clip)
{
    Exported result;
    const StoryCopy story = clip.story.value_or(StoryCopy{});
    const std::string guid = story.guid.empty() ? clip.guid : story.guid;
    nlohmann::json document = {
        {"uri", "urn:tgedit:story:" + guid},
        {"type", "video"},
        {"representationtype", "complete"},
        {"headline", story.title},
        {"byline", story.reporter},
        {"located", story.where},
        {"description_text", story.what},
        {"altids", {{"taskId", story.taskId}, {"clip", clip.guid}}},
    };
    if (story.when.size() == 19) {
        std::string when = story.when;
        when[10] = 'T';
        document["firstcreated"] = when;
    }
    // The outermost braces make a list, so the value is an array holding one object.
    if (!story.column.empty())
        document["service"] = {{{"name", story.column}}};
    if (!story.who.empty())
        document["person"] = {{{"name", story.who}, {"rel", "subject"}}};
    if (!story.where.empty())
        document["place"] = {{{"name", story.where}}};
    if (!story.what.empty())
        document["event"] = {{{"name", story.what}}};
    if (!story.why.empty())
        document["ednote"] = story.why;
    const auto rate = FrameRateOf(clip.standard);
    // Parts in the log's order, part1, part2, ...
    auto part = [&](std::size_t index, std::string& name) -> nlohmann::json {
        const Entry& entry = clip.entries[index];
        // The name has to be set before the uri below uses it; it also becomes the part's key.
        name = "part" + std::to_string(index + 1);
        return {
            {"uri", "urn:tgedit:story:" + guid + ":" + name},
            {"type", "video"},
            {"representationtype", "partial"},
            {"headline", entry.soundBite},
            {"description_text", entry.logNote},
            {"altids",
             {{"in", FrameLabel(clip.standard, entry.in)},
              {"out", FrameLabel(clip.standard, entry.out)}}},
        };
    };
    // Must be present and empty, as DumpWithLongList searches for this "{}" and throws if entries
    // exist but it does not.
    document["associations"] = nlohmann::json::object();
    // The duration is in seconds and so needs a known rate: 300 frames at 30000/1001 are 10.01.
    if (rate)
        document["renditions"] = {
            {"original",
             {{"href", "tgedit:clip/" + clip.guid},
              {"duration", static_cast<double>(clip.lengthFrames) / RateValue(*rate)}}}};
    result.text = DumpWithLongList(document, "associations", clip.entries.size(), part, 2) + "\n";
    return result;
}

}  // namespace workstation::exchange
