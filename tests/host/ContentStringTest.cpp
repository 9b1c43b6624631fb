/*
 * Checks that KXEFormatContentString and KXEParseContentString undo each other, and how the parser
 * treats damaged text. The format is a count and a colon, then for each string its length in
 * UTF-16 units, a colon and the units themselves. Damage makes the parser answer -1 but still hand
 * over the strings that were complete before it. The helpers turn CStringArray into plain vectors
 * and back, so that results can be compared and printed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/KXResData.h"

namespace {

CStringArray MakeArray(const std::vector<std::u16string>& strings)
{
    CStringArray arr;
    for (const auto& s : strings)
        arr.Add(CString(s));
    return arr;
}

std::vector<std::u16string> ToVector(const CStringArray& arr)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < arr.GetSize(); ++i)
        out.push_back(arr[i].Str());
    return out;
}

// pResult is optional; a caller that passes nothing checks the strings and not the parser's return
// value.
std::vector<std::u16string> RoundTrip(const std::vector<std::u16string>& strings, LONG* pResult = nullptr)
{
    CStringArray arr = MakeArray(strings);
    CString text = KXEFormatContentString(arr);
    CStringArray back;
    LONG result = KXEParseContentString(text, back);
    if (pResult)
        *pResult = result;
    return ToVector(back);
}

// Built from a count, because a plain literal would end at its first zero and give an empty
// string. It has to stay above kArrays, whose initialiser copies it.
const std::u16string kNul(1, u'\0');

// Chosen to mislead a parser that searches for separators or stops at a zero: strings that look
// like length prefixes, lone surrogates, embedded zeros, and one string longer than 65535 units.
const std::vector<std::vector<std::u16string>> kArrays = {
    {},
    {u""},
    {u"", u"", u""},
    {u"00:00:00:00", u"00:00:10:00", u"", u""},
    {u"line one\r\nline two\n", u"\r", u"\n\n"},
    {u"3:", u":", u"12:ab", u"0:", u"::::", u"99999999999:"},
    {u"通稿基本信息", u"场记和同期声"},
    {u"\U0001F600 smile", u"\xD83D", u"\xDE00", u"a\xD800"},
    {kNul, u"a" + kNul + u"b", kNul + kNul},
    {std::u16string(70000, u'x')},
};

TEST(ContentString, EveryArrayRoundTrips)
{
    for (const auto& strings : kArrays) {
        // Starts at a value that is neither 0 nor -1, so a result that was never written would
        // show.
        LONG result = -2;
        EXPECT_EQ(RoundTrip(strings, &result), strings);
        EXPECT_EQ(result, 0);
    }
}

TEST(ContentString, TenThousandStringsRoundTrip)
{
    std::vector<std::u16string> strings;
    for (int i = 0; i < 10000; ++i)
        strings.push_back(i % 7 == 0 ? u"" : u"entry " + std::u16string(i % 13, u':'));
    EXPECT_EQ(RoundTrip(strings), strings);
}

TEST(ContentString, EmptyTextIsTheEmptyArray)
{
    CStringArray arr;
    // The old entry must be gone afterwards: parsing replaces the array's content instead of
    // adding to it.
    arr.Add(u"stale");
    CString text;
    EXPECT_EQ(KXEParseContentString(text, arr), 0);
    EXPECT_EQ(arr.GetSize(), 0);

    CStringArray none;
    EXPECT_TRUE(KXEFormatContentString(none).IsEmpty());
}

TEST(ContentString, FormatIsCountThenLengthPrefixedStrings)
{
    CStringArray arr = MakeArray({u"ab", u"", u"x:y"});
    // Reads as 3 strings: "2:ab", "0:" and "3:x:y". Nothing separates them, and the colon inside
    // the last is covered by its length.
    EXPECT_EQ(KXEFormatContentString(arr), CString(u"3:2:ab0:3:x:y"));
    CString zero(u"0:");
    CStringArray back;
    EXPECT_EQ(KXEParseContentString(zero, back), 0);
    EXPECT_EQ(back.GetSize(), 0);
}

// Cutting a valid text anywhere gives exactly the strings that lie wholly
// before the cut. Each cut copy is its own allocation, so a read past its end
// is caught by the address sanitizer.
TEST(ContentString, EveryTruncationGivesTheStringsBeforeTheDamage)
{
    const std::vector<std::u16string> strings = {u"ab", u"", u"3:x", u"\U0001F600", u"\n"};
    CStringArray arr = MakeArray(strings);
    const std::u16string full = KXEFormatContentString(arr).Str();

    // Where each string ends in the full text.
    std::vector<size_t> ends;
    // The full text is "5:", "2:ab", "0:", "3:3:x", then the surrogate pair with length 2 and the
    // line feed with length 1. The scan starts at 2 and gives the ends 6, 8, 13, 17 and 20.
    size_t pos = full.find(u':') + 1;
    for (const auto& s : strings) {
        pos = full.find(u':', pos) + 1 + s.size();
        ends.push_back(pos);
    }
    ASSERT_EQ(ends.back(), full.size());

    for (size_t cut = 0; cut < full.size(); ++cut) {
        CString text(full.substr(0, cut));
        CStringArray back;
        LONG result = KXEParseContentString(text, back);
        // At cut 7 only the end 6 is reached, so just "ab" is expected; at cut 8 the empty second
        // string counts as well.
        size_t complete = 0;
        while (complete < ends.size() && ends[complete] <= cut)
            ++complete;
        std::vector<std::u16string> expected(strings.begin(), strings.begin() + static_cast<long>(complete));
        EXPECT_EQ(ToVector(back), expected) << "cut at " << cut;
        // Cut 0 leaves the empty text, which is a valid empty array and no damage.
        if (cut > 0) {
            EXPECT_EQ(result, -1) << "cut at " << cut;
        }
    }
}

TEST(ContentString, DamagedTextsGiveTheStringsBeforeTheDamage)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> expected;
    };
    // 4294967297 is 2^32 + 1 and would wrap to length 1 in 32 bits, letting "a" through. A count
    // of 999999999 is read as a number, so the one string present is kept; 9999999999 already
    // fails as a count. Leading zeros, trailing text and non-ASCII digits such as U+0661 are
    // damage too.
    const Case cases[] = {
        {u"x", {}},
        {u":", {}},
        {u"2", {}},
        {u"-1:", {}},
        {u"2:1:a5:abc", {u"a"}},
        {u"2:1:ab:c", {u"a"}},
        {u"2:1:a1x:b", {u"a"}},
        {u"999999999:0:", {u""}},
        {u"9999999999:0:", {}},
        {u"1:4294967297:a", {}},
        {u"1:01:a", {}},
        {u"1:1:ab", {u"a"}},
        {u"\u0661:", {}},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        CStringArray back;
        EXPECT_EQ(KXEParseContentString(text, back), -1);
        EXPECT_EQ(ToVector(back), c.expected);
    }
}

}  // namespace
