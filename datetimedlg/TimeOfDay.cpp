/*
 * Converts between date-time values, calendar parts and slider minutes. Both slider functions go
 * through the two general conversions, using the fraction of a day as the common form.
 */
#include "datetimedlg/TimeOfDay.h"

#include "platform/OleDate.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"

namespace {
constexpr double kMinutesPerDay = 1440.0;
constexpr double kHalfSecondInDays = 0.5 / 86400.0;
}  // namespace

SDateTimeParts GetDateTimeParts(const DateTimeValue& dtv) {
    SYSTEMTIME st = {};
    // The status is tested first, so an invalid value's date is never converted.
    if (dtv.status != DateTimeValue::valid || !VariantTimeToSystemTime(dtv.date, &st)) return {-1, -1, -1, -1, -1, -1};
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

DateTimeValue ComposeDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    // The casts wrap negative parts, -1 becoming 65535; whether the parts form a date is left to
    // DateTimeFromSystemTime, whose result sets the status.
    SYSTEMTIME st = {
        static_cast<WORD>(nYear),   static_cast<WORD>(nMonth),  0, static_cast<WORD>(nDay), static_cast<WORD>(nHour),
        static_cast<WORD>(nMinute), static_cast<WORD>(nSecond), 0};
    DateTimeValue dtv;
    dtv.status = DateTimeFromSystemTime(st, dtv) ? DateTimeValue::valid : DateTimeValue::invalid;
    return dtv;
}

void SliderPosToHourMinute(int nPos, int& nHour, int& nMinute) {
    DateTimeValue dtv;
    // Position 620 becomes about 0.43056 of a day, read back as 10:20.
    dtv.date = 0.0 + nPos / kMinutesPerDay;
    SDateTimeParts parts = GetDateTimeParts(dtv);
    nHour = parts.nHour;
    nMinute = parts.nMinute;
}

int HourMinuteToSliderPos(int nHour, int nMinute) {
    const DateTimeValue midnight = ComposeDateTime(1899, 12, 30, 0, 0, 0);
    const DateTimeValue time = ComposeDateTime(1899, 12, 30, nHour, nMinute, 0);
    if (time.status != DateTimeValue::valid) return 0;
    double dDays = time.date - midnight.date;
    // 620 / 1440 has no exact binary form, so the product could land just under 620 and truncate
    // to 619. Half a second adds only about 0.008 minute, too little to reach the next position.
    dDays += dDays < 0 ? -kHalfSecondInDays : kHalfSecondInDays;
    return static_cast<int>(dDays * kMinutesPerDay);
}
