#pragma once
// The desk server's transport alone on 127.0.0.1, with routes of a test's own making and no
// guard: for what the transport decides before any route of the desk is involved.

#include "workstation/server/DeskHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace baredesk {

class BareDeskHttp {
public:
    BareDeskHttp(workstation::server::DeskRouteTable routes, workstation::server::DeskHttpConfig config = {})
        : m_server(std::make_unique<workstation::server::DeskHttpServer>(std::move(routes), std::move(config)))
    {
        const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        EXPECT_EQ(listen(sock, 64), 0);
        socklen_t length = sizeof(addr);
        getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
        m_port = ntohs(addr.sin_port);
        m_server->Start(sock);
    }

    int Port() const { return m_port; }
    workstation::server::DeskHttpServer& Server() { return *m_server; }

private:
    std::unique_ptr<workstation::server::DeskHttpServer> m_server;
    int m_port = 0;
};

}  // namespace baredesk
