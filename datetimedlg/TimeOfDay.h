#pragma once

// Date-time values split into calendar parts and composed from them, and
// the time of day as a slider position over the minutes of the day. A time
// of day is carried as a DateTimeValue on 1899-12-30 (the OLE date 0.0), so
// its value is the fraction of the day.

#include "tonggao/DateTimeText.h"

struct SDateTimeParts {
    int nYear;
    int nMonth;
    int nDay;
    int nHour;
    int nMinute;
    int nSecond;
};

// The calendar parts of the value, rounded to the second; -1 for every part
// when the value is not valid or lies outside the calendar.
SDateTimeParts GetDateTimeParts(const DateTimeValue& dtv);

// The value of the parts (milliseconds 0); status invalid when they form no
// real date-time, such as 30 February.
DateTimeValue ComposeDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

// Position 0..1439 to hour and minute: 1899-12-30 00:00:00 plus position / 1440
// days, read back as calendar parts.
void SliderPosToHourMinute(int nPos, int& nHour, int& nMinute);

// Hour and minute to the position: the day fraction of hour:minute:00, with
// half a second added in the direction of its sign so that truncating the
// minutes does not fall one short. An impossible hour or minute gives 0.
int HourMinuteToSliderPos(int nHour, int nMinute);
