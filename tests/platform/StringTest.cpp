#include <gtest/gtest.h>

#include "platform/CArray.h"
#include "platform/CString.h"

TEST(CString, FormatCoversTheSpecifiersInUse) {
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
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(CString, ValueSemanticsAndUtf8Bridge) {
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

TEST(CString, Utf8OfEveryLengthAndOfBrokenSurrogates) {
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"a\u00e9\u4fdd\U0001F600z", "a\xC3\xA9\xE4\xBF\x9D\xF0\x9F\x98\x80z"},
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},         // a high surrogate at the end
        {std::u16string{char16_t(0xDE00), u'a'}, "\xEF\xBF\xBD" "a"},   // a low one alone
        {std::u16string{char16_t(0xD83D), u'a'}, "\xEF\xBF\xBD" "a"},   // a high one before a letter
        {std::u16string(100, u'\u4fdd'), [] { std::string s; for (int i = 0; i < 100; ++i) s += "\xE4\xBF\x9D"; return s; }()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.utf8, Utf16ToUtf8(c.utf16));
}

TEST(CArray, AddRemoveAndLayout) {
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
    for (int i = 0; i < 1000; ++i) strings.Add(CString(u"x") + CString(std::u16string(1, u'\0')));
    EXPECT_EQ(strings.GetSize(), 1000);
    EXPECT_EQ(strings[999].GetLength(), 2);  // embedded NUL kept
}
