#include "workstation/text/JsonText.h"

#include "workstation/text/Utf16.h"
#include "workstation/text/Utf8.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace workstation::text {

namespace {

// The characters JSON must escape; false for every other one.
bool AppendEscape(std::string& out, char32_t c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    default:
        if (c >= 0x20)
            return false;
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        return true;
    }
}

bool PlainAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

void AppendChar(std::string& out, char32_t c)
{
    if (!AppendEscape(out, c))
        AppendUtf8(out, c);
}

}  // namespace

void JsonText::BeforeValue()
{
    if (m_bNeedComma)
        m_text += ',';
    m_bNeedComma = true;
}

JsonText& JsonText::BeginObject()
{
    BeforeValue();
    m_text += '{';
    m_bNeedComma = false;
    return *this;
}

JsonText& JsonText::EndObject()
{
    m_text += '}';
    m_bNeedComma = true;
    return *this;
}

JsonText& JsonText::BeginArray()
{
    BeforeValue();
    m_text += '[';
    m_bNeedComma = false;
    return *this;
}

JsonText& JsonText::EndArray()
{
    m_text += ']';
    m_bNeedComma = true;
    return *this;
}

JsonText& JsonText::Key(std::string_view name)
{
    String(name);
    m_text += ':';
    m_bNeedComma = false;
    return *this;
}

JsonText& JsonText::String(std::string_view utf8)
{
    BeforeValue();
    m_text += '"';
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (PlainAscii(c)) {
            // A run that needs no escape goes in at once (keys, numbers as text, ASCII text).
            std::size_t end = i + 1;
            while (end < utf8.size() && PlainAscii(static_cast<unsigned char>(utf8[end])))
                ++end;
            m_text.append(utf8.data() + i, end - i);
            i = end;
        } else if (c < 0x80) {
            AppendChar(m_text, c);
            ++i;
        } else if (const std::size_t length = DecodeUtf8(utf8, i).length) {
            m_text.append(utf8.data() + i, length);
            i += length;
        } else {
            AppendUtf8(m_text, kReplacementCharacter);
            ++i;
        }
    }
    m_text += '"';
    return *this;
}

JsonText& JsonText::String(std::u16string_view utf16)
{
    BeforeValue();
    m_text += '"';
    for (std::size_t i = 0; i < utf16.size();) {
        const Decoded c = DecodeUtf16(utf16, i);
        AppendChar(m_text, c.code);
        i += c.length == 0 ? 1 : c.length;
    }
    m_text += '"';
    return *this;
}

JsonText& JsonText::Number(std::int64_t value)
{
    BeforeValue();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    m_text.append(digits, result.ptr);
    return *this;
}

JsonText& JsonText::Bool(bool value)
{
    BeforeValue();
    m_text += value ? "true" : "false";
    return *this;
}

JsonText& JsonText::Null()
{
    BeforeValue();
    m_text += "null";
    return *this;
}

JsonText& JsonText::Raw(std::string_view json)
{
    BeforeValue();
    m_text += json;
    return *this;
}

}  // namespace workstation::text
