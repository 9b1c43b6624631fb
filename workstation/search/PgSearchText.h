#pragma once

// How the PostgreSQL index files tokens. A row's texts are kept as space-framed token sequences,
// in which a phrase is found as the part of the sequence it is. Each token of a text is listed
// under a key: the token and the token after it ("" after the text's last). The keys of a token
// share a bucket by the class (one of 64) of their next token, so that a token's lists lie in
// a few buckets, each looked up whole, and a pair of adjacent tokens is one list in one bucket.

#include "workstation/search/SearchQuery.h"

#include <compare>  // IWYU pragma: keep, the defaulted <=> needs it
#include <string>
#include <string_view>
#include <vector>

namespace workstation::search {

// " 堤 坝 abc " for "堤坝 ABC"; " " for a text without tokens.
std::string SpacedSearchTokens(std::string_view text);

// " 堤 坝 " for the phrase 堤 坝: what the row's spaced tokens hold where the phrase stands.
std::string SearchPhraseNeedle(const SearchPhrase& phrase);

struct PostingKey {
    std::string bucket;  // "堤 K" for 堤 before a token of class K, "坝 " at a text's end
    std::string next;    // "坝", or "" at a text's end
    auto operator<=>(const PostingKey&) const = default;
};

// The distinct keys of a row, from its texts' spaced tokens.
std::vector<PostingKey> PostingKeysOf(std::string_view primaryTokens, std::string_view secondaryTokens);

// The key of a token and the one after it.
PostingKey PairPostingKey(std::string_view token, std::string_view next);

// The buckets that hold every list of a token, whatever comes after it.
std::vector<std::string> TokenPostingBuckets(std::string_view token);

// True when a row is in a phrase's lists exactly when it holds the phrase, so no needle need be
// looked for: the phrase is one token or two, neither cut to its head.
bool PostingListsAreExact(const SearchPhrase& phrase);

}  // namespace workstation::search
