#include "workstation/search/PgSearchText.h"

#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchTokenizer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::search {

namespace {

// A key is stored in a B-tree of at most about 2.7 kB an entry; a longer token is kept by its
// head, which still finds the rows holding it, and the phrase's needle decides.
constexpr std::size_t kMaxHeadBytes = 1024;

std::string_view Head(std::string_view token)
{
    if (token.size() <= kMaxHeadBytes)
        return token;
    std::size_t end = kMaxHeadBytes;
    while (end > 0 && (static_cast<unsigned char>(token[end]) & 0xC0) == 0x80)
        --end;
    return token.substr(0, end);
}

constexpr std::string_view kClasses = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-";

// One of 64 classes a token falls in, as one character. More classes make a token's lookup take
// more buckets; fewer make each bucket larger, and a bucket is rewritten whole when one of its
// lists changes: with 16, indexing a saved clip rewrote about four times as many bytes.
char TokenClass(std::string_view token)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : token)
        hash = (hash ^ c) * 16777619u;
    return kClasses[hash % kClasses.size()];
}

std::vector<std::string_view> TokensOf(std::string_view spaced)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < spaced.size()) {
        const std::size_t end = std::min(spaced.find(' ', at), spaced.size());
        if (end > at)
            tokens.push_back(spaced.substr(at, end - at));
        at = end + 1;
    }
    return tokens;
}

PostingKey EndPostingKey(std::string_view token)
{
    return {std::string(Head(token)) + ' ', {}};
}

}  // namespace

std::string SpacedSearchTokens(std::string_view text)
{
    std::string spaced = " ";
    for (const SearchToken& token : TokenizeSearchText(text))
        spaced += token.text + ' ';
    return spaced;
}

std::string SearchPhraseNeedle(const SearchPhrase& phrase)
{
    std::string needle = " ";
    for (const std::string& token : phrase)
        needle += token + ' ';
    return needle;
}

PostingKey PairPostingKey(std::string_view token, std::string_view next)
{
    return {std::string(Head(token)) + ' ' + TokenClass(next), std::string(Head(next))};
}

std::vector<PostingKey> PostingKeysOf(std::string_view primaryTokens, std::string_view secondaryTokens)
{
    std::vector<PostingKey> keys;
    for (const std::string_view spaced : {primaryTokens, secondaryTokens}) {
        const std::vector<std::string_view> tokens = TokensOf(spaced);
        for (std::size_t i = 0; i < tokens.size(); ++i)
            keys.push_back(i + 1 < tokens.size() ? PairPostingKey(tokens[i], tokens[i + 1]) : EndPostingKey(tokens[i]));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::vector<std::string> TokenPostingBuckets(std::string_view token)
{
    std::vector<std::string> buckets{EndPostingKey(token).bucket};
    for (const char c : kClasses)
        buckets.push_back(buckets.front() + c);
    return buckets;
}

bool PostingListsAreExact(const SearchPhrase& phrase)
{
    return phrase.size() <= 2 &&
           std::ranges::all_of(phrase, [](const std::string& token) { return Head(token).size() == token.size(); });
}

}  // namespace workstation::search
