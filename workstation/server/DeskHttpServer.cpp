#include "workstation/server/DeskHttpServer.h"

#include "workstation/server/DeskConnectionLimits.h"
#include "workstation/server/DeskHeadRules.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace workstation::server {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// What a source or a streamed body moves at a time.
constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;
// After a refusal whose body is still coming, so much of it is read and dropped before the
// connection closes: a client that sends its whole body before it reads gets the answer
// instead of a reset.
constexpr std::size_t kLingerBytes = std::size_t{8} * 1024 * 1024;
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

// The parts a session or the server makes as it goes (a parser, the acceptor, the workers)
// are used only by the steps after the one that made them: one found missing is a fault in
// those steps, not in what the client sent.
template <class T>
T& Made(std::optional<T>& part)
{
    if (!part)
        throw std::logic_error("the desk's HTTP server used a part before making it");
    return *part;
}

const char* kIncompleteBody = "incomplete request body";

const char* ReasonFor(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    case 431: return "request header fields too large";
    default: return "request failed";
    }
}

bool HasNoBody(int status)
{
    return status / 100 == 1 || status == 204 || status == 304;
}

void RaiseDescriptorLimit(std::size_t needed)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed)
        return;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
    setrlimit(RLIMIT_NOFILE, &limit);
}

// The request's bytes broke HTTP's rules, as opposed to the peer going away or its time
// running out, where there is nobody to answer.
bool IsMalformed(const beast::error_code& ec)
{
    return ec.category() == beast::error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
           ec != http::error::partial_message;
}

}  // namespace

class DeskHttpSession;

class DeskHttpServer::Impl {
public:
    Impl(DeskRouteTable routes, DeskHttpConfig config) : m_routes(std::move(routes)), m_config(std::move(config)) {}
    ~Impl() { Stop(); }

    void Start(int listenFd);
    void Stop();
    bool IsRunning() const { return m_running; }

    const DeskRouteTable& Routes() const { return m_routes; }
    const DeskHttpConfig& Config() const { return m_config; }
    const DeskConnectionLimits& Limits() const { return m_config.limits; }
    bool Stopping() const { return m_stopping; }
    net::thread_pool& Workers() { return Made(m_workers); }
    net::thread_pool& BodyWorkers() { return Made(m_bodyWorkers); }

    // A session leaves the table as it ends.
    void Forget(std::uint64_t serial);

private:
    void Accept();
    void OnAccept(beast::error_code ec, tcp::socket socket, net::io_context& context);
    std::shared_ptr<DeskHttpSession> TakeOldestWaitingLocked();

    using Guard = net::executor_work_guard<net::io_context::executor_type>;

    DeskRouteTable m_routes;
    DeskHttpConfig m_config;
    // Each I/O thread runs a context of its own, and each connection stays on one: what one
    // connection's operations post to each other is run by the thread that posted it, and no
    // other thread is woken for it.
    std::vector<std::unique_ptr<net::io_context>> m_contexts;
    std::vector<Guard> m_guards;  // the contexts' threads run until Stop
    std::size_t m_nextContext = 0;
    std::optional<tcp::acceptor> m_acceptor;
    std::optional<net::steady_timer> m_retry;
    std::vector<std::thread> m_threads;
    std::optional<net::thread_pool> m_workers;
    std::optional<net::thread_pool> m_bodyWorkers;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::uint64_t m_nextSerial = 1;  // the acceptor's thread's own

    std::mutex m_mutex;  // guards the table; a session leaves it in its destructor
    std::map<std::uint64_t, DeskHttpSession*> m_sessions;
};

// One connection: reads a head, decides on it, reads the body as its route wants it, runs the
// route, writes the answer, and waits for the next head. Everything it does runs on its I/O
// thread but a route that runs on a worker, which reads a streamed body through it.
class DeskHttpSession : public std::enable_shared_from_this<DeskHttpSession> {
public:
    DeskHttpSession(DeskHttpServer::Impl& server, net::io_context& context, tcp::socket socket, std::uint64_t serial)
        : m_server(server),
          m_context(context),
          m_limits(server.Limits()),
          m_stream(std::move(socket)),
          m_buffer(server.Limits().headBytes + kPieceBytes),
          m_serial(serial)
    {
    }
    ~DeskHttpSession() { m_server.Forget(m_serial); }

    void Start()
    {
        // Answers are written at once where the socket takes them (see Answer); the stream's
        // asynchronous operations work the same on a socket in this mode.
        beast::error_code ignored;
        // NOLINTNEXTLINE(bugprone-unused-return-value): the error lands in ignored
        m_stream.socket().non_blocking(true, ignored);
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->ReadHead(); });
    }

    // When it waits for a head: since when, else the maximum.
    Clock::rep WaitingSince() const { return m_waitingSince; }
    // From any thread: the connection closes, at once if it waits for a head.
    void Close(bool onlyIfWaiting)
    {
        net::post(m_stream.get_executor(), [self = shared_from_this(), onlyIfWaiting] {
            if (!onlyIfWaiting || self->m_waitingSince != kBusy)
                self->CloseNow();
        });
    }

private:
    static constexpr Clock::rep kBusy = std::numeric_limits<Clock::rep>::max();

    void ReadHead();
    void OnHead(beast::error_code ec, std::size_t headBytes);
    bool Decide(std::size_t headBytes);
    void ReadBody();
    void ReadBodyPiece();
    void OnBody(beast::error_code ec);
    void ServeOnWorker(net::thread_pool& workers);
    bool ReadPieces(const DeskRequest::BodySink& sink);
    void Serve();
    DeskResponse RunRoute();
    DeskResponse StartAnswer() const;
    void Refuse(int status, const std::string& error, bool bodyComing);
    void Answer(DeskResponse response);
    void WriteNext();
    void OnWritten(beast::error_code ec);
    void Linger();
    void Drain(beast::error_code ec, std::size_t bytes);
    void CloseNow();

    DeskHttpServer::Impl& m_server;
    net::io_context& m_context;  // its I/O thread's
    const DeskConnectionLimits& m_limits;
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::uint64_t m_serial;
    std::atomic<Clock::rep> m_waitingSince{kBusy};

    // The request being served.
    std::optional<http::request_parser<http::empty_body>> m_head;
    std::optional<http::request_parser<http::string_body>> m_body;
    std::optional<http::request_parser<http::buffer_body>> m_pieces;
    const DeskRoute* m_route = nullptr;
    DeskRequest m_request;
    bool m_keepAlive = false;
    bool m_bodyLeft = false;  // the body, or a part of it, is still unread
    Clock::time_point m_bodyStart;
    std::uint64_t m_bodyRead = 0;
    std::optional<http::response<http::empty_body>> m_continue;

    // The answer being written.
    DeskResponse m_response;
    std::optional<http::response<http::buffer_body>> m_answer;
    std::optional<http::response_serializer<http::buffer_body>> m_serializer;
    std::optional<http::response<http::empty_body>> m_bare;  // HEAD, 204, 304
    std::optional<http::response_serializer<http::empty_body>> m_bareSerializer;
    std::vector<char> m_piece;
    std::uint64_t m_offset = 0;
    bool m_keep = false;
    std::size_t m_drained = 0;
};

void DeskHttpSession::ReadHead()
{
    if (m_server.Stopping()) {
        CloseNow();
        return;
    }
    m_head.emplace();
    m_head->header_limit(static_cast<std::uint32_t>(m_limits.headBytes));
    // The declared length is held to the route's bound once the route is known, and the
    // guard speaks first.
    m_head->body_limit(std::numeric_limits<std::uint64_t>::max());
    m_stream.expires_after(m_limits.headTimeout);
    m_waitingSince = Clock::now().time_since_epoch().count();
    http::async_read_header(
        m_stream, m_buffer, *m_head,
        [self = shared_from_this()](beast::error_code ec, std::size_t bytes) { self->OnHead(ec, bytes); });
}

void DeskHttpSession::OnHead(beast::error_code ec, std::size_t headBytes)
{
    m_waitingSince = kBusy;
    // The parser's own limit stops a flood (it holds the header lines to it apart from the
    // request line; CheckHeadRules holds the whole head to the bound).
    if (ec == http::error::header_limit) {
        Refuse(431, ReasonFor(431), false);
        return;
    }
    if (ec && IsMalformed(ec)) {
        Refuse(400, "malformed request head: " + ec.message(), false);
        return;
    }
    if (ec) {
        CloseNow();
        return;
    }
    if (Decide(headBytes))
        ReadBody();
}

// True when the request goes on to its body and its route; false when it was answered.
bool DeskHttpSession::Decide(std::size_t headBytes)
{
    const auto& header = Made(m_head).get();
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    for (const auto& field : header)
        fields.emplace_back(field.name_string(), field.value());
    m_request = DeskRequest(header.method_string(), header.target(), std::move(fields));
    m_keepAlive = Made(m_head).keep_alive() && header.version() == 11;
    const bool hasBody = !Made(m_head).is_done();
    if (auto refusal = CheckHeadRules(m_request, headBytes, m_limits)) {
        Refuse(refusal->status, refusal->error, hasBody);
        return false;
    }
    if (m_server.Config().admit) {
        if (auto refusal = m_server.Config().admit(m_request, hasBody)) {
            Refuse(refusal->status, refusal->error, hasBody);
            return false;
        }
    }
    DeskRouteTable::Found found = m_server.Routes().Find(m_request.Method(), m_request.Path());
    if (!found.route) {
        Refuse(found.status, ReasonFor(found.status), hasBody);
        return false;
    }
    m_route = found.route;
    m_request.SetMatches(std::move(found.matches));
    if (m_route->headCheck) {
        if (auto refusal = m_route->headCheck(m_request)) {
            Refuse(refusal->status, refusal->error, hasBody);
            return false;
        }
    }
    if (const auto length = m_request.ContentLength(); length && *length > m_route->bodyLimit) {
        Refuse(413, "request body over " + std::to_string(m_route->bodyLimit) + " bytes", true);
        return false;
    }
    m_bodyLeft = hasBody;
    m_continue.reset();
    return true;
}

void DeskHttpSession::ReadBody()
{
    if (m_bodyLeft && !m_continue && beast::iequals(m_request.Header("Expect"), "100-continue")) {
        // The client waits for this before it sends the body.
        m_continue.emplace(http::status::continue_, 11);
        http::async_write(m_stream, *m_continue, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                self->CloseNow();
            else
                self->ReadBody();
        });
        return;
    }
    if (m_route->streamsBody) {
        m_pieces.emplace(std::move(Made(m_head)));
        m_pieces->body_limit(m_route->bodyLimit);
        m_request.SetBodyReader([this](const DeskRequest::BodySink& sink) { return ReadPieces(sink); });
        ServeOnWorker(m_server.BodyWorkers());
        return;
    }
    if (!m_bodyLeft) {
        Serve();
        return;
    }
    m_body.emplace(std::move(Made(m_head)));
    m_body->body_limit(m_route->bodyLimit);
    m_body->eager(true);
    // The body of a small request came with its head: it is parsed here and now, without a
    // trip through the reactor.
    beast::error_code ec;
    while (m_buffer.size() > 0 && !m_body->is_done()) {
        const std::size_t used = m_body->put(m_buffer.data(), ec);
        m_buffer.consume(used);
        if (ec == http::error::need_more) {
            ec = {};
            break;
        }
        if (ec || used == 0)
            break;
    }
    if (ec || m_body->is_done()) {
        OnBody(ec);
        return;
    }
    m_bodyStart = Clock::now();
    m_bodyRead = 0;
    ReadBodyPiece();
}

// Each piece that comes earns the body more time, as its route's pace allows.
void DeskHttpSession::ReadBodyPiece()
{
    m_stream.expires_at(m_route->bodyPace.Until(m_bodyStart, m_bodyRead));
    http::async_read_some(m_stream, m_buffer, Made(m_body),
                          [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                              self->m_bodyRead += bytes;
                              if (ec || Made(self->m_body).is_done())
                                  self->OnBody(ec);
                              else
                                  self->ReadBodyPiece();
                          });
}

void DeskHttpSession::OnBody(beast::error_code ec)
{
    if (ec == http::error::body_limit) {
        Refuse(413, "request body over " + std::to_string(m_route->bodyLimit) + " bytes", true);
        return;
    }
    if (ec == http::error::partial_message || ec == http::error::end_of_stream) {
        m_bodyLeft = false;
        Refuse(400, kIncompleteBody, false);
        return;
    }
    if (ec && IsMalformed(ec)) {
        Refuse(400, "malformed request body: " + ec.message(), true);
        return;
    }
    if (ec) {
        CloseNow();
        return;
    }
    m_bodyLeft = false;
    m_request.SetBody(std::move(Made(m_body).get().body()));
    Serve();
}

void DeskHttpSession::Serve()
{
    if (m_route->onIoThread)
        Answer(RunRoute());
    else
        ServeOnWorker(m_server.Workers());
}

DeskResponse DeskHttpSession::RunRoute()
{
    DeskResponse response = StartAnswer();
    try {
        m_route->handler(m_request, response);
    } catch (...) {
        DeskResponse failed = StartAnswer();
        if (m_server.Config().failed) {
            m_server.Config().failed(std::current_exception(), failed);
        } else {
            try {
                throw;
            } catch (const std::exception& e) {
                DeskHttpServer::SetError(failed, 500, std::string("internal error: ") + e.what());
            } catch (...) {
                DeskHttpServer::SetError(failed, 500, "internal error");
            }
        }
        response = std::move(failed);
    }
    return response;
}

DeskResponse DeskHttpSession::StartAnswer() const
{
    DeskResponse response;
    for (const auto& [name, value] : m_server.Config().answerHeaders)
        response.SetHeader(name, value);
    return response;
}

// The route runs on a worker, which may wait as long as it must; the I/O thread goes on with
// the other connections, and writes the answer once it is made. A work guard keeps the I/O
// thread running until then.
void DeskHttpSession::ServeOnWorker(net::thread_pool& workers)
{
    net::post(workers, [self = shared_from_this(), work = net::make_work_guard(m_context)]() mutable {
        DeskResponse response = self->RunRoute();
        net::post(self->m_context, [self, response = std::move(response), work = std::move(work)]() mutable {
            self->Answer(std::move(response));
        });
    });
}

// On the worker: each read goes to the I/O thread, which reads what has come, and waits.
bool DeskHttpSession::ReadPieces(const DeskRequest::BodySink& sink)
{
    struct Read {
        beast::error_code ec;
        std::size_t got = 0;
        bool done = false;
    };
    std::vector<char> piece(kPieceBytes);
    bool sinking = true;
    // The body's time starts once a thread reads it: a sender waiting for its turn loses none.
    const Clock::time_point start = Clock::now();
    std::uint64_t received = 0;
    while (true) {
        auto read = std::make_shared<std::promise<Read>>();
        auto result = read->get_future();
        net::dispatch(m_stream.get_executor(), [self = shared_from_this(), &piece, read,
                                                until = m_route->bodyPace.Until(start, received)] {
            if (self->m_pieces->is_done()) {
                read->set_value({{}, 0, true});
                return;
            }
            self->m_pieces->get().body().data = piece.data();
            self->m_pieces->get().body().size = piece.size();
            self->m_stream.expires_at(until);
            http::async_read_some(
                self->m_stream, self->m_buffer, *self->m_pieces,
                [self, &piece, read](beast::error_code ec, std::size_t) {
                    read->set_value({ec == http::error::need_buffer ? beast::error_code() : ec,
                                     piece.size() - self->m_pieces->get().body().size, self->m_pieces->is_done()});
                });
        });
        const Read got = result.get();
        if (got.ec)
            return false;
        received += got.got;
        // A sink that fails (a full disk) still lets the rest be read, so the answer reaches a
        // client that is still sending.
        if (got.got > 0 && sinking)
            sinking = sink(piece.data(), got.got);
        if (got.done)
            return true;
    }
}

void DeskHttpSession::Refuse(int status, const std::string& error, bool bodyComing)
{
    DeskResponse response = StartAnswer();
    DeskHttpServer::SetError(response, status, error);
    response.close = true;
    m_bodyLeft = bodyComing;
    Answer(std::move(response));
}

void DeskHttpSession::Answer(DeskResponse response)
{
    m_response = std::move(response);
    const int status = m_response.status;
    if (status >= 400 && !m_response.HasBody())
        DeskHttpServer::SetError(m_response, status, ReasonFor(status));
    // A streamed route that left its body partly unread has answered; the rest is dropped.
    if (m_pieces)
        m_bodyLeft = !m_pieces->is_done();
    m_keep = m_keepAlive && !m_response.close && !m_bodyLeft && !m_server.Stopping();
    const bool head = m_request.Method() == "HEAD";
    if (head || HasNoBody(status)) {
        auto& bare = m_bare.emplace();
        bare.version(11);
        bare.result(static_cast<unsigned>(status));
        for (const auto& [name, value] : m_response.Headers())
            bare.insert(name, value);
        if (!HasNoBody(status))
            bare.content_length(m_response.BodySource() ? m_response.SourceLength().value_or(0)
                                                        : m_response.Text().size());
        bare.keep_alive(m_keep);
        m_bareSerializer.emplace(bare);
        m_stream.expires_after(m_limits.writeTimeout);
        http::async_write(m_stream, *m_bareSerializer,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWritten(ec); });
        return;
    }
    auto& answer = m_answer.emplace();
    answer.version(11);
    answer.result(static_cast<unsigned>(status));
    for (const auto& [name, value] : m_response.Headers())
        answer.insert(name, value);
    if (!m_response.BodySource()) {
        const std::string_view text = m_response.Text();
        answer.content_length(text.size());
        answer.body().data = const_cast<char*>(text.data());
        answer.body().size = text.size();
        answer.body().more = false;
    } else if (const auto length = m_response.SourceLength()) {
        answer.content_length(*length);
    } else {
        answer.chunked(true);
    }
    answer.keep_alive(m_keep);
    m_serializer.emplace(answer);
    m_offset = 0;
    if (m_response.BodySource()) {
        WriteNext();
        return;
    }
    // An answer the socket takes whole goes out on this thread, and the connection goes on to
    // its next head here too: no thread is woken to finish a write that has finished. What the
    // socket does not take is written as the client takes it.
    beast::error_code ec;
    http::write(m_stream.socket(), *m_serializer, ec);
    if (ec == net::error::would_block || ec == net::error::try_again) {
        m_stream.expires_after(m_limits.writeTimeout);
        http::async_write(m_stream, *m_serializer,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWritten(ec); });
        return;
    }
    OnWritten(ec);
}

// The next piece of a source (the first goes out with the head), or the whole text.
void DeskHttpSession::WriteNext()
{
    if (const auto& source = m_response.BodySource()) {
        auto& body = Made(m_answer).body();
        const auto length = m_response.SourceLength();
        std::size_t want = kPieceBytes;
        if (length)
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *length - m_offset));
        std::optional<std::size_t> got = 0;
        if (want > 0) {
            m_piece.resize(kPieceBytes);
            try {
                got = source(m_offset, m_piece.data(), want);
            } catch (...) {
                got.reset();  // the head is out: all that can be done is to end the answer early
            }
            if (!got || *got > want || (length && *got == 0)) {
                CloseNow();
                return;
            }
        }
        m_offset += *got;
        body.data = *got > 0 ? m_piece.data() : nullptr;
        body.size = *got;
        body.more = length ? m_offset < *length : *got > 0;
    }
    m_stream.expires_after(m_limits.writeTimeout);
    http::async_write(m_stream, Made(m_serializer),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWritten(ec); });
}

void DeskHttpSession::OnWritten(beast::error_code ec)
{
    if (ec == http::error::need_buffer && m_response.BodySource()) {
        WriteNext();
        return;
    }
    if (ec) {
        CloseNow();
        return;
    }
    m_serializer.reset();
    m_answer.reset();
    m_bareSerializer.reset();
    m_bare.reset();
    m_response = DeskResponse();
    m_body.reset();
    m_pieces.reset();
    m_request = DeskRequest();
    m_route = nullptr;
    if (m_keep) {
        ReadHead();
        return;
    }
    if (m_bodyLeft) {
        Linger();
        return;
    }
    CloseNow();
}

// The answer is out; what the client still sends of its body is read and dropped, within a
// bound of bytes and time, until it closes its side.
void DeskHttpSession::Linger()
{
    beast::error_code ignored;
    // NOLINTNEXTLINE(bugprone-unused-return-value): the error lands in ignored
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    m_piece.resize(kPieceBytes);
    m_drained = 0;
    m_stream.expires_after(m_limits.readTimeout);
    Drain({}, 0);
}

void DeskHttpSession::Drain(beast::error_code ec, std::size_t bytes)
{
    m_drained += bytes;
    if (ec || m_drained >= kLingerBytes || m_server.Stopping()) {
        CloseNow();
        return;
    }
    m_stream.async_read_some(
        net::buffer(m_piece),
        [self = shared_from_this()](beast::error_code ec, std::size_t bytes) { self->Drain(ec, bytes); });
}

void DeskHttpSession::CloseNow()
{
    m_waitingSince = kBusy;
    beast::error_code ignored;
    // NOLINTNEXTLINE(bugprone-unused-return-value): the error lands in ignored
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    m_stream.close();
}

void DeskHttpServer::Impl::Start(int listenFd)
{
    RaiseDescriptorLimit(m_config.limits.maxConnections + 64);
    for (std::size_t i = 0; i < std::max<std::size_t>(1, m_config.limits.ioThreads); ++i) {
        m_contexts.push_back(std::make_unique<net::io_context>(1));
        m_guards.push_back(net::make_work_guard(*m_contexts.back()));
    }
    m_acceptor.emplace(*m_contexts.front());
    m_acceptor->assign(tcp::v4(), listenFd);
    m_retry.emplace(*m_contexts.front());
    m_workers.emplace(std::max<std::size_t>(1, m_config.limits.workers));
    m_bodyWorkers.emplace(std::max<std::size_t>(1, m_config.limits.bodyWorkers));
    m_running = true;
    Accept();
    for (auto& context : m_contexts)
        m_threads.emplace_back([&context] { context->run(); });
}

void DeskHttpServer::Impl::Stop()
{
    if (!m_running.exchange(false))
        return;
    std::vector<std::shared_ptr<DeskHttpSession>> open;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const auto& [serial, session] : m_sessions)
            if (auto alive = session->weak_from_this().lock())
                open.push_back(std::move(alive));
    }
    for (const auto& session : open)
        session->Close(false);
    open.clear();
    net::post(Made(m_acceptor).get_executor(), [this] {
        beast::error_code ignored;
        // NOLINTNEXTLINE(bugprone-unused-return-value): the error lands in ignored
        m_acceptor->close(ignored);
        m_retry->cancel();
    });
    // The threads end once every connection has ended and the acceptor has closed.
    m_guards.clear();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    Made(m_workers).join();
    Made(m_bodyWorkers).join();
}

void DeskHttpServer::Impl::Forget(std::uint64_t serial)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(serial);
}

void DeskHttpServer::Impl::Accept()
{
    // Each connection goes to the next I/O thread in turn.
    net::io_context& context = *m_contexts[m_nextContext++ % m_contexts.size()];
    Made(m_acceptor).async_accept(context, [this, &context](beast::error_code ec, tcp::socket socket) {
        OnAccept(ec, std::move(socket), context);
    });
}

void DeskHttpServer::Impl::OnAccept(beast::error_code ec, tcp::socket socket, net::io_context& context)
{
    if (m_stopping || ec == net::error::operation_aborted)
        return;
    if (ec && ec != net::error::no_descriptors && ec.value() != ENFILE) {
        Accept();
        return;
    }
    if (ec) {
        // Out of descriptors: make room, and try again once it has been made.
        std::shared_ptr<DeskHttpSession> evicted;
        {
            std::lock_guard lock(m_mutex);
            evicted = TakeOldestWaitingLocked();
        }
        if (evicted)
            evicted->Close(true);
        Made(m_retry).expires_after(evicted ? std::chrono::milliseconds(1) : kAcceptRetry);
        Made(m_retry).async_wait([this](beast::error_code waited) {
            if (!waited && !m_stopping)
                Accept();
        });
        return;
    }
    beast::error_code ignored;
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    // NOLINTNEXTLINE(bugprone-unused-return-value): the error lands in ignored
    socket.set_option(tcp::no_delay(true), ignored);
    const std::uint64_t serial = m_nextSerial++;
    auto session = std::make_shared<DeskHttpSession>(*this, context, std::move(socket), serial);
    std::shared_ptr<DeskHttpSession> evicted;
    bool admitted = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping && m_sessions.size() >= m_config.limits.maxConnections)
            evicted = TakeOldestWaitingLocked();
        admitted = !m_stopping && m_sessions.size() < m_config.limits.maxConnections;
        if (admitted)
            m_sessions.emplace(serial, session.get());
    }
    if (evicted)
        evicted->Close(true);
    if (admitted)
        session->Start();
    session.reset();  // unless started, the connection closes
    Accept();
}

// The session that has waited longest for a head leaves the table now; the caller closes it
// (outside the lock: a session leaves the table itself as it ends).
std::shared_ptr<DeskHttpSession> DeskHttpServer::Impl::TakeOldestWaitingLocked()
{
    auto oldest = m_sessions.end();
    auto since = std::numeric_limits<Clock::rep>::max();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        const auto waiting = it->second->WaitingSince();
        if (waiting < since) {
            since = waiting;
            oldest = it;
        }
    }
    if (oldest == m_sessions.end())
        return nullptr;
    auto alive = oldest->second->weak_from_this().lock();
    m_sessions.erase(oldest);
    return alive;
}

DeskHttpServer::DeskHttpServer(DeskRouteTable routes, DeskHttpConfig config)
    : m_impl(std::make_unique<Impl>(std::move(routes), std::move(config)))
{
}

DeskHttpServer::~DeskHttpServer() = default;

void DeskHttpServer::Start(int listenFd)
{
    m_impl->Start(listenFd);
}
void DeskHttpServer::Stop()
{
    m_impl->Stop();
}
bool DeskHttpServer::IsRunning() const
{
    return m_impl->IsRunning();
}

void DeskHttpServer::SetError(DeskResponse& response, int status, const std::string& text)
{
    response.status = status;
    response.SetContent(nlohmann::json{{"error", text}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        kJsonType);
}

}  // namespace workstation::server
