#pragma once
// A kind of control as the desk shows and drives it: how its windows are told apart, what the
// window tree writes of it beyond the common members, and what it does with the events meant
// for its kind (events::Click for "button", events::Tab for "tab": the event's kFor). Every
// control event takes one path: the kind of the event's window, then that kind's take.

#include "platform/WinUser.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"
#include "workstation/text/JsonText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace workstation::desk {

// What to do on the UI thread, as the user's input would.
using DeskAction = std::function<void()>;
// A refusal that leaves the desk as it is, or the action.
using DeskVerdict = std::variant<server::EventResult, DeskAction>;

// An event meant for one kind of control.
template <class Event>
concept DeskControlEvent = requires
{
    Event::kFor;
};

struct DeskControlKind {
    std::string kind;  // "tab", "list", ...
    // Empty for the framework's own kinds, which the tree knows by their window class.
    std::function<bool(HWND)> matches;
    std::function<void(HWND, text::JsonText&)> describe;  // writes the kind's own members
    // The content kept out of the tree, as one JSON value, and its revision: the content is
    // read again only when the revision differs. Both empty: no content of its own.
    std::function<void(HWND, text::JsonText&)> content;
    std::function<std::uint64_t(HWND)> contentRevision;
    // Takes a checked event on a reachable window of the kind: refuses one the control could
    // not take now (a tab or row that is not there), else gives the action. Empty: the kind
    // takes no event.
    std::function<DeskVerdict(HWND, const server::DeskInput&)> take;
};

// A take for a kind whose one event is Event.
template <DeskControlEvent Event>
std::function<DeskVerdict(HWND, const server::DeskInput&)> Taking(DeskVerdict (*take)(HWND, const Event&))
{
    return [take](HWND hWnd, const server::DeskInput& input) -> DeskVerdict {
        if (const Event* event = std::get_if<Event>(&input))
            return take(hWnd, *event);
        return server::EventResult::Error(409, "window " + std::to_string(reinterpret_cast<std::uintptr_t>(hWnd)) +
                                                   " cannot take a " + std::string(server::DeskEventType(input)) +
                                                   " event");
    };
}

}  // namespace workstation::desk
