#include <gtest/gtest.h>

#include "workstation/search/PgSearchText.h"

#include <string>

using namespace workstation;

TEST(PgSearchText, TokensAreFramedByOneSpaceEach)
{
    EXPECT_EQ(" 堤 坝 abc 4k ", SpacedSearchTokens("堤坝，ABC\n４Ｋ"));
    EXPECT_EQ(" ", SpacedSearchTokens("。。"));
    // Each token with the class of the one after it in its own text (坝's is K, abc's b, 堤's I).
    EXPECT_EQ("'abc ' 'abc I' '坝 b' '堤 ' '堤 K'", SearchLexemes({"堤坝 abc", "ABC 堤"}));
}

// Tokens never hold these signs; should one arrive, it stays a plain character.
TEST(PgSearchText, SignsAreEscapedInPatternsAndLexemes)
{
    struct Case {
        SearchPhrase phrase;
        const char* pattern;
        const char* tsQuery;
    } const cases[] = {
        {{"堤", "坝"}, "% 堤 坝 %", "'堤 K'"},
        {{"堤", "坝", "abc"}, "% 堤 坝 abc %", "'堤 K' & '坝 b'"},
        {{"50%"}, "% 50\\% %", "'50% ':*"},
        {{"a_b"}, "% a\\_b %", "'a_b ':*"},
        {{"a\\b"}, "% a\\\\b %", "'a\\\\b ':*"},
        {{"it's"}, "% it's %", "'it\\'s ':*"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pattern, SearchPhrasePattern(c.phrase)) << c.pattern;
        EXPECT_EQ(c.tsQuery, SearchTsQuery({{c.phrase}})) << c.tsQuery;
    }
}

TEST(PgSearchText, AVeryLongTokenIsKeptByItsHeadAtACharacterBoundary)
{
    std::string word = "a";
    for (int i = 0; i < 600; ++i)
        word += "é";  // two bytes each: the cut falls inside one
    const std::string lexeme = SearchTsQuery({{{word}}});
    EXPECT_EQ("'" + word.substr(0, 1023) + " ':*", lexeme);
}
