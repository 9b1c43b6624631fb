#pragma once
// Who may talk to the desk server: only a page loaded from this server on the loopback address,
// and for the API only a request carrying the token.

#include "workstation/server/DeskRequest.h"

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
};

class DeskRequestGuard {
public:
    DeskRequestGuard(int port, std::string token);

    // std::nullopt when the request may proceed; otherwise the status and error text to answer.
    // Host is checked first, then Origin, then (for /api paths but the proof) the token.
    std::optional<Refusal> Check(const RequestFacts& request) const;

    static bool IsApiPath(std::string_view path);
    static bool NeedsToken(std::string_view path);

private:
    bool IsOwnAuthority(std::string_view authority) const;

    int m_port;
    std::string m_token;
};

}  // namespace workstation::server
