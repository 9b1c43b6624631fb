// GUID text: a text reads as a GUID exactly when it is the 36-character
// 8-4-4-4-12 form (either case), and then writes back as the same text in
// upper case; sixteen bytes of input as a GUID write a text of that form that
// reads back as the same GUID.

#include <cstring>

#include "fuzz/FuzzInput.h"
#include "tonggao/DateTimeText.h"

namespace {

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsGuidForm(const std::u16string& s)
{
    if (s.size() != 36)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? s[i] != u'-' : !IsHexDigit(s[i]))
            return false;
    }
    return true;
}

std::u16string Upper(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

void CheckTextToGuid(const std::u16string& text)
{
    const GUID guid = GuidFromText(CString(text));
    // The text is handed on as a terminated string, so it ends at its first NUL.
    const std::u16string seen = text.size() < 256 ? text.substr(0, text.find(u'\0')) : text;
    if (!IsGuidForm(seen)) {
        tgfuzz::Check(guid == GUID_NULL, "a text that is no GUID gave a GUID", CString(text));
        return;
    }
    tgfuzz::Check(GuidToText(guid).Str() == Upper(seen), "a GUID text does not write back the same", CString(text));
}

void CheckGuidToText(const uint8_t* data, size_t size)
{
    GUID guid = GUID_NULL;
    std::memcpy(&guid, data, size < sizeof guid ? size : sizeof guid);
    const CString text = GuidToText(guid);
    tgfuzz::Check(IsGuidForm(text.Str()) && text.Str() == Upper(text.Str()), "GUID text not in its form", text);
    tgfuzz::Check(GuidFromText(text) == guid, "GUID text does not read back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckTextToGuid(tgfuzz::FuzzText(data, size));
    CheckGuidToText(data, size);
    return 0;
}
