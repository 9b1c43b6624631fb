#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/VideoStandardText.h"

#include "host/KXVideoStandard.h"

#include <gtest/gtest.h>

using workstation::FramesToTimecodeText;
using workstation::ParseLength;
using workstation::ParseTgEditArguments;
using workstation::ParseVideoStandard;
using workstation::TgEditCommand;

TEST(TgEditOptions, ReadsEveryCommand)
{
    auto serve = ParseTgEditArguments({"--library", "a.db", "--port=8123", "--language", "en"});
    ASSERT_TRUE(serve.options) << serve.error;
    EXPECT_EQ(serve.options->command, TgEditCommand::serve);
    EXPECT_EQ(serve.options->library, "a.db");
    EXPECT_EQ(serve.options->port, 8123);
    EXPECT_EQ(serve.options->language, "en");

    auto add = ParseTgEditArguments({"add-clip", "--name", "新闻", "--length", "00:01:00:00",
                                     "--standard", "pal50", "--channels", "4"});
    ASSERT_TRUE(add.options) << add.error;
    EXPECT_EQ(add.options->command, TgEditCommand::addClip);
    EXPECT_EQ(add.options->name, "新闻");
    EXPECT_EQ(add.options->standard, 0x400u);
    EXPECT_EQ(add.options->channels, 4u);

    auto show = ParseTgEditArguments({"show", "--json", "Harbour interview", "--library=x.db"});
    ASSERT_TRUE(show.options) << show.error;
    EXPECT_EQ(show.options->command, TgEditCommand::show);
    EXPECT_TRUE(show.options->json);
    EXPECT_EQ(show.options->clip, "Harbour interview");
    EXPECT_EQ(show.options->library, "x.db");

    auto lock = ParseTgEditArguments({"lock", "--", "-odd name"});
    ASSERT_TRUE(lock.options) << lock.error;
    EXPECT_EQ(lock.options->clip, "-odd name");

    auto help = ParseTgEditArguments({"show", "--help"});
    ASSERT_TRUE(help.options);
    EXPECT_TRUE(help.options->help);
    EXPECT_EQ(help.options->command, TgEditCommand::show);
}

TEST(TgEditOptions, RefusesBadArguments)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"--port", "70000"}, "--port takes a number from 0 to 65535, not \"70000\""},
        {{"--port", "-1"}, "--port takes a number from 0 to 65535, not \"-1\""},
        {{"--port", "80x"}, "--port takes a number from 0 to 65535, not \"80x\""},
        {{"--port"}, "option --port needs a value"},
        {{"--language", "fr"}, "--language takes zh or en, not \"fr\""},
        {{"--library", ""}, "option --library needs a file name"},
        {{"--verbose"}, "unknown option --verbose"},
        {{"clips", "--port", "1"}, "unknown option --port"},
        {{"clips", "extra"}, "unexpected argument \"extra\""},
        {{"show"}, "name the clip (its GUID or its name)"},
        {{"show", "a", "b"}, "unexpected argument \"b\""},
        {{"lock", "--json", "a"}, "unknown option --json"},
        {{"add-clip", "--length", "100"}, "add-clip needs --name"},
        {{"add-clip", "--name", "x"},
         "add-clip needs --length (frames, or a timecode such as 00:01:00:00)"},
        {{"add-clip", "--name", "x", "--length", "1:00"},
         "--length \"1:00\" is neither a frame count nor a timecode of PAL 25 (0x1)"},
        {{"add-clip", "--name", "x", "--length", "10", "--standard", "3"},
         "--standard takes a video standard (25, 50i, 29.97, 30, 24, 50, 59.94; pal25, "
         "ntsc2997df, ntsc30, film24, pal50, ntsc5994df; or a flag value such as 1 or 0x400), not \"3\""},
        {{"import", "a.mov", "--standard", "23.976"},
         "--standard takes a video standard (25, 50i, 29.97, 30, 24, 50, 59.94; pal25, "
         "ntsc2997df, ntsc30, film24, pal50, ntsc5994df; or a flag value such as 1 or 0x400), not \"23.976\""},
        {{"add-clip", "--name", "x", "--length", "10", "--channels", "65"},
         "--channels takes a number from 0 to 64, not \"65\""},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseTgEditArguments(c.args);
        EXPECT_FALSE(parsed.options) << c.args.front();
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(VideoStandardText, StandardsAndLengths)
{
    EXPECT_EQ(ParseVideoStandard("1"), 1u);
    EXPECT_EQ(ParseVideoStandard("0x400"), 0x400u);
    EXPECT_EQ(ParseVideoStandard("ntsc2997df"), 2u);
    EXPECT_EQ(ParseVideoStandard("0"), std::nullopt);
    EXPECT_EQ(ParseVideoStandard("0x80"), std::nullopt) << "an unused bit";
    EXPECT_EQ(ParseVideoStandard("3"), std::nullopt) << "two bits";
    EXPECT_EQ(ParseVideoStandard("pal"), std::nullopt);

    // The rates users know name the first standard of their family, as the short names do.
    const std::pair<const char*, std::uint32_t> rates[] = {
        {"25", KX_VIDEOSTANDARD_PAL_25_1},        {"50i", KX_VIDEOSTANDARD_PAL_25_1},
        {"29.97", KX_VIDEOSTANDARD_NTSC_2997DF_1}, {"30", KX_VIDEOSTANDARD_NTSC_30_1},
        {"24", KX_VIDEOSTANDARD_FILM_24_1},        {"50", KX_VIDEOSTANDARD_PAL_50_1},
        {"59.94", KX_VIDEOSTANDARD_NTSC_5994DF_1},
    };
    for (const auto& [text, standard] : rates)
        EXPECT_EQ(ParseVideoStandard(text), standard) << text;
    for (const char* text : {"23.976", "60", "29.970", "25p ", "2997", "16x"})
        EXPECT_EQ(ParseVideoStandard(text), std::nullopt) << text;
    EXPECT_EQ(ParseVideoStandard("16"), KX_VIDEOSTANDARD_PAL_25_3) << "a flag value stays one";

    struct Case {
        const char* text;
        std::uint32_t standard;
        std::optional<std::uint32_t> frames;
    };
    const Case cases[] = {
        {"250", 1, 250},
        {"00:00:10:00", 1, 250},
        {"00:01:00;02", 2, 1800},
        {"00:01:00:02", 2, 1800},
        {"100:00:00:00", 1, 9000000},
        {"00:00:00:25", 1, std::nullopt},
        {"00:60:00:00", 1, std::nullopt},
        {"00:01:00;00", 2, std::nullopt},
        {"00:01:00;02", 1, std::nullopt},
        {"00:00:10;00", 1, std::nullopt},
        {"00:00:10", 1, std::nullopt},
        {"ab:cd:ef:gh", 1, std::nullopt},
        {"-5", 1, std::nullopt},
        {"", 1, std::nullopt},
        {"99999999999", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLength(c.text, c.standard), c.frames) << c.text;
    EXPECT_EQ(FramesToTimecodeText(2, 1800), "00:01:00;02");
    EXPECT_EQ(FramesToTimecodeText(0x80, 1800), "");
}
