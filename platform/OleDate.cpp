#include "platform/OleDate.h"

#include <cmath>
#include <cstdint>

#include "platform/OleDateCalc.h"
#include "platform/WinTypes.h"

using namespace ns_OleDate;

namespace {

// A date split into its day serial and the second of the day, rounded to the
// nearest second (halves away from zero); a time that rounds up to 24:00
// moves to the next calendar day.
bool SplitDate(DATE date, int64_t& serial, int& seconds) {
    if (!std::isfinite(date)) return false;
    if (date < -700000.0 || date > 3000000.0) return false;
    const double whole = std::trunc(date);
    const double frac = std::fabs(date - whole);
    serial = static_cast<int64_t>(whole);
    int64_t secs = std::llround(frac * kSecondsPerDay);
    if (secs >= kSecondsPerDay) {
        ++serial;
        secs -= kSecondsPerDay;
    }
    seconds = static_cast<int>(secs);
    return true;
}

bool DateToUdate(DATE date, UDATE& ud) {
    int64_t serial = 0;
    int seconds = 0;
    if (!SplitDate(date, serial, seconds)) return false;
    const int64_t days = serial + EpochDays();
    int y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    if (y < kMinYear || y > kMaxYear) return false;
    ud = {};
    ud.st.wYear = static_cast<WORD>(y);
    ud.st.wMonth = static_cast<WORD>(m);
    ud.st.wDay = static_cast<WORD>(d);
    // 1970-01-01 was a Thursday.
    ud.st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
    ud.st.wHour = static_cast<WORD>(seconds / 3600);
    ud.st.wMinute = static_cast<WORD>(seconds / 60 % 60);
    ud.st.wSecond = static_cast<WORD>(seconds % 60);
    ud.st.wMilliseconds = 0;
    ud.wDayOfYear = static_cast<USHORT>(days - DaysFromCivil(y, 1, 1) + 1);
    return true;
}

}  // namespace

INT SystemTimeToVariantTime(const SYSTEMTIME* pst, DATE* pvtime) {
    if (!pst || !pvtime) return FALSE;
    const SYSTEMTIME& st = *pst;
    if (st.wYear < kMinYear || st.wYear > kMaxYear || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > 31 ||
        !IsRealTime(st.wHour, st.wMinute, st.wSecond))
        return FALSE;
    // DaysFromCivil counts on past the month's end, which gives the carry.
    *pvtime = ComposeDate(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - EpochDays(),
                          st.wHour * 3600 + st.wMinute * 60 + st.wSecond);
    return TRUE;
}

INT VariantTimeToSystemTime(DATE vtime, SYSTEMTIME* pst) {
    if (!pst) return FALSE;
    UDATE ud;
    if (!DateToUdate(vtime, ud)) return FALSE;
    *pst = ud.st;
    return TRUE;
}

HRESULT VarUdateFromDate(DATE dateIn, ULONG /*dwFlags*/, UDATE* pudateOut) {
    if (!pudateOut) return E_INVALIDARG;
    UDATE ud;
    if (!DateToUdate(dateIn, ud)) return E_INVALIDARG;
    *pudateOut = ud;
    return S_OK;
}
