#pragma once
// Requests signed as the page signs them (X-TG-Auth), for tests that play the page.

#include "workstation/server/DeskSessionKeys.h"
#include "workstation/server/DeskToken.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace workstation::test {

using server::DeskSessionKeys;
using server::MakeDeskToken;

// A session as the page holds it: its id and its raw key.
struct PageSession {
    std::string id;
    std::string key;
};

// A session of the run whose desk key this is, made as that run makes them.
inline PageSession SessionUnder(const std::string& deskKey)
{
    const std::string id = DeskSessionKeys::KeyId(deskKey) + MakeDeskToken();
    return {id, DeskSessionKeys::SessionKeyUnder(deskKey, id)};
}

inline std::int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The X-TG-Auth field for one request, sent at the given time (default now).
inline std::string AuthField(const PageSession& session, const std::string& method, const std::string& host,
                             const std::string& target, std::int64_t milliseconds = NowMilliseconds(),
                             const std::string& nonce = MakeDeskToken())
{
    const std::string time = std::to_string(milliseconds);
    return session.id + "." + time + "." + nonce + "." +
           DeskSessionKeys::HexMac(session.key, DeskSessionKeys::SignedText(method, host, target, time, nonce));
}

inline httplib::Headers Signed(const PageSession& session, const std::string& method, int port,
                               const std::string& target)
{
    return {{"X-TG-Auth", AuthField(session, method, "127.0.0.1:" + std::to_string(port), target)}};
}

}  // namespace workstation::test
