#pragma once
// The HTTP library's server without its own sockets and threads: routes are registered on it
// as usual, and DeskConnectionGate hands it one connection at a time to serve a request from.

#include "workstation/server/DeskConnectionGate.h"

#include <httplib.h>

namespace workstation {

class DeskHttpServer : public httplib::Server {
public:
    // Serves the request at the start of the connection's buffer; true when the connection
    // may carry another request.
    bool Serve(DeskConnection& connection);

    // The connection whose request this thread is serving, or nullptr. A route registered with
    // a content reader that it leaves unused may read the body from it itself, past the
    // library's bound on bodies: the library reads the head a byte at a time, so the body
    // starts at the connection's next byte.
    static DeskConnection* Serving();

    // Answers that stream (a chunked content provider) end when serving ends; the library
    // takes serving to have ended when it has no listening socket.
    void MarkServing(int listenFd) { svr_sock_ = listenFd; }
    void MarkStopped() { svr_sock_ = INVALID_SOCKET; }
};

}  // namespace workstation
