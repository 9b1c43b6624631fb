/*
 * Checks the conversion between log entries and the single text that stores them, in both
 * directions. Entries become a flat string array with four strings each (in timecode, out
 * timecode, sound bite, log note), and that array becomes one text in which a length stands before
 * each string. Parsing walks the same path back and fills both the string array and the entry
 * array, which the tests compare with what they started from. Frame counts depend on the video
 * standard passed in, so most tests name one explicitly.
 */
#include "logkeeper/LogString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/KXResData.h"
#include "logkeeper/Timecode.h"

namespace {

// One standard for each frame rate family, so a round trip meets both plain and drop-frame
// timecodes.
const KX_VIDEO_STANDARD kOnePerFamily[] = {
    KX_VIDEOSTANDARD_PAL_25_1,  KX_VIDEOSTANDARD_NTSC_2997DF_1, KX_VIDEOSTANDARD_NTSC_30_1,
    KX_VIDEOSTANDARD_FILM_24_1, KX_VIDEOSTANDARD_PAL_50_1,      KX_VIDEOSTANDARD_NTSC_5994DF_1,
};

SLOGDATA Entry(int in, int out, const char16_t* soundBite = u"", const char16_t* logNote = u"")
{
    SLOGDATA entry;
    entry.nInPoint = in;
    entry.nOutPoint = out;
    entry.strSoundBite = soundBite;
    entry.strLogNote = logNote;
    return entry;
}

CStringArray Strings(const std::vector<std::u16string>& strings)
{
    CStringArray arr;
    for (const auto& s : strings)
        arr.Add(CString(s));
    return arr;
}

// Turns the host array into a vector so that one EXPECT_EQ compares the size and all strings and
// prints both sides on failure.
std::vector<std::u16string> ToVector(const CStringArray& arr)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < arr.GetSize(); ++i)
        out.push_back(arr[i].Str());
    return out;
}

// The size check must come first, because the loop indexes both arrays by the expected size. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSameEntries(const CLogDataArray& expected, const CLogDataArray& actual)
{
    ASSERT_EQ(expected.GetSize(), actual.GetSize());
    for (int i = 0; i < expected.GetSize(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].nInPoint, actual[i].nInPoint);
        EXPECT_EQ(expected[i].nOutPoint, actual[i].nOutPoint);
        EXPECT_EQ(expected[i].strSoundBite, actual[i].strSoundBite);
        EXPECT_EQ(expected[i].strLogNote, actual[i].strLogNote);
    }
}

TEST(LogString, OneEntryUnderPalGivesItsFourStrings)
{
    CLogDataArray entries;
    SLOGDATA entry = Entry(0, 250);
    entries.Add(entry);
    CStringArray strings;
    LogDataToStrings(entries, KX_VIDEOSTANDARD_PAL_25_1, strings);
    // At 25 frames a second, 250 frames are 10 seconds. Empty texts still take their places, which
    // keeps the groups at four strings.
    EXPECT_EQ(ToVector(strings), (std::vector<std::u16string>{u"00:00:00:00", u"00:00:10:00", u"", u""}));
}

TEST(LogString, NoEntriesGiveTheEmptyArrayAndTheEmptyText)
{
    CLogDataArray entries;
    // Starts with a leftover string to show that LogDataToStrings replaces the array's contents,
    // unlike DecodeLogStrings, which appends.
    CStringArray strings = Strings({u"stale"});
    LogDataToStrings(entries, KX_VIDEOSTANDARD_PAL_25_1, strings);
    EXPECT_EQ(strings.GetSize(), 0);
    CStringArray empty;
    EXPECT_EQ(FormatLogString(entries, KX_VIDEOSTANDARD_PAL_25_1), KXEFormatContentString(empty));

    CStringArray parsed;
    CLogDataArray back;
    EXPECT_EQ(ParseLogString(CString(), KX_VIDEOSTANDARD_PAL_25_1, parsed, back), 0);
    EXPECT_EQ(back.GetSize(), 0);
}

TEST(LogString, RoundTripUnderEveryFamilyKeepsEntriesAndTexts)
{
    for (KX_VIDEO_STANDARD standard : kOnePerFamily) {
        SCOPED_TRACE(static_cast<uint32_t>(standard));
        CLogDataArray entries;
        SLOGDATA e0 = Entry(0, 1, u"", u"");
        // Under 29.97 drop the in point is exactly ten minutes, and the out point is three hours
        // plus 1799 frames, the last frame before labels are dropped. The texts carry line breaks
        // and non-ASCII characters, which must come back unchanged.
        SLOGDATA e1 = Entry(17982, 107892 * 3 + 1799, u"第一行\r\n第二行", u"场记\n");
        SLOGDATA e2 = Entry(1234567, 1234568 * 7, u"\r\n\r\n", u"");
        // The sound bite looks like a length prefix itself, so the reader must go by the stored
        // length and not search for colons. The emoji takes two UTF-16 units, which checks that
        // writer and reader count alike. At 24 frames a second this in point lies past 247 hours,
        // so the hours need three digits.
        SLOGDATA e3 = Entry(215784 * 99, 215784 * 99 + 1, u"4:a:b", u"\U0001F600 colon:");
        for (SLOGDATA* e : {&e0, &e1, &e2, &e3})
            entries.Add(*e);

        CString text = FormatLogString(entries, standard);
        CStringArray strings;
        CLogDataArray back;
        EXPECT_EQ(ParseLogString(text, standard, strings, back), 4);
        ExpectSameEntries(entries, back);
        // The in and out strings are the timecode texts of the counts.
        CString expectedIn;
        FramesToTimecode(standard, 17982, expectedIn);
        // Index 4 is the in text of the second entry, since each entry takes four strings.
        EXPECT_EQ(strings[4], expectedIn);
    }
}

TEST(LogString, UnknownStandardWritesEmptyPointTexts)
{
    CLogDataArray entries;
    SLOGDATA e = Entry(100, 200, u"a", u"b");
    entries.Add(e);
    CStringArray strings;
    // Zero is no listed standard, so no timecode text is produced for either point. The other two
    // texts do not depend on the standard and are kept.
    LogDataToStrings(entries, static_cast<KX_VIDEO_STANDARD>(0), strings);
    EXPECT_EQ(ToVector(strings), (std::vector<std::u16string>{u"", u"", u"a", u"b"}));
}

struct CountCase {
    int nStrings;
    int nEntries;
};

TEST(LogString, StringCountsOfEveryRestDecodeAsGroupsOfFour)
{
    // 4m: m entries; 4m+1: the lone in text is dropped; 4m+2: a last entry
    // without texts; 4m+3: a last entry without a log note.
    const CountCase cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}, {9, 2}};
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.nStrings);
        std::vector<std::u16string> texts;
        for (int i = 0; i < c.nStrings; ++i) {
            // The position within the group picks the kind of text; i / 4 puts the entry number
            // into the texts, so a string taken from the wrong group shows up.
            switch (i % 4) {
            case 0: texts.push_back(u"00:00:01:00"); break;
            case 1: texts.push_back(u"00:00:02:00"); break;
            case 2: texts.push_back(u"sb" + std::u16string(1, static_cast<char16_t>(u'0' + i / 4))); break;
            default: texts.push_back(u"ln" + std::u16string(1, static_cast<char16_t>(u'0' + i / 4))); break;
            }
        }
        CStringArray strings = Strings(texts);
        CLogDataArray entries;
        EXPECT_EQ(DecodeLogStrings(strings, KX_VIDEOSTANDARD_PAL_25_1, entries), c.nEntries);
        ASSERT_EQ(entries.GetSize(), c.nEntries);
        // The expected counts equal (strings + 2) / 4 rounded down: 5 strings give 1 entry, 6 give
        // 2. The counting function must agree with the decoder.
        EXPECT_EQ(LogEntryCount(c.nStrings), c.nEntries);
        for (int i = 0; i < c.nEntries; ++i) {
            EXPECT_EQ(entries[i].nInPoint, 25);
            EXPECT_EQ(entries[i].nOutPoint, 50);
            const int k = 4 * i;
            // A text missing from the last group reads as empty. With 6 strings, entry 1 has k =
            // 4, so both 6 and 7 lie past the end.
            EXPECT_EQ(entries[i].strSoundBite, k + 2 < c.nStrings ? strings[k + 2] : CString());
            EXPECT_EQ(entries[i].strLogNote, k + 3 < c.nStrings ? strings[k + 3] : CString());
        }
    }
}

TEST(LogString, DecodeAppendsAfterWhatIsThere)
{
    CLogDataArray entries;
    SLOGDATA first = Entry(1, 2, u"x");
    entries.Add(first);
    CStringArray strings = Strings({u"00:00:00:05", u"00:00:00:06", u"", u""});
    // The return value counts only the entries added by this call, not the one already in the
    // array.
    EXPECT_EQ(DecodeLogStrings(strings, KX_VIDEOSTANDARD_PAL_25_1, entries), 1);
    ASSERT_EQ(entries.GetSize(), 2);
    EXPECT_EQ(entries[0].strSoundBite, CString(u"x"));
    EXPECT_EQ(entries[1].nInPoint, 5);
}

TEST(LogString, TimecodeTextsAreTakenAsTheyAre)
{
    // Short, empty and non-digit texts give whatever the timecode reader gives.
    CStringArray strings = Strings({u"", u"12", u"", u"", u"ab:cd:ef:gh", u"00:00:01:00", u"", u""});
    CLogDataArray entries;
    // An empty or too short timecode still makes an entry, with 0 for that point, so a bad text
    // does not shift the groups after it.
    ASSERT_EQ(DecodeLogStrings(strings, KX_VIDEOSTANDARD_PAL_25_1, entries), 2);
    EXPECT_EQ(entries[0].nInPoint, 0);
    EXPECT_EQ(entries[0].nOutPoint, 0);
    EXPECT_EQ(entries[1].nInPoint, TimecodeToFrames(u"ab:cd:ef:gh", KX_VIDEOSTANDARD_PAL_25_1));
    EXPECT_EQ(entries[1].nOutPoint, 25);
}

TEST(LogString, StandardAtLoadTimeGivesTheFrameCounts)
{
    CLogDataArray entries;
    SLOGDATA e = Entry(250, 500);
    entries.Add(e);
    CString text = FormatLogString(entries, KX_VIDEOSTANDARD_PAL_25_1);  // 00:00:10:00, 00:00:20:00
    CStringArray strings;
    CLogDataArray back;
    // The text holds timecodes, not frame counts, so reading it under another standard keeps the
    // time and changes the count: 10 seconds are 250 frames at 25 and 300 at 30.
    ParseLogString(text, KX_VIDEOSTANDARD_NTSC_30_1, strings, back);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0].nInPoint, 300);
    EXPECT_EQ(back[0].nOutPoint, 600);
    // The parsed strings stay as stored and are not rewritten for the new standard.
    EXPECT_EQ(strings[0], CString(u"00:00:10:00"));
}

TEST(LogString, DamagedTextsGiveTheEntriesBeforeTheDamage)
{
    CLogDataArray entries;
    for (int i = 0; i < 3; ++i) {
        SLOGDATA e = Entry(i * 10, i * 10 + 5, u"sound", u"note");
        entries.Add(e);
    }
    const std::u16string text = FormatLogString(entries, KX_VIDEOSTANDARD_PAL_25_1).Str();
    // Every cut of the text decodes without reading past it and gives at most
    // the entries that were written, each of them intact or short of texts.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        CStringArray strings;
        CLogDataArray back;
        int n =
            ParseLogString(CString(std::u16string_view(text).substr(0, cut)), KX_VIDEOSTANDARD_PAL_25_1, strings, back);
        ASSERT_LE(n, 3);
        ASSERT_EQ(n, back.GetSize());
        for (int i = 0; i < n; ++i) {
            // Both points must be exact even in the last entry. A cut inside an out text leaves a
            // lone in text, which makes no entry, instead of an entry with a shortened timecode.
            EXPECT_EQ(back[i].nInPoint, i * 10);
            EXPECT_EQ(back[i].nOutPoint, i * 10 + 5);
        }
    }
    // A count far larger than the strings that follow.
    CStringArray strings;
    CLogDataArray back;
    // The leading number promises far more strings than the two that follow, each 11 characters
    // long. Reading must end with the text, and the two strings form one entry from 1 to 2
    // seconds, so the out point is 50.
    EXPECT_EQ(
        ParseLogString(CString(u"999999999:11:00:00:01:0011:00:00:02:00"), KX_VIDEOSTANDARD_PAL_25_1, strings, back),
        1);
    EXPECT_EQ(back[0].nOutPoint, 50);
    // Not a content string at all.
    back.RemoveAll();
    EXPECT_EQ(ParseLogString(CString(u"<xml>not a log</xml>"), KX_VIDEOSTANDARD_PAL_25_1, strings, back), 0);
}

TEST(LogString, HundredThousandEntriesRoundTrip)
{
    constexpr int kEntries = 100000;
    CLogDataArray entries;
    for (int i = 0; i < kEntries; ++i) {
        // Sound bites alternate between empty and filled, so an error in handling empty strings
        // would shift the later ones.
        SLOGDATA e = Entry(i * 3, i * 3 + 2, i % 2 ? u"bite" : u"", u"note");
        entries.Add(e);
    }
    CString text = FormatLogString(entries, KX_VIDEOSTANDARD_PAL_25_1);
    CStringArray strings;
    CLogDataArray back;
    ASSERT_EQ(ParseLogString(text, KX_VIDEOSTANDARD_PAL_25_1, strings, back), kEntries);
    EXPECT_EQ(strings.GetSize(), 4 * kEntries);
    ExpectSameEntries(entries, back);
}

}  // namespace
