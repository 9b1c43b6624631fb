#pragma once
// Case in the ASCII letters only, as protocol words (header names, host names, "close") are
// compared: no locale, and no byte past 0x7F matches any other.

#include <string_view>

namespace workstation::text {

constexpr char ToAsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace workstation::text
