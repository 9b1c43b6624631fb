/*
 * Pins down what a newly made record holds and shows that copying or assigning one carries its
 * values over unchanged and leaves the two records independent.
 */
#include <gtest/gtest.h>

#include "tonggao/TongGaoData.h"

TEST(TongGaoData, DefaultRecord)
{
    const TongGaoData data;
    EXPECT_EQ(GUID_NULL, data.guidID);
    // Going through pointers checks the fields in place, without copying them into the list.
    for (const CString* p : {&data.strTongGaoTitle, &data.strTongGaoID, &data.strWhere, &data.strWhat, &data.strWhy,
                             &data.strWho, &data.strBelongColumn, &data.strBelongColID, &data.strBelongUser,
                             &data.strBelongUserID, &data.strEditor, &data.strReporter})
        EXPECT_TRUE(p->IsEmpty());
    for (const DateTimeValue* p : {&data.odtCreateTime, &data.odtWhen}) {
        EXPECT_EQ(DateTimeValue::valid, p->status);
        // 39286 is the day number of 2007-07-23 at midnight, so a new record has a real date, not
        // an empty one.
        EXPECT_EQ(39286.0, p->date);
    }
    EXPECT_EQ(0u, data.dwChildTaskType);
    for (LONG n : {data.enumIngsetStatus, data.enumEidtStatus, data.enumPackStatus, data.enumBroadStatus,
                   data.enumCatalogStatus})
        EXPECT_EQ(1, n);
}

TEST(TongGaoData, CopiesAreIndependentValuesWithEveryField)
{
    TongGaoData src;
    src.guidID = {0xAABBCCDD, 0xEEFF, 0x1122, {1, 2, 3, 4, 5, 6, 7, 8}};
    src.strTongGaoTitle = u"标题";
    src.strReporter = u"记者";
    // The number is kept next to a status that says it does not count; a copy must carry both and
    // not reset the number to 0.
    src.odtCreateTime = {12345.5, DateTimeValue::invalid};
    src.odtWhen = {-1.25, DateTimeValue::null};
    src.dwChildTaskType = 0xFFFFFFFFu;
    src.enumIngsetStatus = -7;
    src.enumEidtStatus = 2;
    src.enumPackStatus = 3;
    src.enumBroadStatus = INT32_MIN;
    src.enumCatalogStatus = INT32_MAX;

    const TongGaoData copied(src);
    TongGaoData assigned;
    assigned = src;
    // The list needs one element type, and the second address would otherwise point to a non-const
    // record.
    for (const TongGaoData* p : {&copied, static_cast<const TongGaoData*>(&assigned)}) {
        EXPECT_EQ(src.guidID, p->guidID);
        EXPECT_EQ(src.strTongGaoTitle, p->strTongGaoTitle);
        EXPECT_EQ(src.strReporter, p->strReporter);
        EXPECT_EQ(12345.5, p->odtCreateTime.date);
        EXPECT_EQ(DateTimeValue::invalid, p->odtCreateTime.status);
        EXPECT_EQ(-1.25, p->odtWhen.date);
        EXPECT_EQ(DateTimeValue::null, p->odtWhen.status);
        EXPECT_EQ(0xFFFFFFFFu, p->dwChildTaskType);
        EXPECT_EQ(-7, p->enumIngsetStatus);
        EXPECT_EQ(2, p->enumEidtStatus);
        EXPECT_EQ(3, p->enumPackStatus);
        EXPECT_EQ(INT32_MIN, p->enumBroadStatus);
        EXPECT_EQ(INT32_MAX, p->enumCatalogStatus);
    }
    // Appending to the copy would show up in the source if the two shared one text buffer.
    assigned.strTongGaoTitle += u"（改）";
    EXPECT_EQ(CString(u"标题"), src.strTongGaoTitle);

    TongGaoData reset = src;
    // Assigning a new record puts every field checked here back to its default, including the
    // status that was null.
    reset = TongGaoData();
    EXPECT_TRUE(reset.strTongGaoTitle.IsEmpty());
    EXPECT_EQ(39286.0, reset.odtWhen.date);
    EXPECT_EQ(DateTimeValue::valid, reset.odtWhen.status);
}
