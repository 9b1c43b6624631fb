#include <gtest/gtest.h>

#include "workstation/search/SearchPairs.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchTokenizer.h"

#include <unicode/utf8.h>

#include <string>
#include <vector>

using namespace workstation;
using namespace workstation::search;

namespace {

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    for (const SearchToken& token : TokenizeSearchText(text))
        words.push_back(token.text);
    return words;
}

}  // namespace

TEST(SearchTokenizer, CjkCharactersAloneWordsWholeAfterFoldingToNfkc)
{
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } const cases[] = {
        {"", {}},
        {"城市防汛", {"城", "市", "防", "汛"}},
        {"用iPhone拍摄", {"用", "iphone", "拍", "摄"}},
        {"ＣＣＴＶ１２３　ｎｅｗｓ", {"cctv123", "news"}},
        {"Cafe\xCC\x81 STRASSE straße", {"café", "strasse", "strasse"}},
        {"冲锋\n舟", {"冲", "锋", "舟"}},
        {"He said \"OR\" (x:y) near* ^z-1", {"he", "said", "or", "x", "y", "near", "z", "1"}},
        {"ひらがな カタカナ 한국", {"ひ", "ら", "が", "な", "カ", "タ", "カ", "ナ", "한", "국"}},
        {"ok\xFF\xFEthen \xE4\xB8", {"ok", "then"}},
        {"㍿", {"株", "式", "会", "社"}},
        {"ae\xCC\x81"
         "B1 e\xCC\x81",
         {"aéb1", "é"}},  // a combining mark after ASCII
        {"Ab拍\xEF\xBC\x8C"
         "CD",
         {"ab", "拍", "cd"}},                       // a full-width comma
        {"x\xEF\xBC\xA1y\xE2\x80\x8Bz", {"xayz"}},  // a full-width A; a zero-width space is no gap
        {"豈\xEF\xA4\x80", {"豈", "豈"}},           // U+F900, a compatibility ideograph, is U+8C48
        {std::string("a\0B", 3), {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words, Words(c.text)) << c.text;
}

// A symbol beyond ASCII is searched as itself; an emoji keeps what joins it, its skin tone
// following it as a token of its own. ASCII's symbols and every punctuation mark still separate.
TEST(SearchTokenizer, SymbolsAndEmojiAreTokensOfTheirOwn)
{
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } const cases[] = {
        {"很好👍", {"很", "好", "👍"}},
        {"👍👍ok", {"👍", "👍", "ok"}},
        {"👍🏽", {"👍", "🏽"}},                               // a skin tone
        {"🏽", {"🏽"}},                                        // a skin tone alone
        {"❤️ ❤", {"❤", "❤"}},                                // the picture selector only draws
        {"👨‍👩‍👧 家", {"👨‍👩‍👧", "家"}},  // a family: one ZWJ sequence
        {"👩🏽‍💻", {"👩‍💻", "🏽"}},              // a toned ZWJ sequence
        {"a‍👍", {"a", "👍"}},                                  // a joiner after no emoji
        {"🇨🇳🇭🇰", {"🇨🇳", "🇭🇰"}},                                    // flags: pairs of indicators
        {"🏴󠁧󠁢󠁳󠁣󠁴󠁿",                           // Scotland's tags
         {"🏴󠁧󠁢󠁳󠁣󠁴󠁿"}},
        {"1️⃣", {"1⃣"}},  // a keycap, as a digit and its mark
        {"©2026 新华社®", {"©", "2026", "新", "华", "社", "®"}},
        {"①②", {"1", "2"}},                                  // circled digits are their digits
        {"第⑵条Ⓐ㉑x²", {"第", "2", "条", "a", "21", "x2"}},  // each mark alone
        {"x≤y≠∑∞ √2", {"x", "≤", "y", "≠", "∑", "∞", "√", "2"}},
        {"€100 ¥5 ℃", {"€", "100", "¥", "5", "°", "c"}},              // ℃ is °C once folded
        {"™ ‼", {"tm"}},                                              // symbols folded to letters, to !!
        {"a+b=c $5 ^z | ~", {"a", "b", "c", "5", "z"}},               // ASCII's symbols separate
        {"你好，世界。「引」…——！", {"你", "好", "世", "界", "引"}},  // punctuation separates
        {"＋＝", {}},                                                 // full-width ASCII symbols too
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words, Words(c.text)) << c.text;
}

TEST(SearchTokenizer, AnEmojiTokenCoversItsWholeSequenceAndItsToneItsOwnBytes)
{
    const std::string text = "好👍🏽!";  // 3 + 4 + 4 + 1 bytes
    const auto tokens = TokenizeSearchText(text);
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ(3, tokens[1].start);
    EXPECT_EQ(11, tokens[1].end);
    EXPECT_EQ(7, tokens[2].start);
    EXPECT_EQ(11, tokens[2].end);
}

// Each of them is a token as it stands, untouched by normalisation.
TEST(SearchTokenizer, EveryCommonHanCharacterIsItsOwnToken)
{
    for (UChar32 c = 0x4E00; c <= 0x9FFF; ++c) {
        char bytes[4];
        int length = 0;
        UBool error = false;
        // U8_APPEND advances length as it writes, by three bytes for this range. The character
        // thus spans bytes 1 to 4, and must also part the letters around it.
        U8_APPEND(bytes, length, 4, c, error);
        ASSERT_FALSE(error);
        const std::string text = "a" + std::string(bytes, static_cast<size_t>(length)) + "b";
        const auto tokens = TokenizeSearchText(text);
        ASSERT_EQ(3u, tokens.size()) << c;
        ASSERT_EQ(text.substr(1, 3), tokens[1].text) << c;
        ASSERT_EQ(1, tokens[1].start) << c;
        ASSERT_EQ(4, tokens[1].end) << c;
    }
}

TEST(SearchTokenizer, TokensKnowTheBytesOfTheOriginalText)
{
    const std::string text = "Ａ１ 防汛";  // full-width letters are three bytes each
    const auto tokens = TokenizeSearchText(text);
    ASSERT_EQ(3u, tokens.size());
    EXPECT_EQ("a1", tokens[0].text);
    EXPECT_EQ(0, tokens[0].start);
    // The folded a1 has two bytes, yet the end is 6, as both full-width characters are measured
    // unfolded. Byte 6 is the space, so 防 starts at 7.
    EXPECT_EQ(6, tokens[0].end);
    EXPECT_EQ(7, tokens[1].start);
    EXPECT_EQ(10, tokens[1].end);
    EXPECT_EQ(13, tokens[2].end);
}

TEST(SearchQuery, WhatTheUserTypesBecomesQuotedPhrasesOfTokensOnly)
{
    struct Case {
        const char* typed;
        const char* expression;
    } const cases[] = {
        {"", ""},
        {"  \"  * ( ) : ^ ", ""},
        {"防汛", "\"防汛\""},
        {"防汛 演练", "\"防汛\" \"演练\""},
        {"防汛　演练", "\"防汛\" \"演练\""},
        {"iPhone手机", "\"iphone 手机\""},
        {"a\" OR \"b", "\"a\" \"or\" \"b\""},
        {"NEAR(a b) NOT c*", "\"near a\" \"b\" \"not\" \"c\""},
        {"col:x", "\"col x\""},
        {"汛 汛", "\"汛\""},
        {"好👍🏽", "\"好 👍 🏽\""},
        {"© ≤", "\"©\" \"≤\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expression, SearchMatchExpression(ParseSearchQuery(c.typed))) << c.typed;
}

// Each token in its place (a colocated one takes the place of the one before it): what FTS5
// makes of a document, and of a query's phrase.
std::vector<std::string> Placed(SearchPairs::Mode mode, const char* text)
{
    std::vector<std::string> placed;
    SearchPairs pairs(mode, [&](std::string_view token, bool colocated, int, int) {
        placed.push_back((colocated ? "+" : "") + std::string(token));
        return true;
    });
    for (const SearchToken& token : TokenizeSearchText(text))
        pairs.Add(token.text, token.start, token.end);
    pairs.Finish();
    return placed;
}

TEST(SearchPairs, DocumentsTakeEachCharacterWithItsPairAndQueriesThePairsInPlace)
{
    using V = std::vector<std::string>;
    const struct Case {
        const char* text;
        V document, query;
    } cases[] = {
        {"防", V{"防"}, V{"防"}},
        {"防汛", V{"防", "+防汛", "汛"}, V{"防汛"}},
        {"防汛演练", V{"防", "+防汛", "汛", "+汛演", "演", "+演练", "练"}, V{"防汛", "汛演", "演练"}},
        // What follows a run keeps its place: the run's last character stands for itself.
        {"防汛4K", V{"防", "+防汛", "汛", "4k"}, V{"防汛", "汛", "4k"}},
        {"4K防汛", V{"4k", "防", "+防汛", "汛"}, V{"4k", "防汛"}},
        // Punctuation has no place, so the two still make a pair, as their phrase would match.
        {"防，汛", V{"防", "+防汛", "汛"}, V{"防汛"}},
        {"防 x 汛", V{"防", "x", "汛"}, V{"防", "x", "汛"}},
        {"かな", V{"か", "+かな", "な"}, V{"かな"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.document, Placed(SearchPairs::Mode::document, c.text)) << c.text;
        EXPECT_EQ(c.query, Placed(SearchPairs::Mode::query, c.text)) << c.text;
    }
}

TEST(SearchQuery, MarksCoverEachPhraseWhereItStands)
{
    using Marks = std::vector<std::pair<int, int>>;
    const std::string text = "今年汛期，防汛\n演练";
    EXPECT_EQ((Marks{{6, 9}, {18, 21}}), MarkSearchMatches(text, ParseSearchQuery("汛")));
    EXPECT_EQ((Marks{{15, 28}}), MarkSearchMatches(text, ParseSearchQuery("防汛演练")));
    EXPECT_EQ((Marks{{3, 12}, {18, 28}}), MarkSearchMatches(text, ParseSearchQuery("年汛期 汛演练")));
    EXPECT_EQ(Marks{}, MarkSearchMatches(text, ParseSearchQuery("演防")));
    EXPECT_EQ((Marks{{3, 11}}), MarkSearchMatches("好👍🏽!", ParseSearchQuery("👍")));
}
