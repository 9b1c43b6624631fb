#include "workstation/server/DeskRequestGuard.h"

#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskServerProof.h"
#include "workstation/server/DeskToken.h"
#include "workstation/text/AsciiCase.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::server {

DeskRequestGuard::DeskRequestGuard(int port, std::string token) : m_port(port), m_token(std::move(token)) {}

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

std::optional<Refusal> DeskRequestGuard::Check(const RequestFacts& request) const
{
    if (!request.host || !IsOwnAuthority(*request.host))
        return Refusal{403, "foreign host"};
    if (request.origin) {
        constexpr std::string_view kScheme = "http://";
        const std::string_view origin = *request.origin;
        if (!origin.starts_with(kScheme) || !IsOwnAuthority(origin.substr(kScheme.size())))
            return Refusal{403, "foreign origin"};
    }
    if (NeedsToken(request.path) && (!request.token || !TokensEqual(m_token, *request.token)))
        return Refusal{401, "missing or wrong token"};
    return std::nullopt;
}

}  // namespace workstation::server
