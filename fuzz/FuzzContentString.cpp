// Content strings:
//  - any text reads without harm; a text read whole formats back to itself
//    (the text "0:" aside, which reads as the empty array); the strings of any
//    text, whole or damaged, format into a text that reads whole as the same
//    strings;
//  - an array made from the input (its text cut at U+001E) formats into a
//    text that reads whole as the same array, and every cut of that text
//    reads as damaged and gives a leading part of the array.

#include "fuzz/FuzzInput.h"
#include "host/KXResData.h"

namespace {

bool SameStrings(const CStringArray& a, const CStringArray& b, int count)
{
    if (a.GetSize() < count || b.GetSize() < count)
        return false;
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool SameArrays(const CStringArray& a, const CStringArray& b)
{
    return a.GetSize() == b.GetSize() && SameStrings(a, b, a.GetSize());
}

void CheckReadsWhole(CStringArray& arr, const CString& context)
{
    CString text = KXEFormatContentString(arr);
    CStringArray back;
    tgfuzz::Check(KXEParseContentString(text, back) == 0, "a formatted text reads as damaged", context);
    tgfuzz::Check(SameArrays(arr, back), "a formatted text reads as other strings", context);
}

void CheckAnyText(const std::u16string& raw)
{
    CString text(raw);
    CStringArray arr;
    arr.Add(u"left over");
    const LONG result = KXEParseContentString(text, arr);
    tgfuzz::Check(result == 0 || result == -1, "an unexpected result", text);
    if (result == 0 && raw != u"0:")
        tgfuzz::Check(KXEFormatContentString(arr) == text, "a text read whole formats to another", text);
    if (raw.empty())
        tgfuzz::Check(result == 0 && arr.GetSize() == 0, "the empty text is not the empty array");
    CheckReadsWhole(arr, text);
}

void CheckArray(const std::u16string& raw)
{
    CStringArray arr;
    size_t start = 0;
    if (!raw.empty()) {
        for (;;) {
            const size_t cut = raw.find(u'\u001E', start);
            arr.Add(CString(raw.substr(start, cut == std::u16string::npos ? std::u16string::npos : cut - start)));
            if (cut == std::u16string::npos)
                break;
            start = cut + 1;
        }
    }
    CheckReadsWhole(arr, CString(raw));
    const CString whole = KXEFormatContentString(arr);
    // A few cuts spread over the text, the last character included.
    const int length = whole.GetLength();
    for (int step = 1; step <= 8 && length > 0; ++step) {
        CString cut = whole.Left(length - 1 - (length - 1) * (step - 1) / 8);
        if (cut.IsEmpty())
            continue;
        CStringArray part;
        tgfuzz::Check(KXEParseContentString(cut, part) == -1, "a cut text reads whole", cut);
        tgfuzz::Check(part.GetSize() < arr.GetSize() && SameStrings(part, arr, part.GetSize()),
                      "a cut text gives other strings", cut);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = tgfuzz::FuzzText(data, size);
    CheckAnyText(text);
    CheckArray(text);
    return 0;
}
