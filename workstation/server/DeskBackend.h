#pragma once
// The desk server's view of the application behind it. The server calls these from its own
// worker threads, possibly several at once; an implementation that touches windows must hand
// the work to the UI thread and wait for it there.
// The page protocol (events, state, answers): docs/desk-protocol.md.

#include "workstation/server/DeskEvents.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace workstation::server {

// The answer to an event: 200 with the new desk state, or an error status (404 for a window
// that does not exist, 409 for one that cannot take the event) with its text. An error must
// leave the desk unchanged. The body goes out as `text` when that is set (JSON text written
// straight away), else as `body`.
struct EventResult {
    int status = 200;
    nlohmann::json body;
    std::string text;

    static EventResult Ok(nlohmann::json state) { return {200, std::move(state), {}}; }
    static EventResult Text(int status, std::string json) { return {status, nullptr, std::move(json)}; }
    static EventResult Error(int status, const std::string& text)
    {
        return {status, nlohmann::json{{"error", text}}, {}};
    }
};

// What a page asks of the state: the revision it has drawn (0: the whole state) of which desk
// (a restarted tgedit is another desk), whether to wait until something changed after it, and
// the page's own name (for counting the pages).
struct DeskStateQuery {
    std::uint64_t since = 0;
    std::string desk;
    bool wait = false;
    std::string page;
};

// A page of the clip list: from offset, at most limit clips (none: all); or, when clips names
// any, only the rows of those clips that are in the library (for a list that a change naming
// them touched).
struct DeskClipsQuery {
    static constexpr std::size_t kMostNamed = 200;
    std::size_t offset = 0;
    std::optional<std::size_t> limit;
    std::vector<std::string> clips;  // canonical GUID texts
};

// The desk did not answer in time (its UI thread is busy or gone); answered as 503.
class DeskBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeskBackend {
public:
    virtual ~DeskBackend() = default;

    // Each may throw DeskBusyError.
    // The whole desk state (serial, windows, modal, clip adjust window, log, storyboard, ...).
    virtual nlohmann::json State() = 0;
    // {"clips": [...]} from the media library.
    virtual nlohmann::json Clips() = 0;
    // Acts on the event and answers once the UI thread is idle or waiting in a modal loop.
    virtual EventResult Handle(const DeskEvent& event) = 0;

    // The state as JSON text, as the query asks; by default the whole of State.
    virtual std::string StateText(const DeskStateQuery& query);
    // The clip list as JSON text, {"clips":[...],"total":N,"offset":N}; by default from Clips.
    // Shared, so that a cached list goes out without a copy.
    virtual std::shared_ptr<const std::string> ClipsText(const DeskClipsQuery& query);

    static std::string Dump(const nlohmann::json& value);
};

}  // namespace workstation::server
