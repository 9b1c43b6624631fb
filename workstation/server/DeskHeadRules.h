#pragma once
// What the desk server asks of a request's head beyond HTTP's syntax (which the parser holds
// it to): the bounds of size and lines, one plain Content-Length at most, and no transfer
// coding but chunked. Two lengths, or a coding the server does not take apart, would leave it
// open where this request ends and the next begins.

#include "workstation/server/DeskConnectionLimits.h"
#include "workstation/server/DeskRequest.h"

#include <cstddef>
#include <optional>

namespace workstation::server {

// headBytes: the head's size, the empty line included. std::nullopt when the head may go on;
// else 431 over the bounds, 400 for the rest.
std::optional<Refusal> CheckHeadRules(const DeskRequest& head, std::size_t headBytes,
                                      const DeskConnectionLimits& limits);

}  // namespace workstation::server
