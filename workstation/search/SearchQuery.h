#pragma once

// What a user types into the search box, made into FTS5 terms. Each space-separated term is a
// phrase of its tokens (the characters of a Chinese term must stand together), and every
// phrase must match. Quotes, stars, colons, brackets and the words AND, OR, NOT and NEAR are
// only text: the expression is built from the tokens alone, each phrase quoted, so nothing
// the user types is ever read as FTS5 syntax.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

using SearchPhrase = std::vector<std::string>;  // normalised tokens, in order

struct SearchQuery {
    std::vector<SearchPhrase> phrases;
    bool IsEmpty() const { return phrases.empty(); }
};

SearchQuery ParseSearchQuery(std::string_view typed);

// The FTS5 MATCH text of the query; empty for an empty query.
std::string SearchMatchExpression(const SearchQuery& query);

// True when each phrase of the query stands, its tokens adjacent and in order, within one of the
// texts (each phrase in any of them): the rows a MATCH of SearchMatchExpression finds.
bool HoldsEveryPhrase(std::span<const std::string_view> texts, const SearchQuery& query);

// Byte ranges of text where a phrase of the query stands, in order, overlapping ones joined.
std::vector<std::pair<int, int>> MarkSearchMatches(std::string_view text, const SearchQuery& query);

}  // namespace workstation::search
