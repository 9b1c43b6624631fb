/*
 * Maps a story copy onto one flat JSON object, with a key for each field written.
 */
#include "workstation/exchange/StoryJson.h"

#include "workstation/exchange/ExchangeLog.h"

namespace workstation::exchange {

nlohmann::json StoryCopyJson(const StoryCopy& story)
{
    // The list becomes an object, not an array, because every element is a pair that begins with a
    // string.
    return {{"guid", story.guid},     {"created", story.created},   {"title", story.title},
            {"taskId", story.taskId}, {"producer", story.producer}, {"reporter", story.reporter},
            {"column", story.column}, {"when", story.when},         {"where", story.where},
            {"who", story.who},       {"what", story.what},         {"why", story.why}};
}

}  // namespace workstation::exchange
