/*
 * Checks both directions of the timecode conversion, from frame count to text and back, for six
 * frame rate families. Fixed tables pin known labels and odd inputs, while the round trips format
 * a count, parse the text and expect the same 32 bits again. The label walk keeps its own clock,
 * so an error shared by both conversions would still be noticed. The Family table supplies the
 * minute and hour lengths used to find the boundaries where labels are dropped.
 */
#include "logkeeper/Timecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The constants a test needs to walk a family's minutes.
struct Family {
    const char* name;
    KX_VIDEO_STANDARD standard;  // one standard of the family
    uint32_t fps;
    uint32_t firstMinute;  // frames of the first minute of every ten
    // In a drop family this is shorter than the first minute by the dropped labels: 1800 - 2 =
    // 1798, or 3600 - 4 = 3596.
    uint32_t minute;       // frames of each other minute
    uint32_t tenMinutes;
    uint32_t hour;
    bool drop;
};

// Ten minutes are one first minute and nine others: 1800 + 9 * 1798 = 17982, and six such blocks
// make the hour of 107892 frames. For 59.94 it is 3600 + 9 * 3596 = 35964 and 215784.
const Family kFamilies[] = {
    {"25", KX_VIDEOSTANDARD_PAL_25_1, 25, 1500, 1500, 15000, 90000, false},
    {"29.97 drop", KX_VIDEOSTANDARD_NTSC_2997DF_1, 30, 1800, 1798, 17982, 107892, true},
    {"30", KX_VIDEOSTANDARD_NTSC_30_1, 30, 1800, 1800, 18000, 108000, false},
    {"24", KX_VIDEOSTANDARD_FILM_24_1, 24, 1440, 1440, 14400, 86400, false},
    {"50", KX_VIDEOSTANDARD_PAL_50_1, 50, 3000, 3000, 30000, 180000, false},
    {"59.94 drop", KX_VIDEOSTANDARD_NTSC_5994DF_1, 60, 3600, 3596, 35964, 215784, true},
};

// Lets the tables use plain numbers, including values that are no listed standard.
KX_VIDEO_STANDARD Standard(uint32_t value)
{
    return static_cast<KX_VIDEO_STANDARD>(value);
}

// Starts from an empty text, so an unlisted standard gives an empty string here.
std::string Format(KX_VIDEO_STANDARD standard, uint32_t frames)
{
    CString text;
    FramesToTimecode(standard, frames, text);
    return text.ToUtf8();
}

// Parses a copy of the text in a heap block of exactly its size, so that a
// read past its end is caught by AddressSanitizer.
int Parse(const std::u16string& text, KX_VIDEO_STANDARD standard)
{
    // One more unit than the text holds, for the terminating zero.
    auto block = std::make_unique<char16_t[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), block.get());
    block[text.size()] = 0;
    return TimecodeToFrames(block.get(), standard);
}

int Parse(const std::string& utf8, KX_VIDEO_STANDARD standard)
{
    return Parse(CString::FromUtf8(utf8).Str(), standard);
}

// The first frame of minute label m.
uint32_t MinuteStart(const Family& family, uint32_t m)
{
    // Whole ten-minute blocks come first, then the long first minute, then the short ones. For
    // 29.97 drop, minute 12 starts at 17982 + 1800 + 1798 = 21580.
    uint32_t start = (m / 10) * family.tenMinutes;
    if (m % 10 != 0)
        start += family.firstMinute + (m % 10 - 1) * family.minute;
    return start;
}

TEST(FramesToTimecode, GivesTheLabelOfEachCount)
{
    struct Case {
        uint32_t standard;
        uint32_t frames;
        const char* text;
    };
    // The counts sit on both sides of label jumps. Under 29.97 drop, 1799 is 00:00:59;29 and 1800
    // is 00:01:00;02, because labels ;00 and ;01 are skipped; at ten minutes nothing is skipped.
    // The largest unsigned count shows that hours simply grow past two digits.
    const Case cases[] = {
        {0x00000001, 0, "00:00:00:00"},
        {0x00000001, 89999, "00:59:59:24"},
        {0x00000001, 90000, "01:00:00:00"},
        {0x00000001, 24 * 90000, "24:00:00:00"},
        {0x00000001, 8999999, "99:59:59:24"},
        {0x00000001, 9000000, "100:00:00:00"},
        {0x00000001, 4294967295u, "47721:51:31:20"},
        {0x00000002, 1799, "00:00:59;29"},
        {0x00000002, 1800, "00:01:00;02"},
        {0x00000002, 3597, "00:01:59;29"},
        {0x00000002, 3598, "00:02:00;02"},
        {0x00000002, 17981, "00:09:59;29"},
        {0x00000002, 17982, "00:10:00;00"},
        {0x00000002, 107892, "01:00:00;00"},
        {0x00000002, 4294967295u, "39808:01:25;11"},
        {0x00000800, 3599, "00:00:59;59"},
        {0x00000800, 3600, "00:01:00;04"},
        {0x00000800, 7195, "00:01:59;59"},
        {0x00000800, 7196, "00:02:00;04"},
        {0x00000800, 35964, "00:10:00;00"},
        {0x00000800, 4294967295u, "19904:00:42;39"},
        {0x00000400, 179999, "00:59:59:49"},
        {0x00000400, 4294967295u, "23860:55:45:45"},
        {0x00000200, 86399, "00:59:59:23"},
        {0x00000200, 4294967295u, "49710:16:10:15"},
        {0x00000004, 107999, "00:59:59:29"},
        {0x00000004, 4294967295u, "39768:12:56:15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(Standard(c.standard), c.frames), c.text) << "standard " << c.standard << ", " << c.frames;
}

TEST(FramesToTimecode, ReplacesTheWholeText)
{
    // The old text is empty, shorter, equally long or longer than the new one, so neither remains
    // of it nor its length may affect the result.
    for (const char16_t* before : {u"", u"x", u"00:00:00:00", u"a much longer text than any timecode"}) {
        CString text(before);
        FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, 1, text);
        EXPECT_EQ(text, u"00:00:00:01");
        FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, 9000000, text);
        EXPECT_EQ(text, u"100:00:00:00");
        FramesToTimecode(KX_VIDEOSTANDARD_NTSC_2997DF_1, 1800, text);
        EXPECT_EQ(text, u"00:01:00;02");
    }
}

TEST(TimecodeToFrames, ReadsTheFieldsOfEachText)
{
    struct Case {
        const char16_t* text;
        uint32_t standard;
        int frames;
    };
    // Each digit is the character minus '0' with no check: 'a' gives 49, and a space gives -16, so
    // " 1" is -159 hours. "100:00:00:0" has eleven characters and is read by position: 10 hours,
    // then ":0" as 100 for minutes, seconds and frames alike, which makes 900000 + 150000 + 2500 +
    // 100 = 1052600. Results past the int range wrap, so the text of 4294967295 reads as -1.
    const Case cases[] = {
        {u"00:00:00:00", 0x00000001, 0},
        {u"00:59:59:24", 0x00000001, 89999},
        {u"24:00:00:00", 0x00000001, 24 * 90000},
        {u"99:59:59:24", 0x00000001, 8999999},
        // The dropped labels of a minute name its first frame.
        {u"00:01:00;00", 0x00000002, 1800},
        {u"00:01:00;01", 0x00000002, 1800},
        {u"00:01:00;02", 0x00000002, 1800},
        {u"00:01:00;03", 0x00000002, 1801},
        {u"00:10:00;00", 0x00000002, 17982},
        {u"00:10:00;01", 0x00000002, 17983},
        {u"00:01:01;00", 0x00000002, 1828},
        {u"01:00:00;00", 0x00000002, 107892},
        {u"00:01:00;00", 0x00000800, 3600},
        {u"00:01:00;01", 0x00000800, 3600},
        {u"00:01:00;02", 0x00000800, 3600},
        {u"00:01:00;03", 0x00000800, 3600},
        {u"00:01:00;04", 0x00000800, 3600},
        {u"00:01:00;05", 0x00000800, 3601},
        {u"00:10:00;00", 0x00000800, 35964},
        // Only the family decides about dropping, never the separator.
        {u"00:01:00:00", 0x00000002, 1800},
        {u"00;01;00;02", 0x00000001, 1502},
        {u"00:01:00;00", 0x00000001, 1500},
        {u"00:59:59:49", 0x00000400, 179999},
        {u"00:59:59:23", 0x00000200, 86399},
        {u"00:59:59:29", 0x00000004, 107999},
        // Eleven characters are read by their positions, whatever they are.
        {u"0a:00:00:00", 0x00000001, 49 * 90000},
        {u" 1:00:00:00", 0x00000001, -159 * 90000},
        {u"00x01y00z02", 0x00000001, 1502},
        {u"100:00:00:0", 0x00000001, 1052600},
        {u"00:0-:00:00", 0x00000002, -5392},   // minutes -3; frames raised to 2
        {u"00:-5:00:00", 0x00000002, -44952},  // minutes -25: -5 in the block, -2 blocks
        {u"\uffff\uffff:\uffff\uffff:\uffff\uffff:\uffff\uffff", 0x00000001, 1506885342},
        // Hours past two digits are read up to their separator.
        {u"100:00:00:00", 0x00000001, 9000000},
        {u"0100:00:00:00", 0x00000001, 9000000},
        {u"47721:51:31:20", 0x00000001, -1},
        {u"39808:01:25;11", 0x00000002, -1},
        {u"19904:00:42;39", 0x00000800, -1},
        {u"23860:55:45:45", 0x00000400, -1},
        {u"49710:16:10:15", 0x00000200, -1},
        {u"39768:12:56:15", 0x00000004, -1},
        {u"23860:55:45:44", 0x00000400, -2},
        {u"99999999999999999999:00:00:00", 0x00000001, -1459707792},
        // Other longer texts are read by the fixed positions.
        {u"01:00:00:00 and more", 0x00000001, 90000},
        {u"123456789012", 0x00000001, 1149451},
        {u"1234:00:00:0", 0x00000001, 1155260},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text, Standard(c.standard)), c.frames)
            << CString(c.text).ToUtf8() << " under standard " << c.standard;
}

TEST(TimecodeToFrames, ShortTextHoldsNoTimecode)
{
    const std::u16string full = u"01:00:00:00";
    // Tries each length from 0 to 10; eleven characters are the least that can hold a timecode.
    for (size_t length = 0; length < full.size(); ++length)
        for (const Family& family : kFamilies)
            EXPECT_EQ(Parse(full.substr(0, length), family.standard), 0) << length << " characters";
    EXPECT_EQ(Parse(std::u16string(u"01:00:00;00"), KX_VIDEOSTANDARD_NTSC_2997DF_1), 107892);
}

TEST(TimecodeToFrames, NullTextGivesZero)
{
    for (const Family& family : kFamilies)
        EXPECT_EQ(TimecodeToFrames(nullptr, family.standard), 0);
    // A null text and an unlisted standard together must give 0 as well.
    EXPECT_EQ(TimecodeToFrames(nullptr, Standard(0)), 0);
}

TEST(Timecode, EveryStandardBelongsToItsFamily)
{
    struct Case {
        KX_VIDEO_STANDARD standard;
        const char* text;  // the text of 1800 frames
    };
    // The same 1800 frames tell the rates apart: 72 seconds at 25, 60 at 30 and 75 at 24. The
    // 29.97 text also shows the two dropped labels.
    const char* k25 = "00:01:12:00";
    const char* k2997 = "00:01:00;02";
    const char* k30 = "00:01:00:00";
    const char* k24 = "00:01:15:00";
    const Case cases[] = {
        {KX_VIDEOSTANDARD_PAL_25_1, k25},
        {KX_VIDEOSTANDARD_NTSC_2997DF_1, k2997},
        {KX_VIDEOSTANDARD_NTSC_30_1, k30},
        {KX_VIDEOSTANDARD_PAL_25_2, k25},
        {KX_VIDEOSTANDARD_PAL_25_3, k25},
        {KX_VIDEOSTANDARD_NTSC_2997DF_2, k2997},
        {KX_VIDEOSTANDARD_NTSC_30_2, k30},
        {KX_VIDEOSTANDARD_PAL_25_4, k25},
        {KX_VIDEOSTANDARD_FILM_24_1, k24},
        {KX_VIDEOSTANDARD_PAL_50_1, "00:00:36:00"},
        {KX_VIDEOSTANDARD_NTSC_5994DF_1, "00:00:30;00"},
        {KX_VIDEOSTANDARD_NTSC_2997DF_3, k2997},
        {KX_VIDEOSTANDARD_FILM_24_2, k24},
        {KX_VIDEOSTANDARD_FILM_24_3, k24},
        {KX_VIDEOSTANDARD_PAL_25_5, k25},
        {KX_VIDEOSTANDARD_NTSC_2997DF_4, k2997},
        {KX_VIDEOSTANDARD_NTSC_30_3, k30},
        {KX_VIDEOSTANDARD_FILM_24_4, k24},
        {KX_VIDEOSTANDARD_FILM_24_5, k24},
        {KX_VIDEOSTANDARD_PAL_25_6, k25},
        {KX_VIDEOSTANDARD_NTSC_2997DF_5, k2997},
        {KX_VIDEOSTANDARD_NTSC_30_4, k30},
        {KX_VIDEOSTANDARD_FILM_24_6, k24},
        {KX_VIDEOSTANDARD_PAL_25_7, k25},
        {KX_VIDEOSTANDARD_NTSC_2997DF_6, k2997},
        {KX_VIDEOSTANDARD_NTSC_30_5, k30},
    };
    // Pins the table's size, so a row lost or added by mistake is noticed.
    ASSERT_EQ(std::size(cases), 26u);
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.standard, 1800), c.text) << "standard " << uint32_t(c.standard);
        // Reading the text back shows that both directions put the standard in the same family.
        EXPECT_EQ(Parse(std::string(c.text), c.standard), 1800) << "standard " << uint32_t(c.standard);
    }
}

TEST(Timecode, UnlistedStandardKeepsTheTextAndGivesZero)
{
    // Some values combine bits of listed standards, such as 3 = 1 | 2 and 0x401 = 0x400 | 1. They
    // must not match, so the standard is compared as a whole value and not tested bit by bit.
    std::vector<uint32_t> unlisted = {0, 0x00000003, 0x00000081, 0x00000401, 0x30000000, 0xFFFFFFFF};
    for (uint32_t bit : {7, 18, 24, 26, 30, 31})
        unlisted.push_back(1u << bit);
    for (uint32_t value : unlisted) {
        CString text(u"keep");
        FramesToTimecode(Standard(value), 1800, text);
        // The caller's text stays as it was, so the caller cannot tell from the text alone that
        // nothing was written.
        EXPECT_EQ(text, u"keep") << "standard " << value;
        EXPECT_EQ(Parse(std::u16string(u"01:00:00:00"), Standard(value)), 0) << "standard " << value;
        EXPECT_EQ(TimecodeToFrames(nullptr, Standard(value)), 0);
    }
}

void ExpectRoundTrip(const Family& family, uint32_t frames)
{
    CString text;
    FramesToTimecode(family.standard, frames, text);
    // The reader returns an int, so counts from 0x80000000 up come back negative with the same
    // bits; the cast makes the two comparable.
    ASSERT_EQ(TimecodeToFrames(text, family.standard), static_cast<int32_t>(frames))
        << family.name << ": " << frames << " as " << text.ToUtf8();
}

TEST(Timecode, RoundTripAroundMinuteBoundaries)
{
    constexpr uint32_t kHours = 3;
    for (const Family& family : kFamilies) {
        // A little over two seconds on each side of the boundary: 60 frames at 25, 130 at 60.
        const uint32_t band = 2 * family.fps + 10;
        for (uint32_t m = 0; m <= 60 * kHours; ++m) {
            const uint32_t start = MinuteStart(family, m);
            // Minute 0 starts at frame 0, where subtracting the band would wrap around, so the
            // loop starts at 0 there.
            for (uint32_t n = start > band ? start - band : 0; n <= start + band; ++n)
                ExpectRoundTrip(family, n);
        }
    }
}

TEST(Timecode, RoundTripAtTheEdgesOfTheRange)
{
    for (const Family& family : kFamilies) {
        const uint32_t hundredHours = 100 * family.hour;
        // The first three centres are where the hours grow to three, four and five digits. The
        // last two lie on either side of the point where the int result turns negative. The
        // largest product, 10000 * 215784, still fits in 32 bits.
        const uint32_t centres[] = {hundredHours, 1000 * family.hour, 10000 * family.hour, 0x7FFFFFFFu, 0x80000000u};
        for (uint32_t centre : centres)
            for (uint32_t n = centre - 2000; n != centre + 2000; ++n)
                ExpectRoundTrip(family, n);
        // Covers the last 4001 counts including 0xFFFFFFFF. The loop ends when n wraps to 0, since
        // a "less than or equal" test against the maximum would never fail.
        for (uint32_t n = 0xFFFFFFFFu - 4000; n != 0; ++n)
            ExpectRoundTrip(family, n);
    }
}

TEST(Timecode, RoundTripOverTheWholeRange)
{
    // The fixed seed repeats the same counts on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
    for (const Family& family : kFamilies)
        for (int i = 0; i < 200000; ++i)
            ExpectRoundTrip(family, any(random));
}

// Walks the labels of the first hour and twenty minutes one count at a time:
// each text is the label after the one before, and no dropped label shows.
TEST(Timecode, LabelsFollowEachOther)
{
    for (const Family& family : kFamilies) {
        uint32_t h = 0, m = 0, s = 0, f = 0;
        // The number of labels skipped at the start of a minute: two at 30 labels a second, four
        // at 60.
        const uint32_t drop = family.drop ? (family.fps == 30 ? 2 : 4) : 0;
        // Eighty minutes cross an hour and several ten-minute marks, so both the skipping and the
        // non-skipping minutes are met after the hour carry too.
        for (uint32_t n = 0; n < family.hour + 2 * family.tenMinutes; ++n) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%02u:%02u:%02u%c%02u", h, m, s, family.drop ? ';' : ':', f);
            ASSERT_EQ(Format(family.standard, n), expected) << family.name << ": " << n;
            // Carries like a clock: only when a field is full does the next one move, so the steps
            // below run just at a second, minute or hour change.
            if (++f < family.fps)
                continue;
            f = 0;
            if (++s < 60)
                continue;
            s = 0;
            if (++m == 60)
                m = 0, ++h;
            // Checked after the hour carry, so minute 60 has already become 0 and skips nothing.
            // From 00:00:59;29 the clock goes to 00:01:00;02, but from 00:09:59;29 to 00:10:00;00.
            if (m % 10 != 0)
                f = drop;
        }
    }
}

}  // namespace
