// UTF-16 read, checked and converted to UTF-8: pairs, lone surrogates of either kind wherever
// they stand, and values UTF-16 cannot hold.

#include "workstation/text/Utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace workstation::text;

// What FindInvalidUtf16 returns when it finds nothing wrong.
constexpr std::size_t kValid = std::u16string_view::npos;
// Worked out: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, where 0x3D and 0x200 are the offsets from
// D800 and DC00.
constexpr char16_t kHigh = 0xD83D;  // the pair D83D DE00 is U+1F600
constexpr char16_t kLow = 0xDE00;
// U+FFFD in UTF-8, one for each surrogate without a partner.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf16Test, TextIsCheckedAndConvertedAsTheTableSays)
{
    // firstInvalid counts 16-bit units, not characters: a pair followed by a low surrogate is
    // wrong at 2. With two high surrogates and a low one, only the first is replaced, since the
    // second still finds its partner.
    const struct {
        const char* what;
        std::u16string utf16;
        std::size_t firstInvalid;
        std::string utf8;
    } cases[] = {
        {"nothing", u"", kValid, ""},
        {"the last unit before the surrogates", u"\uD7FF", kValid, "\xED\x9F\xBF"},
        {"the first unit after them", u"\uE000", kValid, "\xEE\x80\x80"},
        {"the last unit", u"\uFFFF", kValid, "\xEF\xBF\xBF"},
        {"the first pair", {0xD800, 0xDC00}, kValid, "\xF0\x90\x80\x80"},
        {"the last pair", {0xDBFF, 0xDFFF}, kValid, "\xF4\x8F\xBF\xBF"},
        {"a pair between letters",
         {u'a', kHigh, kLow, u'b'},
         kValid,
         "a\xF0\x9F\x98\x80"
         "b"},
        {"a high surrogate at the end", {u'a', kHigh}, 1, "a" + kFffd},
        {"a high surrogate before a letter", {kHigh, u'a'}, 0, kFffd + "a"},
        {"a low surrogate alone", {kLow}, 0, kFffd},
        {"a pair the wrong way round", {kLow, kHigh}, 0, kFffd + kFffd},
        {"two high surrogates and a low one", {kHigh, kHigh, kLow}, 0, kFffd + "\xF0\x9F\x98\x80"},
        {"a pair and a low surrogate", {kHigh, kLow, kLow}, 2, "\xF0\x9F\x98\x80" + kFffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindInvalidUtf16(c.utf16), c.firstInvalid);
        EXPECT_EQ(IsValidUtf16(c.utf16), c.firstInvalid == kValid);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        if (c.firstInvalid == kValid) {
            // Only valid text makes the way back; a replaced surrogate stays U+FFFD.
            EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << "back again";
        }
    }
}

TEST(Utf16Test, WritingAValueUtf16CannotHoldGivesTheReplacement)
{
    // The edges of what pairs can hold: 0x10FFFF less 0x10000 is 0xFFFFF, ten set bits for each
    // half, so DBFF and DFFF. Surrogate values and anything larger give U+FFFD.
    const struct {
        char32_t code;
        std::u16string utf16;
    } cases[] = {
        {0xFFFF, u"\uFFFF"}, {0x10000, {0xD800, 0xDC00}}, {0x10FFFF, {0xDBFF, 0xDFFF}},
        {0xD800, u"\uFFFD"}, {0xDFFF, u"\uFFFD"},         {0x110000, u"\uFFFD"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        AppendUtf16(out, c.code);
        EXPECT_EQ(out, c.utf16) << std::hex << static_cast<std::uint32_t>(c.code);
    }
}

}  // namespace
