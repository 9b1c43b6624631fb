/*
 * Checks clip GUID texts and makes new ones, both in a single canonical spelling, so that equal
 * GUIDs are also equal strings. The two functions share no state and do not call each other.
 */
#include "workstation/library/ClipGuid.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace workstation::library {

std::optional<std::string> NormalizeClipGuid(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // The character tests need a value in the unsigned char range; a negative char would be
        // undefined behaviour.
        const auto ch = static_cast<unsigned char>(out[i]);
        if (hyphenPlace) {
            if (ch != '-')
                return std::nullopt;
        } else {
            if (!std::isxdigit(ch))
                return std::nullopt;
            out[i] = static_cast<char>(std::toupper(ch));
        }
    }
    return out;
}

std::string NewClipGuid()
{
    // Drawn from the system's source each time: a generator's state would
    // be copied into a forked child and repeat there.
    std::random_device source;
    std::array<std::uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = source();
        for (size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    // Sets the version digit to 4 and, in byte 8, the two top variant bits to 10. For example,
    // 0xE7 becomes 0x47 here and would become 0xA7 there.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Two digits per byte put these hyphens at text positions 8, 13, 18 and 23, where
        // NormalizeClipGuid expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0f];
    }
    return out;
}

}  // namespace workstation::library
