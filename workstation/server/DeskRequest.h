#pragma once
// One request as a route sees it: method, path and query (decoded), the head's fields, and the
// body. The view borrows the head's text from the connection, which keeps it for as long as
// the route runs. A route that streams its body (an upload) reads it with ReadBody, a piece at
// a time as it comes; every other route finds it whole in Body().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::server {

// Why a request may not go on: its status and error text.
struct Refusal {
    int status = 0;
    std::string error;
};

class DeskRequest {
public:
    // Takes a piece of the body; false to take no more (the rest is still read and dropped).
    using BodySink = std::function<bool(const char* data, std::size_t size)>;
    // Feeds the whole body to the sink; false when it did not come whole.
    using BodyReader = std::function<bool(const BodySink&)>;

    DeskRequest() = default;
    // target: the request line's target, "/path?query".
    DeskRequest(std::string_view method, std::string_view target,
                std::vector<std::pair<std::string_view, std::string_view>> fields);

    const std::string& Method() const { return m_method; }
    // The target's path, %-escapes decoded.
    const std::string& Path() const { return m_path; }
    // The request line's target as it came, "/path?query".
    const std::string& Target() const { return m_target; }

    // The first value of a query parameter ("+" and %-escapes decoded), or "" when absent.
    std::string Param(std::string_view name) const;
    bool HasParam(std::string_view name) const { return ParamCount(name) > 0; }
    std::size_t ParamCount(std::string_view name) const;

    // Every value of a field, named in any case, in the order they came.
    std::vector<std::string_view> Values(std::string_view name) const;
    // The first value of a field, or "" when absent.
    std::string Header(std::string_view name) const;
    std::size_t HeaderCount(std::string_view name) const;
    std::size_t FieldCount() const { return m_fields.size(); }
    // The Content-Length the head declares, when it declares one.
    std::optional<std::uint64_t> ContentLength() const;

    // A part of the path that the route's pattern captured; 0 is the whole path.
    const std::string& Match(std::size_t index) const;
    void SetMatches(std::vector<std::string> matches) { m_matches = std::move(matches); }

    const std::string& Body() const { return m_body; }
    void SetBody(std::string body) { m_body = std::move(body); }
    // For a route that streams its body.
    bool ReadBody(const BodySink& sink) const { return m_reader && m_reader(sink); }
    void SetBodyReader(BodyReader reader) { m_reader = std::move(reader); }

    // "%2e%2E+" -> "..+", with plusAsSpace "..  "; an escape that is not one stays as it is.
    static std::string Decode(std::string_view text, bool plusAsSpace);

private:
    std::string m_method;
    std::string m_target;
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_params;
    std::vector<std::pair<std::string_view, std::string_view>> m_fields;
    std::vector<std::string> m_matches;
    std::string m_body;
    BodyReader m_reader;
};

}  // namespace workstation::server
