#pragma once
// One answer as a route makes it: status, fields and a body. The body is text the answer holds,
// text it shares (a cached list, sent without a copy), or a source the server pulls pieces from
// as the client takes them (a media file, a stream of unknown length).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::server {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

class DeskResponse {
public:
    // Writes the piece of the body at offset into the buffer, at most capacity bytes: the count
    // written, 0 at the end of a stream of unknown length, std::nullopt when it cannot go on
    // (the connection then closes).
    using Source = std::function<std::optional<std::size_t>(std::uint64_t offset, char* buffer, std::size_t capacity)>;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    int status = 200;
    // Close the connection after this answer.
    bool close = false;

    // Replaces every field of that name (in any case). A name or value with a line break is
    // not set at all.
    void SetHeader(std::string_view name, std::string value);
    void EraseHeader(std::string_view name);
    // The value of the field, or "" when there is none.
    std::string Header(std::string_view name) const;
    const Fields& Headers() const { return m_fields; }

    void SetContent(std::string body, std::string_view contentType);
    void SetContent(std::shared_ptr<const std::string> body, std::string_view contentType);
    // A body of that length, pulled from the source.
    void SetSource(std::uint64_t length, std::string_view contentType, Source source);
    // A body of unknown length, sent in chunks until the source gives 0.
    void SetChunkedSource(std::string_view contentType, Source source);

    // The body's text (held or shared); empty with a source.
    std::string_view Text() const { return m_shared ? std::string_view(*m_shared) : std::string_view(m_body); }
    bool HasBody() const { return !Text().empty() || m_source; }
    const Source& BodySource() const { return m_source; }
    // The source's length; std::nullopt for a chunked one.
    std::optional<std::uint64_t> SourceLength() const { return m_sourceLength; }

private:
    Fields m_fields;
    std::string m_body;
    std::shared_ptr<const std::string> m_shared;
    Source m_source;
    std::optional<std::uint64_t> m_sourceLength;
};

}  // namespace workstation::server
