#pragma once
// The page's events (POST /api/event) come a keystroke at a time while the user types. Those in
// the form the page sends them (HTTP/1.1, a Content-Length within the bound, nothing to
// negotiate) are read and answered here, straight from the connection: the HTTP library would
// read the head again a byte at a time, try the routes' patterns one by one, and write the
// answer's head and body apart. Every other request, malformed ones included, goes to the
// library, which answers it as before. Both give the same answers, with the same headers.

#include "workstation/server/DeskConnectionGate.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace workstation {

inline constexpr const char* kEventPath = "/api/event";
inline constexpr const char* kJsonType = "application/json; charset=utf-8";
// Every answer of the desk carries these: the page's address carries the token, and no
// request the page makes may repeat it.
inline constexpr std::pair<const char*, const char*> kDeskAnswerHeaders[] = {
    {"Cache-Control", "no-store"}, {"Referrer-Policy", "no-referrer"}};
// The error of an event whose body ended before its Content-Length.
inline constexpr const char* kIncompleteBody = "incomplete request body";

// An answer to an event: its status and its JSON text.
struct EventAnswer {
    int status = 200;
    std::string text;
};

// The length of the body when the request of this head is served by ServeEventDirectly, or
// std::nullopt when the HTTP library serves it.
std::optional<std::size_t> DirectEventBody(const RequestHead& head, std::size_t maxBodyBytes);

// Reads the event's body of that length after its head, answers it with answer(body), and
// writes the answer in one piece. False when the connection is to be closed: the client asked
// for it, the body did not come whole (answered 400), or the answer could not be sent.
bool ServeEventDirectly(DeskConnection& connection, const RequestHead& head, std::size_t bodyLength,
                        const std::function<EventAnswer(std::string_view)>& answer);

}  // namespace workstation
