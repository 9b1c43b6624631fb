#pragma once
// The desk's keys for one run of tgedit, and everything the page is let in with.
//
// The printed token is only an introduction: the page proves the server knows it, then trades
// it (POST /api/session) for a session, an id and a key derived from the run's desk key. The
// page keeps that key where its scripts cannot read it out and signs each request with it
// (X-TG-Auth); what the browser fetches by itself (the video element, the thumbnail strip)
// carries a capability for that one file that expires within minutes, never the token.
//
// The desk key is new at every start, so whatever anyone saw while tgedit was away (a token, a
// signed request, a capability) is worth nothing afterwards. The previous run's key is known
// to the next one only to renew sessions: a page that signs POST /api/session with a session
// of the previous run gets one of this run, so an open page reconnects by itself.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace workstation::server {

// A session as the page gets it: its id and its key, both lower-case hex.
struct SessionGrant {
    std::string id;
    std::string key;
};

// What a signature covers: the request as it came, and the X-TG-Auth field.
struct SignedRequest {
    std::string_view method;
    std::string_view host;
    std::string_view target;  // the request line's target, "/path?query" as sent
    std::string_view auth;    // "SESSION.MILLISECONDS.NONCE.SIGNATURE"
};

class DeskSessionKeys {
public:
    // How far a signed request's time may be from the server's clock; its nonce is remembered
    // for twice as long, so no nonce is taken twice.
    static constexpr std::chrono::seconds kSignatureWindow{60};
    // How long a media capability lives.
    static constexpr std::chrono::seconds kCapabilityLifetime{15 * 60};

    // token: the printed one; key: the run's desk key (64 hex digits, anything else for a fresh
    // one); previousKey: the last run's, or empty.
    explicit DeskSessionKeys(std::string token, std::string key = {}, std::string previousKey = {});

    // 32 random bytes as 64 lower-case hex digits.
    static std::string MakeKey();
    // True for 64 lower-case hex digits.
    static bool IsKey(std::string_view text);

    const std::string& Token() const { return m_token; }
    const std::string& Key() const { return m_key; }

    SessionGrant NewSession() const;

    // A session of the previous run is renewed once and is unknown from then on.
    enum class Run { current, previous, unknown };
    Run RunOf(std::string_view sessionId) const;
    // Marks a session of the previous run renewed; false when it is not one (any more).
    bool Retire(std::string_view sessionId);
    // The session's key as raw bytes, of whichever run made it; empty for an unknown one.
    std::string SessionKey(std::string_view sessionId) const;
    // The key of a session of this run made from a desk key, as raw bytes (for a test that
    // plays the page of an earlier run).
    static std::string SessionKeyUnder(std::string_view deskKey, std::string_view sessionId);

    // HMAC-SHA256 over "nonce\nhost" in hex, with the token or a session's key: what the
    // server answers to show it holds the secret the page holds.
    static std::string Proof(std::string_view secret, std::string_view nonce, std::string_view host);

    // A signature of this run (or, with previousRun, of the last run's sessions too) that is
    // right, within the window and whose nonce was not taken before. Takes the nonce.
    bool Verify(const SignedRequest& request, bool previousRun);
    // The text a request's signature covers: method, host, target, time and nonce, a line each.
    static std::string SignedText(std::string_view method, std::string_view host, std::string_view target,
                                  std::string_view milliseconds, std::string_view nonce);
    // HMAC-SHA256 in lower-case hex.
    static std::string HexMac(std::string_view key, std::string_view text);

    // The capability for one kind of one clip's media until the expiry (Unix seconds).
    std::string Capability(std::string_view clip, std::string_view kind, std::int64_t expiry) const;
    bool CheckCapability(std::string_view clip, std::string_view kind, std::string_view expiry,
                         std::string_view capability) const;
    // The expiry a capability made now gets.
    static std::int64_t CapabilityExpiry();
    // The id a desk key's sessions start with.
    static std::string KeyId(std::string_view key);

private:
    bool TakeNonce(const std::string& nonce, std::chrono::steady_clock::time_point now);

    std::string m_token;
    std::string m_key;
    std::string m_previousKey;
    std::string m_keyId;
    std::string m_previousKeyId;
    mutable std::mutex m_mutex;
    // Nonces a burst of signed requests may leave behind before the old ones are swept.
    static constexpr std::size_t kNoncesBeforeSweep = 4096;
    std::map<std::string, std::chrono::steady_clock::time_point> m_nonces;  // nonce -> forgotten at
    std::size_t m_sweepAt = kNoncesBeforeSweep;
    std::set<std::string, std::less<>> m_retired;  // renewed sessions of the last run
};

}  // namespace workstation::server
