#pragma once
// UTF-16 and the conversions between it and UTF-8. A high surrogate followed by a low one is
// one character; a surrogate without its partner is no text. Text that is not well-formed is
// carried with U+FFFD in place of each byte of UTF-8 (or unit of UTF-16) that starts no
// well-formed character, so a conversion never fails and never loses a character around it.

#include "workstation/text/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace workstation::text {

// The character at text[at] (at < text.size()): a surrogate pair takes two units, a lone
// surrogate none.
Decoded DecodeUtf16(std::u16string_view text, std::size_t at);

// The offset of the first lone surrogate; npos for well-formed UTF-16.
std::size_t FindInvalidUtf16(std::u16string_view text);

inline bool IsValidUtf16(std::u16string_view text)
{
    return FindInvalidUtf16(text) == std::u16string_view::npos;
}

// A surrogate or a value past U+10FFFF is written as U+FFFD.
void AppendUtf16(std::u16string& out, char32_t code);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace workstation::text
