/*
 * Checks the conversions between calendar parts, DATE values and text, and how the environment
 * picks the locale for reading text. A DATE counts days and holds the time of day as its fraction.
 * DateOf builds most expected values through SystemTimeToVariantTime, while fixed numbers such as
 * 39286.0 for 2007-07-23 anchor the scale on their own. The locale comes from process-wide
 * environment variables, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "datesupport/DateTestSupport.h"
#include "platform/CString.h"
#include "platform/OleDate.h"

namespace {

// Builds an expected DATE, at midnight unless a time is given. A refused combination fails the
// calling test but does not stop it. A day past the end of a short month is carried and not
// refused, so a mistyped day yields a different valid date.
DATE DateOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    const SYSTEMTIME st = Parts(y, mo, d, h, mi, s);
    DATE date = 0;
    EXPECT_TRUE(SystemTimeToVariantTime(&st, &date));
    return date;
}

const char* const kAllLocales[] = {"zh_CN.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "C"};
// NaN cannot collide with a real date, but it is unequal even to itself, so the loop has to test
// for it with std::isnan.
constexpr double kMismatch = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(OleDate, SystemTimeToVariantTimeCarriesDaysAndRejectsTheRest)
{
    // February 2007 has 28 days, so day 30 becomes 2 March; in the leap year 2008 it becomes 1
    // March.
    EXPECT_EQ(DateOf(2007, 3, 2), DateOf(2007, 2, 30));
    EXPECT_EQ(DateOf(2007, 5, 1), DateOf(2007, 4, 31));
    EXPECT_EQ(DateOf(2008, 3, 1), DateOf(2008, 2, 30));
    // Carrying stops at day 31: days 0 and 32 are refused, like the out-of-range months, years and
    // times.
    const SYSTEMTIME rejected[] = {Parts(2007, 13, 1),    Parts(2007, 0, 1),        Parts(2007, 1, 0),
                                   Parts(2007, 1, 32),    Parts(99, 12, 31),        Parts(10000, 1, 1),
                                   Parts(2007, 1, 1, 24), Parts(2007, 1, 1, 0, 60), Parts(2007, 1, 1, 0, 0, 60)};
    for (const auto& st : rejected) {
        DATE date = 0;
        EXPECT_FALSE(SystemTimeToVariantTime(&st, &date)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
}

TEST(OleDate, VarUdateFromDateGivesWeekdayAndDayOfYear)
{
    struct Case {
        DATE date;
        int y, mo, d, h, mi, s, wday, yday;
    };
    // The whole part picks the day and the fraction counts forward from its midnight, even below
    // zero: -1.25 is day -1, 29 December 1899, plus a quarter day, so 06:00. Weekdays count from
    // Sunday as 0 and days of the year from 1: 23 July 2007 is 181 days of earlier months plus 23,
    // or 204.
    const Case cases[] = {
        {39286.0, 2007, 7, 23, 0, 0, 0, 1, 204},
        {DateOf(2008, 12, 31, 23, 59, 59), 2008, 12, 31, 23, 59, 59, 3, 366},
        {DateOf(2000, 1, 1), 2000, 1, 1, 0, 0, 0, 6, 1},
        {0.0, 1899, 12, 30, 0, 0, 0, 6, 364},
        {-1.25, 1899, 12, 29, 6, 0, 0, 5, 363},
        {-0.5, 1899, 12, 30, 12, 0, 0, 6, 364},
        {-657434.0, 100, 1, 1, 0, 0, 0, 5, 1},
    };
    for (const auto& c : cases) {
        UDATE ud = {};
        ASSERT_EQ(S_OK, VarUdateFromDate(c.date, 0, &ud)) << c.date;
        EXPECT_EQ(c.y, ud.st.wYear);
        EXPECT_EQ(c.mo, ud.st.wMonth);
        EXPECT_EQ(c.d, ud.st.wDay);
        EXPECT_EQ(c.h, ud.st.wHour);
        EXPECT_EQ(c.mi, ud.st.wMinute);
        EXPECT_EQ(c.s, ud.st.wSecond);
        EXPECT_EQ(0, ud.st.wMilliseconds);
        EXPECT_EQ(c.wday, ud.st.wDayOfWeek) << c.date;
        EXPECT_EQ(c.yday, ud.wDayOfYear) << c.date;
    }
    UDATE ud = {};
    // The two finite values are the first whole days outside the range: the day before 1 January
    // 100 and the day after 31 December 9999.
    for (DATE bad : {-657435.0, 2958466.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(E_INVALIDARG, VarUdateFromDate(bad, 0, &ud)) << bad;
    SYSTEMTIME st = {};
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
    EXPECT_TRUE(VariantTimeToSystemTime(2958465.5, &st));
}

// The date text reader in each locale. A locale of "*" means every locale;
// kMismatch means the text is no date.
TEST(OleDate, VarDateFromStrReadsTheCommonFormsOfEachLocale)
{
    struct Case {
        const char* pszLocale;
        const char16_t* pszText;
        double date;
    };
    // Unlike SystemTimeToVariantTime, the reader does not carry days: 2007-02-30 is no date,
    // although DateOf(2007, 2, 30) would give 2 March. A time alone falls on day 0, 30 December
    // 1899. Year-first numeric dates with a full year read alike in the four locales, while
    // 7/23/2007 depends on the locale's order and would need a month 23 in German.
    const Case cases[] = {
        // Every locale: the writer's form and ISO-like dates, times alone.
        {"*", u"2007-07-23 08:05:09", DateOf(2007, 7, 23, 8, 5, 9)},
        {"*", u"  2007-07-23   08:05:09 ", DateOf(2007, 7, 23, 8, 5, 9)},
        {"*", u"2007-07-23", DateOf(2007, 7, 23)},
        {"*", u"2007/7/23 8:05", DateOf(2007, 7, 23, 8, 5)},
        {"*", u"2007.07.23 23:59:59", DateOf(2007, 7, 23, 23, 59, 59)},
        {"*", u"100-01-01 00:00:00", DateOf(100, 1, 1)},
        {"*", u"9999-12-31 23:59:59", DateOf(9999, 12, 31, 23, 59, 59)},
        {"*", u"1899-12-29 06:00:00", -1.25},
        {"*", u"08:05:09", DateOf(1899, 12, 30, 8, 5, 9)},
        {"*", u"8:05", DateOf(1899, 12, 30, 8, 5)},
        {"*", u"8:05 2007-07-23", DateOf(2007, 7, 23, 8, 5)},
        {"*", u"12:30 AM", DateOf(1899, 12, 30, 0, 30)},
        {"*", u"12:30 pm", DateOf(1899, 12, 30, 12, 30)},
        {"*", u"9 PM", DateOf(1899, 12, 30, 21, 0)},
        {"*", u"July 23, 2007", DateOf(2007, 7, 23)},
        {"*", u"Monday, July 23, 2007 8:05:09 PM", DateOf(2007, 7, 23, 20, 5, 9)},
        {"*", u"23 jul 2007", DateOf(2007, 7, 23)},
        {"*", u"2007 JUL 23", DateOf(2007, 7, 23)},
        // Every locale: no date.
        {"*", u"", kMismatch},
        {"*", u"   ", kMismatch},
        {"*", u"Invalid DateTime", kMismatch},
        {"*", u"2007", kMismatch},
        {"*", u"2007-07", kMismatch},
        {"*", u"2007-02-30 00:00:00", kMismatch},
        {"*", u"2007-02-29", kMismatch},
        {"*", u"2007-13-01", kMismatch},
        {"*", u"0099-12-31 00:00:00", kMismatch},
        {"*", u"10000-01-01 00:00:00", kMismatch},
        {"*", u"2007-07-23 24:00:00", kMismatch},
        {"*", u"2007-07-23 08:60", kMismatch},
        {"*", u"2007-07-23 8:5", kMismatch},
        {"*", u"2007-07-23 PM", kMismatch},
        {"*", u"13:30 PM", kMismatch},
        {"*", u"8:05 9:05", kMismatch},
        {"*", u"2007-07 08:05 -23", kMismatch},
        {"*", u"2007-07-23 08:05:09 x", kMismatch},
        {"*", u"2007-07-23 08:05:09.5", kMismatch},
        {"*", u"2007-07-23 + 1", kMismatch},
        {"*", u"July 2007", kMismatch},
        {"*", u"July June 23 2007", kMismatch},
        {"*", u"2007-07-23-01", kMismatch},
        {"*", u"2007:07:23", kMismatch},
        // American English: month, day, year.
        {"en_US.UTF-8", u"7/23/2007", DateOf(2007, 7, 23)},
        {"en_US.UTF-8", u"7/23/07 8:05:09 PM", DateOf(2007, 7, 23, 20, 5, 9)},
        {"en_US.UTF-8", u"07/23/1950 8:05 AM", DateOf(1950, 7, 23, 8, 5)},
        {"en_US.UTF-8", u"Jul 23, 2007, 8:05:09 PM", DateOf(2007, 7, 23, 20, 5, 9)},
        {"en_US.UTF-8", u"23/7/2007", kMismatch},
        {"C", u"7/23/2007", DateOf(2007, 7, 23)},
        // German: day, month, year.
        {"de_DE.UTF-8", u"23.07.2007", DateOf(2007, 7, 23)},
        {"de_DE.UTF-8", u"23.07.07 08:05:09", DateOf(2007, 7, 23, 8, 5, 9)},
        {"de_DE.UTF-8", u"23. Juli 2007", DateOf(2007, 7, 23)},
        {"de_DE.UTF-8", u"1. März 2007 08:05", DateOf(2007, 3, 1, 8, 5)},
        {"de_DE.UTF-8", u"5. Okt. 2007", DateOf(2007, 10, 5)},
        {"de_DE.UTF-8", u"Montag, 23. Juli 2007", DateOf(2007, 7, 23)},
        {"de_DE.UTF-8", u"7/23/2007", kMismatch},
        {"de_DE.UTF-8", u"30.02.2007", kMismatch},
        // Chinese: year, month, day, and the words 年 月 日.
        {"zh_CN.UTF-8", u"2007/7/23", DateOf(2007, 7, 23)},
        {"zh_CN.UTF-8", u"07/7/23", DateOf(2007, 7, 23)},
        {"zh_CN.UTF-8", u"2007年7月23日", DateOf(2007, 7, 23)},
        {"zh_CN.UTF-8", u"2007年7月23日 下午8:05:09", DateOf(2007, 7, 23, 20, 5, 9)},
        {"zh_CN.UTF-8", u"2007年7月23日星期一 上午8:05", DateOf(2007, 7, 23, 8, 5)},
        {"zh_CN.UTF-8", u"2007年7月23日下午8:05", DateOf(2007, 7, 23, 20, 5)},
        {"zh_CN.UTF-8", u"2007年七月23日", DateOf(2007, 7, 23)},
        {"zh_CN.UTF-8", u"上午9:05", DateOf(1899, 12, 30, 9, 5)},
        {"zh_CN.UTF-8", u"23/7/2007", kMismatch},
        {"zh_CN.UTF-8", u"2007年2月30日", kMismatch},
    };
    for (const auto& c : cases) {
        for (const char* pszLocale : kAllLocales) {
            if (std::string(c.pszLocale) != "*" && std::string(c.pszLocale) != pszLocale)
                continue;
            CScopedLocale locale(pszLocale);
            // No row expects this value, so it shows that a refused text leaves the output
            // untouched.
            DATE date = -99.0;
            const HRESULT hr = VarDateFromStr(c.pszText, LOCALE_USER_DEFAULT, 0, &date);
            const std::string where = std::string(pszLocale) + " \"" + CString(c.pszText).ToUtf8() + "\"";
            if (std::isnan(c.date)) {
                EXPECT_EQ(DISP_E_TYPEMISMATCH, hr) << where;
                EXPECT_EQ(-99.0, date) << where;
            } else {
                EXPECT_EQ(S_OK, hr) << where;
                // The tolerance is under a tenth of a millisecond, while one second is about
                // 1.16e-5 days, so rounding passes but a wrong second does not.
                EXPECT_NEAR(c.date, date, 1e-9) << where;
            }
        }
    }
}

TEST(OleDate, VarDateFromStrArguments)
{
    DATE date = 0;
    EXPECT_EQ(E_INVALIDARG, VarDateFromStr(nullptr, LOCALE_USER_DEFAULT, 0, &date));
    EXPECT_EQ(E_INVALIDARG, VarDateFromStr(u"2007-07-23", LOCALE_USER_DEFAULT, 0, nullptr));
    // This text is valid in the four locales of the table above, so the refusal comes from the
    // locale argument.
    EXPECT_EQ(E_INVALIDARG, VarDateFromStr(u"2007-07-23", 0x0409, 0, &date));
    EXPECT_EQ(S_OK, VarDateFromStr(u"2007-07-23", LOCALE_SYSTEM_DEFAULT, 0, &date));
    EXPECT_EQ(39286.0, date);
}

TEST(OleDate, LocaleComesFromTheEnvironment)
{
    // LC_ALL wins over LC_TIME, which wins over LANG.
    auto saved = [](const char* var) {
        // A later setenv may invalidate the pointer from getenv, so the text is copied. The flag
        // keeps an unset variable apart from one set to an empty string.
        const char* value = std::getenv(var);
        return std::make_pair(value != nullptr, std::string(value ? value : ""));
    };
    const auto oldTime = saved("LC_TIME");
    const auto oldLang = saved("LANG");
    {
        CScopedLocale none("");
        setenv("LC_TIME", "de_DE.UTF-8", 1);
        setenv("LANG", "en_US.UTF-8", 1);
        DATE date = 0;
        // Reading one text after each change shows that the locale is looked up per call. With
        // LC_TIME gone, LANG makes 23 the month and the text is refused; LC_ALL then brings the
        // German order back.
        EXPECT_EQ(S_OK, VarDateFromStr(u"23.07.2007", LOCALE_USER_DEFAULT, 0, &date));
        unsetenv("LC_TIME");
        EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(u"23.07.2007", LOCALE_USER_DEFAULT, 0, &date));
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        EXPECT_EQ(S_OK, VarDateFromStr(u"23.07.2007", LOCALE_USER_DEFAULT, 0, &date));
    }
    // These variables outlive the test, so one that was unset is removed again and not left empty.
    for (const auto& [var, old] : {std::make_pair("LC_TIME", oldTime), std::make_pair("LANG", oldLang)}) {
        if (old.first)
            setenv(var, old.second.c_str(), 1);
        else
            unsetenv(var);
    }
}
