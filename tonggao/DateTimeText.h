#pragma once

// Date-time values and the text forms of dates, times and GUIDs that the
// TongGao document uses. None of these conversions fails towards its caller:
// each failure has a defined result.

#include <cstdint>
#include "platform/CString.h"
#include "platform/WinTypes.h"

// An OLE Automation date (days since 1899-12-30 00:00:00; the fraction is
// the time of day) with a status.
struct DateTimeValue {
    enum DateTimeStatus : int32_t { valid = 0, invalid = 1, null = 2 };

    double date = 0.0;
    DateTimeStatus status = valid;
};

// Writes the date of the calendar parts into dtv.date and returns TRUE when
// they form a real date-time (years 100 to 9999, round trip exact to the
// second); the caller sets dtv.status from the result.
BOOL DateTimeFromSystemTime(const SYSTEMTIME& st, DateTimeValue& dtv);

// Formats with a wcsftime pattern; "" for null, "Invalid DateTime" for an
// invalid value.
CString DateTimeToText(const DateTimeValue& dtv, LPCWSTR pszFormat);

// Parses with the locale-aware date parser under the user's default locale:
// success gives status valid; a text that is no date gives 0.0 invalid, any
// other failure -1.0 invalid.
void DateTimeFromText(const CString& strText, DateTimeValue& dtv);

// 36 characters, 8-4-4-4-12 upper-case hexadecimal digits, no braces; the
// empty text when the conversion fails.
CString GuidToText(GUID guid);

// The GUID of an exact 36-character text (either case); the nil GUID for
// anything else.
GUID GuidFromText(const CString& strText);
