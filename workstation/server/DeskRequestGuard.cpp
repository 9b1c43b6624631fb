#include "workstation/server/DeskRequestGuard.h"

#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskServerProof.h"
#include "workstation/server/DeskSessionKeys.h"
#include "workstation/server/DeskToken.h"
#include "workstation/text/AsciiCase.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::server {

DeskRequestGuard::DeskRequestGuard(int port, std::shared_ptr<DeskSessionKeys> keys)
    : m_port(port), m_keys(std::move(keys))
{
}

DeskRequestGuard::DeskRequestGuard(int port, std::string token)
    : DeskRequestGuard(port, std::make_shared<DeskSessionKeys>(std::move(token)))
{
}

bool DeskRequestGuard::IsApiPath(std::string_view path)
{
    return path == "/api" || path.starts_with("/api/");
}

// The proof is asked for before the page shows the token to anyone, so it cannot need it.
bool DeskRequestGuard::NeedsToken(std::string_view path)
{
    return IsApiPath(path) && path != kDeskProofPath;
}

// "127.0.0.1:PORT" or "localhost:PORT", and nothing else: a page from any other name, even one
// that resolves here, is someone else's page.
bool DeskRequestGuard::IsOwnAuthority(std::string_view authority) const
{
    const std::string suffix = ":" + std::to_string(m_port);
    if (!authority.ends_with(suffix))
        return false;
    const std::string_view name = authority.substr(0, authority.size() - suffix.size());
    return name == "127.0.0.1" || text::EqualsIgnoringAsciiCase(name, "localhost");
}

// The token (scripts and tests), or a session's signature; a session of the previous run
// only to be given one of this run.
bool DeskRequestGuard::HasCredential(const RequestFacts& request) const
{
    if (request.token)
        return TokensEqual(m_keys->Token(), *request.token);
    if (!request.auth || !request.host)
        return false;
    return m_keys->Verify({request.method, *request.host, request.target, *request.auth},
                          request.path == kDeskSessionPath && request.method == "POST");
}

std::optional<Refusal> DeskRequestGuard::Check(const RequestFacts& request) const
{
    // A service worker would outlive the page and answer for the desk while tgedit is away.
    if (request.serviceWorker)
        return Refusal{403, "service workers are not allowed"};
    if (!request.host || !IsOwnAuthority(*request.host))
        return Refusal{403, "foreign host"};
    if (request.origin) {
        constexpr std::string_view kScheme = "http://";
        const std::string_view origin = *request.origin;
        if (!origin.starts_with(kScheme) || !IsOwnAuthority(origin.substr(kScheme.size())))
            return Refusal{403, "foreign origin"};
    }
    if (NeedsToken(request.path) && !HasCredential(request))
        return Refusal{401, "missing or wrong token"};
    return std::nullopt;
}

}  // namespace workstation::server
