/*
 * Parses typed text into phrases and puts them to three uses: an FTS5 expression, a yes-or-no test
 * over texts, and byte ranges to highlight. The query and the texts go through the same tokenizer,
 * so words are compared in one normalised form. ParseSearchQuery keeps no empty phrase, and
 * HoldsEveryPhrase relies on that when it looks at a phrase's last token.
 */
#include "workstation/search/SearchQuery.h"

#include "workstation/search/SearchPairs.h"
#include "workstation/search/SearchTokenizer.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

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
    // Runs one step past the last byte so that the end of the text closes a term as a space does.
    // The ideographic space is three bytes in UTF-8, hence the extra two skipped below.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool ideographicSpace = text.substr(i, 3) == "\xE3\x80\x80";
        if (i == text.size() || IsQuerySpace(text[i]) || ideographicSpace) {
            if (i > start)
                terms.push_back(text.substr(start, i - start));
            if (ideographicSpace)
                i += 2;
            start = i + 1;
        }
    }
    return terms;
}

// The caller must make sure that at + phrase.size() is within tokens, since std::equal checks only
// the end of the phrase.
bool PhraseStandsAt(const SearchPhrase& phrase, const std::vector<SearchToken>& tokens, size_t at)
{
    return std::equal(phrase.begin(), phrase.end(), tokens.begin() + static_cast<long>(at),
                      [](const std::string& word, const SearchToken& token) { return word == token.text; });
}

}  // namespace

SearchQuery ParseSearchQuery(std::string_view typed)
{
    SearchQuery query;
    for (std::string_view term : SplitTerms(typed)) {
        SearchPhrase phrase;
        for (SearchToken& token : TokenizeSearchText(term))
            phrase.push_back(std::move(token.text));
        // A term of nothing but separators has no tokens and is dropped, and a phrase typed twice
        // is kept once.
        if (!phrase.empty() && std::find(query.phrases.begin(), query.phrases.end(), phrase) == query.phrases.end())
            query.phrases.push_back(std::move(phrase));
    }
    return query;
}

std::string SearchMatchExpression(const SearchQuery& query)
{
    // Tokens hold letters, digits, marks, CJK characters and symbols beyond ASCII, never a quote.
    std::string expression;
    for (const SearchPhrase& phrase : query.phrases) {
        if (!expression.empty())
            expression += ' ';
        expression += '"';
        // The phrase 2024, 防, 汛 is written as 2024 防汛: a space after the number, none between the
        // two characters.
        for (size_t i = 0; i < phrase.size(); ++i) {
            // Characters that stand together stay together, so that the index reads their pairs.
            if (i > 0 && !(IsLoneCjkToken(phrase[i - 1]) && IsLoneCjkToken(phrase[i])))
                expression += ' ';
            expression += phrase[i];
        }
        expression += '"';
    }
    return expression;
}

bool HoldsEveryPhrase(std::span<const std::string_view> texts, const SearchQuery& query)
{
    std::size_t longest = 0;
    for (const SearchPhrase& phrase : query.phrases)
        longest = std::max(longest, phrase.size());
    // The last tokens of the text, as many as the longest phrase has, round and round.
    std::vector<std::string> recent(longest);
    std::vector<bool> found(query.phrases.size());
    std::size_t left = found.size();
    auto endsHere = [&](const SearchPhrase& phrase, std::size_t seen) {
        if (phrase.size() > seen)
            return false;
        // With longest 3 and 5 tokens seen, a phrase of 2 is compared with slots 0 and 1, where
        // the fourth and fifth tokens were put.
        for (std::size_t k = 0; k < phrase.size(); ++k)
            if (recent[(seen - phrase.size() + k) % longest] != phrase[k])
                return false;
        return true;
    };
    for (std::string_view text : texts) {
        // Starts again for each text, so that no phrase matches across two of them: endsHere
        // refuses a phrase longer than seen, which shuts out tokens left in recent by the text
        // before. What was found carries over.
        std::size_t seen = 0;
        VisitSearchTokens(text, [&](std::string_view token, int, int) {
            recent[seen++ % longest].assign(token);
            for (std::size_t p = 0; p < found.size(); ++p) {
                // The last word is compared first, so the whole phrase is checked only where it
                // could end.
                if (!found[p] && query.phrases[p].back() == token && endsHere(query.phrases[p], seen)) {
                    found[p] = true;
                    --left;
                }
            }
            return left > 0;
        });
        if (left == 0)
            break;
    }
    return left == 0;
}

std::vector<std::pair<int, int>> MarkSearchMatches(std::string_view text, const SearchQuery& query)
{
    const std::vector<SearchToken> tokens = TokenizeSearchText(text);
    std::vector<std::pair<int, int>> marks;
    for (const SearchPhrase& phrase : query.phrases) {
        if (phrase.size() > tokens.size())
            continue;
        for (size_t at = 0; at + phrase.size() <= tokens.size(); ++at)
            if (PhraseStandsAt(phrase, tokens, at))
                marks.emplace_back(tokens[at].start, tokens[at + phrase.size() - 1].end);
    }
    std::sort(marks.begin(), marks.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& mark : marks) {
        // Sorted by start, a mark can only join the latest range: (0,6) and (3,9) become (0,9),
        // and touching ones join too. The maximum matters when a mark lies inside the range, as
        // (3,6) does in (0,9).
        if (!joined.empty() && mark.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, mark.second);
        else
            joined.push_back(mark);
    }
    return joined;
}

}  // namespace workstation::search
