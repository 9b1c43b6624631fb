/*
 * Appends JSON piece by piece to one string, with a single flag deciding where commas go. Every
 * value, key and opening bracket passes through BeforeValue, which writes the comma owed by the
 * item before it. Both String overloads escape what JSON requires and put U+FFFD where the input
 * is malformed, one reading UTF-8 and the other UTF-16. Nesting is not tracked, so balanced calls
 * are up to the caller.
 */
#include "workstation/server/JsonText.h"

#include <charconv>

namespace workstation {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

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

// The length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t min = 0;
    // C0, C1 and F5 to FF never start a valid sequence, and a stray continuation byte (80 to BF)
    // is no lead either. min is the smallest code point that needs this length.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; min = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; min = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; min = 0x10000; }
    else return 0;
    if (i + length > text.size())
        return 0;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t c = lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past Unicode's end: E0 80 80 decodes to 0,
    // below its min of 0x800, and ED A0 80 decodes to 0xD800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void JsonText::BeforeValue()
{
    // One flag serves all depths, because closing a bracket sets it again: the closed object or
    // array is itself an item that the next one must be separated from.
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
    // The name is written as a string value, so it gets its comma and escapes there. Clearing the
    // flag after the colon keeps a comma from landing between key and value.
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
        } else if (const std::size_t length = Utf8SequenceLength(utf8, i)) {
            m_text.append(utf8.data() + i, length);
            i += length;
        } else {
            AppendUtf8(m_text, kReplacement);
            // Moves on by one byte only, so valid text after a broken sequence survives: E2 82 41
            // gives two U+FFFD and then "A".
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
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra ++i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendChar(m_text, c);
    }
    m_text += '"';
    return *this;
}

JsonText& JsonText::Number(std::int64_t value)
{
    BeforeValue();
    char digits[24];
    // The longest value, the minimum int64, takes 20 characters, so the buffer always suffices.
    // to_chars writes no terminator, hence the end pointer.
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
    // Only the comma is handled here; the text goes in unchecked, so it must be exactly one
    // complete JSON value.
    BeforeValue();
    m_text += json;
    return *this;
}

}  // namespace workstation
