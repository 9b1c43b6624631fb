/*
 * Derives session keys, proofs and media capabilities by HMAC-SHA256, and checks what comes back
 * without keeping a list of the sessions given out. A session id starts with the id of the desk
 * key it was made under, so RunOf can tell its run, and SessionKey computes the key again from the
 * id whenever Verify or a proof needs it. The state that changes is the nonces taken and the
 * previous run's sessions already renewed, both under m_mutex; the keys and their ids are set in
 * the constructor and read without the lock.
 */
#include "workstation/server/DeskSessionKeys.h"

#include "workstation/server/DeskToken.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace workstation::server {

namespace {

constexpr std::size_t kKeyDigits = 64;
constexpr std::size_t kKeyIdDigits = 16;
constexpr std::size_t kSessionRandomDigits = 32;
constexpr std::size_t kNonceDigits = 32;

bool IsLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Hex(const unsigned char* data, std::size_t size)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(kHex[data[i] >> 4]);
        hex.push_back(kHex[data[i] & 0xF]);
    }
    return hex;
}

// Raw HMAC-SHA256 of text under key.
std::string Mac(std::string_view key, std::string_view text)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &length);
    // The length is passed along because raw MAC bytes may contain zeros, which would cut a C
    // string short.
    return {reinterpret_cast<const char*>(mac), length};
}

std::vector<std::string_view> SplitDots(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        // Empty parts are kept: "a..b" gives three parts and an empty text gives one, so Verify
        // can count on exactly four parts meaning exactly three dots.
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos)
            return parts;
        text.remove_prefix(dot + 1);
    }
}

std::optional<std::int64_t> Digits(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared to refuse
    // "12x". It also reads a minus sign, hence the test for negative values.
    if (text.empty() || text.size() > 15 || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The members are initialised in the order the class declares them, and the later ones rely on it:
// m_previousKey is compared with m_key, and both ids are made from keys already in place. A
// previous key that is malformed or equal to the current one is dropped, and its empty id then
// tells RunOf that there is no previous run.
DeskSessionKeys::DeskSessionKeys(std::string token, std::string key, std::string previousKey)
    : m_token(std::move(token)),
      m_key(IsKey(key) ? std::move(key) : MakeKey()),
      m_previousKey(IsKey(previousKey) && previousKey != m_key ? std::move(previousKey) : std::string()),
      m_keyId(KeyId(m_key)),
      m_previousKeyId(m_previousKey.empty() ? std::string() : KeyId(m_previousKey))
{
}

std::string DeskSessionKeys::MakeKey()
{
    // Two tokens of 32 digits each make the 64 digits IsKey asks for.
    return MakeDeskToken() + MakeDeskToken();
}

bool DeskSessionKeys::IsKey(std::string_view text)
{
    return text.size() == kKeyDigits && IsLowerHex(text);
}

std::string DeskSessionKeys::HexMac(std::string_view key, std::string_view text)
{
    const std::string mac = Mac(key, text);
    return Hex(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

// Names the run a session belongs to without showing anything of its key.
std::string DeskSessionKeys::KeyId(std::string_view key)
{
    return HexMac(key, "key id").substr(0, kKeyIdDigits);
}

SessionGrant DeskSessionKeys::NewSession() const
{
    SessionGrant session;
    // 16 digits of key id and 32 random ones make the 48 that RunOf expects.
    session.id = m_keyId + MakeDeskToken();
    const std::string key = SessionKeyUnder(m_key, session.id);
    // The page gets the key as hex, but signatures and proofs use the 32 raw bytes as the HMAC
    // key, so the other side has to decode it first.
    session.key = Hex(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return session;
}

DeskSessionKeys::Run DeskSessionKeys::RunOf(std::string_view sessionId) const
{
    if (sessionId.size() != kKeyIdDigits + kSessionRandomDigits || !IsLowerHex(sessionId))
        return Run::unknown;
    const std::string_view keyId = sessionId.substr(0, kKeyIdDigits);
    if (TokensEqual(m_keyId, keyId))
        return Run::current;
    if (m_previousKeyId.empty() || !TokensEqual(m_previousKeyId, keyId))
        return Run::unknown;
    const std::lock_guard lock(m_mutex);
    return m_retired.contains(sessionId) ? Run::unknown : Run::previous;
}

bool DeskSessionKeys::Retire(std::string_view sessionId)
{
    // RunOf locks m_mutex itself, and a std::mutex cannot be locked twice by one thread, so the
    // lock below is taken only after it returns. Two callers may both get past this test; emplace
    // then reports true to the first alone, so one renewal wins.
    if (RunOf(sessionId) != Run::previous)
        return false;
    const std::lock_guard lock(m_mutex);
    return m_retired.emplace(sessionId).second;
}

std::string DeskSessionKeys::SessionKey(std::string_view sessionId) const
{
    switch (RunOf(sessionId)) {
    case Run::current: return SessionKeyUnder(m_key, sessionId);
    case Run::previous: return SessionKeyUnder(m_previousKey, sessionId);
    case Run::unknown: break;
    }
    return {};
}

std::string DeskSessionKeys::SessionKeyUnder(std::string_view deskKey, std::string_view sessionId)
{
    // The leading word keeps this text apart from the "key id" and "media" texts that are signed
    // with the same desk key, so a MAC made for one use does not fit another.
    return Mac(deskKey, "session\n" + std::string(sessionId));
}

std::string DeskSessionKeys::Proof(std::string_view secret, std::string_view nonce, std::string_view host)
{
    return HexMac(secret, std::string(nonce) + "\n" + std::string(host));
}

std::string DeskSessionKeys::SignedText(std::string_view method, std::string_view host, std::string_view target,
                                        std::string_view milliseconds, std::string_view nonce)
{
    std::string text;
    // Both sides must build the same bytes: GET, h:1, /a, 5 and ab become "GET\nh:1\n/a\n5\nab",
    // with no newline after the nonce.
    for (std::string_view part : {method, host, target, milliseconds})
        text.append(part).push_back('\n');
    return text.append(nonce);
}

bool DeskSessionKeys::Verify(const SignedRequest& request, bool previousRun)
{
    const auto parts = SplitDots(request.auth);
    if (parts.size() != 4)
        return false;
    const std::string_view id = parts[0], milliseconds = parts[1], nonce = parts[2], signature = parts[3];
    const Run run = RunOf(id);
    if (run == Run::unknown || (run == Run::previous && !previousRun))
        return false;
    const auto sent = Digits(milliseconds);
    const auto window = std::chrono::duration_cast<std::chrono::milliseconds>(kSignatureWindow).count();
    // With a window of 60 seconds, a time up to 60000 ms before or after the server's clock is
    // taken.
    if (!sent || *sent < NowMilliseconds() - window || *sent > NowMilliseconds() + window)
        return false;
    if (nonce.size() != kNonceDigits || !IsLowerHex(nonce))
        return false;
    const std::string expected =
        HexMac(SessionKey(id), SignedText(request.method, request.host, request.target, milliseconds, nonce));
    if (!TokensEqual(expected, signature))
        return false;
    // This comes last so that only a request with a right signature uses up its nonce. Taken
    // earlier, a forged request could fill m_nonces or make a genuine one fail as a repeat.
    return TakeNonce(std::string(nonce), std::chrono::steady_clock::now());
}

// A nonce is kept for twice the window, longer than any time a signature is taken for.
bool DeskSessionKeys::TakeNonce(const std::string& nonce, std::chrono::steady_clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    // If 5000 nonces survive a sweep, the next comes at 10000 entries; if 1000 survive, it comes
    // at 4096 again.
    if (m_nonces.size() >= m_sweepAt) {
        std::erase_if(m_nonces, [now](const auto& entry) { return entry.second <= now; });
        // Swept again only once as many have come again, so a burst costs no sweep a request.
        m_sweepAt = std::max(kNoncesBeforeSweep, 2 * m_nonces.size());
    }
    // A request dated 60 seconds ahead stays within the window for 120 seconds, hence the factor
    // of two. emplace leaves an existing entry alone and returns false, so a repeated nonce is
    // refused, whichever session sent it.
    return m_nonces.emplace(nonce, now + 2 * kSignatureWindow).second;
}

std::string DeskSessionKeys::Capability(std::string_view clip, std::string_view kind, std::int64_t expiry) const
{
    std::string text = "media\n";
    text.append(clip).append("\n").append(kind).append("\n").append(std::to_string(expiry));
    return HexMac(m_key, text);
}

bool DeskSessionKeys::CheckCapability(std::string_view clip, std::string_view kind, std::string_view expiry,
                                      std::string_view capability) const
{
    const auto until = Digits(expiry);
    const std::int64_t now = NowSeconds();
    // Even with a matching MAC, an expiry too far ahead is refused. With now at 1000 and a
    // lifetime of 900 seconds, 1000 to 1901 pass.
    if (!until || *until < now || *until > now + kCapabilityLifetime.count() + 1)
        return false;
    // The MAC is made again with this run's key, so a capability from the previous run does not
    // match.
    return TokensEqual(Capability(clip, kind, *until), capability);
}

std::int64_t DeskSessionKeys::CapabilityExpiry()
{
    return NowSeconds() + kCapabilityLifetime.count();
}

}  // namespace workstation::server
