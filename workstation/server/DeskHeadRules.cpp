/*
 * Holds a parsed request head to its size bounds first, then to its length and coding rules, and
 * returns the first refusal met.
 */
#include "workstation/server/DeskHeadRules.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>
#include "workstation/server/DeskConnectionLimits.h"
#include "workstation/server/DeskRequest.h"

namespace workstation::server {

namespace {

// Ignores case, so "Chunked" passes. The sizes are compared first because std::equal would
// otherwise run past the end of kChunked on a longer coding.
bool IsChunked(std::string_view coding)
{
    constexpr std::string_view kChunked = "chunked";
    return coding.size() == kChunked.size() &&
           std::equal(coding.begin(), coding.end(), kChunked.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::optional<Refusal> CheckHeadRules(const DeskRequest& head, std::size_t headBytes,
                                      const DeskConnectionLimits& limits)
{
    // A head exactly at either bound still passes.
    if (headBytes > limits.headBytes || head.FieldCount() > limits.headLines)
        return Refusal{431, "request header fields too large"};
    const std::size_t lengths = head.HeaderCount("Content-Length");
    // No length at all is fine; a single one must also yield a value from ContentLength.
    if (lengths > 1 || (lengths == 1 && !head.ContentLength()))
        return Refusal{400, "more than one Content-Length"};
    const auto codings = head.Values("Transfer-Encoding");
    // Two codings are refused even if both are chunked.
    if (!codings.empty() && (codings.size() > 1 || !IsChunked(codings.front())))
        return Refusal{400, "unsupported Transfer-Encoding"};
    return std::nullopt;
}

}  // namespace workstation::server
