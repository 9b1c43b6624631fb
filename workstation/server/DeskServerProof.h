#pragma once
// The server's proof that it holds the secret the page holds, without the secret leaving
// either side: the page sends a fresh nonce, the server answers HMAC-SHA256(secret, nonce and
// the Host it was asked as), and the page checks the answer before it sends anything signed.
// A program that took the port while tgedit was away cannot answer, and a program relaying to
// a tgedit on another port answers for the wrong host, so neither is ever sent a credential.
//
// The secret is the printed token on a page that has just been opened, and the session's key
// on a page that holds one (see DeskSessionKeys).

#include "workstation/server/DeskRouteTable.h"
#include "workstation/server/DeskSessionKeys.h"

#include <memory>
#include <string>
#include <string_view>

namespace workstation::server {

// Lower-case hex of HMAC-SHA256 with the secret as key over "nonce\nhost".
std::string DeskTokenProof(std::string_view secret, std::string_view nonce, std::string_view host);

// A nonce the server answers: 32 to 128 lower-case hex digits.
bool IsDeskProofNonce(std::string_view nonce);

// GET /api/proof?nonce=HEX answers {"proof": HEX} under the token; with &session=ID, under that
// session's key, and "renew": true when the session is of the previous run (401 with
// "session": "unknown" for a session this run does not know). The one API path that needs no
// credential.
inline constexpr const char* kDeskProofPath = "/api/proof";
// POST /api/session answers a new session {"session": ID, "key": HEX}: for the token, for a
// session of this run, or (the one route that takes them) for a session of the previous run,
// once: the renewed session is unknown from then on.
inline constexpr const char* kDeskSessionPath = "/api/session";
void RegisterDeskProofRoutes(DeskRouteTable& routes, std::shared_ptr<DeskSessionKeys> keys);

}  // namespace workstation::server
