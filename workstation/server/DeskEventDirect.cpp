/*
 * Answers event posts straight on the connection, without the HTTP library's request handling.
 * DirectEventBody decides from the head alone whether a request is plain enough, and its result is
 * the body length ServeEventDirectly needs to read the body, call the answer function and write
 * the response. The final bool tells whether the connection can carry another request.
 */
#include "workstation/server/DeskEventDirect.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace workstation {

namespace {

// The reason phrases of the statuses an event is answered with, as the HTTP library words them.
const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
    }
}

std::string AnswerText(const EventAnswer& answer, bool close)
{
    std::string text;
    text.reserve(256 + answer.text.size());
    text.append("HTTP/1.1 ").append(std::to_string(answer.status)).append(" ").append(ReasonPhrase(answer.status));
    text.append("\r\n");
    for (const auto& [name, value] : kDeskAnswerHeaders)
        text.append(name).append(": ").append(value).append("\r\n");
    if (close)
        text.append("Connection: close\r\n");
    else
        text.append("Keep-Alive: timeout=")
            .append(std::to_string(CPPHTTPLIB_KEEPALIVE_TIMEOUT_SECOND))
            .append(", max=")
            .append(std::to_string(CPPHTTPLIB_KEEPALIVE_MAX_COUNT))
            .append("\r\n");
    text.append("Content-Type: ").append(kJsonType).append("\r\n");
    text.append("Content-Length: ").append(std::to_string(answer.text.size())).append("\r\n\r\n");
    text.append(answer.text);
    return text;
}

bool SendAnswer(DeskConnection& connection, const EventAnswer& answer, bool close)
{
    const std::string text = AnswerText(answer, close);
    return connection.Write(text.data(), text.size()) == static_cast<long>(text.size());
}

}  // namespace

std::optional<std::size_t> DirectEventBody(const RequestHead& head, std::size_t maxBodyBytes)
{
    // A chunked body has no length up front, and a client sending Expect may hold its body back
    // for an interim answer.
    if (head.method != "POST" || head.path != kEventPath || head.version != "HTTP/1.1" ||
        !head.Values("Transfer-Encoding").empty() || !head.Values("Expect").empty())
        return std::nullopt;
    const auto values = head.Values("Content-Length");
    if (values.size() != 1)
        return std::nullopt;
    const std::string_view text = values.front();
    std::size_t length = 0;
    // The whole value must be digits: "12a" stops at the a and is turned down, as is an empty or
    // overflowing value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size() || length > maxBodyBytes)
        return std::nullopt;
    return length;
}

bool ServeEventDirectly(DeskConnection& connection, const RequestHead& head, std::size_t bodyLength,
                        const std::function<EventAnswer(std::string_view)>& answer)
{
    // The buffer still begins with the head, which the first read would otherwise return as body.
    connection.Skip(head.size);
    std::string body(bodyLength, '\0');
    // A read may bring only part: of 10 bytes with 4 buffered, the second read asks for at most 6,
    // leaving a following request's bytes unread.
    for (std::size_t got = 0; got < bodyLength;) {
        const long n = connection.Read(body.data() + got, bodyLength - got);
        if (n <= 0) {
            SendAnswer(connection, {400, nlohmann::json{{"error", kIncompleteBody}}.dump()}, true);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    const bool close = head.AsksToClose();
    // The answer is written before close is looked at, so a client that asked to close still gets
    // it.
    return SendAnswer(connection, answer(body), close) && !close;
}

}  // namespace workstation
