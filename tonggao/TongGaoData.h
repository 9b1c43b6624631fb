#pragma once

// The TongGao information of one clip: the identity, title and ID of the
// story, its creation time, the who/what/where/why/when of the event, the
// column and user it belongs to, the people who made it, and a child task
// type with five workflow status codes. Each field is one element of the
// TongGao XML document, in this order and under the same name.
//
// The status codes and the child task type are opaque: they are stored,
// copied, written and read, never interpreted.

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"

struct TongGaoData {
    // Every string empty, the nil GUID, both dates 2007-07-23 00:00:00 valid,
    // child task type 0, every status 1.
    TongGaoData();
    TongGaoData(const TongGaoData& src);
    TongGaoData& operator=(const TongGaoData& src);
    ~TongGaoData() = default;

    GUID guidID;
    CString strTongGaoTitle;
    CString strTongGaoID;
    DateTimeValue odtCreateTime;
    CString strWhere;
    CString strWhat;
    CString strWhy;
    CString strWho;
    DateTimeValue odtWhen;
    CString strBelongColumn;
    CString strBelongColID;
    CString strBelongUser;
    CString strBelongUserID;
    CString strEditor;
    CString strReporter;
    DWORD dwChildTaskType;
    LONG enumIngsetStatus;
    LONG enumEidtStatus;
    LONG enumPackStatus;
    LONG enumBroadStatus;
    LONG enumCatalogStatus;
};
