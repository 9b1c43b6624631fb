// The desk server's bounds on connections, over real loopback sockets: what is refused before a
// route sees it, what is closed for being slow or idle, and what keeps being served.

#include "workstation/server/DeskServer.h"

#include "BareDeskHttp.h"
#include "RawHttp.h"
#include "workstation/RecordingDeskBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using workstation::server::DeskConnectionLimits;
using workstation::server::DeskServer;
using workstation::server::DeskServerOptions;
using workstation::test::RecordingDeskBackend;

namespace {

// Runs a whole desk server over a recording backend. A test calls StartServer first, with the
// limits it is about, since Head and TokenLine ask the running server for its port and token.
class DeskConnectionBoundsTest : public testing::Test {
protected:
    void StartServer(workstation::server::DeskConnectionLimits limits)
    {
        workstation::server::DeskServerOptions options;
        options.limits = limits;
        m_server = std::make_unique<workstation::server::DeskServer>(m_backend, options);
        m_server->Start();
    }

    // Gives the request line and the Host line only. The caller's text has to bring further header
    // lines and the empty line that ends the head; without that line the head stays unfinished,
    // which the slow connection makes use of.
    std::string Head(const std::string& method, const std::string& path, const std::string& more = "") const
    {
        return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\n" + more;
    }
    std::string TokenLine() const { return "X-TG-Token: " + m_server->Token() + "\r\n"; }

    // Declared before the server, which is handed a reference to it, so that the server is
    // destroyed first.
    RecordingDeskBackend m_backend;
    std::unique_ptr<workstation::server::DeskServer> m_server;
};

}  // namespace

TEST_F(DeskConnectionBoundsTest, HeadsOutOfBoundsAndBodiesNobodyMaySendAreRefusedUnread)
{
    StartServer({});
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // The lines are short, about 1.5 KB together, so the head stays far below 16 KiB and it is
    // their number that gets it refused.
    std::string manyLines;
    for (int i = 0; i < 101; ++i)
        manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
    const std::string event = R"({"type":"answer"})";
    const std::string length = "Content-Length: " + std::to_string(event.size()) + "\r\n";
    // Most refused requests differ from a right one in a single thing, so the status tells which
    // check answered. A length given twice is refused even when both agree. The last case sends
    // the same event with one length, token and host in order, which shows that the event itself
    // was not the reason for the refusals.
    const Case cases[] = {
        {"a head over 16 KiB",
         Head("GET", "/api/state", TokenLine() + "X-Big: " + std::string(17000, 'a') + "\r\n\r\n"), 431},
        {"101 header lines", Head("GET", "/api/state", TokenLine() + manyLines + "\r\n"), 431},
        {"two lengths", Head("POST", "/api/event", TokenLine() + length + length + "\r\n") + event, 400},
        {"two differing lengths",
         Head("POST", "/api/event", TokenLine() + length + "Content-Length: 1\r\n\r\n") + event, 400},
        {"a body for a page file", Head("GET", "/index.html", length + "\r\n") + event, 400},
        {"a body without the token", Head("POST", "/api/event", length + "\r\n") + event, 401},
        {"a body from a foreign host",
         "POST /api/event HTTP/1.1\r\nHost: evil.example\r\n" + TokenLine() + length + "\r\n" + event, 403},
        {"a malformed request line", "GET\r\n\r\n", 400},
        {"the same event, once and right",
         Head("POST", "/api/event", TokenLine() + length + "Connection: close\r\n\r\n") + event, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rawhttp::StatusOf(rawhttp::Exchange(m_server->Port(), c.request)), c.status) << c.name;
    EXPECT_EQ(m_backend.Events().size(), 1u) << "only the right event reached the desk";
}

TEST_F(DeskConnectionBoundsTest, SlowAndIdleConnectionsAreClosedWhenTheirTimeIsUp)
{
    workstation::server::DeskConnectionLimits limits;
    // Short, so the test is quick; the 5 s allowed for each closing below leave room for a loaded
    // machine.
    limits.headTimeout = 300ms;
    StartServer(limits);
    const int idle = rawhttp::Connect(m_server->Port());
    const int slow = rawhttp::Connect(m_server->Port());
    const int served = rawhttp::Connect(m_server->Port());
    ASSERT_GE(idle, 0);
    ASSERT_GE(slow, 0);
    ASSERT_GE(served, 0);
    // The slow one keeps sending, a byte at a time, and never ends its head.
    std::atomic<bool> dribbling = true;
    // 1000 bytes at 20 ms each take over 20 s, and no gap comes near 300 ms. A closing within 5 s
    // therefore means that the time runs for the head as a whole and does not start again with
    // each byte.
    std::thread dribbler([&] {
        const std::string head = Head("GET", "/api/state", "X-Slow: ") + std::string(1000, 'a');
        for (char c : head) {
            if (!dribbling || !rawhttp::SendAll(slow, std::string(1, c)))
                return;
            std::this_thread::sleep_for(20ms);
        }
    });
    // A kept-alive connection gets its answer, then the same time again for its next head.
    ASSERT_TRUE(rawhttp::SendAll(served, Head("GET", "/api/state", TokenLine() + "\r\n")));
    char answer[256];
    EXPECT_GT(recv(served, answer, sizeof(answer), 0), 0);

    EXPECT_TRUE(rawhttp::ClosedWithin(idle, 5s));
    EXPECT_TRUE(rawhttp::ClosedWithin(slow, 5s));
    EXPECT_TRUE(rawhttp::ClosedWithin(served, 5s));
    // Cleared before the join, so the thread stops at its next byte. The sockets are closed only
    // after the join, as the thread may be sending on one of them until then.
    dribbling = false;
    dribbler.join();
    for (int fd : {idle, slow, served})
        close(fd);
}

TEST_F(DeskConnectionBoundsTest, RequestsSentTogetherOnOneConnectionAreEachAnswered)
{
    StartServer({});
    const int fd = rawhttp::Connect(m_server->Port());
    ASSERT_GE(fd, 0);
    const std::string event = R"({"type":"answer"})";
    const std::string post =
        Head("POST", "/api/event", TokenLine() + "Content-Length: " + std::to_string(event.size()) + "\r\n\r\n") +
        event;
    // Asks for the connection to be closed, which is what lets ReadUntilClosed come to an end.
    const std::string last = Head("GET", "/api/state", TokenLine() + "Connection: close\r\n\r\n");
    // Sent in one go, so bytes of the next request can arrive along with a body. The server has to
    // take just Content-Length bytes as the body and read on from there.
    ASSERT_TRUE(rawhttp::SendAll(fd, post + post + last));
    const std::string answers = rawhttp::ReadUntilClosed(fd);
    close(fd);
    std::size_t count = 0;
    // Counts the status lines: two events and one state read make three answers, of which two
    // reach the backend as events.
    for (std::size_t at = answers.find("HTTP/1.1 200"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200", at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << answers;
    EXPECT_EQ(m_backend.Events().size(), 2u);
}

TEST_F(DeskConnectionBoundsTest, AtTheBoundTheConnectionWaitingLongestMakesRoom)
{
    workstation::server::DeskConnectionLimits limits;
    limits.maxConnections = 4;
    StartServer(limits);
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(rawhttp::Connect(m_server->Port()));
        // Accepted in this order, so the first has waited longest.
        std::this_thread::sleep_for(20ms);
    }
    // The fifth connection against a bound of 4. It is served rather than turned away, and the
    // place comes from idle[0], the oldest, while idle[3], the newest, stays open.
    const std::string answer =
        rawhttp::Exchange(m_server->Port(), Head("GET", "/api/state", TokenLine() + "Connection: close\r\n\r\n"));
    EXPECT_EQ(rawhttp::StatusOf(answer), 200);
    EXPECT_TRUE(rawhttp::ClosedWithin(idle[0], 2s));
    EXPECT_FALSE(rawhttp::ClosedWithin(idle[3], 200ms));
    for (int fd : idle)
        close(fd);
}

// A long-lived answer (a stream of events to the page) goes on as long as it lasts, beyond the
// head timeout, without holding up other connections, and ends when the server stops.
TEST(DeskHttpServer, AStreamOutlastsTheHeadTimeoutAndEndsWithTheServer)
{
    // Counted by the chunk source while the test thread reads it, hence atomic. It is declared
    // before the server because the source holds a reference to it.
    std::atomic<int> chunks = 0;
    workstation::server::DeskRouteTable routes;
    routes.Get("/stream", [&](const workstation::server::DeskRequest&, workstation::server::DeskResponse& res) {
        // The source reports 9 bytes every time, the length of "data: x" with its two line breaks,
        // so the stream has no end of its own.
        res.SetChunkedSource("text/event-stream",
                             [&](std::uint64_t, char* buffer, std::size_t) -> std::optional<std::size_t> {
                                 std::this_thread::sleep_for(20ms);
                                 ++chunks;
                                 std::memcpy(buffer, "data: x\n\n", 9);
                                 return 9;
                             });
    });
    routes.Get("/other", [](const workstation::server::DeskRequest&, workstation::server::DeskResponse& res) {
        res.SetContent("other", "text/plain");
    });
    workstation::server::DeskConnectionLimits limits;
    limits.headTimeout = 100ms;
    baredesk::BareDeskHttp http(std::move(routes), {limits});

    const int fd = rawhttp::Connect(http.Port());
    ASSERT_TRUE(rawhttp::SendAll(fd, "GET /stream HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Five times the head timeout. At 20 ms a chunk about 25 could be sent by now; asking for 5
    // leaves room for a slow machine.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(rawhttp::ClosedWithin(fd, 10ms));
    EXPECT_GE(chunks.load(), 5);
    const std::string other =
        rawhttp::Exchange(http.Port(), "GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(rawhttp::StatusOf(other), 200);
    // Stopped while the stream is still running, so the closing seen next is the server's doing
    // and not the client's.
    http.Server().Stop();
    EXPECT_TRUE(rawhttp::ClosedWithin(fd, 2s));
    close(fd);
}
