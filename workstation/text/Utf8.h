#pragma once
// UTF-8 as the workstation reads and writes it. A sequence is well-formed only in its shortest
// form and only for a Unicode scalar value: overlong forms, surrogates (U+D800 to U+DFFF) and
// code points past U+10FFFF are no UTF-8, nor is a sequence the text ends inside.

#include <cstddef>
#include <string>
#include <string_view>

namespace workstation::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One character read at a position of a text.
struct Decoded {
    char32_t code = kReplacementCharacter;
    std::size_t length = 0;  // the code units it took; 0 when no well-formed character starts there
};

// The character whose well-formed sequence starts at text[at] (at < text.size()).
Decoded DecodeUtf8(std::string_view text, std::size_t at);

// The offset of the first byte that starts no well-formed sequence; npos for UTF-8 text.
std::size_t FindInvalidUtf8(std::string_view text);

inline bool IsValidUtf8(std::string_view text)
{
    return FindInvalidUtf8(text) == std::string_view::npos;
}

// A surrogate or a value past U+10FFFF, which UTF-8 cannot hold, is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace workstation::text
