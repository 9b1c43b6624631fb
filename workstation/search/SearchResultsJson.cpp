/*
 * Builds the JSON of a search from its hits, each hit's texts and each text's parts. Marks are
 * byte offsets into the UTF-8 text, so the text is cut here, and a reader of the JSON need not
 * count bytes.
 */
#include "workstation/search/SearchResultsJson.h"

#include "workstation/search/SearchIndex.h"

#include <cstddef>

namespace workstation::search {

nlohmann::json MarkedTextParts(const SearchHitText& text)
{
    nlohmann::json parts = nlohmann::json::array();
    auto add = [&](size_t from, size_t to, bool match) {
        // Leaves out empty pieces, such as the one before a mark at the very start.
        if (to > from)
            parts.push_back({{"text", text.text.substr(from, to - from)}, {"match", match}});
    };
    size_t at = 0;
    // The marks must be ascending and apart, as MarkSearchMatches returns them. A text of 10 bytes
    // with the mark (3,6) gives the parts 0 to 3, 3 to 6 as the match, and 6 to 10.
    for (const auto& [start, end] : text.marks) {
        add(at, static_cast<size_t>(start), false);
        add(static_cast<size_t>(start), static_cast<size_t>(end), true);
        at = static_cast<size_t>(end);
    }
    add(at, text.text.size(), false);
    return parts;
}

nlohmann::json SearchResultsJson(const SearchResults& results)
{
    nlohmann::json hits = nlohmann::json::array();
    for (const SearchHit& hit : results.hits) {
        nlohmann::json texts = nlohmann::json::array();
        for (const SearchHitText& text : hit.texts)
            texts.push_back(
                {{"field", text.field}, {"label", SearchFieldLabel(text.field)}, {"parts", MarkedTextParts(text)}});
        hits.push_back({{"clip", hit.clipGuid},
                        {"clipName", hit.clipName},
                        {"entry", hit.entry},
                        {"in", hit.inFrames},
                        {"out", hit.outFrames},
                        {"inText", hit.inText},
                        {"outText", hit.outText},
                        {"texts", texts}});
    }
    return {{"hits", hits}, {"truncated", results.truncated}};
}

}  // namespace workstation::search
