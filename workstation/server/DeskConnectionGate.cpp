#include "workstation/server/DeskConnectionGate.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace workstation {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kWakeKey = 1;
constexpr std::size_t kReadChunk = 4096;
constexpr auto kSweepInterval = std::chrono::milliseconds(50);

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// True when the socket is ready for events within the time; false on timeout, and for writing
// also once the connection is shut or broken.
bool PollFor(int fd, short events, int milliseconds)
{
    pollfd p{fd, events, 0};
    int ready;
    do {
        ready = poll(&p, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    const short broken = (events & POLLOUT) ? (POLLERR | POLLHUP | POLLNVAL) : POLLNVAL;
    return ready > 0 && (p.revents & events) != 0 && (p.revents & broken) == 0;
}

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

// A refusal written the way the server's own answers are, sent without waiting: a client that
// takes nothing loses it, and the connection is closed after it in any case.
void SendRefusal(int fd, const HeadRefusal& refusal)
{
    std::string body = "{\"error\":\"" + refusal.error + "\"}";
    std::string answer = "HTTP/1.1 " + std::to_string(refusal.status) + " " +
                         ReasonPhrase(refusal.status) +
                         "\r\nContent-Type: application/json; charset=utf-8\r\n"
                         "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body;
    [[maybe_unused]] const ssize_t sent = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
}

void RaiseDescriptorLimit(std::size_t needed)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed)
        return;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

DeskConnection::~DeskConnection() { close(m_fd); }

void DeskConnection::StartRequest() { m_readDeadline = Clock::now() + m_limits.readTimeout; }

void DeskConnection::Skip(std::size_t bytes)
{
    m_consumed = std::min(m_buffer.size(), m_consumed + bytes);
}

void DeskConnection::KeepUnread()
{
    m_buffer.erase(0, m_consumed);
    m_consumed = 0;
}

long DeskConnection::Read(char* data, std::size_t size)
{
    if (m_consumed < m_buffer.size()) {
        const std::size_t n = std::min(size, m_buffer.size() - m_consumed);
        std::memcpy(data, m_buffer.data() + m_consumed, n);
        m_consumed += n;
        return static_cast<long>(n);
    }
    while (true) {
        const ssize_t got = recv(m_fd, data, size, 0);
        if (got > 0) {
            if (m_streamsBody)
                m_readDeadline = Clock::now() + m_limits.readTimeout;
            return got;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            return -1;
        if (errno == EAGAIN && !PollFor(m_fd, POLLIN, MillisecondsUntil(m_readDeadline)))
            return -1;
    }
}

long DeskConnection::Write(const char* data, std::size_t size)
{
    std::size_t sent = 0;
    const int wait = static_cast<int>(m_limits.writeTimeout.count());
    while (sent < size) {
        const ssize_t n = send(m_fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!PollFor(m_fd, POLLOUT, wait))
                return -1;
        } else {
            return -1;
        }
    }
    return static_cast<long>(sent);
}

bool DeskConnection::WaitReadable() const
{
    return m_consumed < m_buffer.size() ||
           PollFor(m_fd, POLLIN, MillisecondsUntil(m_readDeadline));
}

bool DeskConnection::WaitWritable() const
{
    return PollFor(m_fd, POLLOUT, static_cast<int>(m_limits.writeTimeout.count()));
}

// The gate thread accepts connections and closes those whose time is up; it never touches a
// request. Every connection waiting for its head is in one epoll set, armed for one event at a
// time, and the idle workers wait on that set themselves: the kernel wakes the worker that
// waited last, which reads what came, serves the request once its head is whole, and arms the
// connection again. No thread hands a request to another, and the next request of a page finds
// the worker that served the last one, its caches still warm.
class DeskConnectionGate::Impl {
public:
    Impl(int listenFd, DeskConnectionLimits limits, DeskRequestServer serve,
         DeskBodyPermission mayHaveBody)
        : m_listen(listenFd),
          m_limits(limits),
          m_serve(std::move(serve)),
          m_mayHaveBody(std::move(mayHaveBody))
    {
    }

    ~Impl() { Stop(); }

    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    using Connection = std::unique_ptr<DeskConnection>;

    void Guard();
    void AcceptAll();
    void Admit(int fd);
    void SweepExpired();
    bool CloseOldestWaitingLocked();
    void ForgetLocked(std::map<std::uint64_t, Connection>::iterator found);
    void Work();
    Connection TakeWaiting(std::uint64_t serial);
    void OnReadable(Connection connection);
    void Examine(Connection connection);
    bool MarkBusy(const DeskConnection& connection);
    void WaitForHead(Connection connection);
    void Close(Connection connection);

    int m_listen;
    DeskConnectionLimits m_limits;
    DeskRequestServer m_serve;
    DeskBodyPermission m_mayHaveBody;

    int m_epoll = -1;
    int m_wake = -1;  // readable from Stop() on: wakes the gate thread and every worker
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_gateThread;
    std::vector<std::thread> m_workers;
    std::uint64_t m_nextSerial = 2;  // the gate thread's own
    std::atomic<std::size_t> m_open{0};

    // Guards the two below, and every change of the epoll set: a connection leaves the set
    // before it is closed, so an event can never reach a descriptor the number of which was
    // given to a newer connection in between.
    std::mutex m_mutex;
    std::map<std::uint64_t, Connection> m_waiting;  // for a whole head, by serial
    std::set<int> m_busy;                           // sockets the workers are serving
};

void DeskConnectionGate::Impl::Start()
{
    RaiseDescriptorLimit(m_limits.maxConnections + 64);
    fcntl(m_listen, F_SETFL, fcntl(m_listen, F_GETFL) | O_NONBLOCK);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll < 0 || m_wake < 0)
        throw std::system_error(errno, std::generic_category(), "epoll");
    // Level-triggered and never read: once written, every waiting worker hears of it.
    epoll_event wakeEvent{EPOLLIN, {.u64 = kWakeKey}};
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wakeEvent);
    m_running = true;
    for (std::size_t i = 0; i < std::max<std::size_t>(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { Work(); });
    m_gateThread = std::thread([this] { Guard(); });
}

void DeskConnectionGate::Impl::Stop()
{
    if (!m_running.exchange(false))
        return;
    {
        // A worker waiting on its client, or writing to a stream, wakes at once; no worker
        // takes another connection.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (int fd : m_busy)
            shutdown(fd, SHUT_RDWR);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = write(m_wake, &one, sizeof(one));
    m_gateThread.join();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    m_waiting.clear();
    close(m_listen);
    close(m_epoll);
    close(m_wake);
}

void DeskConnectionGate::Impl::Guard()
{
    pollfd watched[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
    Clock::time_point lastSweep = Clock::now();
    while (!m_stopping) {
        const int n = poll(watched, 2, static_cast<int>(kSweepInterval.count()));
        if (m_stopping)
            break;
        if (n > 0 && (watched[0].revents & POLLIN))
            AcceptAll();
        if (Clock::now() - lastSweep >= kSweepInterval) {
            lastSweep = Clock::now();
            SweepExpired();
        }
    }
}

void DeskConnectionGate::Impl::AcceptAll()
{
    while (true) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // Out of descriptors: make room, or leave the rest in the queue until there is some.
        if (errno == EMFILE || errno == ENFILE) {
            std::lock_guard lock(m_mutex);
            if (CloseOldestWaitingLocked())
                continue;
        }
        return;
    }
}

void DeskConnectionGate::Impl::Admit(int fd)
{
    int yes = 1;
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    auto connection = std::make_unique<DeskConnection>(fd, m_limits);
    connection->m_serial = m_nextSerial++;
    std::lock_guard lock(m_mutex);
    if (m_open >= m_limits.maxConnections && !CloseOldestWaitingLocked())
        return;  // the connection closes
    ++m_open;
    connection->m_headDeadline = Clock::now() + m_limits.headTimeout;
    epoll_event event{EPOLLIN | EPOLLONESHOT, {.u64 = connection->m_serial}};
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    m_waiting.emplace(connection->m_serial, std::move(connection));
}

void DeskConnectionGate::Impl::SweepExpired()
{
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const auto next = std::next(it);
        if (it->second->m_headDeadline <= now)
            ForgetLocked(it);
        it = next;
    }
}

bool DeskConnectionGate::Impl::CloseOldestWaitingLocked()
{
    const auto oldest = std::min_element(m_waiting.begin(), m_waiting.end(), [](const auto& a, const auto& b) {
        return a.second->m_headDeadline < b.second->m_headDeadline;
    });
    if (oldest == m_waiting.end())
        return false;
    ForgetLocked(oldest);
    return true;
}

void DeskConnectionGate::Impl::ForgetLocked(std::map<std::uint64_t, Connection>::iterator found)
{
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, found->second->Fd(), nullptr);
    m_waiting.erase(found);
    --m_open;
}

void DeskConnectionGate::Impl::Work()
{
    while (!m_stopping) {
        epoll_event event{};
        // One event at a time: what a worker takes, it serves itself.
        const int n = epoll_wait(m_epoll, &event, 1, -1);
        if (n <= 0 || event.data.u64 == kWakeKey)
            continue;
        if (Connection connection = TakeWaiting(event.data.u64))
            OnReadable(std::move(connection));
    }
}

// The connection out of the waiting table, or nullptr when it was closed for its time since
// the event came.
DeskConnectionGate::Impl::Connection DeskConnectionGate::Impl::TakeWaiting(std::uint64_t serial)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_waiting.find(serial);
    if (found == m_waiting.end())
        return nullptr;
    Connection connection = std::move(found->second);
    m_waiting.erase(found);
    return connection;
}

void DeskConnectionGate::Impl::OnReadable(Connection connection)
{
    std::string& buffer = connection->m_buffer;
    // The head is refused as soon as it passes its bound, so the buffer stays within a chunk
    // of it; a connection that has sent nothing holds no buffer at all.
    char chunk[kReadChunk];
    const ssize_t got = recv(connection->Fd(), chunk, sizeof(chunk), 0);
    if (got <= 0) {
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            Close(std::move(connection));
        else
            WaitForHead(std::move(connection));
        return;
    }
    buffer.append(chunk, static_cast<std::size_t>(got));
    Examine(std::move(connection));
}

// Decides on a connection that has brought something: back to wait while its head is
// incomplete, closed after a refusal, or served by this worker.
void DeskConnectionGate::Impl::Examine(Connection connection)
{
    while (connection) {
        const HeadScan scan = ScanRequestHead(connection->m_buffer, m_limits.head);
        if (scan.kind == HeadScan::Kind::Incomplete) {
            WaitForHead(std::move(connection));
            return;
        }
        std::optional<HeadRefusal> refusal;
        if (scan.kind == HeadScan::Kind::Refused)
            refusal = scan.refusal;
        else if (scan.head.HasBody())
            refusal = m_mayHaveBody(scan.head);
        if (refusal) {
            SendRefusal(connection->Fd(), *refusal);
            Close(std::move(connection));
            return;
        }
        connection->m_streamsBody = !m_limits.streamedBodyPath.empty() && scan.head.path == m_limits.streamedBodyPath;
        if (!MarkBusy(*connection)) {
            Close(std::move(connection));
            return;
        }
        connection->StartRequest();
        const bool keep = m_serve(*connection, scan.head) && !m_stopping;
        connection->KeepUnread();
        {
            std::lock_guard lock(m_mutex);
            m_busy.erase(connection->Fd());
        }
        if (!keep) {
            Close(std::move(connection));
            return;
        }
        connection->m_headDeadline = Clock::now() + m_limits.headTimeout;
        // The client may have sent its next request along with the last one.
        if (connection->m_buffer.empty())
            WaitForHead(std::move(connection));
    }
}

// False once the gate stops: the connection is not served.
bool DeskConnectionGate::Impl::MarkBusy(const DeskConnection& connection)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return false;
    m_busy.insert(connection.Fd());
    return true;
}

// Back into the waiting table, armed for its next event; its head deadline stays as it was.
void DeskConnectionGate::Impl::WaitForHead(Connection connection)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        --m_open;
        return;
    }
    epoll_event event{EPOLLIN | EPOLLONESHOT, {.u64 = connection->m_serial}};
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection->Fd(), &event);
    m_waiting.emplace(connection->m_serial, std::move(connection));
}

void DeskConnectionGate::Impl::Close(Connection connection)
{
    // This worker holds the connection, so no other has its descriptor's number.
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection->Fd(), nullptr);
    connection.reset();
    --m_open;
}

DeskConnectionGate::DeskConnectionGate(int listenFd, DeskConnectionLimits limits,
                                       DeskRequestServer serve, DeskBodyPermission mayHaveBody)
    : m_impl(std::make_unique<Impl>(listenFd, limits, std::move(serve), std::move(mayHaveBody)))
{
}

DeskConnectionGate::~DeskConnectionGate() = default;

void DeskConnectionGate::Start() { m_impl->Start(); }
void DeskConnectionGate::Stop() { m_impl->Stop(); }
bool DeskConnectionGate::IsRunning() const { return m_impl->IsRunning(); }

}  // namespace workstation
