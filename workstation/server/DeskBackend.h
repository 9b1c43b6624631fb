#pragma once
// The desk server's view of the application behind it. The server calls these from its own
// worker threads, possibly several at once; an implementation that touches windows must hand
// the work to the UI thread and wait for it there.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <utility>

namespace workstation {

// An event that has passed the server's schema check: `type` is a known event type, `action`
// is the chosen action for the types that have one (empty otherwise), and every field the type
// needs is present in `fields` with the right JSON type and range.
struct DeskEvent {
    std::string type;
    std::string action;
    nlohmann::json fields;
};

// The answer to an event: 200 with the new desk state, or an error status (404 for a window
// that does not exist, 409 for one that cannot take the event) with its text. An error must
// leave the desk unchanged.
struct EventResult {
    int status = 200;
    nlohmann::json body;

    static EventResult Ok(nlohmann::json state) { return {200, std::move(state)}; }
    static EventResult Error(int status, const std::string& text)
    {
        return {status, nlohmann::json{{"error", text}}};
    }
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
};

}  // namespace workstation
