#include "workstation/text/Utf16.h"

#include "workstation/text/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace workstation::text {

namespace {

constexpr bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

Decoded DecodeUtf16(std::u16string_view text, std::size_t at)
{
    const char32_t unit = text[at];
    if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]))
        return {0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00), 2};
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
        return {};
    return {unit, 1};
}

std::size_t FindInvalidUtf16(std::u16string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = DecodeUtf16(text, at).length;
        if (length == 0)
            return at;
        at += length;
    }
    return std::u16string_view::npos;
}

void AppendUtf16(std::u16string& out, char32_t code)
{
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = kReplacementCharacter;
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Decoded c = DecodeUtf8(utf8, at);
        AppendUtf16(out, c.code);
        at += c.length == 0 ? 1 : c.length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size();) {
        const Decoded c = DecodeUtf16(utf16, at);
        AppendUtf8(out, c.code);
        at += c.length == 0 ? 1 : c.length;
    }
    return out;
}

}  // namespace workstation::text
