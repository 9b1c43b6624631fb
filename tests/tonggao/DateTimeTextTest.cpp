/*
 * Checks the conversions between SYSTEMTIME parts, a day number with a status, and text, and those
 * between a GUID and its text. Nearly every test walks a table of cases and compares exact
 * results, with pairs on both sides of a limit. The tests that read dates from text run once for
 * each locale, which a fixture member sets for the length of one test. The string table registered
 * by one test is state shared with the others, so that test takes it out again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "datesupport/DateTestSupport.h"
#include "platform/StringResource.h"
#include "tonggao/DateTimeText.h"

namespace {

// Sets the valid status whatever the number is, which the out-of-range cases below rely on:
// -657435 is marked valid and must still be refused.
DateTimeValue Valid(double date)
{
    return {date, DateTimeValue::valid};
}

const char16_t* const kWriterFormat = u"%Y-%m-%d %H:%M:%S";

}  // namespace

TEST(DateTimeFromSystemTime, RealAndImpossibleDates)
{
    struct Case {
        SYSTEMTIME st;
        bool bValid;
    };
    // Both ends of the range, years 100 and 9999, are taken, and the years 99 and 10000 just
    // outside are not. February 29 passes in 2008, a leap year, and fails in 2007. Hour 24, minute
    // 60 and second 60 are refused, not carried into the next unit.
    const Case cases[] = {
        {Parts(2007, 7, 23), true},         {Parts(2008, 2, 29, 23, 59, 59), true},
        {Parts(100, 1, 1), true},           {Parts(9999, 12, 31, 23, 59, 59), true},
        {Parts(1899, 12, 29, 6), true},     {Parts(2007, 2, 30), false},  // would carry over into March
        {Parts(2007, 2, 29), false},        {Parts(2007, 4, 31), false},
        {Parts(2007, 13, 1), false},        {Parts(2007, 0, 1), false},
        {Parts(2007, 7, 0), false},         {Parts(99, 12, 31), false},
        {Parts(10000, 1, 1), false},        {Parts(2007, 7, 23, 24), false},
        {Parts(2007, 7, 23, 0, 60), false}, {Parts(2007, 7, 23, 0, 0, 60), false},
    };
    for (const auto& c : cases) {
        DateTimeValue dtv;
        // The function returns a BOOL, so comparing with FALSE first lets any nonzero answer count
        // as true.
        EXPECT_EQ(c.bValid, DateTimeFromSystemTime(c.st, dtv) != FALSE)
            << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay << " " << c.st.wHour << ":" << c.st.wMinute << ":"
            << c.st.wSecond;
    }
}

TEST(DateTimeFromSystemTime, KnownValuesIgnoringWeekdayAndMilliseconds)
{
    DateTimeValue dtv;
    SYSTEMTIME st = Parts(2007, 7, 23);
    st.wDayOfWeek = 5;  // wrong on purpose: not compared
    // Counted in, this would add almost a second, and the exact comparison with 39286.0 would
    // fail.
    st.wMilliseconds = 999;
    ASSERT_TRUE(DateTimeFromSystemTime(st, dtv));
    EXPECT_EQ(39286.0, dtv.date);
    ASSERT_TRUE(DateTimeFromSystemTime(Parts(1899, 12, 30, 12), dtv));
    EXPECT_EQ(0.5, dtv.date);
    // Day 0 is 1899-12-30. Before it, the whole part names the day and the fraction still counts
    // forward from midnight: 06:00 on day -1 is -1.25, not -0.75. In the same way 18:00 on day
    // -36522 becomes -36522.75.
    ASSERT_TRUE(DateTimeFromSystemTime(Parts(1899, 12, 29, 6), dtv));
    EXPECT_EQ(-1.25, dtv.date);
    ASSERT_TRUE(DateTimeFromSystemTime(Parts(1800, 1, 1, 18), dtv));
    EXPECT_EQ(-36522.75, dtv.date);
}

TEST(DateTimeToText, FormatsStatusesAndRange)
{
    struct Case {
        DateTimeValue dtv;
        const char16_t* pszFormat;
        const char16_t* pszExpected;
    };
    // 08:05:09 is 29109 seconds, added as a fraction of 86400. On day 0 the sign makes no
    // difference, so -0.25 is 06:00 just as 0.25 would be. The year is not padded, hence
    // 100-01-01. An invalid status gives the error text whatever the number, and a null status
    // gives empty text. Day 204 of 2007 is July 23: 181 days up to the end of June plus 23.
    const Case cases[] = {
        {Valid(39286.0), kWriterFormat, u"2007-07-23 00:00:00"},
        {Valid(39286.0 + (8 * 3600 + 5 * 60 + 9) / 86400.0), kWriterFormat, u"2007-07-23 08:05:09"},
        {Valid(39286.0 + (8 * 3600 + 5 * 60 + 9) / 86400.0), u"%Y/%m/%d-%H:%M:%S", u"2007/07/23-08:05:09"},
        {Valid(-1.25), kWriterFormat, u"1899-12-29 06:00:00"},
        {Valid(-0.25), kWriterFormat, u"1899-12-30 06:00:00"},
        {Valid(-657434.0), kWriterFormat, u"100-01-01 00:00:00"},
        {Valid(2958465.0 + 86399.0 / 86400.0), kWriterFormat, u"9999-12-31 23:59:59"},
        {Valid(39286.0), u"%a %A %b %B %j %y %p %I %%", u"Mon Monday Jul July 204 07 AM 12 %"},
        {Valid(-657435.0), kWriterFormat, u"Invalid DateTime"},
        {Valid(2958466.0), kWriterFormat, u"Invalid DateTime"},
        {{39286.0, DateTimeValue::invalid}, kWriterFormat, u"Invalid DateTime"},
        {{0.0, DateTimeValue::invalid}, kWriterFormat, u"Invalid DateTime"},
        {{39286.0, DateTimeValue::null}, kWriterFormat, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.pszExpected), DateTimeToText(c.dtv, c.pszFormat)) << c.dtv.date;
}

// The split into calendar parts rounds the time of day to the nearest second,
// halves away from zero, and carries a rounded 24:00 into the next day.
TEST(DateTimeToText, RoundsToTheNearestSecond)
{
    const double second = 1.0 / 86400.0;
    struct Case {
        double date;
        const char16_t* pszExpected;
    };
    // Below zero the rounding works on the time of day, not on the signed number: -1 less 9.6
    // seconds is 00:00:10 on December 29. Rounding up the last second of 9999 would reach the year
    // 10000, so that case turns invalid although its day number is in range before rounding.
    const Case cases[] = {
        {39286.0 + 9.4 * second, u"2007-07-23 00:00:09"},     {39286.0 + 9.5 * second, u"2007-07-23 00:00:10"},
        {39286.0 + 9.6 * second, u"2007-07-23 00:00:10"},     {39286.0 + 86399.6 * second, u"2007-07-24 00:00:00"},
        {39286.0 + 86399.4 * second, u"2007-07-23 23:59:59"}, {-1.0 - 9.6 * second, u"1899-12-29 00:00:10"},
        {-1.0 - 86399.6 * second, u"1899-12-30 00:00:00"},    {2958465.0 + 86399.6 * second, u"Invalid DateTime"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.pszExpected), DateTimeToText(Valid(c.date), kWriterFormat));
}

TEST(DateTimeToText, ResourceTextReplacesTheInvalidText)
{
    // A text registered under id 55296 takes the place of the built-in English one. The entry is
    // static, so its address stays good for both the registering and the unregistering call.
    static const SStringResource table[] = {{55296, u"无效日期"}};
    AfxRegisterStringTable(table, 1);
    EXPECT_EQ(CString(u"无效日期"), DateTimeToText({0.0, DateTimeValue::invalid}, kWriterFormat));
    // A valid status with a day number far out of range takes the same text as an invalid status.
    EXPECT_EQ(CString(u"无效日期"), DateTimeToText(Valid(1e9), kWriterFormat));
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached and
    // later tests see the built-in text again.
    AfxUnregisterStringTable(table);
    EXPECT_EQ(CString(u"Invalid DateTime"), DateTimeToText({0.0, DateTimeValue::invalid}, kWriterFormat));
}

TEST(DateTimeToText, LongTextIsCutAtTheBuffer)
{
    // 300 characters of text do not fit the 256-character buffer: empty text.
    const CString longFormat(std::u16string(300, u'x'));
    EXPECT_EQ(CString(), DateTimeToText(Valid(39286.0), longFormat));
    // 255 characters is the longest text that fits, as the terminator needs the last place. One
    // that is too long is dropped whole; its first part is not kept.
    const CString fits(std::u16string(255, u'x'));
    EXPECT_EQ(fits, DateTimeToText(Valid(39286.0), fits));
}

// Reading texts back runs under each of the locales the desk is used in.
class DateTimeFromTextInLocale : public ::testing::TestWithParam<const char*> {
private:
    // Built before the test body runs and destroyed after it, so the locale covers the whole body
    // and does not leak into the next test.
    CScopedLocale m_locale{GetParam()};
};

TEST_P(DateTimeFromTextInLocale, WriterFormAndFailures)
{
    struct Case {
        const char16_t* pszText;
        double date;
        DateTimeValue::DateTimeStatus status;
    };
    const Case cases[] = {
        {u"2007-07-23 00:00:00", 39286.0, DateTimeValue::valid}, {u"1899-12-30 12:00:00", 0.5, DateTimeValue::valid},
        {u"1899-12-29 06:00:00", -1.25, DateTimeValue::valid},   {u"", 0.0, DateTimeValue::invalid},
        {u"Invalid DateTime", 0.0, DateTimeValue::invalid},      {u"2007-02-30 00:00:00", 0.0, DateTimeValue::invalid},
        {u"2007-13-01 00:00:00", 0.0, DateTimeValue::invalid},   {u"2007-07-23 24:00:00", 0.0, DateTimeValue::invalid},
        {u"0099-12-31 00:00:00", 0.0, DateTimeValue::invalid},
    };
    for (const auto& c : cases) {
        // Starts from values that no case expects, so a failed reading must write both fields, the
        // invalid status and 0.0, and cannot pass by leaving them alone.
        DateTimeValue dtv{123.0, DateTimeValue::null};
        DateTimeFromText(c.pszText, dtv);
        EXPECT_EQ(c.status, dtv.status) << CString(c.pszText).ToUtf8();
        EXPECT_EQ(c.date, dtv.date) << CString(c.pszText).ToUtf8();
    }
}

TEST_P(DateTimeFromTextInLocale, TextRoundTripToTheSecond)
{
    // The samples take in both ends of the range, a date before day 0 with a late time, and
    // February 29 of 1600, a century year that is a leap year because 400 divides it.
    const SYSTEMTIME samples[] = {Parts(2007, 7, 23, 8, 5, 9), Parts(100, 1, 1), Parts(9999, 12, 31, 23, 59, 59),
                                  Parts(1899, 12, 29, 23, 59, 59), Parts(1600, 2, 29, 12, 0, 1)};
    for (const auto& st : samples) {
        DateTimeValue dtv;
        ASSERT_TRUE(DateTimeFromSystemTime(st, dtv));
        const CString text = DateTimeToText(dtv, kWriterFormat);
        DateTimeValue back{0.0, DateTimeValue::null};
        DateTimeFromText(text, back);
        EXPECT_EQ(DateTimeValue::valid, back.status) << text.ToUtf8();
        // Texts are compared, not day numbers, so a difference in the last bits of the fraction
        // does not count.
        EXPECT_EQ(text, DateTimeToText(back, kWriterFormat));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, DateTimeFromTextInLocale,
                         ::testing::Values("zh_CN.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "C"), [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // part from the dot on is cut: zh_CN.UTF-8 becomes zh_CN. "C" has no
                             // dot; find then returns npos and substr keeps the whole name.
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(GuidText, ToTextUpperCaseWithoutBraces)
{
    const GUID guid = {0xabcdef01, 0x2345, 0x6789, {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}};
    EXPECT_EQ(CString(u"ABCDEF01-2345-6789-ABCD-EF0123456789"), GuidToText(guid));
    EXPECT_EQ(CString(u"00000000-0000-0000-0000-000000000000"), GuidToText(GUID_NULL));
    // Each group is padded with zeros to its full width, and the eight bytes are split into two
    // and six.
    const GUID mixed = {0x0000000f, 0x00f0, 0x0f00, {0xf0, 0, 0, 0, 0, 0, 0, 0x01}};
    EXPECT_EQ(CString(u"0000000F-00F0-0F00-F000-000000000001"), GuidToText(mixed));
}

TEST(GuidText, FromText)
{
    const GUID guid = {0xabcdef01, 0x2345, 0x6789, {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}};
    struct Case {
        CString text;
        GUID expected;
    };
    // Only the bare form of 36 characters is read, in upper, lower or mixed case. Braces, blanks
    // at either end, one digit too few or too many, a wrong separator and a digit outside
    // hexadecimal all give GUID_NULL. One case has the right length and only its dashes in the
    // wrong places; the last is a good GUID padded to 256 characters.
    const Case cases[] = {
        {u"ABCDEF01-2345-6789-ABCD-EF0123456789", guid},
        {u"abcdef01-2345-6789-abcd-ef0123456789", guid},
        {u"AbCdEf01-2345-6789-aBcD-eF0123456789", guid},
        {u"{ABCDEF01-2345-6789-ABCD-EF0123456789}", GUID_NULL},
        {u"ABCDEF01-2345-6789-ABCD-EF012345678", GUID_NULL},
        {u"ABCDEF01-2345-6789-ABCD-EF01234567890", GUID_NULL},
        {u" ABCDEF01-2345-6789-ABCD-EF0123456789", GUID_NULL},
        {u"ABCDEF01-2345-6789-ABCD-EF0123456789 ", GUID_NULL},
        {u"ABCDEF01_2345-6789-ABCD-EF0123456789", GUID_NULL},
        {u"ABCDEF0G-2345-6789-ABCD-EF0123456789", GUID_NULL},
        {u"ABCDEF012345-6789-ABCD-EF0123456789-", GUID_NULL},
        {u"", GUID_NULL},
        {CString(std::u16string(300, u'A')), GUID_NULL},
        {u"ABCDEF01-2345-6789-ABCD-EF0123456789" + CString(std::u16string(220, u' ')), GUID_NULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GuidFromText(c.text)) << c.text.ToUtf8();
    EXPECT_EQ(guid, GuidFromText(GuidToText(guid)));
}
