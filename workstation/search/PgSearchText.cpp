#include "workstation/search/PgSearchText.h"

#include "workstation/search/SearchTokenizer.h"

#include <set>

namespace workstation {

namespace {

// The server refuses lexemes of 2 KiB and more; a longer token is kept by its head, which
// still finds the rows holding it, and the LIKE over the whole sequence decides.
constexpr std::size_t kMaxLexemeBytes = 1024;

std::string_view LexemeHead(std::string_view token)
{
    if (token.size() <= kMaxLexemeBytes)
        return token;
    std::size_t end = kMaxLexemeBytes;
    while (end > 0 && (static_cast<unsigned char>(token[end]) & 0xC0) == 0x80)
        --end;
    return token.substr(0, end);
}

std::string QuotedLexeme(std::string_view token)
{
    std::string quoted = "'";
    for (char c : LexemeHead(token)) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

std::string SpacedSearchTokens(std::string_view text)
{
    std::string spaced = " ";
    for (const SearchToken& token : TokenizeSearchText(text))
        spaced += token.text + ' ';
    return spaced;
}

std::string SearchLexemes(const std::vector<std::string_view>& texts)
{
    std::set<std::string> distinct;
    for (std::string_view text : texts)
        for (SearchToken& token : TokenizeSearchText(text))
            distinct.insert(std::move(token.text));
    std::string lexemes;
    for (const std::string& token : distinct) {
        if (!lexemes.empty())
            lexemes += ' ';
        lexemes += QuotedLexeme(token);
    }
    return lexemes;
}

std::string SearchPhrasePattern(const SearchPhrase& phrase)
{
    std::string pattern = "% ";
    for (const std::string& token : phrase) {
        for (char c : token) {
            if (c == '%' || c == '_' || c == '\\')
                pattern += '\\';
            pattern += c;
        }
        pattern += ' ';
    }
    return pattern + '%';
}

std::string SearchTsQuery(const SearchQuery& query)
{
    std::string text;
    for (const SearchPhrase& phrase : query.phrases) {
        for (const std::string& token : phrase) {
            if (!text.empty())
                text += " & ";
            text += QuotedLexeme(token);
        }
    }
    return text;
}

}  // namespace workstation
