/*
 * Checks WcsFTime, which writes a broken-down time into a caller's buffer by a strftime-like
 * format. Calendar turns ordinary calendar numbers into a tm, and Format runs the call and wraps
 * the result for comparison. The buffer test covers the size limit and null arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CString.h"
#include "platform/WcsFTime.h"

namespace {

// A tm counts years from 1900 and months and days of the year from 0, so year 100 is stored as
// -1800 and day 204 as 203. The weekday is passed in because nothing here computes it.
struct tm Calendar(int y, int mo, int d, int h, int mi, int s, int wday, int yday)
{
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_wday = wday;
    t.tm_yday = yday - 1;
    return t;
}

CString Format(LPCWSTR pszFormat, const struct tm& t)
{
    // A return of 0 stands for both an empty result and a failure, so a failed call shows up here
    // as an empty string.
    WCHAR buffer[256];
    const size_t n = WcsFTime(buffer, 256, pszFormat, &t);
    return CString(buffer, static_cast<int>(n));
}

}  // namespace

TEST(WcsFTime, Specifiers)
{
    const struct tm july = Calendar(2007, 7, 23, 8, 5, 9, 1, 204);
    const struct tm early = Calendar(100, 1, 1, 0, 0, 0, 5, 1);
    const struct tm late = Calendar(9999, 12, 31, 23, 59, 59, 5, 365);
    struct Case {
        const char16_t* pszFormat;
        const struct tm* pt;
        const char16_t* pszExpected;
    };
    // Year 100 prints without padding, and hour 0 is 12 AM on the 12-hour clock. An unknown
    // specifier and a lone trailing percent sign are copied as they stand.
    const Case cases[] = {
        {u"%Y-%m-%d %H:%M:%S", &july, u"2007-07-23 08:05:09"},
        {u"%Y/%m/%d-%H:%M:%S", &july, u"2007/07/23-08:05:09"},
        {u"%Y-%m-%d %H:%M:%S", &early, u"100-01-01 00:00:00"},
        {u"%Y-%m-%d %H:%M:%S", &late, u"9999-12-31 23:59:59"},
        {u"%y %j %I %p", &july, u"07 204 08 AM"},
        {u"%y %j %I %p", &early, u"00 001 12 AM"},
        {u"%y %j %I %p", &late, u"99 365 11 PM"},
        {u"%a %A %b %B", &july, u"Mon Monday Jul July"},
        {u"%a %A %b %B", &late, u"Fri Friday Dec December"},
        {u"通稿 %% %n%t", &july, u"通稿 % \n\t"},
        {u"%q %", &july, u"%q %"},
        {u"", &july, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.pszExpected), Format(c.pszFormat, *c.pt)) << CString(c.pszFormat).ToUtf8();
}

TEST(WcsFTime, BufferSize)
{
    const struct tm t = Calendar(2007, 7, 23, 8, 5, 9, 1, 204);
    WCHAR buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(10u, WcsFTime(buffer, 11, u"%Y-%m-%d", &t));  // text and terminator just fit
    EXPECT_EQ(CString(u"2007-07-23"), CString(buffer));
    EXPECT_EQ(0u, WcsFTime(buffer, 10, u"%Y-%m-%d", &t));  // no room for the terminator
    EXPECT_EQ(0, buffer[0]);
    buffer[0] = u'#';
    // With a size of 0 there is no room even for a terminator, so the marker must survive.
    EXPECT_EQ(0u, WcsFTime(buffer, 0, u"%Y", &t));
    EXPECT_EQ(u'#', buffer[0]);
    EXPECT_EQ(0u, WcsFTime(buffer, 32, nullptr, &t));
    EXPECT_EQ(0u, WcsFTime(buffer, 32, u"%Y", nullptr));
}
