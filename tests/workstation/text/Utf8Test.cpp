// UTF-8 read, checked and converted: the boundaries of every length, overlong forms, surrogates,
// code points past U+10FFFF and sequences the text ends inside.

#include "workstation/text/Utf16.h"
#include "workstation/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace workstation::text;

// What FindInvalidUtf8 returns for text that is UTF-8 throughout.
constexpr std::size_t kValid = std::string_view::npos;

// One row drives the check and the conversion together, so the two cannot disagree about which
// text is valid.
struct Utf8Case {
    const char* what;
    std::string utf8;
    std::size_t firstInvalid;  // kValid for UTF-8 text
    std::u16string utf16;      // what the conversion gives
};

// U+FFFD for each byte that starts no well-formed sequence.
std::u16string Replaced(std::size_t bytes)
{
    // Counted in bytes, not in sequences: a surrogate written in three bytes gives three
    // replacements.
    return std::u16string(bytes, u'\uFFFD');
}

// The limits lie in the second byte as well as in the first: after E0 it starts at A0, after F0 at
// 90, and it ends at 9F after ED and at 8F after F4. After a failure reading goes on at the next
// byte, so in E4 C3 A9 only E4 is replaced and C3 A9 is still read as U+00E9.
const Utf8Case kUtf8Cases[] = {
    {"nothing", "", kValid, u""},
    {"NUL inside", std::string("a\0b", 3), kValid, std::u16string(u"a\0b", 3)},
    {"the last one-byte character", "\x7F", kValid, u"\u007F"},
    {"the first two-byte character", "\xC2\x80", kValid, u"\u0080"},
    {"the last two-byte character", "\xDF\xBF", kValid, u"\u07FF"},
    {"the first three-byte character", "\xE0\xA0\x80", kValid, u"\u0800"},
    {"the last character before the surrogates", "\xED\x9F\xBF", kValid, u"\uD7FF"},
    {"the first character after the surrogates", "\xEE\x80\x80", kValid, u"\uE000"},
    {"the noncharacters U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", kValid, u"\uFFFE\uFFFF"},
    {"the first four-byte character", "\xF0\x90\x80\x80", kValid, u"\U00010000"},
    {"the last character", "\xF4\x8F\xBF\xBF", kValid, u"\U0010FFFF"},
    {"mixed lengths", "a\xC3\xA9\xE4\xBF\x9D\xF0\x9F\x98\x80z", kValid, u"a\u00e9\u4fdd\U0001F600z"},
    {"just past U+10FFFF", "\xF4\x90\x80\x80", 0, Replaced(4)},
    {"a lead byte past F4", "\xF5\x80\x80\x80", 0, Replaced(4)},
    {"U+1FFFFF in four bytes", "\xF7\xBF\xBF\xBF", 0, Replaced(4)},
    {"a five-byte form", "\xF8\x88\x80\x80\x80", 0, Replaced(5)},
    {"a six-byte form", "\xFC\x84\x80\x80\x80\x80", 0, Replaced(6)},
    {"FE and FF", "\xFE\xFF", 0, Replaced(2)},
    {"an overlong NUL", "\xC0\x80", 0, Replaced(2)},
    {"an overlong U+007F", "\xC1\xBF", 0, Replaced(2)},
    {"an overlong three-byte NUL", "\xE0\x80\x80", 0, Replaced(3)},
    {"an overlong U+07FF", "\xE0\x9F\xBF", 0, Replaced(3)},
    {"an overlong four-byte NUL", "\xF0\x80\x80\x80", 0, Replaced(4)},
    {"an overlong U+FFFF", "\xF0\x8F\xBF\xBF", 0, Replaced(4)},
    {"the first high surrogate", "\xED\xA0\x80", 0, Replaced(3)},
    {"the last low surrogate", "\xED\xBF\xBF", 0, Replaced(3)},
    {"a surrogate pair written as two sequences", "\xED\xA0\xBD\xED\xB8\x80", 0, Replaced(6)},
    {"a surrogate after text", "ok\xED\xB0\x80", 2, u"ok" + Replaced(3)},
    {"a stray continuation byte",
     "a\x80"
     "b",
     1,
     u"a\uFFFD"
     "b"},
    {"the last continuation byte alone", "\xBF", 0, Replaced(1)},
    {"a two-byte sequence cut short at the end", "a\xC3", 1, u"a" + Replaced(1)},
    {"a three-byte sequence cut short at the end", "a\xE4\xBF", 1, u"a" + Replaced(2)},
    {"a four-byte sequence cut short at the end", "a\xF0\x9F\x98", 1, u"a" + Replaced(3)},
    {"a sequence cut short before a letter", "\xE4\xBFz", 0, Replaced(2) + u"z"},
    {"a lead byte before another sequence", "\xE4\xC3\xA9", 0, u"\uFFFD\u00e9"},
    {"good text after a broken sequence",
     "\xF0\x9F"
     "\xF0\x9F\x98\x80",
     0, Replaced(2) + u"\U0001F600"},
};

// The same table is put to the search, the yes-or-no check and both conversions.
TEST(Utf8Test, TextIsCheckedAndConvertedAsTheTableSays)
{
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(c.what);
        // The index is that of the byte where the broken sequence starts, not of the byte that
        // breaks it: "a", E4, BF is wrong at 1, though it is the end of the text that cuts it
        // short.
        EXPECT_EQ(FindInvalidUtf8(c.utf8), c.firstInvalid);
        EXPECT_EQ(IsValidUtf8(c.utf8), c.firstInvalid == kValid);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        if (c.firstInvalid == kValid) {
            // The way back gives the same bytes because valid UTF-8 has one form for each code
            // point; overlong forms are refused.
            EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << "back again";
        } else {
            // The original bytes are lost here, so what is checked is that the replaced text
            // converts to valid UTF-8.
            EXPECT_TRUE(IsValidUtf8(Utf16ToUtf8(Utf8ToUtf16(c.utf8)))) << "replaced, it is UTF-8";
        }
    }
}

// The shortest and longest forms at each change of length, decoded one at a time.
TEST(Utf8Test, EachLengthDecodesToItsCodePoint)
{
    const struct {
        std::string utf8;
        char32_t code;
    } cases[] = {
        {"\x7F", 0x7F},
        {"\xC2\x80", 0x80},
        {"\xDF\xBF", 0x7FF},
        {"\xE0\xA0\x80", 0x800},
        {"\xEF\xBF\xBF", 0xFFFF},
        {"\xF0\x90\x80\x80", 0x10000},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF},
    };
    for (const auto& c : cases) {
        // The brackets show that decoding starts at the given offset and stops after one
        // character: for C2 80 the length is 2, with neither bracket counted.
        const Decoded decoded = DecodeUtf8("<" + c.utf8 + ">", 1);
        EXPECT_EQ(decoded.code, c.code);
        EXPECT_EQ(decoded.length, c.utf8.size());
    }
    const Decoded broken = DecodeUtf8("\xE4\xBF", 0);
    // E4 calls for three bytes and the text has two. The length of 0 marks the failure, so a loop
    // that moves on by the length alone would stand still here; it has to step over the byte
    // itself.
    EXPECT_EQ(broken.length, 0u);
    EXPECT_EQ(broken.code, kReplacementCharacter);
}

TEST(Utf8Test, WritingAValueUtf8CannotHoldGivesTheReplacement)
{
    // Each side of every change of length: 0x7FF fills the 5 and 6 bits of two bytes as DF BF, and
    // 0x800 is the first to need three. NUL is written as one zero byte, so its string is built by
    // length.
    const struct {
        char32_t code;
        std::string utf8;
    } cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out;
        // Surrogates and values past 0x10FFFF, up to the largest that 32 bits hold, are written as
        // U+FFFD, so what is appended stays valid UTF-8.
        AppendUtf8(out, c.code);
        EXPECT_EQ(out, c.utf8) << std::hex << static_cast<std::uint32_t>(c.code);
    }
}

}  // namespace
