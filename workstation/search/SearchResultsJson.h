#pragma once
// Search results as JSON for the desk and `tgedit search --json`: each hit with its clip, entry,
// timecodes, and each text split into parts, the matched ones marked.

#include "workstation/search/SearchIndex.h"

#include <nlohmann/json.hpp>

namespace workstation::search {

// [{"text": "...", "match": false}, {"text": "...", "match": true}, ...]
nlohmann::json MarkedTextParts(const SearchHitText& text);

nlohmann::json SearchResultsJson(const SearchResults& results);

}  // namespace workstation::search
