#include "workstation/server/DeskServer.h"

#include "workstation/server/DeskEventDirect.h"
#include "workstation/server/DeskEventSchema.h"
#include "workstation/server/DeskHttpServer.h"
#include "workstation/server/DeskRequestGuard.h"
#include "workstation/server/DeskExchangeRoutes.h"
#include "workstation/server/DeskMediaRoutes.h"
#include "workstation/server/DeskMediaUpload.h"
#include "workstation/server/DeskSearchRoutes.h"
#include "workstation/server/DeskServerProof.h"
#include "workstation/server/DeskStaticFiles.h"
#include "workstation/server/DeskToken.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace workstation {

namespace {

using nlohmann::json;

constexpr const char* kLoopback = "127.0.0.1";

void SendJson(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    res.set_content(DeskBackend::Dump(body), kJsonType);
}

// A query parameter as a count: absent, or digits only (at most 15, within a page's numbers).
std::optional<std::uint64_t> CountParam(const httplib::Request& req, const char* name, bool& bad)
{
    if (!req.has_param(name))
        return std::nullopt;
    const std::string text = req.get_param_value(name);
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos) {
        bad = true;
        return std::nullopt;
    }
    return std::stoull(text);
}

// A name the page gives itself: short, of letters, digits and '-'.
bool IsPageName(const std::string& text)
{
    if (text.size() > 64)
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
    return true;
}

void SendError(httplib::Response& res, int status, const std::string& text)
{
    SendJson(res, status, json{{"error", text}});
}

// What a request that threw is answered with.
EventAnswer ErrorAnswer(std::exception_ptr thrown)
{
    std::string what = "unknown error";
    try {
        std::rethrow_exception(thrown);
    } catch (const DeskBusyError& e) {
        return {503, DeskBackend::Dump(json{{"error", e.what()}})};
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    return {500, DeskBackend::Dump(json{{"error", "internal error: " + what}})};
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

std::optional<std::string> SingleHeader(const RequestHead& head, const char* name)
{
    const auto values = head.Values(name);
    if (values.empty())
        return std::nullopt;
    return values.size() > 1 ? std::string() : std::string(values.front());
}

// A listening socket on 127.0.0.1:port (0: any free port). Only SO_REUSEADDR, for a quick
// restart after TIME_WAIT: SO_REUSEPORT would let a second server share a port in use. The
// queue is as long as the system allows, since a browser opens several connections at once and
// one dropped from a full queue waits a second before it tries again.
int ListenOnLoopback(int port)
{
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        throw DeskServerError(std::string("cannot make a socket: ") + std::strerror(errno));
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(sock, SOMAXCONN) != 0) {
        const int error = errno;
        close(sock);
        if (port == 0)
            throw DeskServerError("cannot bind any port on 127.0.0.1");
        throw DeskServerError("cannot serve on 127.0.0.1:" + std::to_string(port) + ": " +
                              (error == EADDRINUSE ? "the port is in use" : std::strerror(error)));
    }
    return sock;
}

int PortOf(int sock)
{
    sockaddr_in addr{};
    socklen_t length = sizeof(addr);
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
    return ntohs(addr.sin_port);
}

// What the guard needs, from a request head or a parsed request.
template <class Request>
RequestFacts FactsOf(std::string_view path, const Request& request, std::string& host,
                     std::string& origin, std::string& token)
{
    RequestFacts facts{path, std::nullopt, std::nullopt, std::nullopt};
    if (auto value = SingleHeader(request, "Host")) facts.host = host = *value;
    if (auto value = SingleHeader(request, "Origin")) facts.origin = origin = *value;
    if (auto value = SingleHeader(request, "X-TG-Token")) facts.token = token = *value;
    return facts;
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
          m_files(m_options.webRoot.empty() ? DeskStaticFiles(m_options.pageFiles)
                                            : DeskStaticFiles(m_options.webRoot))
    {
    }

    ~Impl() { Stop(); }

    void Start();
    void Stop();

    bool IsRunning() const { return m_gate && m_gate->IsRunning(); }
    int Port() const { return m_port; }
    const std::string& Token() const { return m_token; }

private:
    void Configure();
    EventAnswer AnswerEvent(std::string_view body);
    bool Serve(DeskConnection& connection, const RequestHead& head);
    void HandleEvent(const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader);
    struct Body {
        int status = 200;  // 413 too long, 400 cut off
        std::string text;
    };
    Body ReadBody(const httplib::Request& req, const httplib::ContentReader& reader) const;
    void HandleFile(const httplib::Request& req, httplib::Response& res);
    std::optional<HeadRefusal> BodyRefusal(const RequestHead& head) const;
    void HandleState(const httplib::Request& req, httplib::Response& res);
    void HandleClips(const httplib::Request& req, httplib::Response& res);

    DeskBackend& m_backend;
    DeskServerOptions m_options;
    std::string m_token;
    DeskStaticFiles m_files;
    std::optional<DeskRequestGuard> m_guard;
    DeskHttpServer m_server;
    std::unique_ptr<DeskConnectionGate> m_gate;
    int m_port = 0;
};

void DeskServer::Impl::Start()
{
    if (m_gate)
        return;
    if (m_options.port < 0 || m_options.port > 65535)
        throw DeskServerError("port " + std::to_string(m_options.port) +
                              " is out of range (1 to 65535, or 0 for any free port)");
    const int sock = ListenOnLoopback(m_options.port);
    m_port = PortOf(sock);
    if (m_options.upload)
        m_options.limits.streamedBodyPath = DeskMediaUpload::kPath;
    m_guard.emplace(m_port, m_token);
    Configure();
    m_server.MarkServing(sock);
    m_gate = std::make_unique<DeskConnectionGate>(
        sock, m_options.limits,
        [this](DeskConnection& connection, const RequestHead& head) { return Serve(connection, head); },
        [this](const RequestHead& head) { return BodyRefusal(head); });
    m_gate->Start();
}

void DeskServer::Impl::Stop()
{
    if (!m_gate)
        return;
    m_server.MarkStopped();
    m_gate->Stop();
    m_gate.reset();
}

// A body is read only from a request that has shown the token: one that cannot be refused
// before it is read costs a worker for as long as its sender dawdles.
std::optional<HeadRefusal> DeskServer::Impl::BodyRefusal(const RequestHead& head) const
{
    std::string host, origin, token;
    if (auto refusal = m_guard->Check(FactsOf(head.path, head, host, origin, token)))
        return HeadRefusal{refusal->status, refusal->error};
    if (!DeskRequestGuard::NeedsToken(head.path))
        return HeadRefusal{400, "only the API takes a request body"};
    if (m_options.upload && head.path == DeskMediaUpload::kPath)
        return m_options.upload->RefusalOf(head);
    return std::nullopt;
}

void DeskServer::Impl::Configure()
{
    // One byte over the limit reaches ReadBody, which answers it; a declared length beyond
    // that is refused before anything is read. An upload reads its body itself, to its own bound.
    m_server.set_payload_max_length(m_options.maxBodyBytes + 1);
    // The page's address carries the token; no request the page makes may repeat it.
    httplib::Headers headers;
    for (const auto& [name, value] : kDeskAnswerHeaders)
        headers.emplace(name, value);
    m_server.set_default_headers(std::move(headers));

    m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::string host, origin, token;
        if (auto refusal = m_guard->Check(FactsOf(req.path, req, host, origin, token))) {
            SendError(res, refusal->status, refusal->error);
            // The body, if any, was not read; the connection cannot carry another request.
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    RegisterDeskProofRoute(m_server, m_token);
    m_server.Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
        HandleState(req, res);
    });
    m_server.Get("/api/clips", [this](const httplib::Request& req, httplib::Response& res) {
        HandleClips(req, res);
    });
    m_server.Post(kEventPath, [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
        HandleEvent(req, res, reader);
    });
    const auto methodNotAllowed = [](const httplib::Request&, httplib::Response& res) {
        SendError(res, 405, "method not allowed");
    };
    m_server.Get("/api/event", methodNotAllowed);
    m_server.Post("/api/state", methodNotAllowed);
    m_server.Post("/api/clips", methodNotAllowed);
    if (m_options.search)
        m_options.search->Register(m_server);
    if (m_options.exchange)
        m_options.exchange->Register(m_server);
    if (m_options.media)
        m_options.media->Register(m_server, m_token);
    if (m_options.upload)
        m_options.upload->Register(m_server);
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
            const EventAnswer answer = ErrorAnswer(ep);
            res.status = answer.status;
            res.set_content(answer.text, kJsonType);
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
                                     : std::string(kIncompleteBody));
        res.set_header("Connection", "close");
        return;
    }
    EventAnswer answer = AnswerEvent(text.text);
    res.status = answer.status;
    res.set_content(std::move(answer.text), kJsonType);
}

EventAnswer DeskServer::Impl::AnswerEvent(std::string_view text)
{
    const auto error = [](int status, const std::string& message) {
        return EventAnswer{status, DeskBackend::Dump(json{{"error", message}})};
    };
    try {
        json body;
        try {
            body = json::parse(text);
        } catch (const json::exception& e) {
            // Not only syntax errors: a number beyond a double's range ("1e400") throws
            // out_of_range, and it is as malformed a body as any.
            return error(400, std::string("malformed JSON: ") + e.what());
        }
        auto checked = ValidateDeskEvent(body);
        if (auto* invalid = std::get_if<SchemaError>(&checked))
            return error(422, invalid->error);
        EventResult result = m_backend.Handle(std::get<DeskEvent>(checked));
        return {result.status, result.text.empty() ? DeskBackend::Dump(result.body) : std::move(result.text)};
    } catch (...) {
        return ErrorAnswer(std::current_exception());
    }
}

// The page's events in their plain form are answered without the HTTP library; a request the
// guard refuses goes to the library, which answers the refusal.
bool DeskServer::Impl::Serve(DeskConnection& connection, const RequestHead& head)
{
    if (const auto length = DirectEventBody(head, m_options.maxBodyBytes)) {
        std::string host, origin, token;
        if (!m_guard->Check(FactsOf(head.path, head, host, origin, token)))
            return ServeEventDirectly(connection, head, *length,
                                      [this](std::string_view body) { return AnswerEvent(body); });
    }
    return m_server.Serve(connection);
}

// ?since=R&desk=ID: only what changed after revision R of that desk; &wait=1: once something
// did (long polling); &page=NAME: the page, counted among the connected ones.
void DeskServer::Impl::HandleState(const httplib::Request& req, httplib::Response& res)
{
    bool bad = false;
    DeskStateQuery query;
    query.since = CountParam(req, "since", bad).value_or(0);
    query.desk = req.get_param_value("desk");
    query.page = req.get_param_value("page");
    query.wait = req.get_param_value("wait") == "1";
    if (bad || !IsPageName(query.page) || !IsPageName(query.desk)) {
        SendError(res, 400, "since must be a revision number, desk and page short names");
        return;
    }
    res.status = 200;
    res.set_content(m_backend.StateText(query), kJsonType);
}

// ?offset=N&limit=M: a page of the list. The list is shared text, sent without a copy.
void DeskServer::Impl::HandleClips(const httplib::Request& req, httplib::Response& res)
{
    bool bad = false;
    DeskClipsQuery query;
    query.offset = CountParam(req, "offset", bad).value_or(0);
    if (auto limit = CountParam(req, "limit", bad))
        query.limit = *limit;
    if (bad) {
        SendError(res, 400, "offset and limit must be whole numbers");
        return;
    }
    std::shared_ptr<const std::string> text = m_backend.ClipsText(query);
    res.status = 200;
    const std::size_t length = text->size();
    res.set_content_provider(length, kJsonType,
                             [text](std::size_t offset, std::size_t count, httplib::DataSink& sink) {
                                 return sink.write(text->data() + offset, count);
                             });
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
