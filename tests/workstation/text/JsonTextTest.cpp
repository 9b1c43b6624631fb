// JSON text written straight into a string: what each kind of text becomes.

#include "workstation/text/JsonText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using workstation::text::JsonText;

// The text goes in as UTF-8 and comes out as UTF-8: quotes, backslashes and control characters are
// escaped, other characters stay as they are, and each byte that cannot be read becomes U+FFFD.
TEST(JsonTextTest, TextsAreEscapedAndBrokenTextIsReplaced)
{
    struct Case {
        std::string utf8;
        std::string written;  // the JSON string, quotes included
    };
    // In the raw literals a backslash is a real character of the output. The row with a NUL gives
    // its length, 9, because a plain literal would end at the NUL.
    const Case cases[] = {
        {"", R"("")"},
        {"plain ASCII text", R"("plain ASCII text")"},
        {"quote \" and backslash \\ inside", R"("quote \" and backslash \\ inside")"},
        {"\"\\", R"("\"\\")"},
        {"line\nbreak\r\ttab", R"("line\nbreak\r\ttab")"},
        {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
        {"市政厅 press", "\"市政厅 press\""},
        {"a\xff"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},                                                       // a stray byte
        {"\xE5\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // a sequence cut short
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate in UTF-8
    };
    for (const Case& c : cases) {
        workstation::text::JsonText out;
        out.String(c.utf8);
        EXPECT_EQ(out.Text(), c.written) << c.utf8;
        // A second opinion from a full parser, which also rejects broken UTF-8.
        EXPECT_TRUE(nlohmann::json::accept(out.Text())) << c.utf8;
    }
}

TEST(JsonTextTest, Utf16TextsAreEscapedAndLoneSurrogatesReplaced)
{
    struct Case {
        std::u16string utf16;
        std::string written;
    };
    const Case cases[] = {
        {u"同期声 \"A\"\\", "\"同期声 \\\"A\\\"\\\\\""},
        {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
        {std::u16string(1, u'\xD800') + u"x", "\"\xEF\xBF\xBDx\""},
        {u"\x1f", R"("\u001f")"},
    };
    for (const Case& c : cases) {
        workstation::text::JsonText out;
        out.String(c.utf16);
        EXPECT_EQ(out.Text(), c.written);
    }
}

TEST(JsonTextTest, CommasComeByThemselves)
{
    workstation::text::JsonText out;
    // A comma is due between values but not after a key or an opening bracket. Closing "rows" has
    // to bring back the state of the outer object, or the comma before "raw" would be missing.
    out.BeginObject().Key("rows").BeginArray().String(u"一").Number(-2).Bool(true).Null().EndArray();
    // Raw text goes in unescaped and counts as one value, so the next key gets its comma.
    out.Key("raw").Raw(R"({"a":1})").Key("empty").BeginObject().EndObject().EndObject();
    EXPECT_EQ(out.Text(), R"({"rows":["一",-2,true,null],"raw":{"a":1},"empty":{}})");
}

}  // namespace
