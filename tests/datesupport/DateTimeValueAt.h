#pragma once

// A valid date-time value of calendar parts, for tests; the parts must form
// a real date-time.

#include <gtest/gtest.h>

#include "datesupport/DateTestSupport.h"
#include "tonggao/DateTimeText.h"

inline DateTimeValue At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    DateTimeValue dtv;
    EXPECT_TRUE(DateTimeFromSystemTime(Parts(y, mo, d, h, mi, s), dtv)) << y << "-" << mo << "-" << d;
    return dtv;
}
