/*
 * Writes a clip's story and log as a ninjs JSON document. WriteNinjs builds the small tree of
 * story properties, reports the filled story fields that have no place in it, and leaves
 * associations empty. DumpWithLongList then asks the part function for one entry at a time and
 * writes the parts where the empty object stood, so the entries do not stand in memory as one
 * tree.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/JsonLongList.h"
#include "workstation/exchange/StoryIdentity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace workstation::exchange {

namespace {

// The story fields ninjs has no property of their meaning for: ednote is a note to the
// receiving editors, not the story's cause, and firstcreated is when the story was made, not
// when its event happened.
void ReportUncarried(const StoryCopy& story, std::vector<Loss>& losses)
{
    // The references point into story, so the table copies none of its texts and must not outlive
    // it.
    const struct {
        const std::string& text;
        const char* field;
        const char* why;
    } fields[] = {
        {story.producer, "producer", "ninjs names the byline's people only"},
        {story.when, "when", "ninjs dates the item, not the event"},
        {story.why, "why", "ninjs has no property for a story's cause"},
    };
    for (const auto& field : fields)
        if (!field.text.empty())
            losses.push_back({LossKind::fieldNotCarried, 0,
                              std::string("the story's ") + field.field + " is not written: " + field.why,
                              field.field});
}

}  // namespace

Exported WriteNinjs(const ClipLog& clip)
{
    Exported result;
    const StoryCopy story = clip.story.value_or(StoryCopy{});
    const std::string guid = StoryGuid(clip);
    nlohmann::json document = {
        {"uri", "urn:tgedit:story:" + guid},
        {"type", "video"},
        {"representationtype", "complete"},
        {"versioncreated", VersionCreated(clip)},
        {"headline", story.title},
        {"byline", story.reporter},
        {"located", story.where},
        {"description_text", story.what},
        {"altids", {{"taskId", story.taskId}, {"clip", clip.guid}}},
    };
    if (const std::string created = LocalDateTime(story.created); !created.empty())
        document["firstcreated"] = created;
    // The outermost braces make a list and the inner ones its single object: a column "News" gives
    // [{"name": "News"}]. Person, place and event below are built the same way.
    if (!story.column.empty())
        document["service"] = {{{"name", story.column}}};
    if (!story.who.empty())
        document["person"] = {{{"name", story.who}, {"rel", "subject"}}};
    if (!story.where.empty())
        document["place"] = {{{"name", story.where}}};
    if (!story.what.empty())
        document["event"] = {{{"name", story.what}}};
    ReportUncarried(story, result.losses);
    const auto rate = FrameRateOf(clip.standard);
    // Parts in the log's order, part1, part2, ...
    auto part = [&](std::size_t index, std::string& name) -> nlohmann::json {
        const Entry& entry = clip.entries[index];
        // Set first because the uri below uses it. DumpWithLongList writes it as the key in index
        // order, so part10 follows part9, where a json object would sort it right after part1.
        name = "part" + std::to_string(index + 1);
        return {
            {"uri", "urn:tgedit:story:" + guid + ":" + name},
            {"type", "video"},
            {"representationtype", "partial"},
            {"headline", entry.soundBite},
            {"description_text", entry.logNote},
            {"altids", {{"in", FrameLabel(clip.standard, entry.in)}, {"out", FrameLabel(clip.standard, entry.out)}}},
        };
    };
    // Must be an empty object: DumpWithLongList finds the place by its {} and writes named members
    // because it is an object.
    document["associations"] = nlohmann::json::object();
    // The duration is in seconds, 250 frames at 25 being 10.0, so without a rate there are no
    // renditions.
    if (rate)
        document["renditions"] = {{"original",
                                   {{"href", "tgedit:clip/" + clip.guid},
                                    {"duration", static_cast<double>(clip.lengthFrames) / RateValue(*rate)}}}};
    result.text = DumpWithLongList(document, "associations", clip.entries.size(), part, 2) + "\n";
    return result;
}

}  // namespace workstation::exchange
