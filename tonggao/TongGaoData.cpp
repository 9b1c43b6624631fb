/*
 * Gives a record its defaults and its copy behaviour. The defaults matter when a document is read,
 * because a field without an element keeps what it held before. Copy construction fills in
 * placeholders and then hands over to the assignment operator, which alone decides what a copy
 * contains.
 */
#include "tonggao/TongGaoData.h"

#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"

namespace {

DateTimeValue DefaultDate() {
    // The weekday slot is 0 although the day was a Monday; the check in DateTimeFromSystemTime
    // does not compare it.
    const SYSTEMTIME st = {2007, 7, 0, 23, 0, 0, 0, 0};
    DateTimeValue dtv;
    dtv.status = DateTimeFromSystemTime(st, dtv) ? DateTimeValue::valid : DateTimeValue::invalid;
    return dtv;
}

}  // namespace

TongGaoData::TongGaoData()
    : guidID(GUID_NULL),
      odtCreateTime(DefaultDate()),
      odtWhen(DefaultDate()),
      dwChildTaskType(0),
      enumIngsetStatus(1),
      enumEidtStatus(1),
      enumPackStatus(1),
      enumBroadStatus(1),
      enumCatalogStatus(1) {}

TongGaoData::TongGaoData(const TongGaoData& src)
    : guidID(GUID_NULL),
      dwChildTaskType(0),
      enumIngsetStatus(0),
      enumEidtStatus(0),
      enumPackStatus(0),
      enumBroadStatus(0),
      enumCatalogStatus(0) {
    *this = src;
}

// A new field must be added here too. The XML writer takes its record by value, so a field left
// out would be written with the copy's placeholder.
TongGaoData& TongGaoData::operator=(const TongGaoData& src) {
    guidID = src.guidID;
    strTongGaoTitle = src.strTongGaoTitle;
    strTongGaoID = src.strTongGaoID;
    odtCreateTime = src.odtCreateTime;
    strWhere = src.strWhere;
    strWhat = src.strWhat;
    strWhy = src.strWhy;
    strWho = src.strWho;
    odtWhen = src.odtWhen;
    strBelongColumn = src.strBelongColumn;
    strBelongColID = src.strBelongColID;
    strBelongUser = src.strBelongUser;
    strBelongUserID = src.strBelongUserID;
    strEditor = src.strEditor;
    strReporter = src.strReporter;
    dwChildTaskType = src.dwChildTaskType;
    enumIngsetStatus = src.enumIngsetStatus;
    enumEidtStatus = src.enumEidtStatus;
    enumPackStatus = src.enumPackStatus;
    enumBroadStatus = src.enumBroadStatus;
    enumCatalogStatus = src.enumCatalogStatus;
    return *this;
}
