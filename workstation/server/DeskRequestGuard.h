#pragma once
// Who may talk to the desk server: only a page loaded from this server on the loopback address,
// never a service worker, and for the API only a request carrying the token or signed with a
// session's key (DeskSessionKeys).

#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskSessionKeys.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace workstation::server {

// What the guard needs from one request; a header that is absent is std::nullopt.
struct RequestFacts {
    std::string_view path;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> token;
    std::optional<std::string_view> auth;           // X-TG-Auth
    std::string_view method;                        // what a signature covers with the target
    std::string_view target;                        // "/path?query" as sent
    std::optional<std::string_view> serviceWorker;  // the Service-Worker field
};

class DeskRequestGuard {
public:
    DeskRequestGuard(int port, std::shared_ptr<DeskSessionKeys> keys);
    // With keys of a run of its own for the token.
    DeskRequestGuard(int port, std::string token);

    // std::nullopt when the request may proceed; otherwise the status and error text to answer.
    // A service worker's script is refused first, then Host is checked, then Origin, then (for
    // /api paths but the proof) the token or the signature.
    std::optional<Refusal> Check(const RequestFacts& request) const;

    static bool IsApiPath(std::string_view path);
    static bool NeedsToken(std::string_view path);

private:
    bool IsOwnAuthority(std::string_view authority) const;
    bool HasCredential(const RequestFacts& request) const;

    int m_port;
    std::shared_ptr<DeskSessionKeys> m_keys;
};

}  // namespace workstation::server
