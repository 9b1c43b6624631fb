#pragma once
// The desk server's bounds on what one connection may cost it. A connection waits for its next
// request's head without a thread of its own; one that sends its head too slowly, too long a
// head, or nothing for too long is closed; when the number of connections reaches its bound,
// the one that has waited longest for a head is closed to make room. So connections that crawl
// or idle cost a descriptor and a small buffer each, and never a thread that the page's own
// requests need.

#include <chrono>
#include <cstddef>

namespace workstation::server {

struct DeskConnectionLimits {
    std::size_t headBytes = std::size_t{16} * 1024;  // request line, header lines and the empty line
    std::size_t headLines = 100;                     // header lines, the request line not counted
    std::size_t maxConnections = 2048;
    // From accepting a connection, or from the end of its last answer, to the end of the next
    // request's head.
    std::chrono::milliseconds headTimeout{10000};
    // For what a client still sends of a refused request's body, and for the client to take
    // each part of an answer. How long a body may take is its route's (DeskBodyPace).
    std::chrono::milliseconds readTimeout{10000};
    std::chrono::milliseconds writeTimeout{10000};
    // Threads that accept, read and write every connection, and run the routes that answer
    // on them (DeskRouteOptions::onIoThread).
    std::size_t ioThreads = 4;
    // Threads for the other routes, which may wait long (a long poll of the state, a query of
    // the library, an upload's body as it comes): they bound how many are served at once.
    std::size_t workers = 16;
    // Threads for the routes that read their bodies as they come (uploads): a sender holds one
    // for as long as its body keeps the route's pace, so they are apart from the workers.
    std::size_t bodyWorkers = 16;
};

}  // namespace workstation::server
