// A request head as the desk server reads it off a connection, then the guard's verdict on it:
//  - the head scan never reads past its text; a whole head lies within the size and line
//    bounds, ends with an empty line, and scans the same from its own bytes alone; a refusal
//    is 400 or 431;
//  - the guard lets a request through only when its single Host is this server's own
//    (127.0.0.1 or localhost in any case, with the port), any single Origin is http:// and the
//    same, and, for an API path but the proof, its single token is the server's token exactly.
// The first byte picks whether the token line is the right one, so both sides are reached.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "workstation/server/DeskRequestGuard.h"
#include "workstation/server/DeskRequestHead.h"

namespace {

using workstation::DeskRequestGuard;
using workstation::HeadScan;
using workstation::RequestFacts;
using workstation::RequestHead;

constexpr int kPort = 8765;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

void Check(bool ok, const char* what, std::string_view text) {
    if (!ok) tgfuzz::Fail(what, CString::FromUtf8(std::string(text)));
}

std::optional<std::string_view> Single(const RequestHead& head, const char* name) {
    const auto values = head.Values(name);
    if (values.empty()) return std::nullopt;
    return values.size() > 1 ? std::string_view() : values.front();
}

bool IsOwn(std::string_view authority) {
    std::string lower(authority);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string port = ":" + std::to_string(kPort);
    return authority == "127.0.0.1" + port || lower == "localhost" + port;
}

void CheckGuard(const RequestHead& head, std::string_view text) {
    static const DeskRequestGuard guard(kPort, kToken);
    const auto host = Single(head, "Host");
    const auto origin = Single(head, "Origin");
    const auto token = Single(head, "X-TG-Token");
    const RequestFacts facts{head.path, host, origin, token};
    const bool passed = !guard.Check(facts).has_value();
    const bool own = host && IsOwn(*host) &&
                     (!origin || (origin->starts_with("http://") && IsOwn(origin->substr(7))));
    const bool api = (head.path == "/api" || head.path.starts_with("/api/")) && head.path != "/api/proof";
    const bool expected = own && (!api || (token && *token == kToken));
    Check(passed == expected, passed ? "the guard let a request through" : "the guard refused its own page", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        // Put the right token in front of whatever headers follow the request line.
        const std::size_t line = text.find('\n');
        if (line != std::string::npos) text.insert(line + 1, std::string("X-TG-Token: ") + kToken + "\r\n");
    }
    const workstation::RequestHeadLimits limits{512, 16};
    const HeadScan scan = workstation::ScanRequestHead(text, limits);
    switch (scan.kind) {
    case HeadScan::Kind::Incomplete:
        Check(text.size() < limits.maxBytes, "an incomplete head over the bound", text);
        break;
    case HeadScan::Kind::Refused:
        Check(scan.refusal.status == 400 || scan.refusal.status == 431, "an unexpected refusal", text);
        break;
    case HeadScan::Kind::Complete: {
        const RequestHead& head = scan.head;
        Check(head.size <= text.size() && head.size <= limits.maxBytes, "a head past its bound", text);
        Check(head.headers.size() <= limits.maxLines, "too many header lines", text);
        Check(text.compare(head.size - 1, 1, "\n") == 0, "a head not ended by a line", text);
        Check(!head.path.empty() && head.path.find('?') == std::string_view::npos, "a bad path", text);
        const std::string own = text.substr(0, head.size);
        const HeadScan again = workstation::ScanRequestHead(own, limits);
        Check(again.kind == HeadScan::Kind::Complete && again.head.size == head.size &&
                  again.head.headers == head.headers,
              "the head scans differently alone", text);
        CheckGuard(head, text);
        break;
    }
    }
    return 0;
}
