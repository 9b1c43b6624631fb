#pragma once
// Raw loopback sockets speaking MOS for the device's tests: a client of the device's ports, and
// a listener on a free port where the device connects as it would to the NCS, which records
// every message and answers it as the NCS does (a heartbeat with a heartbeat, anything else with
// an ACK carrying its messageID).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CString.h"
#include "workstation/LoopbackSocket.h"
#include "workstation/mos/MosFraming.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosXml.h"

namespace moswire {

using loopback::Connect;
using loopback::SendAll;

using namespace std::chrono_literals;

inline std::string Bytes(const std::string& utf8)
{
    return workstation::mos::Utf16BeBytes(Utf8ToUtf16(utf8));
}

// A whole message in UTF-8, for the tests to look into.
inline std::string Text(const std::u16string& message)
{
    return Utf16ToUtf8(message);
}

// A connection to one of the device's ports that reads whole messages.
class Client {
public:
    explicit Client(int port) : m_fd(Connect(port)) {}
    ~Client()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::string& bytes) { return SendAll(m_fd, bytes); }
    bool SendText(const std::string& utf8) { return Send(Bytes(utf8)); }

    // The next message, or nullopt when none came in time or the device closed the connection.
    std::optional<std::string> Read(std::chrono::milliseconds within = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (m_messages.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            std::uint8_t buffer[8192];
            const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_bClosed = true;
                return std::nullopt;
            }
            std::vector<std::u16string> messages;
            m_reader.Feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)), messages);
            for (auto& message : messages)
                m_messages.push_back(Text(message));
        }
        std::string first = std::move(m_messages.front());
        m_messages.erase(m_messages.begin());
        return first;
    }

    // Whether the device closed the connection (reads to the end, waiting up to within).
    bool ClosedByDevice(std::chrono::milliseconds within = 5s)
    {
        while (!m_bClosed) {
            if (!Read(within) && !m_bClosed)
                return false;
        }
        return true;
    }

private:
    int m_fd;
    workstation::mos::MosFrameReader m_reader{1 << 26};
    std::vector<std::string> m_messages;
    bool m_bClosed = false;
};

// A message's element of that name (the first, at any depth), parsed.
inline std::optional<workstation::mos::MosElement> Find(const std::string& message, const std::string& name)
{
    auto parsed = workstation::mos::ParseMosXml(Utf8ToUtf16(message));
    if (!parsed.ok)
        return std::nullopt;
    std::function<const workstation::mos::MosElement*(const workstation::mos::MosElement&)> search =
        [&](const workstation::mos::MosElement& element) -> const workstation::mos::MosElement* {
        if (element.name == name)
            return &element;
        for (const auto& child : element.children)
            if (const auto* found = search(child))
                return found;
        return nullptr;
    };
    if (const auto* found = search(parsed.root))
        return *found;
    return std::nullopt;
}

// Where the device connects as to the NCS's lower and upper ports.
class NcsPorts {
public:
    NcsPorts()
    {
        m_lower = Listen(m_lowerPort);
        m_upper = Listen(m_upperPort);
        m_thread = std::thread([this] { Run(); });
    }
    ~NcsPorts()
    {
        m_bStop = true;
        m_thread.join();
        for (int fd : {m_lower, m_upper})
            close(fd);
        for (auto& connection : m_connections)
            close(connection.fd);
    }
    NcsPorts(const NcsPorts&) = delete;
    NcsPorts& operator=(const NcsPorts&) = delete;

    int LowerPort() const { return m_lowerPort; }
    int UpperPort() const { return m_upperPort; }

    // Waits for a message received on the lower port that holds the text, and gives it back.
    std::optional<std::string> WaitFor(const std::string& text, std::chrono::milliseconds within = 5s)
    {
        std::unique_lock lock(m_mutex);
        std::optional<std::string> found;
        m_changed.wait_for(lock, within, [&] {
            for (const auto& message : m_received)
                if (message.find(text) != std::string::npos) {
                    found = message;
                    return true;
                }
            return false;
        });
        return found;
    }
    std::vector<std::string> Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    void Forget()
    {
        std::lock_guard lock(m_mutex);
        m_received.clear();
    }
    // Closes every connection the device made: the NCS went away for a moment.
    void Drop()
    {
        std::lock_guard lock(m_mutex);
        m_bDrop = true;
    }
    int Connections() const { return m_accepted.load(); }

private:
    struct Connection {
        int fd;
        bool lower;
        workstation::mos::MosFrameReader reader{1 << 26};
    };

    static int Listen(int& port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd, 8);
        socklen_t length = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
        return fd;
    }

    void Run()
    {
        while (!m_bStop) {
            std::vector<pollfd> polls{{m_lower, POLLIN, 0}, {m_upper, POLLIN, 0}};
            {
                std::lock_guard lock(m_mutex);
                if (m_bDrop) {
                    for (auto& connection : m_connections)
                        close(connection.fd);
                    m_connections.clear();
                    m_bDrop = false;
                }
            }
            for (auto& connection : m_connections)
                polls.push_back({connection.fd, POLLIN, 0});
            if (poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            for (int k = 0; k < 2; ++k)
                if (polls[k].revents & POLLIN) {
                    const int fd = accept4(polls[k].fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd >= 0) {
                        m_connections.push_back({fd, k == 0});
                        ++m_accepted;
                    }
                }
            for (std::size_t i = 2; i < polls.size(); ++i) {
                if (!(polls[i].revents & (POLLIN | POLLHUP)))
                    continue;
                Connection& connection = m_connections[i - 2];
                std::uint8_t buffer[65536];
                const ssize_t got = recv(connection.fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    continue;
                std::vector<std::u16string> messages;
                connection.reader.Feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)), messages);
                for (const auto& message : messages)
                    Answer(connection, Text(message));
            }
        }
    }

    void Answer(Connection& connection, const std::string& message)
    {
        const auto id = Find(message, "messageID");
        const std::string messageId = id ? id->Trimmed() : "";
        const bool heartbeat = message.find("<heartbeat>") != std::string::npos;
        const workstation::mos::MosIdentity identity{"TGEDIT.MOS", "NCS.TEST"};
        const std::string body = heartbeat ? "<heartbeat><time>2026-01-01T00:00:00,000Z</time></heartbeat>"
                                           : workstation::mos::MosAckBody("", 0, workstation::mos::AckStatus::ack, "");
        SendAll(connection.fd,
                workstation::mos::Utf16BeBytes(workstation::mos::MosMessageText(identity, messageId, body)));
        if (connection.lower && !heartbeat) {
            std::lock_guard lock(m_mutex);
            m_received.push_back(message);
        }
        m_changed.notify_all();
    }

    int m_lower = -1;
    int m_upper = -1;
    int m_lowerPort = 0;
    int m_upperPort = 0;
    std::vector<Connection> m_connections;  // the thread's own
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_received;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_accepted{0};
    bool m_bDrop = false;
    std::thread m_thread;  // last: it starts once everything it uses is made
};

}  // namespace moswire
