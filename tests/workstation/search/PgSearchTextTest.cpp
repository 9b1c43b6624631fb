/*
 * Checks how text becomes search tokens, how tokens become posting keys, and how posting lists are
 * packed into bytes. The first tests follow a row's text from spaced tokens to buckets, and a
 * phrase to the needle and the question whether the lists alone can answer it. The last two take
 * the byte format there and back, and feed it damaged input.
 */
#include <gtest/gtest.h>

#include "workstation/search/PgSearchText.h"
#include "workstation/search/PostingBucket.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace workstation;
using namespace workstation::search;

// Punctuation and the line break only separate tokens, each Chinese character is a token of its
// own, and full-width or capital letters become plain lower case. Text with nothing to search
// still gives the single framing space.
TEST(PgSearchText, TokensAreFramedByOneSpaceEach)
{
    EXPECT_EQ(" 堤 坝 abc 4k ", SpacedSearchTokens("堤坝，ABC\n４Ｋ"));
    EXPECT_EQ(" ", SpacedSearchTokens("。。"));
}

// Each token is listed with the one after it in its own text, in the bucket of the class of
// that token (坝's is K, abc's b, 堤's I), and a text's last token with none.
TEST(PgSearchText, ARowIsListedUnderEachTokenWithTheNextInItsOwnText)
{
    const std::vector<PostingKey> keys = PostingKeysOf(" 堤 坝 abc ", " abc 堤 ");
    // The keys come sorted, not in text order. The abc that ends the first text is not joined to
    // the 堤 that starts the second; "abc I" comes from within the second text alone.
    const std::vector<PostingKey> expected = {
        {"abc ", ""}, {"abc I", "堤"}, {"坝 b", "abc"}, {"堤 ", ""}, {"堤 K", "坝"}};
    EXPECT_EQ(expected, keys);
    EXPECT_EQ((PostingKey{"堤 K", "坝"}), PairPostingKey("堤", "坝"));
    EXPECT_TRUE(PostingKeysOf(" ", " ").empty());

    const std::vector<std::string> buckets = TokenPostingBuckets("堤");
    // One bucket for the token with nothing after it, then one for each of 64 classes of following
    // token.
    ASSERT_EQ(65u, buckets.size());
    EXPECT_EQ("堤 ", buckets[0]);
    EXPECT_EQ("堤 -", buckets[64]);
}

// Tokens never hold these signs; should one arrive, it stays a plain character.
TEST(PgSearchText, SignsStayPlainInNeedlesAndKeys)
{
    struct Case {
        SearchPhrase phrase;
        // The needle has a space at both ends, so it matches whole tokens only.
        const char* needle;
        // True for one or two tokens, which a single key can describe. Three tokens need the
        // needle as well, because lists of pairs do not show that the pairs belong together in the
        // text.
        bool exact;
    } const cases[] = {
        {{"堤", "坝"}, " 堤 坝 ", true}, {{"堤", "坝", "abc"}, " 堤 坝 abc ", false},
        {{"50%"}, " 50% ", true},        {{"a_b"}, " a_b ", true},
        {{"a\\b"}, " a\\b ", true},      {{"it's"}, " it's ", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.needle, SearchPhraseNeedle(c.phrase)) << c.needle;
        EXPECT_EQ(c.exact, PostingListsAreExact(c.phrase)) << c.needle;
    }
    EXPECT_EQ("it's ", PostingKeysOf(" it's ", " ").at(0).bucket);
}

TEST(PgSearchText, AVeryLongTokenIsKeptByItsHeadAtACharacterBoundary)
{
    std::string word = "a";
    for (int i = 0; i < 600; ++i)
        word += "é";  // two bytes each: the cut falls inside one
    // The word is 1 + 600 * 2 = 1201 bytes long. Its head of 1023 bytes is the a and 511 whole é;
    // one byte more would take half of the next é.
    EXPECT_EQ(word.substr(0, 1023) + " ", TokenPostingBuckets(word).at(0));
    EXPECT_EQ(word.substr(0, 1023), PairPostingKey("x", word).next);
    // The head finds more rows than hold the word: the needle decides.
    EXPECT_FALSE(PostingListsAreExact({word}));
    EXPECT_FALSE(PostingListsAreExact({"x", word}));
}

TEST(PostingBucket, ListsComeBackAsTheyWentIn)
{
    // The ids include neighbours on either side of 128 and 16384, where a number written in groups
    // of seven bits grows by a byte, and one too large for 32 bits.
    const PostingLists cases[] = {
        {},
        {{"", {1}}},
        {{"坝", {1, 2, 3, 200, 20000, 5000000000}}, {"abc", {127, 128, 16383, 16384}}, {"", {9}}},
    };
    for (const PostingLists& lists : cases)
        EXPECT_EQ(lists, DecodePostingBucket(EncodePostingBucket(lists)));
    // A token without ids leaves no trace in the bytes, so it would not come back from a round
    // trip.
    EXPECT_TRUE(EncodePostingBucket({{"x", {}}}).empty());

    const std::vector<std::uint8_t> bytes = EncodePostingBucket(cases[2]);
    PostingBucketReader reader(bytes);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ("", reader.NextToken());
    // The ids of the entry before were never read, and Next must still land on the following
    // token. The same holds for abc below, where only the count is asked for.
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ("abc", reader.NextToken());
    EXPECT_EQ(4u, reader.Count());
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ((PostingList{1, 2, 3, 200, 20000, 5000000000}), reader.Ids());
    EXPECT_FALSE(reader.Next());
}

TEST(PostingBucket, DamagedBytesAreRefused)
{
    const std::vector<std::uint8_t> whole = EncodePostingBucket({{"坝", {1, 300, 70000}}});
    // Tries every cut short of the whole. It starts at one byte because an empty bucket is valid.
    for (std::size_t size = 1; size < whole.size(); ++size) {
        const std::span<const std::uint8_t> cut(whole.data(), size);
        EXPECT_THROW(DecodePostingBucket(cut), std::runtime_error) << size;
    }
    const std::vector<std::uint8_t> countTooHigh = {1, 'x', 3, 2, 1, 1};
    EXPECT_THROW(DecodePostingBucket(countTooHigh), std::runtime_error);
    const std::vector<std::uint8_t> endless = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    EXPECT_THROW(DecodePostingBucket(endless), std::runtime_error);
}
