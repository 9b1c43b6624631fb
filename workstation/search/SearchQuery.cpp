/*
 * Turns typed text into phrases of tokens, writes those as an FTS5 expression, and finds where
 * they stand in a given text. The query and the marked text both go through TokenizeSearchText, so
 * their tokens compare by plain equality.
 */
#include "workstation/search/SearchQuery.h"

#include "workstation/search/SearchTokenizer.h"

#include <algorithm>

namespace workstation {

namespace {

bool IsQuerySpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Full-width spaces count as spaces too: after normalisation they are plain ones.
std::vector<std::string_view> SplitTerms(std::string_view text)
{
    std::vector<std::string_view> terms;
    size_t start = 0;
    // Runs one step past the end so that the last term is closed like the others.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool ideographicSpace = text.substr(i, 3) == "\xE3\x80\x80";
        if (i == text.size() || IsQuerySpace(text[i]) || ideographicSpace) {
            if (i > start)
                terms.push_back(text.substr(start, i - start));
            // The ideographic space takes three bytes; with one at 2, i moves to 4 and the next
            // term starts at 5.
            if (ideographicSpace)
                i += 2;
            start = i + 1;
        }
    }
    return terms;
}

}  // namespace

SearchQuery ParseSearchQuery(std::string_view typed)
{
    SearchQuery query;
    for (std::string_view term : SplitTerms(typed)) {
        SearchPhrase phrase;
        for (SearchToken& token : TokenizeSearchText(term))
            phrase.push_back(std::move(token.text));
        // Terms of punctuation alone leave no tokens and are dropped; MarkSearchMatches relies on
        // no phrase being empty when it takes the last token's end.
        if (!phrase.empty() && std::find(query.phrases.begin(), query.phrases.end(), phrase) == query.phrases.end())
            query.phrases.push_back(std::move(phrase));
    }
    return query;
}

std::string SearchMatchExpression(const SearchQuery& query)
{
    // Tokens hold only letters, digits, marks and CJK characters, never a quote.
    std::string expression;
    for (const SearchPhrase& phrase : query.phrases) {
        // FTS5 reads phrases set side by side as an implicit AND, giving "堤 坝" "abc" for two
        // phrases.
        if (!expression.empty())
            expression += ' ';
        expression += '"';
        for (size_t i = 0; i < phrase.size(); ++i) {
            if (i > 0)
                expression += ' ';
            expression += phrase[i];
        }
        expression += '"';
    }
    return expression;
}

std::vector<std::pair<int, int>> MarkSearchMatches(std::string_view text, const SearchQuery& query)
{
    const std::vector<SearchToken> tokens = TokenizeSearchText(text);
    std::vector<std::pair<int, int>> marks;
    for (const SearchPhrase& phrase : query.phrases) {
        if (phrase.size() > tokens.size())
            continue;
        for (size_t at = 0; at + phrase.size() <= tokens.size(); ++at) {
            const bool same = std::equal(phrase.begin(), phrase.end(), tokens.begin() + static_cast<long>(at),
                                         [](const std::string& word, const SearchToken& token) { return word == token.text; });
            if (same)
                marks.emplace_back(tokens[at].start, tokens[at + phrase.size() - 1].end);
        }
    }
    // Joining in one pass needs the marks ordered by start, since they were gathered phrase by
    // phrase.
    std::sort(marks.begin(), marks.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& mark : marks) {
        // Touching ranges join too, and the max keeps a longer earlier end: (0,9) and (3,6) stay
        // (0,9).
        if (!joined.empty() && mark.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, mark.second);
        else
            joined.push_back(mark);
    }
    return joined;
}

}  // namespace workstation
