#include "workstation/search/PgSearchText.h"

#include "workstation/search/SearchTokenizer.h"

#include <cstdint>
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

std::string QuotedLexeme(std::string_view lexeme)
{
    std::string quoted = "'";
    for (char c : lexeme) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// One of 16 classes a token falls in, as one hexadecimal digit. More classes find fewer rows
// for two common characters, but spread each token's rows over more lexemes, whose sparser
// lists take more room: 64 made the index about 1.7 times the text it indexes, 8 about 1.2.
char TokenClass(std::string_view token)
{
    static constexpr char kClasses[] = "0123456789abcdef";
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : token)
        hash = (hash ^ c) * 16777619u;
    return kClasses[hash % 16];
}

// A token as a lexeme: its head, a space and the class of the token after it (nothing after
// the last token of a text).
std::string PairLexeme(std::string_view token, const std::string* next)
{
    std::string lexeme(LexemeHead(token));
    lexeme += ' ';
    if (next)
        lexeme += TokenClass(*next);
    return lexeme;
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
    for (std::string_view text : texts) {
        const std::vector<SearchToken> tokens = TokenizeSearchText(text);
        for (std::size_t i = 0; i < tokens.size(); ++i)
            distinct.insert(PairLexeme(tokens[i].text, i + 1 < tokens.size() ? &tokens[i + 1].text : nullptr));
    }
    std::string lexemes;
    for (const std::string& lexeme : distinct) {
        if (!lexemes.empty())
            lexemes += ' ';
        lexemes += QuotedLexeme(lexeme);
    }
    return lexemes;
}

std::string SearchPhraseNeedle(const SearchPhrase& phrase)
{
    std::string needle = " ";
    for (const std::string& token : phrase)
        needle += token + ' ';
    return needle;
}

std::string SearchTsQuery(const SearchQuery& query)
{
    std::string text;
    auto add = [&](const std::string& term) {
        if (!text.empty())
            text += " & ";
        text += term;
    };
    for (const SearchPhrase& phrase : query.phrases) {
        if (phrase.size() == 1)
            add(QuotedLexeme(PairLexeme(phrase[0], nullptr)) + ":*");
        for (std::size_t i = 0; i + 1 < phrase.size(); ++i)
            add(QuotedLexeme(PairLexeme(phrase[i], &phrase[i + 1])));
    }
    return text;
}

bool SearchTsQueryIsExact(const SearchQuery& query)
{
    for (const SearchPhrase& phrase : query.phrases)
        if (phrase.size() != 1 || LexemeHead(phrase[0]).size() != phrase[0].size())
            return false;
    return true;
}

}  // namespace workstation
