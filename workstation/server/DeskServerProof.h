#pragma once
// The server's proof that it holds the desk's token, without the token leaving either side: the
// page sends a fresh nonce, the server answers HMAC-SHA256(token, nonce), and the page checks
// the answer before it sends any request that carries the token. A program that took the port
// while tgedit was away cannot answer, and so never sees the token.

#include "workstation/server/DeskRouteTable.h"

#include <string>
#include <string_view>

namespace workstation::server {

// Lower-case hex of HMAC-SHA256 with the token as key over the nonce's bytes.
std::string DeskTokenProof(std::string_view token, std::string_view nonce);

// A nonce the server answers: 32 to 128 lower-case hex digits.
bool IsDeskProofNonce(std::string_view nonce);

// GET /api/proof?nonce=HEX answers {"proof": HEX}; the one API path that needs no token.
inline constexpr const char* kDeskProofPath = "/api/proof";
void RegisterDeskProofRoute(DeskRouteTable& routes, const std::string& token);

}  // namespace workstation::server
