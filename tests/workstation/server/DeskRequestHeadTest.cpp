// A request head is served or refused by the desk server's transport from its bytes alone, and
// a route sees the facts of a whole head as the client sent them.

#include "BareDeskHttp.h"
#include "RawHttp.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;
using workstation::server::DeskConnectionLimits;
using workstation::server::DeskRequest;
using workstation::server::DeskResponse;
using workstation::server::DeskRouteTable;

namespace {

// Builds count distinct header lines, X-0 upwards, without the empty line that ends a head. The
// caller adds that line, or leaves it out to get an unfinished head.
std::string Lines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "X-" + std::to_string(i) + ": v\r\n";
    return lines;
}

// What the route saw of the request, as JSON.
workstation::server::DeskRouteTable EchoRoutes()
{
    DeskRouteTable routes;
    const auto echo = [](const DeskRequest& req, DeskResponse& res) {
        json headers = json::object();
        for (const char* name : {"Host", "X-TG-Token", "Content-Length"})
            headers[name] = req.Values(name);
        res.SetContent(json{{"method", req.Method()},
                            {"path", req.Path()},
                            {"x", req.Param("x")},
                            {"name", req.Param("name")},
                            {"fields", req.FieldCount()},
                            {"headers", headers},
                            {"body", req.Body()}}
                           .dump(),
                       workstation::server::kJsonType);
    };
    routes.GetMatching(".*", echo);
    routes.PostMatching(".*", echo);
    return routes;
}

// The answer's body (after the empty line).
json BodyOf(const std::string& answer)
{
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? json() : json::parse(answer.substr(at + 4), nullptr, false);
}

// Sends the bytes, ends the sending side and reads until the server closes.
std::string SendAndEnd(int port, const std::string& bytes)
{
    const int fd = rawhttp::Connect(port);
    if (fd < 0)
        return "";
    rawhttp::SendAll(fd, bytes);
    shutdown(fd, SHUT_WR);
    std::string answer = rawhttp::ReadUntilClosed(fd);
    close(fd);
    return answer;
}

}  // namespace

TEST(DeskRequestHead, HeadsAreServedOrRefusedByTheirBytes)
{
    const workstation::server::DeskConnectionLimits limits;  // 16 KiB, 100 header lines
    baredesk::BareDeskHttp server(EchoRoutes(), {limits});
    struct Case {
        const char* name;
        std::string text;
        int status;  // 0: no answer, the connection closes
    };
    const std::string get = "GET /api/state?x=1 HTTP/1.1\r\nHost: h\r\n";
    const Case cases[] = {
        {"whole", get + "\r\n", 200},
        {"body follows", get + "Content-Length: 2\r\n\r\n{}", 200},
        {"empty", "", 0},
        {"request line only", "GET / HTTP/1.1", 0},
        {"no empty line yet", get, 0},
        {"half a line ending", get + "\r", 0},
        {"100 header lines", "GET / HTTP/1.1\r\n" + Lines(100) + "\r\n", 200},
        {"101 header lines", "GET / HTTP/1.1\r\n" + Lines(101) + "\r\n", 431},
        {"head of the bound exactly", get + "X: " + std::string(limits.headBytes - get.size() - 7, 'a') + "\r\n\r\n",
         200},
        {"one byte over the bound", get + "X: " + std::string(limits.headBytes - get.size() - 6, 'a') + "\r\n\r\n",
         431},
        {"unended at the bound", get + "X: " + std::string(limits.headBytes, 'a'), 431},
        {"two lengths", get + "Content-Length: 2\r\ncontent-length: 2\r\n\r\n{}", 400},
        {"two differing lengths", get + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
        {"a list of lengths", get + "Content-Length: 2, 2\r\n\r\n{}", 400},
        {"a length and a coding", get + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", 400},
        {"a coding other than chunked", get + "Transfer-Encoding: gzip\r\n\r\n{}", 400},
        {"bare line feeds", "GET / HTTP/1.1\nHost: h\n\n", 400},
        {"request line of two parts", "GET /\r\n\r\n", 400},
        {"request line without a target", "GET  HTTP/1.1\r\n\r\n", 400},
        {"header line without a colon", "GET / HTTP/1.1\r\nHost h\r\n\r\n", 400},
        {"header line without a name", "GET / HTTP/1.1\r\n: h\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        const std::string answer = SendAndEnd(server.Port(), c.text);
        EXPECT_EQ(rawhttp::StatusOf(answer), c.status) << c.name;
        if (c.status >= 400) {
            EXPECT_TRUE(BodyOf(answer)["error"].is_string()) << c.name;
            EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.name;
        }
    }
}

TEST(DeskRequestHead, ARouteSeesTheFactsOfAWholeHead)
{
    baredesk::BareDeskHttp server(EchoRoutes());
    const std::string post =
        "POST /api/%65vent?x=1&name=a%20b+c HTTP/1.1\r\nHost:  127.0.0.1:5 \r\nx-tg-token: t\r\n"
        "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
    const json seen = BodyOf(rawhttp::Exchange(server.Port(), post));
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["path"], "/api/event");
    EXPECT_EQ(seen["x"], "1");
    EXPECT_EQ(seen["name"], "a b c");
    EXPECT_EQ(seen["fields"], 4);
    EXPECT_EQ(seen["headers"]["Host"], json::array({"127.0.0.1:5"}));
    EXPECT_EQ(seen["headers"]["X-TG-Token"], json::array({"t"}));
    EXPECT_EQ(seen["body"], "{}");

    struct BodyCase {
        const char* headers;
        const char* body;
    };
    const BodyCase bodies[] = {
        {"", ""},
        {"Content-Length: 0\r\n", ""},
        {"Content-Length: 000\r\n", ""},
        {"Content-Length: 10\r\n", "0123456789"},
        {"Transfer-Encoding: chunked\r\n", "4\r\nabcd\r\n2\r\nef\r\n0\r\n\r\n"},
    };
    for (const BodyCase& c : bodies) {
        const std::string text = std::string("POST / HTTP/1.1\r\nConnection: close\r\n") + c.headers + "\r\n" + c.body;
        const json body = BodyOf(rawhttp::Exchange(server.Port(), text));
        EXPECT_EQ(body["body"], std::string(c.body).find("abcd") != std::string::npos ? "abcdef" : c.body) << c.headers;
    }
}

// The guard and the body reader must agree on where a request ends: a length is digits and
// nothing else, given once, or the request is refused before a byte of its body is read.
TEST(DeskRequestHead, OnlyAPlainLengthIsALength)
{
    baredesk::BareDeskHttp server(EchoRoutes());
    struct Case {
        const char* field;  // the whole header line, as sent
        int status;
    };
    const Case cases[] = {
        {"Content-Length: 5", 200},
        {"Content-Length:5", 200},
        {"Content-Length: 5 ", 200},
        {"Content-Length: 005", 200},
        {"Content-Length: -1", 400},
        {"Content-Length: 0x2", 400},
        {"Content-Length: +5", 400},
        {"Content-Length: \" 5\"", 400},
        {"Content-Length: \"5\"", 400},
        // Folded onto a line of its own: the parser unfolds it, and every reader sees 5.
        {"Content-Length:\r\n 5", 200},
        {"Content-Length: 5,5", 400},
        {"Content-Length: 5, 5", 400},
        {"Content-Length: 5 5", 400},
        {"Content-Length: 5\t", 200},
        {"Content-Length: 5e0", 400},
        {"Content-Length: 5.0", 400},
        {"Content-Length: ", 400},
        {"Content-Length: 99999999999999999999999", 400},
        {"Content-Length: \xd9\xa5", 400},
        {"Content-Length\t: 5", 400},
    };
    for (const Case& c : cases) {
        const std::string text =
            std::string("POST /api/event HTTP/1.1\r\nHost: h\r\nConnection: close\r\n") + c.field + "\r\n\r\nabcde";
        const std::string answer = SendAndEnd(server.Port(), text);
        EXPECT_EQ(rawhttp::StatusOf(answer), c.status) << c.field;
        if (c.status == 200) {
            EXPECT_EQ(BodyOf(answer)["body"], "abcde") << c.field;
        }
    }
}
