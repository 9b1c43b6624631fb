// Date text: under each of several locales, any text either reads as a valid
// date within years 100 to 9999 or gives an invalid value of 0.0 or -1.0; a
// valid date, written in the document's form, reads back as the same date
// to the second. Calendar parts taken from the input that form a real date
// write a text that reads back as those parts.

#include <cmath>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/OleDate.h"
#include "tonggao/DateTimeText.h"

namespace {

const char16_t* const kWriterFormat = u"%Y-%m-%d %H:%M:%S";
const char* const kLocales[] = {"en_US.UTF-8", "zh_CN.UTF-8", "de_DE.UTF-8", "C"};

// Days of 100-01-01 and 9999-12-31; before 1899-12-30 the time of day counts away from zero.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958465.0;

bool SameToTheSecond(double a, double b)
{
    SYSTEMTIME sa = {}, sb = {};
    if (!VariantTimeToSystemTime(a, &sa) || !VariantTimeToSystemTime(b, &sb))
        return false;
    return sa.wYear == sb.wYear && sa.wMonth == sb.wMonth && sa.wDay == sb.wDay && sa.wHour == sb.wHour &&
           sa.wMinute == sb.wMinute && sa.wSecond == sb.wSecond;
}

void CheckWrittenReadsBack(const DateTimeValue& dtv, const CString& context)
{
    const CString written = DateTimeToText(dtv, kWriterFormat);
    DateTimeValue back;
    DateTimeFromText(written, back);
    tgfuzz::Check(back.status == DateTimeValue::valid, "a written date does not read back",
                  written + u" from " + context);
    tgfuzz::Check(DateTimeToText(back, kWriterFormat) == written && SameToTheSecond(back.date, dtv.date),
                  "a written date reads back as another", written + u" from " + context);
}

void CheckText(const CString& text)
{
    DateTimeValue dtv;
    DateTimeFromText(text, dtv);
    if (dtv.status != DateTimeValue::valid) {
        tgfuzz::Check(dtv.status == DateTimeValue::invalid && (dtv.date == 0.0 || dtv.date == -1.0),
                      "a failed date text gave an unexpected value", text);
        return;
    }
    tgfuzz::Check(std::isfinite(dtv.date) && std::trunc(dtv.date) >= kFirstDay && dtv.date < kLastDay + 1.0,
                  "a date text gave a date out of range", text);
    CheckWrittenReadsBack(dtv, text);
}

void CheckParts(tgfuzz::ByteReader in)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(100 + in.U32() % 9900);
    st.wMonth = static_cast<WORD>(1 + in.Byte() % 12);
    st.wDay = static_cast<WORD>(1 + in.Byte() % 31);
    st.wHour = static_cast<WORD>(in.Byte() % 24);
    st.wMinute = static_cast<WORD>(in.Byte() % 60);
    st.wSecond = static_cast<WORD>(in.Byte() % 60);
    DateTimeValue dtv;
    if (!DateTimeFromSystemTime(st, dtv))
        return;
    CheckWrittenReadsBack(dtv, CString(u"calendar parts"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString text(tgfuzz::FuzzText(data, size));
    for (const char* locale : kLocales) {
        setenv("LC_ALL", locale, 1);
        CheckText(text);
        CheckParts(tgfuzz::ByteReader(data, size));
    }
    return 0;
}
