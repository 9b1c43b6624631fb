/*
 * Turns an error of the media library into an HTTP answer: its kind picks the status, its text
 * fills the body, and both are joined for callers that answer with an EventResult.
 */
#include "workstation/server/DeskLibraryFailure.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskBackend.h"

#include <string>

namespace workstation::server {

int LibraryFailureStatus(const library::LibraryError& error)
{
    // What the library holds cannot be read: trying again does not help.
    using Kind = library::LibraryError::Kind;
    const Kind kind = error.GetKind();
    if (kind == Kind::damaged || kind == Kind::notADatabase || kind == Kind::notALibrary ||
        kind == Kind::unsupportedVersion)
        return 500;
    // A kind not named above, one added later included, ends here as 503.
    return 503;
}

nlohmann::json LibraryFailureBody(const library::LibraryError& error)
{
    const std::string reason = error.what();
    return {{"error", "the media library failed: " + reason}, {"libraryFailure", reason}};
}

EventResult LibraryFailureAnswer(const library::LibraryError& error)
{
    return {LibraryFailureStatus(error), LibraryFailureBody(error), {}};
}

}  // namespace workstation::server
