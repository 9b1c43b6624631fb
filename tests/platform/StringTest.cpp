#include <gtest/gtest.h>

#include "platform/CArray.h"
#include "platform/CString.h"

TEST(CString, FormatCoversTheSpecifiersInUse)
{
    struct Case {
        CString expected;
        CString actual;
    };
    auto fmt = [](LPCWSTR f, auto... args) {
        CString s;
        s.Format(f, args...);
        return s;
    };
    const Case cases[] = {
        {u"00:01:02:03", fmt(u"%02d:%02d:%02d:%02d", 0, 1, 2, 3)},
        {u"47721:51:31;20", fmt(u"%02d:%02d:%02d;%02d", 47721, 51, 31, 20)},
        {u"-1", fmt(u"%d", -1)},
        {u"-2147483648", fmt(u"%d", INT32_MIN)},
        {u"4294967295", fmt(u"%u", 0xFFFFFFFFu)},
        {u"7fffffff|ABCD", fmt(u"%x|%X", 0x7fffffff, 0xabcd)},
        {u"[  ab][ab  ]", fmt(u"[%4s][%-4s]", u"ab", u"ab")},
        {u"通稿 100%", fmt(u"%s %d%%", u"通稿", 100)},
        {u"-007", fmt(u"%04d", -7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

TEST(CString, ValueSemanticsAndUtf8Bridge)
{
    CString a = u"保存";
    CString b = a;
    b += u"成功";
    EXPECT_EQ(a, CString(u"保存"));
    EXPECT_EQ(b.GetLength(), 4);
    CString withSurrogates = CString::FromUtf8("a😀\n\"<&>");
    EXPECT_EQ(withSurrogates.GetLength(), 8);
    EXPECT_EQ(withSurrogates.ToUtf8(), "a😀\n\"<&>");
    CString lower = u"abc-def0";
    EXPECT_EQ(lower.MakeUpper(), CString(u"ABC-DEF0"));
}

TEST(CString, Utf8OfEveryLengthAndOfBrokenSurrogates)
{
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"a\u00e9\u4fdd\U0001F600z", "a\xC3\xA9\xE4\xBF\x9D\xF0\x9F\x98\x80z"},
        // The last code point of each length and the first of the next.
        {u"\u007F\u0080", "\x7F\xC2\x80"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\uFFFF\U00010000", "\xEF\xBF\xBF\xF0\x90\x80\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},  // a high surrogate at the end
        {std::u16string{char16_t(0xDE00), u'a'},
         "\xEF\xBF\xBD"
         "a"},  // a low one alone
        {std::u16string{char16_t(0xD83D), u'a'},
         "\xEF\xBF\xBD"
         "a"},  // a high one before a letter
        {std::u16string(100, u'\u4fdd'),
         [] {
             std::string s;
             for (int i = 0; i < 100; ++i)
                 s += "\xE4\xBF\x9D";
             return s;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.utf8, Utf16ToUtf8(c.utf16));
}

// Each byte that starts no well-formed sequence is one U+FFFD, and what follows it is read again:
// a sequence cut short by the end of the text loses nothing after it.
TEST(CString, BrokenUtf8BecomesOneReplacementEachByte)
{
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xC0\x80", u"\uFFFD\uFFFD"},                      // an overlong NUL
        {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},            // an overlong U+07FF
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"a\xE4\xBF", u"a\uFFFD\uFFFD"},                    // cut short at the end
        {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
        {"\xE4"
         "b",
         u"\uFFFD"
         "b"},  // a lead byte before a letter
        {"\xF0\x9F"
         "ab",
         u"\uFFFD\uFFFD"
         "ab"},
        {"\x80\xBF\xFF", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.utf16, Utf8ToUtf16(c.utf8)) << c.utf8;
}

TEST(CArray, AddRemoveAndLayout)
{
    CArray<int, int> arr;
    EXPECT_EQ(arr.Add(10), 0);
    EXPECT_EQ(arr.Add(20), 1);
    EXPECT_EQ(arr.Add(30), 2);
    arr.RemoveAt(0);
    ASSERT_EQ(arr.GetSize(), 2);
    EXPECT_EQ(arr[0], 20);
    EXPECT_EQ(arr[1], 30);
    arr.RemoveAll();
    EXPECT_EQ(arr.GetSize(), 0);

    CStringArray strings;
    for (int i = 0; i < 1000; ++i)
        strings.Add(CString(u"x") + CString(std::u16string(1, u'\0')));
    EXPECT_EQ(strings.GetSize(), 1000);
    EXPECT_EQ(strings[999].GetLength(), 2);  // embedded NUL kept
}

// An element of the array itself, added or inserted when the array is full, is read before
// the array moves to larger storage (AddressSanitizer reports the read after free otherwise).
TEST(CArray, AnOwnElementAddedAtFullCapacity)
{
    const auto full = [] {
        CStringArray arr;
        for (int i = 0; i < 4; ++i)
            arr.Add(CString(u"element number ") + CString(std::u16string(1, char16_t(u'0' + i))));
        return arr;
    };
    CStringArray copied = full();
    copied.Add(copied[1]);
    EXPECT_EQ(copied[4], CString(u"element number 1"));

    CStringArray moved = full();
    moved.Add(std::move(moved[2]));
    EXPECT_EQ(moved[4], CString(u"element number 2"));

    CStringArray inserted = full();
    inserted.InsertAt(0, inserted[3]);
    EXPECT_EQ(inserted[0], CString(u"element number 3"));
    EXPECT_EQ(inserted[1], CString(u"element number 0"));
    EXPECT_EQ(inserted[4], CString(u"element number 3"));

    CArray<DWORD, DWORD> words;
    for (DWORD i = 0; i < 4; ++i)
        words.Add(i + 1);
    words.Add(words[0]);
    EXPECT_EQ(words[4], 1u);

    CStringArray doubled = full();
    doubled.Append(doubled);
    ASSERT_EQ(doubled.GetSize(), 8);
    EXPECT_EQ(doubled[7], CString(u"element number 3"));
}
