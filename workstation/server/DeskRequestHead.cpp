/*
 * Scans the bytes received so far for one request head and reports it incomplete, complete or
 * refused. Each call starts again from the first byte and keeps nothing between calls, so a caller
 * with more bytes passes the whole text again. The views in the result point into that text and
 * hold only while it does. The body and close questions are answered from the collected headers,
 * so they mean something only for a complete scan.
 */
#include "workstation/server/DeskRequestHead.h"

#include <algorithm>
#include <cctype>

namespace workstation {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A line ends at '\n'; a '\r' before it is not part of the line.
std::string_view WithoutCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

HeadScan Refused(int status, std::string error)
{
    HeadScan scan;
    scan.kind = HeadScan::Kind::Refused;
    scan.refusal = {status, std::move(error)};
    return scan;
}

HeadScan TooLarge() { return Refused(431, "request header fields too large"); }

bool ParseRequestLine(std::string_view line, RequestHead& head)
{
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    // With one space first equals last, so "GET /" fails; a leading space would leave the method
    // empty.
    if (first == std::string_view::npos || first == last || first == 0)
        return false;
    head.method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, last - first - 1);
    head.path = target.substr(0, target.find('?'));
    head.version = line.substr(last + 1);
    // Two adjacent spaces or a target that starts with '?' can leave no path.
    return !head.path.empty();
}

}  // namespace

std::vector<std::string_view> RequestHead::Values(std::string_view name) const
{
    std::vector<std::string_view> values;
    for (const auto& [key, value] : headers)
        if (EqualsIgnoringCase(key, name))
            values.push_back(value);
    return values;
}

bool RequestHead::HasBody() const
{
    if (!Values("Transfer-Encoding").empty())
        return true;
    const auto length = Values("Content-Length");
    // Any number of zeros means no body, and so does an empty value; the length is not parsed, so
    // no number is too large here.
    return !length.empty() && length.front().find_first_not_of('0') != std::string_view::npos;
}

bool RequestHead::AsksToClose() const
{
    for (const std::string_view value : Values("Connection"))
        if (EqualsIgnoringCase(value, "close"))
            return true;
    return false;
}

HeadScan ScanRequestHead(std::string_view text, const RequestHeadLimits& limits)
{
    HeadScan scan;
    RequestHead& head = scan.head;
    std::size_t lineStart = 0;
    std::size_t lines = 0;
    while (true) {
        const std::size_t end = text.find('\n', lineStart);
        // Without a line end the head needs at least one more byte, so text already at maxBytes is
        // refused; with the default bound a head of exactly 16384 bytes still passes.
        if (end == std::string_view::npos || end + 1 > limits.maxBytes)
            return text.size() >= limits.maxBytes ? TooLarge() : scan;
        const std::string_view line = WithoutCr(text.substr(lineStart, end - lineStart));
        lineStart = end + 1;
        if (lines == 0) {
            if (!ParseRequestLine(line, head))
                return Refused(400, "malformed request line");
        } else if (line.empty()) {
            break;
        } else {
            // The count includes the request line, so it equals the number of this header: with a
            // maximum of 100 the 101st is refused.
            if (lines > limits.maxLines)
                return TooLarge();
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0)
                return Refused(400, "malformed header line");
            head.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        }
        ++lines;
    }
    head.size = lineStart;
    // Two lengths leave it open where this request ends and the next begins.
    if (head.Values("Content-Length").size() > 1)
        return Refused(400, "more than one Content-Length");
    scan.kind = HeadScan::Kind::Complete;
    return scan;
}

}  // namespace workstation
