#include "workstation/server/DeskServer.h"

#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEventSchema.h"
#include "workstation/server/DeskEvents.h"
#include "workstation/server/DeskExchangeRoutes.h"  // IWYU pragma: keep, completes the type for Register
#include "workstation/server/DeskHttpServer.h"
#include "workstation/server/DeskLibraryFailure.h"
#include "workstation/server/DeskMediaRoutes.h"  // IWYU pragma: keep, completes the type for Register
#include "workstation/server/DeskMediaUpload.h"  // IWYU pragma: keep, completes the type for Register
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskRequestGuard.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"
#include "workstation/server/DeskSearchRoutes.h"  // IWYU pragma: keep, completes the type for Register
#include "workstation/server/DeskServerProof.h"
#include "workstation/server/DeskSessionKeys.h"
#include "workstation/server/DeskStaticFiles.h"
#include "workstation/server/DeskToken.h"

#include <asm-generic/socket.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace workstation::server {

namespace {

using nlohmann::json;

constexpr const char* kEventPath = "/api/event";
// Every answer of the desk carries these: the page's address carries the token, and no
// request the page makes may repeat it; no other page may frame the desk, and no service
// worker may take its origin over (it would answer for the desk while tgedit is away).
constexpr std::pair<const char*, const char*> kDeskAnswerHeaders[] = {
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
    {"Content-Security-Policy", "frame-ancestors 'none'; worker-src 'none'"},
    {"X-Frame-Options", "DENY"}};

// An answer to an event: its status and its JSON text.
struct EventAnswer {
    int status = 200;
    std::string text;
};

void SendJson(DeskResponse& res, int status, const json& body)
{
    res.status = status;
    res.SetContent(DeskBackend::Dump(body), kJsonType);
}

// A query parameter as a count: absent, or digits only (at most 15, within a page's numbers).
// GUIDs separated by commas, each once in canonical form.
bool NamedClips(std::string_view text, std::vector<std::string>& clips)
{
    std::size_t named = 0;
    for (std::size_t start = 0; start <= text.size(); ++named) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::optional<std::string> guid = library::NormalizeClipGuid(text.substr(start, end - start));
        if (!guid || named == DeskClipsQuery::kMostNamed)
            return false;
        if (std::find(clips.begin(), clips.end(), *guid) == clips.end())
            clips.push_back(*guid);
        start = end + 1;
    }
    return true;
}

std::optional<std::uint64_t> CountParam(const DeskRequest& req, const char* name, bool& bad)
{
    if (!req.HasParam(name))
        return std::nullopt;
    const std::string text = req.Param(name);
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

void SendError(DeskResponse& res, int status, const std::string& text)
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
    } catch (const library::LibraryError& e) {
        // Any route that asks the library (clips, search, export, import, media) answers its
        // failure as the library's own.
        return {LibraryFailureStatus(e), DeskBackend::Dump(LibraryFailureBody(e))};
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // Neither a standard exception nor a busy desk: answered as an unknown error.
    }
    return {500, DeskBackend::Dump(json{{"error", "internal error: " + what}})};
}

// The header's value when it occurs once; a repeated header is answered as an empty value,
// which no check accepts, so two Host or Origin headers cannot be played against each other.
std::optional<std::string_view> SingleHeader(const DeskRequest& req, const char* name)
{
    const auto values = req.Values(name);
    if (values.empty())
        return std::nullopt;
    return values.size() > 1 ? std::string_view() : values.front();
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
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(sock, SOMAXCONN) != 0) {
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

// What the guard needs from a request's head.
RequestFacts FactsOf(const DeskRequest& request)
{
    return {request.Path(),
            SingleHeader(request, "Host"),
            SingleHeader(request, "Origin"),
            SingleHeader(request, "X-TG-Token"),
            SingleHeader(request, "X-TG-Auth"),
            request.Method(),
            request.Target(),
            SingleHeader(request, "Service-Worker")};
}

}  // namespace

class DeskServer::Impl {
public:
    Impl(DeskBackend& backend, DeskServerOptions options)
        : m_backend(backend),
          m_options(std::move(options)),
          m_keys(std::make_shared<DeskSessionKeys>(m_options.token.empty() ? MakeDeskToken() : m_options.token,
                                                   m_options.key, m_options.previousKey)),
          m_files(m_options.webRoot.empty() ? DeskStaticFiles(m_options.pageFiles) : DeskStaticFiles(m_options.webRoot))
    {
    }

    ~Impl() { Stop(); }

    void Start();
    void Stop();

    bool IsRunning() const { return m_server && m_server->IsRunning(); }
    int Port() const { return m_port; }
    const std::string& Token() const { return m_keys->Token(); }
    const std::string& Key() const { return m_keys->Key(); }

private:
    DeskRouteTable Routes();
    DeskHttpConfig Config();
    std::optional<Refusal> Admit(const DeskRequest& head, bool hasBody) const;
    EventAnswer AnswerEvent(std::string_view body);
    void HandleEvent(const DeskRequest& req, DeskResponse& res);
    void HandleFile(const DeskRequest& req, DeskResponse& res);
    void HandleState(const DeskRequest& req, DeskResponse& res);
    void HandleClips(const DeskRequest& req, DeskResponse& res);

    DeskBackend& m_backend;
    DeskServerOptions m_options;
    std::shared_ptr<DeskSessionKeys> m_keys;
    DeskStaticFiles m_files;
    std::optional<DeskRequestGuard> m_guard;
    std::unique_ptr<DeskHttpServer> m_server;
    int m_port = 0;
};

void DeskServer::Impl::Start()
{
    if (m_server)
        return;
    if (m_options.port < 0 || m_options.port > 65535)
        throw DeskServerError("port " + std::to_string(m_options.port) +
                              " is out of range (1 to 65535, or 0 for any free port)");
    const int sock = ListenOnLoopback(m_options.port);
    m_port = PortOf(sock);
    m_guard.emplace(m_port, m_keys);
    m_server = std::make_unique<DeskHttpServer>(Routes(), Config());
    m_server->Start(sock);
}

void DeskServer::Impl::Stop()
{
    if (!m_server)
        return;
    m_server->Stop();
    m_server.reset();
}

DeskHttpConfig DeskServer::Impl::Config()
{
    DeskHttpConfig config;
    config.limits = m_options.limits;
    for (const auto& [name, value] : kDeskAnswerHeaders)
        config.answerHeaders.emplace_back(name, value);
    config.admit = [this](const DeskRequest& head, bool hasBody) { return Admit(head, hasBody); };
    config.failed = [](std::exception_ptr thrown, DeskResponse& res) {
        const EventAnswer answer = ErrorAnswer(thrown);
        res.status = answer.status;
        res.SetContent(answer.text, kJsonType);
    };
    return config;
}

// Every request must pass the guard; a body is read only from a request that has shown the
// token, since one that cannot be refused before it is read costs a thread for as long as
// its sender dawdles.
std::optional<Refusal> DeskServer::Impl::Admit(const DeskRequest& head, bool hasBody) const
{
    if (!m_guard)
        return Refusal{503, "the desk is not serving"};
    if (auto refusal = m_guard->Check(FactsOf(head)))
        return refusal;
    if (hasBody && !DeskRequestGuard::NeedsToken(head.Path()))
        return Refusal{400, "only the API takes a request body"};
    return std::nullopt;
}

DeskRouteTable DeskServer::Impl::Routes()
{
    DeskRouteTable routes(m_options.maxBodyBytes);
    // The page's keystrokes are answered on the thread that read them: they wait only for the
    // UI thread, which takes them one at a time. A state request may wait long (a long poll)
    // and the clip list may ask the library; they run on workers, as the other routes do.
    DeskRouteOptions onIoThread;
    onIoThread.onIoThread = true;
    RegisterDeskProofRoutes(routes, m_keys);
    routes.Get("/api/state", [this](const DeskRequest& req, DeskResponse& res) { HandleState(req, res); });
    routes.Get("/api/clips", [this](const DeskRequest& req, DeskResponse& res) { HandleClips(req, res); });
    routes.Post(
        kEventPath, [this](const DeskRequest& req, DeskResponse& res) { HandleEvent(req, res); }, onIoThread);
    const auto methodNotAllowed = [](const DeskRequest&, DeskResponse& res) {
        SendError(res, 405, "method not allowed");
    };
    routes.Get(kEventPath, methodNotAllowed, onIoThread);
    routes.Post("/api/state", methodNotAllowed, onIoThread);
    routes.Post("/api/clips", methodNotAllowed, onIoThread);
    if (m_options.search)
        m_options.search->Register(routes);
    if (m_options.exchange)
        m_options.exchange->Register(routes);
    if (m_options.media)
        m_options.media->Register(routes, m_keys);
    if (m_options.upload)
        m_options.upload->Register(routes);
    else if (!m_options.noUpload.empty())
        RegisterNoUploadRoute(routes, m_options.noUpload);
    const auto noEndpoint = [](const DeskRequest&, DeskResponse& res) { SendError(res, 404, "no such endpoint"); };
    routes.GetMatching("/api(/.*)?", noEndpoint, onIoThread);
    routes.PostMatching("/api(/.*)?", noEndpoint, onIoThread);
    routes.GetMatching(
        ".*", [this](const DeskRequest& req, DeskResponse& res) { HandleFile(req, res); }, onIoThread);
    return routes;
}

void DeskServer::Impl::HandleEvent(const DeskRequest& req, DeskResponse& res)
{
    EventAnswer answer = AnswerEvent(req.Body());
    res.status = answer.status;
    res.SetContent(std::move(answer.text), kJsonType);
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

// ?since=R&desk=ID: only what changed after revision R of that desk; &wait=1: once something
// did (long polling); &page=NAME: the page, counted among the connected ones.
void DeskServer::Impl::HandleState(const DeskRequest& req, DeskResponse& res)
{
    bool bad = false;
    DeskStateQuery query;
    query.since = CountParam(req, "since", bad).value_or(0);
    query.desk = req.Param("desk");
    query.page = req.Param("page");
    query.wait = req.Param("wait") == "1";
    if (bad || !IsPageName(query.page) || !IsPageName(query.desk)) {
        SendError(res, 400, "since must be a revision number, desk and page short names");
        return;
    }
    res.status = 200;
    res.SetContent(m_backend.StateText(query), kJsonType);
}

// ?offset=N&limit=M: a page of the list; ?clips=GUID,GUID: the rows of those clips.
void DeskServer::Impl::HandleClips(const DeskRequest& req, DeskResponse& res)
{
    bool bad = false;
    DeskClipsQuery query;
    query.offset = CountParam(req, "offset", bad).value_or(0);
    if (auto limit = CountParam(req, "limit", bad))
        query.limit = limit;
    if (bad) {
        SendError(res, 400, "offset and limit must be whole numbers");
        return;
    }
    if (req.HasParam("clips") && !NamedClips(req.Param("clips"), query.clips)) {
        SendError(res, 400,
                  "clips must name at most " + std::to_string(DeskClipsQuery::kMostNamed) +
                      " clips by their GUIDs, separated by commas");
        return;
    }
    res.status = 200;
    res.SetContent(m_backend.ClipsText(query), kJsonType);
}

void DeskServer::Impl::HandleFile(const DeskRequest& req, DeskResponse& res)
{
    auto file = m_files.Find(req.Path());
    if (!file) {
        SendError(res, 404, "not found");
        return;
    }
    res.status = 200;
    res.SetContent(std::move(file->content), file->contentType);
}

DeskServer::DeskServer(DeskBackend& backend, DeskServerOptions options)
    : m_impl(std::make_unique<Impl>(backend, std::move(options)))
{
}

DeskServer::~DeskServer() = default;

void DeskServer::Start()
{
    m_impl->Start();
}
void DeskServer::Stop()
{
    m_impl->Stop();
}
bool DeskServer::IsRunning() const
{
    return m_impl->IsRunning();
}
int DeskServer::Port() const
{
    return m_impl->Port();
}
const std::string& DeskServer::Token() const
{
    return m_impl->Token();
}
const std::string& DeskServer::Key() const
{
    return m_impl->Key();
}

std::string DeskServer::Address() const
{
    return "http://127.0.0.1:" + std::to_string(Port()) + "/?token=" + Token();
}

}  // namespace workstation::server
