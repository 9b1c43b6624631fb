#pragma once
// The secret that lets the page's own requests through: 128 random bits as 32 hex digits.

#include <string>
#include <string_view>

namespace workstation::server {

// 16 bytes from the kernel's CSPRNG, as 32 lower-case hex digits. Throws std::system_error
// when the kernel gives no randomness.
std::string MakeDeskToken();

// Compares in time that depends only on the lengths, so response timing tells nothing about
// how many leading characters of a guess were right.
bool TokensEqual(std::string_view expected, std::string_view given);

}  // namespace workstation::server
