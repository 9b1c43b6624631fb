#include <gtest/gtest.h>

#include "workstation/search/PgSearchText.h"

#include <string>

using namespace workstation;

TEST(PgSearchText, TokensAreFramedByOneSpaceEach)
{
    EXPECT_EQ(" 堤 坝 abc 4k ", SpacedSearchTokens("堤坝，ABC\n４Ｋ"));
    EXPECT_EQ(" ", SpacedSearchTokens("。。"));
    // Each token with the class of the one after it in its own text (坝's is e, abc's b, 堤's c).
    EXPECT_EQ("'abc ' 'abc c' '坝 b' '堤 ' '堤 e'", SearchLexemes({"堤坝 abc", "ABC 堤"}));
}

// Tokens never hold these signs; should one arrive, it stays a plain character.
TEST(PgSearchText, SignsStayPlainInNeedlesAndAreEscapedInLexemes)
{
    struct Case {
        SearchPhrase phrase;
        const char* needle;
        const char* tsQuery;
        bool exact;
    } const cases[] = {
        {{"堤", "坝"}, " 堤 坝 ", "'堤 e'", false},
        {{"堤", "坝", "abc"}, " 堤 坝 abc ", "'堤 e' & '坝 b'", false},
        {{"50%"}, " 50% ", "'50% ':*", true},
        {{"a_b"}, " a_b ", "'a_b ':*", true},
        {{"a\\b"}, " a\\b ", "'a\\\\b ':*", true},
        {{"it's"}, " it's ", "'it\\'s ':*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.needle, SearchPhraseNeedle(c.phrase)) << c.needle;
        EXPECT_EQ(c.tsQuery, SearchTsQuery({{c.phrase}})) << c.tsQuery;
        EXPECT_EQ(c.exact, SearchTsQueryIsExact({{c.phrase}})) << c.tsQuery;
    }
    EXPECT_TRUE(SearchTsQueryIsExact({{{"堤"}, {"坝"}}}));
    EXPECT_FALSE(SearchTsQueryIsExact({{{"堤"}, {"坝", "abc"}}}));
}

TEST(PgSearchText, AVeryLongTokenIsKeptByItsHeadAtACharacterBoundary)
{
    std::string word = "a";
    for (int i = 0; i < 600; ++i)
        word += "é";  // two bytes each: the cut falls inside one
    const std::string lexeme = SearchTsQuery({{{word}}});
    EXPECT_EQ("'" + word.substr(0, 1023) + " ':*", lexeme);
    // The head finds more rows than hold the word: the needle decides.
    EXPECT_FALSE(SearchTsQueryIsExact({{{word}}}));
}
