#pragma once

// How the PostgreSQL index writes tokens: a text's tokens as one space-framed sequence, the
// distinct tokens of a row as tsvector text, a phrase as a LIKE pattern over the sequence, and
// a query's tokens as tsquery text. The texts travel as parameters; quotes, backslashes and
// LIKE's wildcards are escaped all the same, though tokens hold only letters, digits, marks and
// CJK characters.

#include "workstation/search/SearchQuery.h"

#include <string>
#include <string_view>
#include <vector>

namespace workstation {

// " 堤 坝 abc " for "堤坝 ABC"; " " for a text without tokens.
std::string SpacedSearchTokens(std::string_view text);

// The tsvector text of the distinct tokens of the texts.
std::string SearchLexemes(const std::vector<std::string_view>& texts);

// '% 堤 坝 %' for the phrase 堤 坝.
std::string SearchPhrasePattern(const SearchPhrase& phrase);

// Every token of every phrase, joined by &.
std::string SearchTsQuery(const SearchQuery& query);

}  // namespace workstation
