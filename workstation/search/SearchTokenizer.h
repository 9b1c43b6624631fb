#pragma once

// The words of logged text as the search index sees them. The text is first brought to
// NFKC with case folding, so full-width letters and digits are their ASCII selves and
// capitals are small. Then each CJK character (Han, kana, Hangul) is a token of its own,
// since Chinese has no spaces and a query of one or two characters must find them, and each
// run of other letters, digits and combining marks is one word. A symbol beyond ASCII (©, ≤, an
// emoji with what joins it) is a token of its own. Everything else separates.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace workstation::search {

struct SearchToken {
    std::string text;  // normalised, UTF-8
    int start = 0;     // byte range in the original UTF-8 text
    int end = 0;
};

std::vector<SearchToken> TokenizeSearchText(std::string_view utf8);

// The same tokens, each handed to the visitor as it is found (its text valid during the call
// only), until the visitor returns false.
using SearchTokenVisitor = std::function<bool(std::string_view text, int start, int end)>;
void VisitSearchTokens(std::string_view utf8, const SearchTokenVisitor& visit);

// The name under which the tokenizer is known to FTS5 tables.
inline constexpr const char* kSearchTokenizerName = "tg_words";

// Registers the tokenizer with FTS5 on one connection. Throws SqliteError.
void RegisterSearchTokenizer(sqlite3* db);

}  // namespace workstation::search
