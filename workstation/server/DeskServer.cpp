#include "workstation/server/DeskServer.h"

#include "workstation/server/DeskEventSchema.h"
#include "workstation/server/DeskRequestGuard.h"
#include "workstation/server/DeskStaticFiles.h"
#include "workstation/server/DeskToken.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace workstation {

namespace {

using nlohmann::json;

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kJsonType = "application/json; charset=utf-8";

void SendJson(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    // Text from windows may hold anything; a broken sequence must not lose the whole answer.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

void SendError(httplib::Response& res, int status, const std::string& text)
{
    SendJson(res, status, json{{"error", text}});
}

// The header's value when it occurs once; a repeated header is answered as an empty value,
// which no check accepts, so two Host or Origin headers cannot be played against each other.
std::optional<std::string> SingleHeader(const httplib::Request& req, const char* name)
{
    const std::size_t count = req.get_header_value_count(name);
    if (count == 0)
        return std::nullopt;
    if (count > 1)
        return std::string();
    return req.get_header_value(name);
}

// Only SO_REUSEADDR, for a quick restart after TIME_WAIT. The library's default also sets
// SO_REUSEPORT, which would let a second server share a port that is in use.
void LoopbackSocketOptions(int sock)
{
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Why binding failed, found by trying the same bind on a plain socket.
std::string BindFailureReason(int port)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return std::strerror(errno);
    LoopbackSocketOptions(sock);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reason = "cannot bind";
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        reason = errno == EADDRINUSE ? "the port is in use" : std::strerror(errno);
    close(sock);
    return reason;
}

const char* ReasonFor(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    case 414: return "request URI too long";
    default: return "request failed";
    }
}

}  // namespace

class DeskServer::Impl {
public:
    Impl(DeskBackend& backend, DeskServerOptions options)
        : m_backend(backend),
          m_options(std::move(options)),
          m_token(m_options.token.empty() ? MakeDeskToken() : m_options.token),
          m_files(m_options.webRoot)
    {
    }

    ~Impl() { Stop(); }

    void Start();
    void Stop();

    bool IsRunning() const { return m_thread.joinable() && m_server.is_running(); }
    int Port() const { return m_port; }
    const std::string& Token() const { return m_token; }

private:
    void Configure();
    void HandleEvent(const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader);
    struct Body {
        int status = 200;  // 413 too long, 400 cut off
        std::string text;
    };
    Body ReadBody(const httplib::Request& req, const httplib::ContentReader& reader) const;
    void HandleFile(const httplib::Request& req, httplib::Response& res);

    DeskBackend& m_backend;
    DeskServerOptions m_options;
    std::string m_token;
    DeskStaticFiles m_files;
    std::optional<DeskRequestGuard> m_guard;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    int m_listenSocket = -1;
};

void DeskServer::Impl::Start()
{
    if (m_thread.joinable())
        return;
    if (m_options.port < 0 || m_options.port > 65535)
        throw DeskServerError("port " + std::to_string(m_options.port) +
                              " is out of range (1 to 65535, or 0 for any free port)");
    m_server.set_socket_options([this](int sock) {
        LoopbackSocketOptions(sock);
        m_listenSocket = sock;
    });
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    m_server.set_tcp_nodelay(true);
    if (m_options.port == 0) {
        m_port = m_server.bind_to_any_port(kLoopback);
        if (m_port <= 0)
            throw DeskServerError("cannot bind any port on 127.0.0.1");
    } else {
        if (!m_server.bind_to_port(kLoopback, m_options.port))
            throw DeskServerError("cannot serve on 127.0.0.1:" + std::to_string(m_options.port) +
                                  ": " + BindFailureReason(m_options.port));
        m_port = m_options.port;
    }
    // The library listens with a queue of 5. A browser opens more connections than that at
    // once, and a connection dropped from a full queue waits a second before it tries again.
    ::listen(m_listenSocket, SOMAXCONN);
    m_guard.emplace(m_port, m_token);
    Configure();
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() is ignored until the loop runs, so wait for it before anyone can call Stop.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DeskServer::Impl::Stop()
{
    if (!m_thread.joinable())
        return;
    m_server.stop();
    m_thread.join();
}

void DeskServer::Impl::Configure()
{
    // One byte over the limit reaches ReadBody, which answers it; a declared length beyond
    // that is refused before anything is read.
    m_server.set_payload_max_length(m_options.maxBodyBytes + 1);
    m_server.set_default_headers({{"Cache-Control", "no-store"}});
    // An idle keep-alive connection holds a worker; keep that short so Stop is quick.
    m_server.set_keep_alive_timeout(2);

    m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const auto host = SingleHeader(req, "Host");
        const auto origin = SingleHeader(req, "Origin");
        const auto token = SingleHeader(req, "X-TG-Token");
        RequestFacts facts{req.path, std::nullopt, std::nullopt, std::nullopt};
        if (host) facts.host = *host;
        if (origin) facts.origin = *origin;
        if (token) facts.token = *token;
        if (auto refusal = m_guard->Check(facts)) {
            SendError(res, refusal->status, refusal->error);
            // The body, if any, was not read; the connection cannot carry another request.
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    m_server.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
        SendJson(res, 200, m_backend.State());
    });
    m_server.Get("/api/clips", [this](const httplib::Request&, httplib::Response& res) {
        SendJson(res, 200, m_backend.Clips());
    });
    m_server.Post("/api/event", [this](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
        HandleEvent(req, res, reader);
    });
    const auto methodNotAllowed = [](const httplib::Request&, httplib::Response& res) {
        SendError(res, 405, "method not allowed");
    };
    m_server.Get("/api/event", methodNotAllowed);
    m_server.Post("/api/state", methodNotAllowed);
    m_server.Post("/api/clips", methodNotAllowed);
    const auto noEndpoint = [](const httplib::Request&, httplib::Response& res) {
        SendError(res, 404, "no such endpoint");
    };
    m_server.Get("/api(/.*)?", noEndpoint);
    m_server.Post("/api(/.*)?", noEndpoint);
    m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        HandleFile(req, res);
    });

    // Called for every status from 400 up; fills in only the answers the library made itself.
    m_server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            SendError(res, res.status, ReasonFor(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(ep);
            } catch (const DeskBusyError& e) {
                SendError(res, 503, e.what());
                return;
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            SendError(res, 500, "internal error: " + what);
        });
}

// The body up to the size limit. A declared length over the limit is skipped by the library
// unread, so the reader fails without a byte; a chunked body is cut off as it passes the limit.
DeskServer::Impl::Body DeskServer::Impl::ReadBody(const httplib::Request& req,
                                                  const httplib::ContentReader& reader) const
{
    Body body;
    bool tooLong = false;
    const bool complete = reader([&](const char* data, std::size_t length) {
        if (length > m_options.maxBodyBytes - body.text.size()) {
            tooLong = true;
            return false;
        }
        body.text.append(data, length);
        return true;
    });
    const bool declaredTooLong =
        req.has_header("Content-Length") &&
        req.get_header_value<uint64_t>("Content-Length") > m_options.maxBodyBytes;
    body.status = tooLong || declaredTooLong ? 413 : complete ? 200 : 400;
    return body;
}

void DeskServer::Impl::HandleEvent(const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader)
{
    const Body text = ReadBody(req, reader);
    if (text.status != 200) {
        SendError(res, text.status,
                  text.status == 413 ? "request body over " +
                                           std::to_string(m_options.maxBodyBytes) + " bytes"
                                     : std::string("incomplete request body"));
        res.set_header("Connection", "close");
        return;
    }
    json body;
    try {
        body = json::parse(text.text);
    } catch (const json::exception& e) {
        // Not only syntax errors: a number beyond a double's range ("1e400") throws
        // out_of_range, and it is as malformed a body as any.
        SendError(res, 400, std::string("malformed JSON: ") + e.what());
        return;
    }
    auto checked = ValidateDeskEvent(body);
    if (auto* error = std::get_if<SchemaError>(&checked)) {
        SendError(res, 422, error->error);
        return;
    }
    const EventResult result = m_backend.Handle(std::get<DeskEvent>(checked));
    SendJson(res, result.status, result.body);
}

void DeskServer::Impl::HandleFile(const httplib::Request& req, httplib::Response& res)
{
    auto file = m_files.Find(req.path);
    if (!file) {
        SendError(res, 404, "not found");
        return;
    }
    res.status = 200;
    res.set_content(std::move(file->content), file->contentType.c_str());
}

DeskServer::DeskServer(DeskBackend& backend, DeskServerOptions options)
    : m_impl(std::make_unique<Impl>(backend, std::move(options)))
{
}

DeskServer::~DeskServer() = default;

void DeskServer::Start() { m_impl->Start(); }
void DeskServer::Stop() { m_impl->Stop(); }
bool DeskServer::IsRunning() const { return m_impl->IsRunning(); }
int DeskServer::Port() const { return m_impl->Port(); }
const std::string& DeskServer::Token() const { return m_impl->Token(); }

std::string DeskServer::Address() const
{
    return "http://127.0.0.1:" + std::to_string(Port()) + "/?token=" + Token();
}

}  // namespace workstation
