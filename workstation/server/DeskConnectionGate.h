#pragma once
// The desk server's door: it accepts every connection on its own thread and keeps it, without a
// thread of its own, until a whole request head has come. Only then does one of a few workers
// serve that one request, and the connection waits again for the next. A connection that sends
// its head too slowly, too long a head, or nothing for too long is closed; when the number of
// connections reaches its bound, the one that has waited longest is closed to make room. So
// connections that crawl or idle cost a descriptor and a small buffer each, and never a worker
// that the page's own requests need.

#include "workstation/server/DeskRequestHead.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace workstation {

struct DeskConnectionLimits {
    RequestHeadLimits head;
    std::size_t maxConnections = 2048;
    // From accepting a connection, or from the end of its last answer, to the end of the next
    // request's head.
    std::chrono::milliseconds headTimeout{10000};
    // The time a worker waits for the rest of a request (its body), and for the client to take
    // each part of an answer.
    std::chrono::milliseconds readTimeout{10000};
    std::chrono::milliseconds writeTimeout{10000};
    std::size_t workers = 16;
    // Requests to this path (an upload) may take as long as their body keeps coming: every read
    // that brings bytes starts the read timeout again. Empty: none.
    std::string streamedBodyPath;
};

// One accepted connection while a worker serves it: the socket and what has been read from it
// and not yet consumed, the current request's head at its start.
class DeskConnection {
public:
    DeskConnection(int fd, const DeskConnectionLimits& limits) : m_fd(fd), m_limits(limits) {}
    ~DeskConnection();
    DeskConnection(const DeskConnection&) = delete;
    DeskConnection& operator=(const DeskConnection&) = delete;

    int Fd() const { return m_fd; }
    const DeskConnectionLimits& Limits() const { return m_limits; }

    // Reads what is buffered first, then the socket, waiting up to the read timeout since the
    // request was handed over. -1 on timeout, error or the peer's end.
    long Read(char* data, std::size_t size);
    // Sends everything, waiting up to the write timeout whenever the peer takes nothing.
    long Write(const char* data, std::size_t size);
    bool WaitReadable() const;
    bool WaitWritable() const;

    // The read timeout starts now.
    void StartRequest();
    // Drops what the last request consumed; the rest is the start of the next one.
    void KeepUnread();
    // Counts that many buffered bytes as read: a head the server has looked at already.
    void Skip(std::size_t bytes);

private:
    friend class DeskConnectionGate;  // its threads keep the buffer and the deadline

    std::string m_buffer;
    std::size_t m_consumed = 0;
    std::chrono::steady_clock::time_point m_headDeadline{};
    std::uint64_t m_serial = 0;
    bool m_streamsBody = false;
    int m_fd;
    const DeskConnectionLimits& m_limits;
    std::chrono::steady_clock::time_point m_readDeadline{};
};

// Serves the request whose head (scanned here) starts the connection's buffer; true to keep
// the connection.
using DeskRequestServer = std::function<bool(DeskConnection&, const RequestHead&)>;
// Why a request with this head may not send a body, or std::nullopt when it may. A refused
// request is answered at once, its body unread.
using DeskBodyPermission = std::function<std::optional<HeadRefusal>(const RequestHead&)>;

class DeskConnectionGate {
public:
    // Takes the listening socket (bound and listening, on any blocking mode).
    DeskConnectionGate(int listenFd, DeskConnectionLimits limits, DeskRequestServer serve,
                       DeskBodyPermission mayHaveBody);
    ~DeskConnectionGate();  // Stop()
    DeskConnectionGate(const DeskConnectionGate&) = delete;
    DeskConnectionGate& operator=(const DeskConnectionGate&) = delete;

    // Raises the limit of open descriptors as far as the bound on connections needs.
    void Start();
    // Closes the listening socket and every connection, and waits for the workers.
    void Stop();
    bool IsRunning() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace workstation
