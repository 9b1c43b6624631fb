#pragma once

// Calendar arithmetic behind the OLE date functions (proleptic Gregorian
// calendar). Internal to the platform library.

#include <cmath>
#include <cstdint>

namespace ns_OleDate {

constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr int kSecondsPerDay = 86400;

inline bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to y-m-d; any day count within the month's reach.
inline int64_t DaysFromCivil(int64_t y, int m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Day number of the OLE epoch 1899-12-30 counted from 1970-01-01.
inline int64_t EpochDays() { return DaysFromCivil(1899, 12, 30); }

// Day serial (days since 1899-12-30) and seconds into that day to a DATE:
// before the epoch the integer part is negative and the time of day is
// subtracted, so the fraction's absolute value stays the time of day.
inline double ComposeDate(int64_t serial, int seconds) {
    const double frac = static_cast<double>(seconds) / kSecondsPerDay;
    return serial >= 0 ? static_cast<double>(serial) + frac : static_cast<double>(serial) - frac;
}

// Calendar parts of an exact, already checked date and time.
inline double DateFromParts(int y, int mo, int d, int h, int mi, int s) {
    return ComposeDate(DaysFromCivil(y, mo, d) - EpochDays(), h * 3600 + mi * 60 + s);
}

inline bool IsRealDate(int y, int mo, int d) {
    return y >= kMinYear && y <= kMaxYear && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo);
}

inline bool IsRealTime(int h, int mi, int s) { return h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59; }

}  // namespace ns_OleDate
