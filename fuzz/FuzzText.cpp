// The text unit and the platform's conversions against ICU, on the input as UTF-8 bytes and
// as UTF-16LE code units:
//  - the input is UTF-8 (UTF-16) exactly when ICU converts it without a substitution, and the
//    first byte (unit) that starts no character is where ICU's own iteration first fails;
//  - UTF-8 converts to the UTF-16 ICU's UTF-8 converter gives when each byte it reports as
//    illegal is one U+FFFD, and valid UTF-8 to just what u_strFromUTF8WithSub gives;
//  - UTF-16 converts to the UTF-8 u_strToUTF8WithSub gives with U+FFFD for a lone surrogate;
//  - the platform's Utf8ToUtf16 and Utf16ToUtf8 give the same as the text unit.

#include "fuzz/FuzzInput.h"
#include "workstation/text/Utf16.h"
#include "workstation/text/Utf8.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

namespace text = workstation::text;

CString Hex(const void* data, size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<const uint8_t*>(data)[i];
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
        out += ' ';
    }
    return CString::FromUtf8(out);
}

// ICU reports the bytes of each illegal sequence together (a maximal subpart); the text unit
// writes U+FFFD once for each of them.
void ReplaceEachByte(const void*, UConverterToUnicodeArgs* args, const char*, int32_t length,
                     UConverterCallbackReason reason, UErrorCode* error)
{
    if (reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR && reason != UCNV_UNASSIGNED)
        return;
    *error = U_ZERO_ERROR;
    const std::u16string replacement(static_cast<size_t>(length), u'\uFFFD');
    ucnv_cbToUWriteUChars(args, replacement.data(), length, 0, error);
}

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

UConverter& Utf8Converter()
{
    static const std::unique_ptr<UConverter, ConverterClose> converter = [] {
        UErrorCode error = U_ZERO_ERROR;
        std::unique_ptr<UConverter, ConverterClose> opened(ucnv_open("UTF-8", &error));
        ucnv_setToUCallBack(opened.get(), ReplaceEachByte, nullptr, nullptr, nullptr, &error);
        if (U_FAILURE(error))
            tgfuzz::Fail("ICU's UTF-8 converter does not open");
        return opened;
    }();
    return *converter;
}

std::u16string IcuEachByteReplaced(std::string_view utf8)
{
    std::u16string out(utf8.size() * 2 + 1, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(&Utf8Converter(), out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                         static_cast<int32_t>(utf8.size()), &error);
    if (U_FAILURE(error))
        tgfuzz::Fail("ICU's UTF-8 converter failed", Hex(utf8.data(), utf8.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

size_t IcuFirstInvalidUtf8(std::string_view utf8)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return static_cast<size_t>(start);
    }
    return std::string_view::npos;
}

size_t IcuFirstInvalidUtf16(std::u16string_view utf16)
{
    const auto length = static_cast<int32_t>(utf16.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U16_NEXT(utf16.data(), i, length, c);
        if (U_IS_SURROGATE(c))
            return static_cast<size_t>(start);
    }
    return std::u16string_view::npos;
}

void CheckUtf8(std::string_view utf8)
{
    const CString detail = Hex(utf8.data(), utf8.size());
    std::u16string substituted(utf8.size() + 1, u'\0');
    int32_t length = 0, substitutions = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(substituted.data(), static_cast<int32_t>(substituted.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, &substitutions, &error);
    if (U_FAILURE(error))
        tgfuzz::Fail("u_strFromUTF8WithSub failed", detail);
    substituted.resize(static_cast<size_t>(length));

    const bool valid = text::IsValidUtf8(utf8);
    tgfuzz::Check(valid == (substitutions == 0), "UTF-8 validity differs from ICU's", detail);
    tgfuzz::Check(text::FindInvalidUtf8(utf8) == IcuFirstInvalidUtf8(utf8),
                  "the first invalid UTF-8 byte differs from ICU's", detail);

    const std::u16string converted = text::Utf8ToUtf16(utf8);
    if (valid)
        tgfuzz::Check(converted == substituted, "valid UTF-8 converts unlike u_strFromUTF8WithSub", detail);
    tgfuzz::Check(converted == IcuEachByteReplaced(utf8), "UTF-8 converts unlike ICU's converter", detail);
    tgfuzz::Check(Utf8ToUtf16(utf8) == converted, "the platform's Utf8ToUtf16 differs from the text unit's", detail);
}

void CheckUtf16(std::u16string_view utf16)
{
    const CString detail = Hex(utf16.data(), utf16.size() * 2);
    std::string substituted(utf16.size() * 3 + 1, '\0');
    int32_t length = 0, substitutions = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(substituted.data(), static_cast<int32_t>(substituted.size()), &length, utf16.data(),
                       static_cast<int32_t>(utf16.size()), 0xFFFD, &substitutions, &error);
    if (U_FAILURE(error))
        tgfuzz::Fail("u_strToUTF8WithSub failed", detail);
    substituted.resize(static_cast<size_t>(length));

    const bool valid = text::IsValidUtf16(utf16);
    tgfuzz::Check(valid == (substitutions == 0), "UTF-16 validity differs from ICU's", detail);
    tgfuzz::Check(text::FindInvalidUtf16(utf16) == IcuFirstInvalidUtf16(utf16),
                  "the first lone surrogate differs from ICU's", detail);

    const std::string converted = text::Utf16ToUtf8(utf16);
    tgfuzz::Check(converted == substituted, "UTF-16 converts unlike u_strToUTF8WithSub", detail);
    tgfuzz::Check(Utf16ToUtf8(utf16) == converted, "the platform's Utf16ToUtf8 differs from the text unit's", detail);
    if (valid)
        tgfuzz::Check(text::Utf8ToUtf16(converted) == utf16, "valid UTF-16 does not come back from UTF-8", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckUtf16(tgfuzz::DecodeUtf16Le(data, size));
    return 0;
}
