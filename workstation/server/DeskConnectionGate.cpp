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
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace workstation {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kListenKey = 0;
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

    void Loop();
    void AcceptAll();
    void Admit(int fd);
    void OnReadable(std::uint64_t serial);
    void Examine(Connection connection);
    void TakeBack();
    void SweepExpired();
    bool CloseOldestWaiting();
    void Forget(std::uint64_t serial);
    void Work();

    int m_listen;
    DeskConnectionLimits m_limits;
    DeskRequestServer m_serve;
    DeskBodyPermission m_mayHaveBody;

    int m_epoll = -1;
    int m_wake = -1;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_gateThread;
    std::vector<std::thread> m_workers;

    // The gate thread's own: connections waiting for a whole head, by serial.
    std::map<std::uint64_t, Connection> m_waiting;
    std::uint64_t m_nextSerial = 2;
    Clock::time_point m_lastSweep{};
    std::atomic<std::size_t> m_open{0};

    std::mutex m_mutex;  // guards the three below
    std::condition_variable m_ready;
    std::deque<Connection> m_heads;     // whole heads, for the workers
    std::vector<Connection> m_returned; // served, to wait for their next head
    std::set<int> m_busy;               // sockets the workers are serving
};

void DeskConnectionGate::Impl::Start()
{
    RaiseDescriptorLimit(m_limits.maxConnections + 64);
    fcntl(m_listen, F_SETFL, fcntl(m_listen, F_GETFL) | O_NONBLOCK);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll < 0 || m_wake < 0)
        throw std::system_error(errno, std::generic_category(), "epoll");
    epoll_event listenEvent{EPOLLIN, {.u64 = kListenKey}};
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &listenEvent);
    epoll_event wakeEvent{EPOLLIN, {.u64 = kWakeKey}};
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wakeEvent);
    m_running = true;
    for (std::size_t i = 0; i < std::max<std::size_t>(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { Work(); });
    m_gateThread = std::thread([this] { Loop(); });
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
    m_ready.notify_all();
    [[maybe_unused]] const ssize_t woken = write(m_wake, "\1\0\0\0\0\0\0\0", 8);
    m_gateThread.join();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    m_waiting.clear();
    m_heads.clear();
    m_returned.clear();
    close(m_listen);
    close(m_epoll);
    close(m_wake);
}

void DeskConnectionGate::Impl::Loop()
{
    std::vector<epoll_event> events(256);
    while (!m_stopping) {
        const int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                 static_cast<int>(kSweepInterval.count()));
        for (int i = 0; i < n && !m_stopping; ++i) {
            const std::uint64_t key = events[static_cast<std::size_t>(i)].data.u64;
            if (key == kListenKey)
                AcceptAll();
            else if (key == kWakeKey)
                TakeBack();
            else
                OnReadable(key);
        }
        if (Clock::now() - m_lastSweep >= kSweepInterval)
            SweepExpired();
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
        if ((errno == EMFILE || errno == ENFILE) && CloseOldestWaiting())
            continue;
        return;
    }
}

void DeskConnectionGate::Impl::Admit(int fd)
{
    if (m_open >= m_limits.maxConnections && !CloseOldestWaiting()) {
        close(fd);
        return;
    }
    int yes = 1;
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    auto connection = std::make_unique<DeskConnection>(fd, m_limits);
    connection->m_serial = m_nextSerial++;
    connection->m_headDeadline = Clock::now() + m_limits.headTimeout;
    epoll_event event{EPOLLIN, {.u64 = connection->m_serial}};
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    ++m_open;
    m_waiting.emplace(connection->m_serial, std::move(connection));
}

void DeskConnectionGate::Impl::OnReadable(std::uint64_t serial)
{
    const auto found = m_waiting.find(serial);
    if (found == m_waiting.end())
        return;
    DeskConnection& connection = *found->second;
    std::string& buffer = connection.m_buffer;
    // The head is refused as soon as it passes its bound, so the buffer stays within a chunk
    // of it; a connection that has sent nothing holds no buffer at all.
    char chunk[kReadChunk];
    const ssize_t got = recv(connection.Fd(), chunk, sizeof(chunk), 0);
    if (got <= 0) {
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            Forget(serial);
        return;
    }
    buffer.append(chunk, static_cast<std::size_t>(got));
    Connection taken = std::move(found->second);
    m_waiting.erase(found);
    Examine(std::move(taken));
}

// Decides on a connection out of the waiting table: back into it while its head is incomplete,
// closed after a refusal, or given to the workers.
void DeskConnectionGate::Impl::Examine(Connection connection)
{
    const HeadScan scan = ScanRequestHead(connection->m_buffer, m_limits.head);
    std::optional<HeadRefusal> refusal;
    if (scan.kind == HeadScan::Kind::Incomplete) {
        m_waiting.emplace(connection->m_serial, std::move(connection));
        return;
    }
    if (scan.kind == HeadScan::Kind::Refused)
        refusal = scan.refusal;
    else if (scan.head.HasBody())
        refusal = m_mayHaveBody(scan.head);
    connection->m_streamsBody = scan.kind == HeadScan::Kind::Complete && !m_limits.streamedBodyPath.empty() &&
                                scan.head.path == m_limits.streamedBodyPath;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection->Fd(), nullptr);
    if (refusal) {
        SendRefusal(connection->Fd(), *refusal);
        --m_open;
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_busy.insert(connection->Fd());
        m_heads.push_back(std::move(connection));
    }
    m_ready.notify_one();
}

void DeskConnectionGate::Impl::TakeBack()
{
    std::uint64_t count;
    [[maybe_unused]] const ssize_t drained = read(m_wake, &count, sizeof(count));
    std::vector<Connection> returned;
    {
        std::lock_guard lock(m_mutex);
        returned.swap(m_returned);
    }
    for (auto& connection : returned) {
        connection->m_headDeadline = Clock::now() + m_limits.headTimeout;
        epoll_event event{EPOLLIN, {.u64 = connection->m_serial}};
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection->Fd(), &event);
        // The client may have sent its next request along with the last one.
        if (connection->m_buffer.empty())
            m_waiting.emplace(connection->m_serial, std::move(connection));
        else
            Examine(std::move(connection));
    }
}

void DeskConnectionGate::Impl::SweepExpired()
{
    const auto now = Clock::now();
    m_lastSweep = now;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const auto next = std::next(it);
        if (it->second->m_headDeadline <= now)
            Forget(it->first);
        it = next;
    }
}

bool DeskConnectionGate::Impl::CloseOldestWaiting()
{
    const auto oldest = std::min_element(m_waiting.begin(), m_waiting.end(), [](const auto& a, const auto& b) {
        return a.second->m_headDeadline < b.second->m_headDeadline;
    });
    if (oldest == m_waiting.end())
        return false;
    Forget(oldest->first);
    return true;
}

void DeskConnectionGate::Impl::Forget(std::uint64_t serial)
{
    const auto found = m_waiting.find(serial);
    if (found == m_waiting.end())
        return;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, found->second->Fd(), nullptr);
    m_waiting.erase(found);
    --m_open;
}

void DeskConnectionGate::Impl::Work()
{
    while (true) {
        Connection connection;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_heads.empty(); });
            if (m_stopping)
                return;
            connection = std::move(m_heads.front());
            m_heads.pop_front();
        }
        connection->StartRequest();
        const bool keep = m_serve(*connection) && !m_stopping;
        connection->KeepUnread();
        {
            std::lock_guard lock(m_mutex);
            m_busy.erase(connection->Fd());
            if (keep)
                m_returned.push_back(std::move(connection));
        }
        if (keep) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t woken = write(m_wake, &one, sizeof(one));
        } else {
            connection.reset();
            --m_open;
        }
    }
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
