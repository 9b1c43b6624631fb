// A request head as the desk server reads it off a connection, then the guard's verdict on it:
//  - Beast's parser, with the server's bounds, never reads past its text; a whole head that
//    keeps the server's rules lies within the size and line bounds, ends with an empty line,
//    and parses the same from its own bytes alone; a refusal is 400 or 431;
//  - the guard lets a request through only when its single Host is this server's own
//    (127.0.0.1 or localhost in any case, with the port), any single Origin is http:// and the
//    same, and, for an API path but the proof, its single token is the server's token exactly.
// The first byte picks whether the token line is the right one, so both sides are reached.

#include <boost/beast/http.hpp>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "workstation/server/DeskHeadRules.h"
#include "workstation/server/DeskRequestGuard.h"

namespace {

namespace http = boost::beast::http;
using workstation::server::DeskRequest;
using workstation::server::DeskRequestGuard;
using workstation::server::RequestFacts;

constexpr int kPort = 8765;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

void Check(bool ok, const char* what, std::string_view text)
{
    if (!ok)
        tgfuzz::Fail(what, CString::FromUtf8(std::string(text)));
}

std::optional<std::string_view> Single(const DeskRequest& head, const char* name)
{
    const auto values = head.Values(name);
    if (values.empty())
        return std::nullopt;
    return values.size() > 1 ? std::string_view() : values.front();
}

bool IsOwn(std::string_view authority)
{
    std::string lower(authority);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string port = ":" + std::to_string(kPort);
    return authority == "127.0.0.1" + port || lower == "localhost" + port;
}

void CheckGuard(const DeskRequest& head, std::string_view text)
{
    static const DeskRequestGuard guard(kPort, kToken);
    const auto host = Single(head, "Host");
    const auto origin = Single(head, "Origin");
    const auto token = Single(head, "X-TG-Token");
    const RequestFacts facts{head.Path(), host, origin, token};
    const bool passed = !guard.Check(facts).has_value();
    const bool own = host && IsOwn(*host) && (!origin || (origin->starts_with("http://") && IsOwn(origin->substr(7))));
    const std::string_view path = head.Path();
    const bool api = (path == "/api" || path.starts_with("/api/")) && path != "/api/proof";
    const bool expected = own && (!api || (token && *token == kToken));
    Check(passed == expected, passed ? "the guard let a request through" : "the guard refused its own page", text);
}

// The head parsed as the server parses it: the bytes it took (0 while incomplete or refused),
// and the parser holding the head.
struct Parsed {
    boost::beast::error_code ec;
    std::size_t used = 0;
    std::unique_ptr<http::request_parser<http::empty_body>> parser;
};

Parsed Parse(std::string_view text, std::size_t headBytes)
{
    Parsed parsed;
    parsed.parser = std::make_unique<http::request_parser<http::empty_body>>();
    parsed.parser->header_limit(static_cast<std::uint32_t>(headBytes));
    parsed.parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    // As a connection brings it: the parser is handed what has come and not yet been taken.
    while (!parsed.parser->is_header_done()) {
        const std::size_t used =
            parsed.parser->put(boost::asio::buffer(text.data() + parsed.used, text.size() - parsed.used), parsed.ec);
        parsed.used += used;
        if (parsed.ec || used == 0)
            break;
    }
    return parsed;
}

DeskRequest RequestOf(const http::request_parser<http::empty_body>& parser)
{
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    for (const auto& field : parser.get())
        fields.emplace_back(field.name_string(), field.value());
    return DeskRequest(parser.get().method_string(), parser.get().target(), std::move(fields));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        // Put the right token in front of whatever headers follow the request line.
        const std::size_t line = text.find('\n');
        if (line != std::string::npos)
            text.insert(line + 1, std::string("X-TG-Token: ") + kToken + "\r\n");
    }
    workstation::server::DeskConnectionLimits limits;
    limits.headBytes = 512;
    limits.headLines = 16;
    const Parsed parsed = Parse(text, limits.headBytes);
    if (!parsed.parser->is_header_done()) {
        // Incomplete, or refused (431 past the bound, 400 for the rest); the parser holds the
        // request line and the header lines each to the bound, so it waits for no more.
        if (!parsed.ec || parsed.ec == http::error::need_more)
            Check(text.size() < 2 * limits.headBytes, "an incomplete head over the bound", text);
        return 0;
    }
    Check(parsed.used <= text.size(), "a head past its text", text);
    Check(text.compare(parsed.used - 1, 1, "\n") == 0, "a head not ended by a line", text);
    const DeskRequest head = RequestOf(*parsed.parser);
    if (auto refusal = workstation::server::CheckHeadRules(head, parsed.used, limits)) {
        Check(refusal->status == 400 || refusal->status == 431, "an unexpected refusal", text);
        return 0;
    }
    Check(parsed.used <= limits.headBytes, "a head past its bound", text);
    Check(head.FieldCount() <= limits.headLines, "too many header lines", text);
    const std::string own = text.substr(0, parsed.used);
    const Parsed again = Parse(own, limits.headBytes);
    Check(!again.ec && again.used == parsed.used && again.parser->get().target() == parsed.parser->get().target() &&
              RequestOf(*again.parser).FieldCount() == head.FieldCount(),
          "the head parses differently alone", text);
    CheckGuard(head, text);
    return 0;
}
