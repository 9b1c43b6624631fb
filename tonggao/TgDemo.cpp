// tgdemo: builds the TongGao document of a sample record and prints it as
// UTF-8, then reads it back and prints a few of the fields it gave.

#include <cstdio>

#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"
#include "tonggao/TongGaoData.h"
#include "tonggao/TongGaoXml.h"

namespace {

// Fields not set here keep the constructor's defaults. The texts with angle brackets, an ampersand
// and quotes pass through the DOM's escaping on the way out and back.
TongGaoData SampleRecord() {
    TongGaoData data;
    data.guidID = GuidFromText(u"6F9619FF-8B86-D011-B42D-00C04FC964FF");
    data.strTongGaoTitle = u"市政府召开新闻发布会";
    data.strTongGaoID = u"TG-2007-0723-001";
    data.strWhere = u"市政府新闻中心";
    data.strWhat = u"发布城市交通规划 <草案>";
    data.strWhy = u"征求市民意见 & 建议";
    data.strWho = u"副市长 \"王明\"";
    data.strBelongColumn = u"晚间新闻";
    data.strEditor = u"李华";
    data.strReporter = u"张强";
    // The third member is the day of the week, not the day: 1 is Monday, 23 the day of the month.
    SYSTEMTIME st = {2007, 7, 1, 23, 9, 30, 0, 0};
    data.odtWhen.status = DateTimeFromSystemTime(st, data.odtWhen) ? DateTimeValue::valid : DateTimeValue::invalid;
    return data;
}

}  // namespace

int main() {
    const TongGaoData data = SampleRecord();
    CString strXml;
    HRESULT hr = BuildTongGaoXml(data, strXml);
    if (hr != S_OK) {
        std::fprintf(stderr, "tgdemo: building the document failed (0x%08X)\n", static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("%s\n", strXml.ToUtf8().c_str());

    TongGaoData back;
    // Starts from a default record, so a field the document lacks would show its default.
    hr = ParseTongGaoXml(back, strXml);
    if (hr != S_OK) {
        std::fprintf(stderr, "tgdemo: reading the document back failed (0x%08X)\n", static_cast<unsigned>(hr));
        return 1;
    }
    // The temporary UTF-8 strings live until printf returns, which keeps the c_str pointers valid.
    // A date read back intact prints as 2007/07/23-09:30:00.
    std::printf("\nread back: %s | %s | %s\n", back.strTongGaoTitle.ToUtf8().c_str(),
                DateTimeToText(back.odtWhen, u"%Y/%m/%d-%H:%M:%S").ToUtf8().c_str(),
                GuidToText(back.guidID).ToUtf8().c_str());
    return 0;
}
