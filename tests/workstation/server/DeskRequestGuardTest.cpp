#include "workstation/server/DeskRequestGuard.h"

#include <gtest/gtest.h>

#include <optional>

using workstation::server::DeskRequestGuard;
using workstation::server::RequestFacts;

namespace {

const std::string kToken = "00112233445566778899aabbccddeeff";

// An absent header is nullopt and differs from one sent empty: an empty origin is refused, while a
// missing one passes. The views point at string literals or at kToken, which outlive the table.
struct GuardCase {
    const char* what;
    const char* path;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> token;
    int status;  // 0: let through
    const char* error;
};

}  // namespace

TEST(DeskRequestGuard, HostThenOriginThenToken)
{
    const workstation::server::DeskRequestGuard guard(8123, kToken);
    const GuardCase cases[] = {
        {"own api request", "/api/state", "127.0.0.1:8123", std::nullopt, kToken, 0, ""},
        {"localhost name", "/api/state", "localhost:8123", "http://localhost:8123", kToken, 0, ""},
        {"names mixed", "/api/state", "LocalHost:8123", "http://127.0.0.1:8123", kToken, 0, ""},
        {"page file needs no token", "/desk.js", "127.0.0.1:8123", std::nullopt, std::nullopt, 0, ""},
        {"no host", "/desk.js", std::nullopt, std::nullopt, kToken, 403, "foreign host"},
        {"other port", "/api/state", "127.0.0.1:8124", std::nullopt, kToken, 403, "foreign host"},
        {"no port", "/api/state", "127.0.0.1", std::nullopt, kToken, 403, "foreign host"},
        {"rebound name", "/", "evil.example:8123", std::nullopt, kToken, 403, "foreign host"},
        {"name with suffix", "/", "127.0.0.1.evil:8123", std::nullopt, kToken, 403, "foreign host"},
        {"other loopback", "/", "127.0.0.2:8123", std::nullopt, kToken, 403, "foreign host"},
        {"port prefix", "/", "127.0.0.1:18123", std::nullopt, kToken, 403, "foreign host"},
        {"empty host", "/", "", std::nullopt, kToken, 403, "foreign host"},
        {"foreign origin", "/api/state", "127.0.0.1:8123", "http://evil.example", kToken, 403, "foreign origin"},
        {"origin on other port", "/", "127.0.0.1:8123", "http://127.0.0.1:9000", kToken, 403, "foreign origin"},
        {"https origin", "/", "127.0.0.1:8123", "https://127.0.0.1:8123", kToken, 403, "foreign origin"},
        {"null origin", "/", "127.0.0.1:8123", "null", kToken, 403, "foreign origin"},
        {"empty origin", "/", "127.0.0.1:8123", "", kToken, 403, "foreign origin"},
        {"origin with path", "/", "127.0.0.1:8123", "http://127.0.0.1:8123/", kToken, 403, "foreign origin"},
        {"no token", "/api/state", "127.0.0.1:8123", std::nullopt, std::nullopt, 401, "missing or wrong token"},
        {"wrong token", "/api/event", "127.0.0.1:8123", std::nullopt, "00112233445566778899aabbccddeefe", 401,
         "missing or wrong token"},
        {"short token", "/api/clips", "127.0.0.1:8123", std::nullopt, "0011", 401, "missing or wrong token"},
        {"api root", "/api", "127.0.0.1:8123", std::nullopt, std::nullopt, 401, "missing or wrong token"},
        {"foreign host wins over token", "/api/state", "evil:8123", std::nullopt, std::nullopt, 403, "foreign host"},
        {"not an api path", "/apidocs", "127.0.0.1:8123", std::nullopt, std::nullopt, 0, ""},
    };
    for (const GuardCase& c : cases) {
        const auto refusal = guard.Check(workstation::server::RequestFacts{c.path, c.host, c.origin, c.token});
        if (c.status == 0) {
            EXPECT_FALSE(refusal) << c.what << ": " << refusal->error;
        } else {
            ASSERT_TRUE(refusal) << c.what;
            EXPECT_EQ(refusal->status, c.status) << c.what;
            EXPECT_EQ(refusal->error, c.error) << c.what;
        }
    }
}

// A service worker's script is refused before anything else is looked at: even with the token
// on the desk's own host it would answer for the desk while tgedit is away.
TEST(DeskRequestGuard, AServiceWorkerIsRefusedFirst)
{
    const DeskRequestGuard guard(8123, kToken);
    for (const char* path : {"/", "/desk.js", "/api/state"}) {
        RequestFacts facts{path, "127.0.0.1:8123", std::nullopt, kToken};
        facts.serviceWorker = "script";
        const auto refusal = guard.Check(facts);
        ASSERT_TRUE(refusal) << path;
        EXPECT_EQ(refusal->status, 403) << path;
        EXPECT_EQ(refusal->error, "service workers are not allowed") << path;
    }
}
