// The desk server under connections that crawl, idle or flood, while a client makes the page's
// own requests. Bounded in count and time; the latency bound is not a speed goal but the line
// between being served and being stalled.

#include "workstation/server/DeskServer.h"

#include "RawHttp.h"
#include "workstation/RecordingDeskBackend.h"

#include <httplib.h>

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using workstation::server::DeskServer;
using workstation::test::RecordingDeskBackend;

namespace {

constexpr long kMiB = 1024;  // in KiB

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

class DeskServerLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_server =
            std::make_unique<workstation::server::DeskServer>(m_backend, workstation::server::DeskServerOptions{});
        m_server->Start();
        m_page = std::make_unique<httplib::Client>("127.0.0.1", m_server->Port());
        m_page->set_keep_alive(true);
        m_page->set_tcp_nodelay(true);  // as browsers do
        m_page->set_read_timeout(15s);
        PageRequests();  // the first answers make what every later one reuses
    }

    // One round of what the open page asks: the state, the clips, an event. Each latency in ms.
    std::vector<double> PageRequests()
    {
        const httplib::Headers token{{"X-TG-Token", m_server->Token()}};
        std::vector<double> latencies;
        const auto timed = [&](auto&& request) {
            const auto start = std::chrono::steady_clock::now();
            const httplib::Result res = request();
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            EXPECT_TRUE(res && res->status == 200);
        };
        timed([&] { return m_page->Get("/api/state", token); });
        timed([&] { return m_page->Get("/api/clips", token); });
        timed([&] { return m_page->Post("/api/event", token, R"({"type":"answer"})", "application/json"); });
        return latencies;
    }

    std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\n"; }

    RecordingDeskBackend m_backend;
    std::unique_ptr<workstation::server::DeskServer> m_server;
    std::unique_ptr<httplib::Client> m_page;
};

}  // namespace

TEST_F(DeskServerLoadTest, ThePageIsServedWhileTwoHundredCrawlAndAThousandIdle)
{
    const long before = ResidentKiB();
    std::vector<int> idle, slow;
    for (int i = 0; i < 1000; ++i)
        idle.push_back(rawhttp::Connect(m_server->Port()));
    for (int i = 0; i < 200; ++i) {
        slow.push_back(rawhttp::Connect(m_server->Port()));
        rawhttp::SendAll(slow.back(), "GET /api/state HTTP/1.1\r\n" + Host() + "X-Slow: ");
    }
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1) + std::count(slow.begin(), slow.end(), -1), 0);

    std::atomic<bool> crawling = true;
    std::thread crawl([&] {
        while (crawling) {
            for (int fd : slow)
                send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(50ms);
        }
    });
    std::vector<double> latencies;
    for (int round = 0; round < 200; ++round) {
        for (double ms : PageRequests())
            latencies.push_back(ms);
        std::this_thread::sleep_for(5ms);
    }
    const long during = ResidentKiB();
    crawling = false;
    crawl.join();

    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies[latencies.size() * 99 / 100];
    EXPECT_LT(p99, 100.0) << "median " << latencies[latencies.size() / 2] << " ms";
    std::printf("page requests: median %.2f ms, p99 %.2f ms, memory grew %ld KiB\n", latencies[latencies.size() / 2],
                p99, during - before);
    EXPECT_LT(during - before, 50 * kMiB);
    // They were still there, crawling and idling, when the page was served.
    EXPECT_FALSE(rawhttp::ClosedWithin(slow.front(), 10ms));
    EXPECT_FALSE(rawhttp::ClosedWithin(idle.front(), 10ms));
    for (int fd : idle)
        close(fd);
    for (int fd : slow)
        close(fd);
}

TEST_F(DeskServerLoadTest, AHeaderFloodIsCutOffEarly)
{
    const long before = ResidentKiB();
    const int fd = rawhttp::Connect(m_server->Port());
    ASSERT_GE(fd, 0);
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    ASSERT_TRUE(rawhttp::SendAll(fd, "GET /api/state HTTP/1.1\r\n" + Host()));
    std::string lines;
    while (lines.size() < (1 << 16))
        lines += "X-Flood: " + std::string(100, 'a') + "\r\n";
    const std::size_t flood = std::size_t(1536) << 20;  // 1.5 GiB
    std::size_t sent = 0;
    while (sent < flood) {
        const ssize_t n = send(fd, lines.data(), lines.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    close(fd);
    // What the kernel's buffers took before the server closed, and not much more.
    EXPECT_LT(sent, std::size_t(64) << 20);
    EXPECT_LT(ResidentKiB() - before, 50 * kMiB);
    for (double ms : PageRequests())
        EXPECT_LT(ms, 1000.0);
}
