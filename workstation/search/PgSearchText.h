#pragma once

// How the PostgreSQL index writes tokens: a text's tokens as one space-framed sequence, a row's
// lexemes as tsvector text (each token, a space and the class of the token after it), a phrase
// as the part of the sequence it is, and a query as tsquery text over those lexemes. The texts
// travel as parameters; quotes and backslashes in lexemes are escaped all the same, though
// tokens hold only letters, digits, marks and CJK characters.

#include "workstation/search/SearchQuery.h"

#include <string>
#include <string_view>
#include <vector>

namespace workstation {

// " 堤 坝 abc " for "堤坝 ABC"; " " for a text without tokens.
std::string SpacedSearchTokens(std::string_view text);

// The tsvector text of the distinct lexemes of the texts: '堤 K' for 堤 before 坝 (K being
// 坝's class), '坝 ' for a text's last token.
std::string SearchLexemes(const std::vector<std::string_view>& texts);

// " 堤 坝 " for the phrase 堤 坝: what the row's spaced tokens hold where the phrase stands.
std::string SearchPhraseNeedle(const SearchPhrase& phrase);

// What the rows of every phrase hold, joined by &: a phrase of one token is its lexeme with
// any class after it or none ('坝 ':*); a longer one is the lexemes of its tokens but the last,
// each with the class of the next. Only the phrase's needle tells whether the tokens of two
// classes that look alike stand there.
std::string SearchTsQuery(const SearchQuery& query);

// True when the rows that hold the tsquery's lexemes are exactly the rows that hold every
// phrase, so no needle need be looked for: each phrase is one token whose lexeme is whole.
bool SearchTsQueryIsExact(const SearchQuery& query);

}  // namespace workstation
