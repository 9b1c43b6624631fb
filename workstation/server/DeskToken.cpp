/*
 * Makes random tokens as hex text and compares secrets without stopping at the first difference;
 * the two functions share no state.
 */
#include "workstation/server/DeskToken.h"

#include <sys/random.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace workstation::server {

namespace {

void FillRandom(std::byte* data, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        // getrandom may return fewer bytes than asked for, so each turn requests the rest behind
        // what is already filled; a call interrupted by a signal is simply repeated.
        const ssize_t got = getrandom(data + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace

std::string MakeDeskToken()
{
    std::array<std::byte, 16> bytes{};
    FillRandom(bytes.data(), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes.size() * 2);
    for (std::byte b : bytes) {
        const auto v = std::to_integer<unsigned>(b);
        // The high half comes first: the byte 0x3f becomes "3f".
        token.push_back(kHex[v >> 4]);
        token.push_back(kHex[v & 0xF]);
    }
    return token;
}

bool TokensEqual(std::string_view expected, std::string_view given)
{
    // An empty expected value matches nothing, not even an empty guess, so a secret that was never
    // set lets nobody in.
    if (expected.size() != given.size() || expected.empty())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    // Read through a volatile so the loop cannot be turned into an early-exit compare.
    volatile unsigned char result = diff;
    return result == 0;
}

}  // namespace workstation::server
