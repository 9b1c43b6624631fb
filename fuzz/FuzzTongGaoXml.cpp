// The TongGao XML document:
//  - any text either reads (0) into a record, or fails and leaves the record
//    exactly as it was (-1, not a well-formed document);
//  - a record read from a text builds into a document that reads as the same
//    record: strings, GUID and numbers exactly, valid dates to the second,
//    invalid dates as invalid;
//  - a record made from an input that reads as no document (any strings,
//    GUID, numbers and dates) builds into a document that reads as the same
//    record, but for the characters a document cannot carry, which come back
//    as U+FFFD, and a null date, which comes back invalid.

#include <cmath>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "platform/OleDate.h"
#include "tonggao/TongGaoXml.h"

namespace {

using tgfuzz::Check;

CString TongGaoData::*const kStrings[] = {
    &TongGaoData::strTongGaoTitle, &TongGaoData::strTongGaoID,   &TongGaoData::strWhere,
    &TongGaoData::strWhat,         &TongGaoData::strWhy,         &TongGaoData::strWho,
    &TongGaoData::strBelongColumn, &TongGaoData::strBelongColID, &TongGaoData::strBelongUser,
    &TongGaoData::strBelongUserID, &TongGaoData::strEditor,      &TongGaoData::strReporter,
};
LONG TongGaoData::*const kNumbers[] = {&TongGaoData::enumIngsetStatus, &TongGaoData::enumEidtStatus,
                                       &TongGaoData::enumPackStatus, &TongGaoData::enumBroadStatus,
                                       &TongGaoData::enumCatalogStatus};

bool SameToTheSecond(double a, double b)
{
    SYSTEMTIME sa = {}, sb = {};
    if (!VariantTimeToSystemTime(a, &sa) || !VariantTimeToSystemTime(b, &sb))
        return false;
    return sa.wYear == sb.wYear && sa.wMonth == sb.wMonth && sa.wDay == sb.wDay && sa.wHour == sb.wHour &&
           sa.wMinute == sb.wMinute && sa.wSecond == sb.wSecond;
}

// How a date comes back from a document: a valid one the same to the second,
// any other as invalid.
bool DateReadBack(const DateTimeValue& written, const DateTimeValue& read)
{
    if (written.status != DateTimeValue::valid)
        return read.status == DateTimeValue::invalid;
    return read.status == DateTimeValue::valid && SameToTheSecond(written.date, read.date);
}

bool SameDate(const DateTimeValue& a, const DateTimeValue& b)
{
    return a.status == b.status && std::memcmp(&a.date, &b.date, sizeof a.date) == 0;
}

// The first field in which b differs from a, or nullptr.
const char* FirstDifference(const TongGaoData& a, const TongGaoData& b, bool exactDates)
{
    if (!(a.guidID == b.guidID))
        return "guidID";
    for (auto p : kStrings)
        if (a.*p != b.*p)
            return "a string field";
    if (a.dwChildTaskType != b.dwChildTaskType)
        return "dwChildTaskType";
    for (auto p : kNumbers)
        if (a.*p != b.*p)
            return "a status field";
    if (exactDates) {
        if (!SameDate(a.odtCreateTime, b.odtCreateTime))
            return "odtCreateTime";
        if (!SameDate(a.odtWhen, b.odtWhen))
            return "odtWhen";
    } else {
        if (!DateReadBack(a.odtCreateTime, b.odtCreateTime))
            return "odtCreateTime";
        if (!DateReadBack(a.odtWhen, b.odtWhen))
            return "odtWhen";
    }
    return nullptr;
}

[[noreturn]] void Fail(const char* field, const CString& detail)
{
    std::fprintf(stderr, "a built document reads back another %s\n", field);
    tgfuzz::Fail("record round trip", detail);
}

void CheckRebuildsTo(const TongGaoData& data, const TongGaoData& expected, const CString& context)
{
    CString xml;
    Check(BuildTongGaoXml(data, xml) == S_OK, "a record does not build", context);
    TongGaoData back;
    Check(ParseTongGaoXml(back, xml) == S_OK, "a built document does not read", xml);
    if (const char* field = FirstDifference(expected, back, false))
        Fail(field, context + u"\nbuilt as\n" + xml);
}

void CheckRebuildsToTheSame(const TongGaoData& data, const CString& context)
{
    CheckRebuildsTo(data, data, context);
}

// What a string comes back as: the characters a document cannot carry
// (controls other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE and U+FFFF) each as U+FFFD.
std::u16string AsCarried(const std::u16string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += c;
            out += s[++i];
        } else if (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c < 0xFFFE)) {
            out += c;
        } else {
            out += u'\xFFFD';
        }
    }
    return out;
}

DateTimeValue DateFrom(tgfuzz::ByteReader& in)
{
    DateTimeValue dtv;
    const uint8_t kind = in.Byte();
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(100 + in.U32() % 9900);
    st.wMonth = static_cast<WORD>(1 + in.Byte() % 12);
    st.wDay = static_cast<WORD>(1 + in.Byte() % 28);
    st.wHour = static_cast<WORD>(in.Byte() % 24);
    st.wMinute = static_cast<WORD>(in.Byte() % 60);
    st.wSecond = static_cast<WORD>(in.Byte() % 60);
    DateTimeFromSystemTime(st, dtv);
    dtv.status = kind % 8 == 6 ? DateTimeValue::invalid : kind % 8 == 7 ? DateTimeValue::null : DateTimeValue::valid;
    return dtv;
}

void CheckMadeRecord(const uint8_t* data, size_t size)
{
    tgfuzz::ByteReader in(data, size);
    TongGaoData record;
    for (size_t i = 0; i < sizeof record.guidID; ++i)
        reinterpret_cast<uint8_t*>(&record.guidID)[i] = in.Byte();
    record.odtCreateTime = DateFrom(in);
    record.odtWhen = DateFrom(in);
    record.dwChildTaskType = in.U32();
    for (auto p : kNumbers)
        record.*p = static_cast<LONG>(in.U32());
    // The rest of the input, cut at U+001E, gives the strings.
    const std::u16string text = tgfuzz::FuzzText(in.Rest(), in.RestSize());
    TongGaoData expected = record;
    size_t start = 0;
    for (auto p : kStrings) {
        if (start > text.size())
            break;
        const size_t cut = text.find(u'\u001E', start);
        const std::u16string part =
            text.substr(start, cut == std::u16string::npos ? std::u16string::npos : cut - start);
        record.*p = CString(part);
        expected.*p = CString(AsCarried(part));
        start = cut == std::u16string::npos ? text.size() + 1 : cut + 1;
    }
    CheckRebuildsTo(record, expected, CString(u"a record made from the input"));
}

// A record away from the defaults, to see that a failed read leaves it alone.
TongGaoData Sentinel()
{
    TongGaoData data;
    data.guidID = GuidFromText(u"0123ABCD-4567-89EF-0123-456789ABCDEF");
    data.strTongGaoTitle = u"untouched";
    data.odtWhen.status = DateTimeValue::null;
    data.dwChildTaskType = 7;
    data.enumCatalogStatus = -5;
    return data;
}

// True when the text read as a document.
bool CheckText(const CString& text)
{
    const TongGaoData sentinel = Sentinel();
    TongGaoData data = sentinel;
    const HRESULT hr = ParseTongGaoXml(data, text);
    if (hr == -1) {
        if (const char* field = FirstDifference(sentinel, data, true)) {
            std::fprintf(stderr, "changed: %s\n", field);
            tgfuzz::Fail("a text that did not read changed the record", text);
        }
        return false;
    }
    Check(hr == S_OK, "reading failed after the document loaded", text);
    CheckRebuildsToTheSame(data, text);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An input that reads as no document is used as the bytes of a record.
    if (!CheckText(CString(tgfuzz::FuzzText(data, size))))
        CheckMadeRecord(data, size);
    return 0;
}
