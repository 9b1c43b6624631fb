#pragma once

// Full-text search over a library's logged text: each log entry's soundbite and note and each
// clip's story fields. The index lives beside the clips in the library's store and is kept in
// step with every save; this interface is what the commands and the desk ask.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

// One text of a hit, with the byte ranges where the query matched.
struct SearchHitText {
    std::string field;  // "soundBite", "logNote" or a story field's XML name
    std::string text;   // UTF-8
    std::vector<std::pair<int, int>> marks;
};

struct SearchHit {
    std::string clipGuid;
    std::string clipName;
    int entry = 0;  // the log entry's number from 1; 0 for a story field
    int inFrames = 0;
    int outFrames = 0;
    std::string inText;  // the entry's timecodes as stored
    std::string outText;
    std::vector<SearchHitText> texts;  // the entry's texts that hold a match
};

struct SearchResults {
    std::vector<SearchHit> hits;  // by clip in library order, then entry
    bool truncated = false;       // more hits than the limit
};

class SearchIndex {
public:
    virtual ~SearchIndex() = default;

    // Every phrase of the typed text must match within one entry or one story field. An
    // empty query, or one of nothing but punctuation, finds nothing.
    virtual SearchResults Search(std::string_view typed, std::size_t limit) = 0;

    // Builds the index anew from every clip; the number of clips indexed.
    virtual std::size_t Rebuild() = 0;
};

// The name a user reads for a hit's field.
std::string SearchFieldLabel(std::string_view field);

}  // namespace workstation::search
