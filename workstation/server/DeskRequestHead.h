#pragma once
// The head of one HTTP request (request line and header lines up to the empty line), looked at
// before any of it reaches the HTTP library: whether it is complete yet, whether it stays within
// the size and line bounds, and the few facts the server decides on before serving it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation {

struct RequestHeadLimits {
    std::size_t maxBytes = 16 * 1024;  // request line, header lines and the empty line
    std::size_t maxLines = 100;        // header lines, the request line not counted
};

struct RequestHead {
    std::size_t size = 0;  // bytes of the head, the empty line included
    std::string_view method;
    std::string_view path;  // the target up to '?'
    std::string_view version;  // "HTTP/1.1"
    std::vector<std::pair<std::string_view, std::string_view>> headers;  // value trimmed

    // The values of a header, named in any case.
    std::vector<std::string_view> Values(std::string_view name) const;
    // A body follows the head: a Content-Length other than zero, or a Transfer-Encoding.
    bool HasBody() const;
    // The client asks to close the connection after the answer (Connection: close).
    bool AsksToClose() const;
};

struct HeadRefusal {
    int status = 0;  // 400 malformed, 431 over the bounds
    std::string error;
};

struct HeadScan {
    enum class Kind { Incomplete, Complete, Refused } kind = Kind::Incomplete;
    RequestHead head;    // Complete: views into the scanned text
    HeadRefusal refusal; // Refused
};

// Looks for a whole head at the start of text. Incomplete while the empty line has not come and
// the bounds still hold; Refused as soon as they cannot hold, or for a head that the server will
// not serve in any case (a request line without three parts, a header line without a colon, a
// repeated Content-Length).
HeadScan ScanRequestHead(std::string_view text, const RequestHeadLimits& limits);

}  // namespace workstation
