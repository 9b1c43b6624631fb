#pragma once
// Raw loopback sockets for tests where the exact bytes of a request, or a client that
// misbehaves, matter.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "workstation/LoopbackSocket.h"

namespace rawhttp {

using loopback::Connect;
using loopback::SendAll;

// Everything the peer sends until it closes, or until the time is up.
inline std::string ReadUntilClosed(int fd, std::chrono::milliseconds within = std::chrono::seconds(10))
{
    std::string response;
    const auto deadline = std::chrono::steady_clock::now() + within;
    char buffer[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        response.append(buffer, static_cast<std::size_t>(got));
    }
    return response;
}

// One answer with a Content-Length, read off a connection that stays open; empty when none
// comes whole within the time. What came after it stays in `unread`, the start of the next.
inline std::string ReadOneAnswer(int fd, std::string& unread,
                                 std::chrono::milliseconds within = std::chrono::seconds(10))
{
    std::string& response = unread;
    const auto deadline = std::chrono::steady_clock::now() + within;
    char buffer[4096];
    while (true) {
        const std::size_t headEnd = response.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::size_t at = response.find("Content-Length: ");
            if (at != std::string::npos && at < headEnd) {
                const std::size_t total = headEnd + 4 + std::stoul(response.substr(at + 16));
                if (response.size() >= total) {
                    std::string answer = response.substr(0, total);
                    response.erase(0, total);
                    return answer;
                }
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return "";
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return "";
        response.append(buffer, static_cast<std::size_t>(got));
    }
}

// True when the peer closes the connection within the time.
inline bool ClosedWithin(int fd, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    char buffer[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        if (recv(fd, buffer, sizeof(buffer), 0) <= 0)
            return true;
    }
}

// Sends the bytes as they stand and reads until the server closes.
inline std::string Exchange(int port, const std::string& request)
{
    const int fd = Connect(port);
    if (fd < 0)
        return "";
    SendAll(fd, request);
    std::string response = ReadUntilClosed(fd);
    close(fd);
    return response;
}

// 404 from "HTTP/1.1 404 Not Found ..."; 0 when there is no status line.
inline int StatusOf(const std::string& rawResponse)
{
    if (rawResponse.size() < 12 || rawResponse.compare(0, 5, "HTTP/") != 0)
        return 0;
    return std::stoi(rawResponse.substr(9, 3));
}

}  // namespace rawhttp
