/*
 * Runs the HTTP library's request handling over a connection that is already open. Serve wraps the
 * connection in a stream, so the library's waits, reads and writes go through DeskConnection, and
 * notes it for this thread while the request runs. A route called within Serve can then fetch it
 * with Serving.
 */
#include "workstation/server/DeskHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace workstation {

namespace {

// One per thread, so requests served at the same time do not see each other's connection.
thread_local DeskConnection* t_serving = nullptr;

void AddressOf(const sockaddr_in& addr, std::string& ip, int& port)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
    ip = text;
    port = ntohs(addr.sin_port);
}

class ConnectionStream : public httplib::Stream {
public:
    explicit ConnectionStream(DeskConnection& connection) : m_connection(connection) {}

    bool is_readable() const override { return m_connection.WaitReadable(); }
    bool is_writable() const override { return m_connection.WaitWritable(); }
    ssize_t read(char* ptr, size_t size) override { return m_connection.Read(ptr, size); }
    ssize_t write(const char* ptr, size_t size) override { return m_connection.Write(ptr, size); }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_in addr{};
        socklen_t length = sizeof(addr);
        getpeername(m_connection.Fd(), reinterpret_cast<sockaddr*>(&addr), &length);
        AddressOf(addr, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_in addr{};
        socklen_t length = sizeof(addr);
        getsockname(m_connection.Fd(), reinterpret_cast<sockaddr*>(&addr), &length);
        AddressOf(addr, ip, port);
    }

    socket_t socket() const override { return m_connection.Fd(); }

private:
    DeskConnection& m_connection;
};

}  // namespace

bool DeskHttpServer::Serve(DeskConnection& connection)
{
    ConnectionStream stream(connection);
    bool closed = false;
    t_serving = &connection;
    // The library sets closed when the connection must end after this answer, so even a request
    // served well can return false.
    const bool served = process_request(stream, false, closed, nullptr);
    t_serving = nullptr;
    return served && !closed;
}

DeskConnection* DeskHttpServer::Serving() { return t_serving; }

}  // namespace workstation
