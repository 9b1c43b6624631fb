#pragma once

// OLE Automation dates: a DATE counts days since 1899-12-30 00:00:00, the
// fraction is the time of day. Before 1899-12-30 the integer part is
// negative and the fraction's absolute value is the time of day, so
// 1899-12-29 06:00 is -1.25. Dates run from 0100-01-01 to 9999-12-31.

#include <cstdint>
#include "platform/Export.h"
#include "platform/WinTypes.h"

#define LOCALE_USER_DEFAULT ((LCID)0x0400)
#define LOCALE_SYSTEM_DEFAULT ((LCID)0x0800)

using USHORT = uint16_t;
using INT = int32_t;

// Calendar parts of a date with its day of the year (1 for 1 January).
struct UDATE {
    SYSTEMTIME st;
    USHORT wDayOfYear;
};

// Calendar parts to a date. Milliseconds and the day of week are ignored.
// A day past the end of its month carries over into the next month (30
// February is 2 March); years outside 100..9999, months outside 1..12, days
// outside 1..31, hours past 23 and minutes or seconds past 59 fail. Returns
// non-zero on success.
PLATFORM_API INT SystemTimeToVariantTime(const SYSTEMTIME* pSystemTime, DATE* pvtime);

// A date to calendar parts, milliseconds 0. The time of day is rounded to
// the nearest second, halves away from zero: 23:59:59.5 becomes 00:00:00 of
// the next day. Returns non-zero on success, zero for a date outside
// 0100-01-01 .. 9999-12-31 23:59:59 (after rounding) or NaN.
PLATFORM_API INT VariantTimeToSystemTime(DATE vtime, SYSTEMTIME* pSystemTime);

// As VariantTimeToSystemTime, with the day of the year; the flags are
// accepted and ignored. E_INVALIDARG for a date out of range or a null
// output.
PLATFORM_API HRESULT VarUdateFromDate(DATE dateIn, ULONG dwFlags, UDATE* pudateOut);

// Reads a date and/or time text under the locale (LOCALE_USER_DEFAULT and
// LOCALE_SYSTEM_DEFAULT both mean the process locale taken from LC_ALL,
// LC_TIME or LANG). Accepted, with blanks around and between the parts:
//   - "YYYY-MM-DD HH:MM:SS" in every locale;
//   - a date whose first number has three or four digits: year, month, day
//     ("2007-07-23", "2007/7/23", "2007.07.23");
//   - three numbers in the locale's order of day, month and year
//     ("7/23/2007" en_US, "23.07.2007" de_DE, "2007/7/23" zh_CN), joined by
//     '-', '/', '.', ',' or blanks, or by the locale's own date words
//     ("2007年7月23日");
//   - a month name (the locale's, full or abbreviated, or English) with a
//     day and a year ("July 23, 2007", "23. Juli 2007", "23 Jul 2007");
//     weekday names are allowed and ignored;
//   - a time "H:MM" or "H:MM:SS", 24-hour, or 12-hour with the locale's
//     AM/PM text (or "AM"/"PM") before or after it; "9 PM" is 21:00;
//   - a date alone is at midnight, a time alone is on 1899-12-30.
// A year written with one or two digits takes the two-digit window (00-29
// are 2000-2029, 30-99 are 1930-1999); three or four digits are the year
// itself, which must lie in 100..9999. Case does not matter in words.
// Anything else, including impossible dates, is DISP_E_TYPEMISMATCH; a
// null argument is E_INVALIDARG, as is a locale other than the defaults.
PLATFORM_API HRESULT VarDateFromStr(LPCWSTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);
