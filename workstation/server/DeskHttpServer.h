#pragma once
// HTTP/1.1 over Boost.Beast on a listening socket: connections are accepted, read and
// written asynchronously by a few I/O threads, within the bounds of DeskConnectionLimits (the
// parser's header and body limits, the stream's timeouts), and each request is answered by
// the route of a DeskRouteTable, on its I/O thread or on one of a pool of workers.
//
// Before a request's body is read, the server refuses what may not send it: a head that breaks
// the bounds or is malformed (400, 431), more than one Content-Length or a transfer coding
// other than chunked (400), what the admission check refuses (the guard), what the route's own
// check refuses, and a declared length past the route's bound (413). A refused request's body
// is never read into memory and the connection closes after the answer. A body that ends early
// is answered 400, one that passes the route's bound as it comes 413.
//
// A body must keep its route's pace (DeskBodyPace), or the connection closes: a sender cannot
// hold a connection and its route open with a byte now and then. A route that reads its body
// as it comes runs on a thread of its own kind, so no number of slow senders takes a thread
// from the page's other requests.

#include "workstation/server/DeskConnectionLimits.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace workstation::server {

class DeskHttpSession;

struct DeskHttpConfig {
    DeskConnectionLimits limits;
    // Every answer starts with these; a route may replace or drop them.
    DeskResponse::Fields answerHeaders;
    // Asked for every request once its head is whole, before its route is looked for;
    // hasBody: a body follows the head. None: every request goes on.
    std::function<std::optional<Refusal>(const DeskRequest&, bool hasBody)> admit;
    // Makes the answer of a route that threw. None: 500 with the exception's text.
    std::function<void(std::exception_ptr, DeskResponse&)> failed;
};

class DeskHttpServer {
public:
    DeskHttpServer(DeskRouteTable routes, DeskHttpConfig config);
    ~DeskHttpServer();  // Stop()
    DeskHttpServer(const DeskHttpServer&) = delete;
    DeskHttpServer& operator=(const DeskHttpServer&) = delete;

    // Takes the listening socket (bound and listening) and serves on it; raises the limit of
    // open descriptors as far as the bound on connections needs.
    void Start(int listenFd);
    // Closes the listening socket and every connection, and waits for the routes running.
    void Stop();
    bool IsRunning() const;

    // {"error": text} as every error answer is written.
    static void SetError(DeskResponse& response, int status, const std::string& text);

private:
    class Impl;
    friend class DeskHttpSession;  // one connection, which the Impl serves
    std::unique_ptr<Impl> m_impl;
};

}  // namespace workstation::server
