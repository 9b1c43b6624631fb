// The desk server on 127.0.0.1, spoken to over real sockets: the library's client for ordinary
// requests and a raw socket where the exact bytes of a request matter.

#include "workstation/server/DeskServer.h"

#include "RawHttp.h"
#include "workstation/RecordingDeskBackend.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using workstation::server::DeskServer;
using workstation::server::DeskServerError;
using workstation::server::DeskServerOptions;
using workstation::test::RecordingDeskBackend;

namespace {

// The clip id the drop test sends and expects back unchanged in the recorded event.
constexpr const char* kGuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
// Planted in files the server must not hand out. The file tests search whole answers for this
// text, so a leak shows up even when the status looks right.
constexpr const char* kSecret = "secret outside the web root";

// Creates missing parent folders and replaces existing content. The stream is a temporary, so it
// is flushed and closed by the end of the statement, and a request made straight after the call
// reads the full text. Binary mode keeps the bytes as given, so bodies can be compared exactly.
void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A socket bound to 127.0.0.1 on a free port, closed on destruction.
class LoopbackSocket {
public:
    // With listen false the socket only holds the port number; with listen true it also takes
    // connections. reusePort has to be set before bind, because that is when the kernel decides
    // whether an address may be shared.
    explicit LoopbackSocket(bool listen, bool reusePort = false)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        if (reusePort)
            setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof(yes));
        // Zeroing leaves the port at 0, which asks the kernel for a free one; getsockname below
        // reads back which one it gave.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        if (listen) {
            EXPECT_EQ(::listen(m_fd, 4), 0);
        }
        socklen_t len = sizeof(addr);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackSocket() { Close(); }
    // May be called early to free the port, and again by the destructor. Setting the descriptor to
    // -1 keeps the second call from closing a number that has since been given to another file.
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

using rawhttp::StatusOf;
std::string RawExchange(int port, const std::string& request)
{
    return rawhttp::Exchange(port, request);
}

// Each test gets its own folder, recording backend, running server and client. The backend is
// passed to the server by reference and is declared before it, so it outlives the server even
// without TearDown. Tests read the backend afterwards to see which requests got through.
class DeskServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests running at the same time out of each other's files.
        // The removal that follows clears anything left by an earlier run that had the same id.
        m_dir = fs::temp_directory_path() / ("desk_server_" + std::to_string(getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        WriteFile(m_dir / "web/index.html", "<!doctype html><title>desk</title>");
        WriteFile(m_dir / "web/desk.js", "export const desk = 1;\n");
        WriteFile(m_dir / "web/desk.css", "body { margin: 0 }\n");
        WriteFile(m_dir / "web/img/icon.svg", "<svg/>");
        // From here on the folder is filled with things that must not be served: a dot file, a
        // link to a file outside the web root, and a link to the parent folder, through which
        // /up/secret.txt would reach the secret. They exist before Start, so the server meets them
        // when it first looks at the folder.
        WriteFile(m_dir / "web/.hidden", kSecret);
        WriteFile(m_dir / "secret.txt", kSecret);
        fs::create_symlink(m_dir / "secret.txt", m_dir / "web/link.txt");
        fs::create_directory_symlink(m_dir, m_dir / "web/up");

        workstation::server::DeskServerOptions options;
        options.webRoot = m_dir / "web";
        m_server = std::make_unique<workstation::server::DeskServer>(m_backend, options);
        m_server->Start();
        // Built only after Start, from the port the server reports, because the options name no
        // fixed port.
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->Port());
    }

    void TearDown() override
    {
        // The client goes first, then the server, and the files last, so the folder is not removed
        // while a server is still reading from it.
        m_client.reset();
        m_server.reset();
        fs::remove_all(m_dir);
    }

    // Takes the headers by value and adds the token beside them. Headers is a multimap, so a
    // caller can also pass a Host or Origin, or the same name twice, and all of them are sent.
    httplib::Headers Authorized(httplib::Headers extra = {}) const
    {
        extra.emplace("X-TG-Token", m_server->Token());
        return extra;
    }

    httplib::Result PostEvent(const std::string& body)
    {
        return m_client->Post("/api/event", Authorized(), body, "application/json");
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_server->Port()); }

    fs::path m_dir;
    RecordingDeskBackend m_backend;
    std::unique_ptr<workstation::server::DeskServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

}  // namespace

TEST_F(DeskServerTest, AddressCarriesPortAndToken)
{
    EXPECT_GT(m_server->Port(), 0);
    EXPECT_EQ(m_server->Token().size(), 32u);
    EXPECT_EQ(m_server->Address(),
              "http://127.0.0.1:" + std::to_string(m_server->Port()) + "/?token=" + m_server->Token());
    EXPECT_TRUE(m_server->IsRunning());
}

TEST_F(DeskServerTest, ApiNeedsTheToken)
{
    // Changes only the last character, to 1 if it was 0 and to 0 otherwise, so the result has the
    // right length and is sure to differ from the real token.
    std::string wrong = m_server->Token();
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    // No header, an empty one, one wrong character, one character short (31), one too many (33),
    // and the right token next to a wrong one. The last case means a repeated header is refused
    // even when one of its values is correct.
    const httplib::Headers refused[] = {
        {},
        {{"X-TG-Token", ""}},
        {{"X-TG-Token", wrong}},
        {{"X-TG-Token", m_server->Token().substr(1)}},
        {{"X-TG-Token", m_server->Token() + "0"}},
        {{"X-TG-Token", m_server->Token()}, {"X-TG-Token", wrong}},
    };
    for (const httplib::Headers& headers : refused) {
        for (const char* path : {"/api/state", "/api/clips"}) {
            auto res = m_client->Get(path, headers);
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 401) << path;
            EXPECT_EQ(json::parse(res->body), (json{{"error", "missing or wrong token"}}));
        }
        auto res = m_client->Post("/api/event", headers, R"({"type":"answer"})", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
    }
    // The status alone would not show that the backend was left alone. These counts prove the
    // token is checked before any event is passed on or any state is read.
    EXPECT_TRUE(m_backend.Events().empty());
    EXPECT_EQ(m_backend.StateCalls(), 0);

    auto state = m_client->Get("/api/state", Authorized());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
    // Still 0, since none of the refused events above were counted.
    EXPECT_EQ(json::parse(state->body)["serial"], 0);
    auto clips = m_client->Get("/api/clips", Authorized());
    ASSERT_TRUE(clips);
    EXPECT_EQ(clips->status, 200);
    EXPECT_EQ(json::parse(clips->body)["clips"][0]["name"], "新闻");
}

// A read of named rows takes GUIDs in either case, each once, up to a bound; anything
// else is refused before the library is read.
TEST_F(DeskServerTest, NamedClipRowsTakeGuidsUpToABound)
{
    const std::string guid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    std::string tooMany;
    // The <= is deliberate: it gives kMostNamed + 1 entries, one past the bound. They are all the
    // same GUID, so repeats do not bring an overlong list back under the limit.
    for (std::size_t i = 0; i <= workstation::server::DeskClipsQuery::kMostNamed; ++i)
        tooMany += (i ? "," : "") + guid;
    // The same GUID in lower and upper case gives one row, not two. A well-formed GUID that names
    // no clip is no error and gives 200 with no rows, while braces, an empty list or a trailing
    // comma give 400.
    const struct {
        std::string clips;
        int status;
        std::size_t rows;
    } cases[] = {
        {guid, 200, 1},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff," + guid, 200, 1},
        {"{" + guid + "}", 400, 0},
        {"00000000-0000-0000-0000-000000000001", 200, 0},
        {"", 400, 0},
        {guid + ",", 400, 0},
        {"not-a-guid", 400, 0},
        {tooMany, 400, 0},
    };
    for (const auto& c : cases) {
        // Braces and commas are escaped for the address, so the server sees the list exactly as
        // written in the case.
        auto res = m_client->Get("/api/clips?clips=" + httplib::detail::encode_query_param(c.clips), Authorized());
        ASSERT_TRUE(res);
        // Only the first 80 characters are shown, which keeps the overlong list from flooding a
        // failure message.
        EXPECT_EQ(c.status, res->status) << c.clips.substr(0, 80);
        if (res->status == 200) {
            EXPECT_EQ(c.rows, json::parse(res->body)["clips"].size()) << c.clips.substr(0, 80);
        }
    }
}

TEST_F(DeskServerTest, RefusesForeignHostAndOrigin)
{
    const std::string port = std::to_string(m_server->Port());
    struct Case {
        httplib::Headers headers;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {{{"Host", "evil.example:" + port}}, 403, "foreign host"},
        {{{"Host", "127.0.0.1:1"}}, 403, "foreign host"},
        {{{"Host", "127.0.0.1"}}, 403, "foreign host"},
        {{{"Origin", "http://evil.example"}}, 403, "foreign origin"},
        {{{"Origin", "http://127.0.0.1:" + port + ".evil.example"}}, 403, "foreign origin"},
        {{{"Origin", "null"}}, 403, "foreign origin"},
        {{{"Origin", "http://localhost:" + port}, {"Origin", "http://evil.example"}}, 403, "foreign origin"},
        {{{"Origin", "http://localhost:" + port}}, 200, nullptr},
        {{{"Host", "localhost:" + port}, {"Origin", "http://127.0.0.1:" + port}}, 200, nullptr},
    };
    for (const Case& c : cases) {
        // An API path and a page file are both tried, because the host and origin rules cover
        // files as well, which need no token.
        for (const char* path : {"/api/state", "/desk.js"}) {
            auto res = m_client->Get(path, Authorized(c.headers));
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, c.status) << path << " " << c.headers.begin()->second;
            if (c.error) {
                EXPECT_EQ(json::parse(res->body), (json{{"error", c.error}}));
            }
        }
        auto res = m_client->Post("/api/event", Authorized(c.headers), R"({"type":"answer"})", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    // Nine cases each post one event with a valid token, and only the two that expect 200 may
    // reach the backend.
    EXPECT_EQ(m_backend.Events().size(), 2u) << "only the two own-origin events";
}

TEST_F(DeskServerTest, RefusesARequestWithoutHostOrWithTwo)
{
    const std::string token = m_server->Token();
    // Written by hand because the library's client fills in a Host header by itself and so cannot
    // leave it out.
    const std::string noHost = "GET /api/state HTTP/1.1\r\nX-TG-Token: " + token + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(StatusOf(RawExchange(m_server->Port(), noHost)), 403);
    const std::string twoHosts = "GET /api/state HTTP/1.1\r\nHost: " + Host() +
                                 "\r\nHost: evil.example\r\nX-TG-Token: " + token + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(StatusOf(RawExchange(m_server->Port(), twoHosts)), 403);
    EXPECT_EQ(m_backend.StateCalls(), 0);
}

TEST_F(DeskServerTest, MalformedJsonIs400AndChangesNothing)
{
    // Besides broken syntax, the list holds bytes that are not UTF-8 and numbers such as 1e400
    // that do not fit a double. These count as malformed JSON too, giving 400 and not the 422 of a
    // readable body with wrong content.
    for (const char* body :
         {"", "{", "{\"type\":\"click\",\"hwnd\":1", "click", "{'type':'answer'}", "{\"type\":\"answer\"} trailing",
          "\xff\xfe", "{\"type\":\"\xc3\"}", "{\"type\":\"click\",\"hwnd\":1e400}", "[-1e999]"}) {
        auto res = PostEvent(body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body;
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the prefix and leaves the parser's own wording open.
        EXPECT_EQ(json::parse(res->body)["error"].get<std::string>().rfind("malformed JSON: ", 0), 0u);
    }
    EXPECT_TRUE(m_backend.Events().empty());
}

TEST_F(DeskServerTest, UnknownEventsAndWrongFieldsAre422AndChangeNothing)
{
    // All of these are valid JSON, so they pass the parser and fail on meaning: not an object, an
    // unknown type, a string where a number belongs, a clip that is no GUID, an incomplete adjust,
    // and a day no month has.
    const json bodies[] = {
        json::array(),
        {{"type", "explode"}},
        {{"type", "click"}, {"hwnd", "1"}},
        {{"type", "drop"}, {"clip", "not-a-guid"}},
        {{"type", "adjust"}, {"action", "seek"}},
        {{"type", "date"}, {"hwnd", 3}, {"year", 2023}, {"month", 2}, {"day", 32}},
    };
    for (const json& body : bodies) {
        auto res = PostEvent(body.dump());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 422) << body.dump();
        EXPECT_TRUE(json::parse(res->body)["error"].is_string());
    }
    EXPECT_TRUE(m_backend.Events().empty());
}

TEST_F(DeskServerTest, ValidEventReachesTheBackendAndAnswersTheNewState)
{
    // The extra junk field must be ignored: the event compared below is a plain Drop with nothing
    // added.
    auto res = PostEvent(R"({"type":"drop","clip":")" + std::string(kGuid) + R"(","junk":[1]})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["serial"], 1);
    const auto events = m_backend.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (workstation::server::DeskEvent{workstation::server::events::Drop{kGuid}, {}}));
}

TEST_F(DeskServerTest, BackendRefusalsKeepTheirStatus)
{
    // The recording backend refuses these two window numbers with the status of the same value.
    // The server has to pass that status on, in its usual JSON form, instead of turning it into
    // one of its own.
    struct Case {
        int hwnd;
        int status;
    };
    for (const Case c : {Case{404, 404}, Case{409, 409}}) {
        auto res = PostEvent(json{{"type", "click"}, {"hwnd", c.hwnd}}.dump());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_TRUE(json::parse(res->body)["error"].is_string());
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    }
    EXPECT_TRUE(m_backend.Events().empty());
}

TEST_F(DeskServerTest, BodiesOverOneMebibyteAre413)
{
    const std::string padded = R"({"type":"text","hwnd":5,"text":")";
    const std::string tail = "\"}";
    const std::size_t limit = 1 << 20;

    // The filler makes the whole body exactly the limit. The opening is 32 bytes and the tail 2,
    // so 1048576 - 34 = 1048542 letters are added. A body of exactly this size must still be
    // accepted.
    std::string atLimit = padded + std::string(limit - padded.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(atLimit.size(), limit);
    auto ok = PostEvent(atLimit);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);

    // One letter more gives 1048577 bytes, the smallest body that must be refused.
    std::string over = padded + std::string(limit - padded.size() - tail.size() + 1, 'a') + tail;
    auto res = PostEvent(over);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_TRUE(json::parse(res->body)["error"].is_string());
    EXPECT_EQ(m_backend.Events().size(), 1u);

    // A declared length far past the limit is refused before the body is read, and is 413 too.
    for (const std::size_t extra : {std::size_t{2}, std::size_t{1000}, limit}) {
        // The event count checked after the loop is still 1, from the body that was exactly at the
        // limit.
        auto far = PostEvent(padded + std::string(limit - padded.size() - tail.size() + extra, 'a') + tail);
        ASSERT_TRUE(far);
        EXPECT_EQ(far->status, 413) << "over by " << extra;
        EXPECT_TRUE(json::parse(far->body)["error"].is_string());
    }
    EXPECT_EQ(m_backend.Events().size(), 1u);

    // A chunked body has no length to refuse up front; it is cut off once it passes the limit.
    const std::string chunk(limit + 10, ' ');
    // A chunk's size is written in hexadecimal: 1048586 bytes becomes 10000a. The chunk is all
    // spaces, which would be malformed JSON and give 400, so a 413 shows that the size limit is
    // applied before parsing.
    char size[32];
    std::snprintf(size, sizeof(size), "%zx", chunk.size());
    const std::string chunked = "POST /api/event HTTP/1.1\r\nHost: " + Host() + "\r\nX-TG-Token: " + m_server->Token() +
                                "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + size + "\r\n" + chunk +
                                "\r\n0\r\n\r\n";
    EXPECT_EQ(StatusOf(RawExchange(m_server->Port(), chunked)), 413);
    EXPECT_EQ(m_backend.Events().size(), 1u);
}

// An answer taken apart: the status line, the headers by lowercase name, the body.
struct RawAnswer {
    std::string statusLine;
    // A multimap, so a header sent twice stays visible as two entries and makes a comparison of
    // two answers fail.
    std::multimap<std::string, std::string> headers;
    std::string body;
};

// Without a blank line after the head the result stays empty, so callers notice a missing answer
// by its empty status line. Each header line is expected to hold a colon followed by a space.
RawAnswer Parse(const std::string& raw)
{
    RawAnswer answer;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return answer;
    std::size_t at = raw.find("\r\n");
    answer.statusLine = raw.substr(0, at);
    // at stands on the line break before the next header. The break ending the last header is
    // where headEnd points, so the loop stops there. For "A\r\nB: c\r\n\r\nx", at starts at 1 and
    // headEnd is 7; the one pass cuts out "B: c" and moves at to 7, and the body starts at 11.
    while (at < headEnd) {
        const std::size_t next = raw.find("\r\n", at + 2);
        const std::string line = raw.substr(at + 2, next - at - 2);
        const std::size_t colon = line.find(": ");
        std::string name = line.substr(0, colon);
        // Header names are compared without regard to case, hence the lowering. The cast to
        // unsigned char is needed because tolower is undefined for negative values.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        answer.headers.emplace(name, line.substr(colon + 2));
        at = next;
    }
    answer.body = raw.substr(headEnd + 4);
    return answer;
}

// Events in the page's plain form are answered without the HTTP library; the same body sent
// chunked goes through the library. Both must give the same status, headers and body.
TEST_F(DeskServerTest, EventsAnsweredDirectlyMatchTheLibrarysAnswers)
{
    struct Case {
        const char* name;
        std::string body;
        const char* extraHeader;
    };
    const Case cases[] = {
        {"an accepted event", json{{"type", "text"}, {"hwnd", 5}, {"text", "地点"}}.dump(), ""},
        {"malformed JSON", R"({"type":)", ""},
        {"a number past a double", R"({"type":"click","hwnd":1e400})", ""},
        {"an unknown event", R"({"type":"nosuch"})", ""},
        {"the backend's refusal", json{{"type", "click"}, {"hwnd", 409}}.dump(), ""},
        {"an empty body", "", ""},
        {"the client closing", json{{"type", "click"}, {"hwnd", 7}}.dump(), "Connection: close\r\n"},
    };
    // Ends after a full header line and without the blank line, so each form can add its own extra
    // header and its length or chunked line.
    const std::string head = "POST /api/event HTTP/1.1\r\nHost: " + Host() + "\r\nX-TG-Token: " + m_server->Token() +
                             "\r\nContent-Type: application/json\r\n";
    for (const Case& c : cases) {
        char size[32];
        std::snprintf(size, sizeof(size), "%zx", c.body.size());
        const std::string plain =
            head + c.extraHeader + "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
        // An empty body must be sent as the closing 0 chunk alone. Writing it as a chunk of size 0
        // first would end the body there and leave the rest to be read as another request.
        const std::string chunked = head + c.extraHeader + "Transfer-Encoding: chunked\r\n\r\n" +
                                    (c.body.empty() ? "" : std::string(size) + "\r\n" + c.body + "\r\n") + "0\r\n\r\n";
        RawAnswer answers[2];
        // Pass 0 sends the plain form and pass 1 the chunked one, each on a new connection, so the
        // second answer cannot be affected by what the first left behind.
        for (int i = 0; i < 2; ++i) {
            const int fd = rawhttp::Connect(m_server->Port());
            ASSERT_GE(fd, 0);
            rawhttp::SendAll(fd, i == 0 ? plain : chunked);
            std::string unread;
            answers[i] = Parse(rawhttp::ReadOneAnswer(fd, unread));
            // A client that asked to close finds the connection closed after the answer.
            if (*c.extraHeader) {
                EXPECT_TRUE(rawhttp::ClosedWithin(fd, std::chrono::seconds(5))) << c.name;
            }
            close(fd);
        }
        const RawAnswer& direct = answers[0];
        const RawAnswer& library = answers[1];
        EXPECT_FALSE(direct.statusLine.empty()) << c.name;
        EXPECT_EQ(direct.statusLine, library.statusLine) << c.name;
        // Any length header is compared too, and it would count the digits of the serial. The two
        // accepted cases use serials 1 to 4, one digit each, so the lengths agree; a pair of 9 and
        // 10 would not.
        EXPECT_EQ(direct.headers, library.headers) << c.name;
        // The recording backend counts the events it took: the second answer is one further.
        json directBody = json::parse(direct.body, nullptr, false),
             libraryBody = json::parse(library.body, nullptr, false);
        // Parsing above is told not to throw, so an unreadable body gives a value that is no
        // object and skips this step. The serial is checked and then removed, because it is the
        // one field that is meant to differ.
        if (directBody.is_object() && directBody.contains("serial")) {
            EXPECT_EQ(libraryBody["serial"], directBody["serial"].get<int>() + 1) << c.name;
            directBody.erase("serial");
            libraryBody.erase("serial");
        }
        EXPECT_EQ(directBody, libraryBody) << c.name;
    }
}

// A body that ends before its Content-Length is answered 400 and the connection closed, and
// nothing reaches the backend; two events sent at once are answered in order.
TEST_F(DeskServerTest, DirectEventsReadTheirWholeBodyAndNoMore)
{
    const std::string head =
        "POST /api/event HTTP/1.1\r\nHost: " + Host() + "\r\nX-TG-Token: " + m_server->Token() + "\r\n";
    const std::string event = json{{"type", "click"}, {"hwnd", 7}}.dump();
    const std::string request = head + "Content-Length: " + std::to_string(event.size()) + "\r\n\r\n" + event;

    const int pair = rawhttp::Connect(m_server->Port());
    ASSERT_GE(pair, 0);
    // Both requests go out in one send. If the server read past the first one's Content-Length, it
    // would swallow the start of the second and the second answer would be missing or wrong.
    rawhttp::SendAll(pair, request + request);
    // One buffer is handed to both reads, since bytes of the second answer can arrive together
    // with the first.
    std::string unread;
    for (int serial : {1, 2}) {
        const RawAnswer answer = Parse(rawhttp::ReadOneAnswer(pair, unread));
        EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
        EXPECT_EQ(json::parse(answer.body)["serial"], serial);
    }
    close(pair);

    const int cut = rawhttp::Connect(m_server->Port());
    ASSERT_GE(cut, 0);
    // Promises 100 bytes but sends only the 25 of the event, which is complete JSON by itself. A
    // server that parsed whatever had arrived would wrongly accept it.
    rawhttp::SendAll(cut, head + "Content-Length: 100\r\n\r\n" + event);
    // Ends only the sending side, so the server sees the end of the body while the client can
    // still read the 400.
    shutdown(cut, SHUT_WR);
    const RawAnswer answer = Parse(rawhttp::ReadUntilClosed(cut));
    close(cut);
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(answer.headers.count("connection"), 1u);
    EXPECT_EQ(json::parse(answer.body)["error"], "incomplete request body");
    // The two events of the first connection and nothing from the cut one.
    EXPECT_EQ(m_backend.Events().size(), 2u);
}

// The server's end of every connection to it in this process: sockets whose local port is the
// server's and that have a peer.
std::vector<int> ServerConnections(int port)
{
    std::vector<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in local{}, peer{};
        socklen_t length = sizeof(local);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != port)
            continue;
        // getsockname wrote the size it used into length, so it is set again before the next call.
        length = sizeof(peer);
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            fds.push_back(fd);
    }
    return fds;
}

TEST_F(DeskServerTest, AnswersGoOutWithoutWaitingForAnAcknowledgement)
{
    // An answer is written as its header and then its body; with Nagle's rule on, the body
    // would wait for the client's delayed acknowledgement on a kept-alive connection.
    m_client->set_keep_alive(true);
    // This request opens the connection, which then stays open to be inspected. Without keep-alive
    // there might be no server socket left to find.
    ASSERT_TRUE(m_client->Get("/api/state", Authorized()));
    const std::vector<int> connections = ServerConnections(m_server->Port());
    ASSERT_FALSE(connections.empty());
    for (const int fd : connections) {
        int noDelay = 0;
        socklen_t length = sizeof(noDelay);
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        EXPECT_NE(noDelay, 0) << "connection socket " << fd;
    }
}

// The queue length of the listening TCP socket on the port, as the kernel's socket diagnostics
// report it; -1 when there is none.
int ListenBacklog(int port)
{
    // Asks the kernel directly, as the sockets API has no call that reads back the value given to
    // listen.
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof(query);
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // The dump flag asks for every socket that matches the filter, not one named socket, so the
    // answer is a list that is searched for the port.
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    // The filter is a bit mask of TCP states, and listening is state 10, so only bit 10 is set.
    query.request.idiag_states = 1u << 10;  // TCP_LISTEN
    int backlog = -1;
    if (send(fd, &query, sizeof(query), 0) == static_cast<ssize_t>(sizeof(query))) {
        std::vector<char> buffer(1 << 16);
        // The list can take several reads, each holding several messages. It ends with a done or
        // error message, or when recv gives nothing.
        for (bool done = false; !done;) {
            const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            std::size_t at = 0;
            while (at + sizeof(nlmsghdr) <= static_cast<std::size_t>(got)) {
                nlmsghdr header;
                std::memcpy(&header, buffer.data() + at, sizeof(header));
                // A length smaller than the header itself would be invalid, and a length of 0
                // would keep at in the same place forever, so it ends the search as well.
                if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR ||
                    header.nlmsg_len < sizeof(nlmsghdr)) {
                    done = true;
                    break;
                }
                inet_diag_msg socketInfo;
                // Copied out instead of read through a cast pointer, because the char buffer
                // promises no alignment for the struct.
                std::memcpy(&socketInfo, buffer.data() + at + NLMSG_HDRLEN, sizeof(socketInfo));
                // The port arrives in network byte order. For a listening socket the kernel puts
                // the queue's limit in the wqueue field, while rqueue holds the connections now
                // waiting.
                if (ntohs(socketInfo.id.idiag_sport) == port)
                    backlog = static_cast<int>(socketInfo.idiag_wqueue);
                // Messages start on 4-byte borders, so the step is rounded up: a length of 90
                // moves on by 92.
                at += NLMSG_ALIGN(header.nlmsg_len);
            }
        }
    }
    close(fd);
    return backlog;
}

TEST_F(DeskServerTest, ConnectionsArrivingTogetherAreQueuedNotDropped)
{
    // A browser opens several connections at once for the page's files and API calls; a
    // connection the full queue drops waits a second for its retry.
    EXPECT_GE(ListenBacklog(m_server->Port()), 64);
}

TEST_F(DeskServerTest, DeeplyNestedJsonIsHandledWithoutHarm)
{
    // 400000 brackets, well below the body limit. The 422 shows the text was parsed in full and
    // refused only for not being an object. Inside an ignored field the same nesting is accepted,
    // so neither reading nor discarding it may exhaust the stack.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    auto res = PostEvent(deep);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
    auto extra = PostEvent(R"({"type":"answer","x":)" + deep + "}");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->status, 200);
}

TEST_F(DeskServerTest, EveryAnswerIsNoStoreAndJsonForTheApi)
{
    // The order matters, as entries 2 and 3 are looked up by index below: an unknown API path and
    // a GET on the path that takes only POST. The others cover a success, a missing token,
    // malformed JSON and an unknown event.
    std::vector<httplib::Result> results;
    results.push_back(m_client->Get("/api/state", Authorized()));
    results.push_back(m_client->Get("/api/state"));
    results.push_back(m_client->Get("/api/nothing", Authorized()));
    results.push_back(m_client->Get("/api/event", Authorized()));
    results.push_back(PostEvent("{"));
    results.push_back(PostEvent(R"({"type":"x"})"));
    for (const auto& res : results) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store") << res->status;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    }
    EXPECT_EQ(results[2]->status, 404);
    EXPECT_EQ(results[3]->status, 405);

    auto page = m_client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    // The page's address holds the token: nothing it loads or asks for may name it again.
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
}

TEST_F(DeskServerTest, ServesThePageFiles)
{
    struct Case {
        const char* path;
        const char* type;
        const char* body;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "<!doctype html><title>desk</title>"},
        {"/index.html", "text/html; charset=utf-8", "<!doctype html><title>desk</title>"},
        {"/desk.js", "text/javascript; charset=utf-8", "export const desk = 1;\n"},
        {"/desk.css", "text/css; charset=utf-8", "body { margin: 0 }\n"},
        {"/img/icon.svg", "image/svg+xml", "<svg/>"},
        {"/desk.js?v=3", "text/javascript; charset=utf-8", "export const desk = 1;\n"},
    };
    for (const Case& c : cases) {
        // No token is sent: the page files are open to any request that passes the host and origin
        // rules. A query such as ?v=3 does not change which file is found.
        auto res = m_client->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(res->body, c.body) << c.path;
    }
    // Changed content is served without a restart.
    WriteFile(m_dir / "web/desk.js", "export const desk = 2;\n");
    EXPECT_EQ(m_client->Get("/desk.js")->body, "export const desk = 2;\n");
}

TEST_F(DeskServerTest, NothingOutsideTheTableIsServed)
{
    // Climbing out with plain and escaped dots, links, dot files, an embedded zero byte, folders,
    // and near misses of real names. /DESK.JS and /./desk.js show that a path must match a known
    // name exactly and is not tidied up first.
    const std::string paths[] = {
        "/../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/img/../../secret.txt",
        "/img/%2e%2e/%2e%2e/secret.txt",
        "/..%2fsecret.txt",
        "//secret.txt",
        "/link.txt",
        "/up/secret.txt",
        "/.hidden",
        "/%2ehidden",
        "/index.html%00.txt",
        "/img",
        "/img/",
        "/nothing.js",
        "/DESK.JS",
        "/desk.js/",
        "/./desk.js",
        "\\..\\secret.txt",
        "/" + (m_dir / "secret.txt").string(),
    };
    for (const std::string& path : paths) {
        // Sent as raw bytes because a client library may escape or rewrite such paths before they
        // leave.
        const std::string raw = "GET " + path + " HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n\r\n";
        const std::string response = RawExchange(m_server->Port(), raw);
        const int status = StatusOf(response);
        // Either status will do, since some of these targets may be refused as bad requests before
        // any file is looked up. What counts is that none succeeds and the secret does not appear.
        EXPECT_TRUE(status == 404 || status == 400) << path << " -> " << status;
        EXPECT_EQ(response.find(kSecret), std::string::npos) << path;
    }
}

// Files known at the start that were put out of the way afterwards: a link in a file's place
// or a folder's is not followed, a fifo is not waited on, and a file written anew is served.
TEST_F(DeskServerTest, AFileReplacedAfterTheStartIsServedOnlyAsAFile)
{
    // Has the same name as the real icon, so once web/img is a link to this folder, the path
    // /img/icon.svg leads to an existing file. A 404 then means the link was not followed, not
    // that nothing was there.
    WriteFile(m_dir / "outside/icon.svg", kSecret);
    fs::remove(m_dir / "web/desk.css");
    fs::create_symlink("../secret.txt", m_dir / "web/desk.css");
    fs::remove_all(m_dir / "web/img");
    fs::create_directory_symlink("../outside", m_dir / "web/img");
    fs::remove(m_dir / "web/index.html");
    // Opening a fifo for reading normally blocks until someone writes to it, and nobody does here.
    // A server that just opened the path would hang on this request.
    ASSERT_EQ(mkfifo((m_dir / "web/index.html").c_str(), 0600), 0);
    fs::remove(m_dir / "web/desk.js");
    // A new file under the old name, so serving it shows that the name is looked up again per
    // request and the server is not tied to the file it saw at the start.
    WriteFile(m_dir / "web/desk.js", "export const desk = 3;\n");
    for (const char* path : {"/desk.css", "/img/icon.svg", "/index.html", "/"}) {
        const auto res = m_client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find(kSecret), std::string::npos) << path;
    }
    const auto js = m_client->Get("/desk.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->body, "export const desk = 3;\n");
}

TEST_F(DeskServerTest, ManyClientsAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 40;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // One client per thread, so the requests really run on separate connections at the
            // same time.
            httplib::Client client("127.0.0.1", m_server->Port());
            for (int i = 0; i < kEach; ++i) {
                const std::string body = json{{"type", "slider"}, {"hwnd", t}, {"pos", i}}.dump();
                auto res = client.Post("/api/event", Authorized(), body, "application/json");
                // Results are counted and compared after the join, so a failed request shows up as
                // a count that is too low.
                if (res && res->status == 200)
                    ++ok;
                auto bad = client.Post("/api/event", body, "application/json");
                if (bad && bad->status == 401)
                    ++ok;
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Eight threads send 40 accepted and 40 refused requests each, which makes 640 expected
    // answers. Only the 320 with a token may be recorded as events.
    EXPECT_EQ(ok.load(), 2 * kThreads * kEach);
    EXPECT_EQ(m_backend.Events().size(), static_cast<std::size_t>(kThreads * kEach));
}

// A HEAD request gets the head a GET gets, with its length, and no body.
TEST_F(DeskServerTest, AHeadRequestGetsTheHeadAlone)
{
    const int fd = rawhttp::Connect(m_server->Port());
    ASSERT_GE(fd, 0);
    // Both requests share one connection. If the server sent a body after the HEAD, those bytes
    // would sit between the two answers and appear in head.body below.
    rawhttp::SendAll(fd, "HEAD /desk.js HTTP/1.1\r\nHost: " + Host() +
                             "\r\n\r\nGET /desk.js HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n\r\n");
    const std::string both = rawhttp::ReadUntilClosed(fd);
    close(fd);
    // The search starts at 1 to pass over the first answer's own status line at 0.
    const std::size_t second = both.find("HTTP/1.1", 1);
    ASSERT_NE(second, std::string::npos) << both;
    const RawAnswer head = Parse(both.substr(0, second));
    const RawAnswer get = Parse(both.substr(second));
    EXPECT_EQ(head.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(get.body, "export const desk = 1;\n");
    EXPECT_EQ(head.headers.find("content-length")->second, std::to_string(get.body.size()));
    EXPECT_EQ(head.headers.find("content-type")->second, get.headers.find("content-type")->second);
}

// A client that waits to be told to send its body is told so, but only by a request that may
// send one; a refused one gets its refusal instead.
TEST_F(DeskServerTest, AClientWaitingToSendItsBodyIsToldToGoOnOrRefused)
{
    const std::string event = R"({"type":"answer"})";
    for (const bool withToken : {true, false}) {
        const int fd = rawhttp::Connect(m_server->Port());
        ASSERT_GE(fd, 0);
        rawhttp::SendAll(fd, "POST /api/event HTTP/1.1\r\nHost: " + Host() + "\r\n" +
                                 (withToken ? "X-TG-Token: " + m_server->Token() + "\r\n" : std::string()) +
                                 "Expect: 100-continue\r\nContent-Length: " + std::to_string(event.size()) +
                                 "\r\nConnection: close\r\n\r\n");
        std::string first;
        char buffer[1024];
        // Stops at the first blank line, which ends either the interim answer or the refusal's
        // head. The body has not been sent yet, so a server that waited for it without a word
        // would leave the test stuck here.
        while (first.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            first.append(buffer, static_cast<std::size_t>(got));
        }
        if (withToken) {
            // The interim answer is exactly 25 bytes: 21 for the status line and 4 for the two
            // line breaks. The event is sent only after it has arrived.
            EXPECT_EQ(first.substr(0, 25), "HTTP/1.1 100 Continue\r\n\r\n");
            rawhttp::SendAll(fd, event);
            EXPECT_EQ(StatusOf(rawhttp::ReadUntilClosed(fd)), 200);
        } else {
            EXPECT_EQ(StatusOf(first), 401);
        }
        close(fd);
    }
    // One event, from the round with the token.
    EXPECT_EQ(m_backend.Events().size(), 1u);
}

TEST(DeskServerPort, ServesOnTheGivenPort)
{
    // Bound but not listening, it is used only to learn a free port number. It must be closed
    // before Start, or the server would find the port taken.
    LoopbackSocket probe(false);
    const int port = probe.Port();
    probe.Close();
    RecordingDeskBackend backend;
    workstation::server::DeskServer server(backend, DeskServerOptions{port});
    server.Start();
    EXPECT_EQ(server.Port(), port);
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/api/state", {{"X-TG-Token", server.Token()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(DeskServerPort, PortInUseIsAClearError)
{
    RecordingDeskBackend backend;
    workstation::server::DeskServer first(backend, DeskServerOptions{});
    first.Start();
    // Another program that allows port sharing must not be able to share ours either.
    LoopbackSocket sharing(true, true);

    // The first port is held by another desk server, the second by a listening socket that allows
    // sharing. If the server asked for port sharing as well, the second bind could succeed and the
    // two would split the incoming connections.
    for (int port : {first.Port(), sharing.Port()}) {
        DeskServer second(backend, DeskServerOptions{port});
        try {
            second.Start();
            ADD_FAILURE() << "port " << port << " was bound twice";
        } catch (const DeskServerError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot serve on 127.0.0.1:" + std::to_string(port) + ": the port is in use");
        }
        EXPECT_FALSE(second.IsRunning());
    }
    // The failed attempts must not have disturbed the server that already holds its port.
    httplib::Client client("127.0.0.1", first.Port());
    auto res = client.Get("/api/state", {{"X-TG-Token", first.Token()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(DeskServerPort, PortOutOfRangeIsAClearError)
{
    RecordingDeskBackend backend;
    // The values just outside the 16-bit range on either side. Passed on unchecked, 65536 would be
    // cut down to 0 and mean any free port. The error comes from Start, not from the constructor.
    for (int port : {-1, 65536}) {
        workstation::server::DeskServer server(backend, DeskServerOptions{port});
        EXPECT_THROW(server.Start(), workstation::server::DeskServerError);
    }
}

TEST(DeskServerPort, StopEndsServingAndTokensDiffer)
{
    RecordingDeskBackend backend;
    workstation::server::DeskServer a(backend, DeskServerOptions{});
    DeskServer b(backend, DeskServerOptions{});
    a.Start();
    b.Start();
    EXPECT_NE(a.Token(), b.Token());
    // Read while the server is still running, so the test does not depend on what Port gives after
    // Stop.
    const int port = a.Port();
    a.Stop();
    EXPECT_FALSE(a.IsRunning());
    httplib::Client client("127.0.0.1", port);
    // A result that tests false means no HTTP answer came at all, which is stricter than an error
    // status: the port no longer serves anything.
    EXPECT_FALSE(client.Get("/api/state", {{"X-TG-Token", a.Token()}}));
}
