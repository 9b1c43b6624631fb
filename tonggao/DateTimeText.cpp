/*
 * Converts date-times and GUIDs to and from text, with a fixed result for each failure. Formatting
 * looks at the status first, so null and invalid dates never reach the calendar conversion.
 * Parsing sets date and status together. The functions keep no state between calls.
 */
#include "tonggao/DateTimeText.h"

#include <ctime>

#include "platform/CString.h"
#include "platform/OleDate.h"
#include "platform/RpcUuid.h"
#include "platform/StringResource.h"
#include "platform/WcsFTime.h"
#include "platform/WinTypes.h"

namespace {

constexpr UINT IDS_INVALID_DATETIME = 55296;  // 0xD800
constexpr int kTextBufferLength = 256;

CString InvalidDateTimeText() {
    CString str;
    if (!AfxLoadStringResource(IDS_INVALID_DATETIME, str)) str = u"Invalid DateTime";
    return str;
}

bool SameToTheSecond(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

}  // namespace

BOOL DateTimeFromSystemTime(const SYSTEMTIME& st, DateTimeValue& dtv) {
    if (!SystemTimeToVariantTime(&st, &dtv.date)) return FALSE;
    SYSTEMTIME back = {};
    if (!VariantTimeToSystemTime(dtv.date, &back)) return FALSE;
    // Comparing the round trip catches parts that were shifted instead of refused: a 30 February
    // that came back as 2 March differs in month and day. Weekday and milliseconds are not
    // compared. dtv.date is already written when this returns FALSE.
    return SameToTheSecond(st, back) ? TRUE : FALSE;
}

CString DateTimeToText(const DateTimeValue& dtv, LPCWSTR pszFormat) {
    if (dtv.status == DateTimeValue::null) return CString();
    if (dtv.status == DateTimeValue::invalid) return InvalidDateTimeText();
    UDATE ud = {};
    if (FAILED(VarUdateFromDate(dtv.date, 0, &ud))) return InvalidDateTimeText();

    struct tm t = {};
    t.tm_sec = ud.st.wSecond;
    t.tm_min = ud.st.wMinute;
    t.tm_hour = ud.st.wHour;
    t.tm_mday = ud.st.wDay;
    // struct tm counts months and days of the year from 0 and years from 1900: 23 July 2007, day
    // 204, gives 6, 203 and 107.
    t.tm_mon = ud.st.wMonth - 1;
    t.tm_year = ud.st.wYear - 1900;
    t.tm_wday = ud.st.wDayOfWeek;
    t.tm_yday = ud.wDayOfYear - 1;
    t.tm_isdst = 0;

    WCHAR buffer[kTextBufferLength] = {};
    WcsFTime(buffer, kTextBufferLength, pszFormat, &t);
    return CString(buffer);
}

void DateTimeFromText(const CString& strText, DateTimeValue& dtv) {
    DATE date = 0.0;
    const HRESULT hr = VarDateFromStr(strText, LOCALE_USER_DEFAULT, 0, &date);
    if (SUCCEEDED(hr)) {
        dtv.date = date;
        dtv.status = DateTimeValue::valid;
    } else {
        // Both fallbacks are also real dates (-1.0 is 1899-12-29), so only the status tells a
        // failure.
        dtv.date = hr == DISP_E_TYPEMISMATCH ? 0.0 : -1.0;
        dtv.status = DateTimeValue::invalid;
    }
}

CString GuidToText(GUID guid) {
    RPC_WSTR pszText = nullptr;
    CString str;
    if (UuidToStringW(&guid, &pszText) == RPC_S_OK && pszText) {
        str = pszText;
        str.MakeUpper();
    }
    RpcStringFreeW(&pszText);
    return str;
}

GUID GuidFromText(const CString& strText) {
    // Leaves room for the terminating zero: at most 255 characters enter the zero-filled buffer.
    if (strText.GetLength() >= kTextBufferLength) return GUID_NULL;
    WCHAR buffer[kTextBufferLength] = {};
    for (int i = 0; i < strText.GetLength(); ++i) buffer[i] = strText[i];
    GUID guid = GUID_NULL;
    if (UuidFromStringW(buffer, &guid) != RPC_S_OK) return GUID_NULL;
    return guid;
}
