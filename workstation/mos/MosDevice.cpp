/*
 * Connects the clip library to an NCS: it answers messages on three listening ports and keeps two
 * connections of its own to the NCS, of which the lower one carries clip changes and listings. Two
 * threads share the work, one running m_io for sockets, timers and queues, the other m_work for
 * reading the library; results cross between them by asio::post. A library change is compared with
 * the clips last seen, queued on the network thread, taken by the lower link's Pump, turned into
 * text on the work thread and sent back on the network thread. The next message waits until that
 * one is answered or fails.
 */
#include "workstation/mos/MosDevice.h"

#include <algorithm>
#include <boost/asio.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/mos/MosFraming.h"
#include "workstation/mos/MosListAll.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosObjects.h"
#include "workstation/mos/MosResponder.h"
#include "workstation/mos/MosXml.h"

namespace workstation::mos {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// What is known of a clip that is to be sent: its status and, for one that is gone, what it was.
struct PendingObject {
    ObjectStatus status = ObjectStatus::updated;
    library::ClipInfo last;
};

// One thing to send on the lower port: an object, or every object.
struct Outgoing {
    // While an entry waits in m_queue its object stays empty, since the state is kept in
    // m_pending, where later changes can still alter it. TakeNext fills object when the entry's
    // turn comes.
    enum class Kind { object, listAll, heartbeat } kind = Kind::object;
    std::string guid;
    PendingObject object;
};

// A socket listening on IPv6 can report an IPv4 peer in mapped form. Both the allowed addresses
// and the peers' addresses pass through here, so the same host compares equal in either form.
asio::ip::address Plain(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

// Closing ends the use of a socket or acceptor whether or not the system reports a failure, and
// a failure leaves nothing to do; the code it returns is the one left in ignored.
template <typename Closable>
void CloseQuietly(Closable& closable)
{
    boost::system::error_code ignored;
    closable.close(ignored);  // NOLINT(bugprone-unused-return-value): nothing follows from a failure to close
}

// Ends both directions before the close, so the peer sees the end at once.
void ShutDownQuietly(tcp::socket& socket)
{
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);  // NOLINT(bugprone-unused-return-value): as in CloseQuietly
    CloseQuietly(socket);
}

// Decides what counts as a change worth telling the NCS. When just some other field of the clip
// differs, OnLibraryChange sends nothing and leaves its copy in m_known as it was.
bool SameClip(const library::ClipInfo& a, const library::ClipInfo& b)
{
    return a.revision == b.revision && a.name == b.name && a.lengthFrames == b.lengthFrames &&
           a.videoStandard == b.videoStandard && a.audioChannels == b.audioChannels &&
           a.mediaClasses == b.mediaClasses && a.mediaFile == b.mediaFile;
}

}  // namespace

class MosDevice::Impl {
public:
    Impl(library::LibraryStore& library, MosDeviceOptions options);
    ~Impl();

    class Session;
    class OutLink;

    // Called from both threads, hence the mutex around the stream.
    void Log(const std::string& line);
    void Accept(tcp::acceptor& acceptor, MosPort port);
    void Handle(const std::shared_ptr<Session>& session, std::u16string message);

    // Library side (work thread).
    void OnLibraryChange(const library::LibraryChange& change);
    std::u16string BuildMessage(const Outgoing& item, const std::string& messageId);

    // Queue side (network thread).
    void Enqueue(const std::string& guid, const PendingObject& object);
    void RequeueFront(const Outgoing& item);
    std::optional<Outgoing> TakeNext();
    void QueueListAll(int pauseSeconds);
    void PaceNext();
    // Called from Pump on the network thread, so the counter needs no lock. Both links draw from
    // it, which keeps an id from being used on one link and again on the other.
    std::string NextMessageId() { return std::to_string(++m_messageId); }

    library::LibraryStore& m_library;
    MosDeviceOptions m_options;
    MosResponder m_responder;
    // Each context is run by one thread, so its handlers never overlap. That is what lets the
    // queues and m_known go without locks, as long as each is touched from its own context.
    asio::io_context m_io;
    asio::io_context m_work;
    // The guards keep run() from returning while a context has nothing to do; m_work is often idle
    // between changes and would otherwise end its thread.
    asio::executor_work_guard<asio::io_context::executor_type> m_ioGuard;
    asio::executor_work_guard<asio::io_context::executor_type> m_workGuard;
    // Filled in the constructor before the threads start and only read afterwards.
    std::set<asio::ip::address> m_allowed;
    tcp::acceptor m_lowerAcceptor;
    tcp::acceptor m_upperAcceptor;
    tcp::acceptor m_queryAcceptor;
    std::shared_ptr<OutLink> m_lowerLink;
    std::shared_ptr<OutLink> m_upperLink;

    // Network thread: what waits to go to the NCS, one entry per clip.
    std::deque<Outgoing> m_queue;
    // The newest state of each clip waiting in m_queue, by guid. An entry is added together with
    // its place in the queue and removed when TakeNext takes it.
    std::map<std::string, PendingObject> m_pending;
    // Guids of a paced listing still to be sent. While any are left the pace timer is running,
    // which QueueListAll relies on to avoid starting a second chain.
    std::deque<std::string> m_paced;
    asio::steady_timer m_paceTimer;
    // A later request replaces the pause for the guids still waiting too, since there is one timer
    // for them all.
    int m_paceSeconds = 0;

    // Work thread: the clips as last seen.
    std::map<std::string, library::ClipInfo> m_known;

    std::mutex m_logMutex;
    std::uint64_t m_messageId = 0;
    std::unique_ptr<library::LibraryWatch> m_watch;
    std::thread m_ioThread;
    std::thread m_workThread;
};

// A connection the NCS opened to one of the device's ports.
class MosDevice::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    // The reader's bound is half the byte limit because the text is UTF-16 with two bytes a unit:
    // a limit of 2000 bytes gives 1000 units.
    Session(Impl& device, tcp::socket socket, MosPort port)
        : m_device(device),
          m_socket(std::move(socket)),
          m_port(port),
          m_reader(device.m_options.longestMessageBytes / 2)
    {
    }

    MosPort Port() const { return m_port; }
    void Start() { Read(); }

    // Runs on the network thread. A queue of exactly one means no write is under way, so one is
    // started; otherwise the handler of the running write goes on to the new entry. Two writes at
    // once could mix their bytes on the socket.
    void Send(std::string bytes)
    {
        m_writes.push_back(std::move(bytes));
        if (m_writes.size() == 1)
            Write();
    }

private:
    // The handlers hold the only lasting references to a session. It lives while a read, a write
    // or an answer is outstanding, and goes away once none is.
    void Read()
    {
        m_socket.async_read_some(
            asio::buffer(m_buffer),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(boost::system::error_code ec, std::size_t n)
    {
        if (ec) {
            Close();
            return;
        }
        std::vector<std::u16string> messages;
        const auto status = m_reader.Feed(std::span<const std::uint8_t>(m_buffer.data(), n), messages);
        // One read can complete several messages, or none. They are posted to the single work
        // thread in order, so their answers come back in the same order.
        for (std::u16string& message : messages)
            m_device.Handle(shared_from_this(), std::move(message));
        if (status == MosFrameReader::Status::tooLong) {
            m_device.Log(std::string("refused a message longer than ") +
                         std::to_string(m_device.m_options.longestMessageBytes) + " bytes on the " +
                         MosPortName(m_port) + " port; closing that connection");
            m_bCloseAfterWrites = true;
            // The answers to the messages before it come first, from the library's thread.
            asio::post(m_device.m_work, [self = shared_from_this()] {
                const std::u16string refusal = self->m_device.m_responder.Refusal(
                    "refused: the message is longer than " +
                    std::to_string(self->m_device.m_options.longestMessageBytes) + " bytes");
                asio::post(self->m_device.m_io, [self, refusal] { self->Send(Utf16BeBytes(refusal)); });
            });
            return;
        }
        Read();
    }

    void Write()
    {
        // The buffer points into the front entry without copying it, so the entry is popped only
        // when the write has ended. Adding to the back of a deque does not move it.
        asio::async_write(m_socket, asio::buffer(m_writes.front()),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                              if (ec) {
                                  self->Close();
                                  return;
                              }
                              self->m_writes.pop_front();
                              if (!self->m_writes.empty())
                                  self->Write();
                              else if (self->m_bCloseAfterWrites)
                                  self->Close();
                          });
    }

    // Closing makes an outstanding read end with an error, and OnRead then comes here a second
    // time; the errors from closing again are ignored.
    void Close() { ShutDownQuietly(m_socket); }

    Impl& m_device;
    tcp::socket m_socket;
    MosPort m_port;
    MosFrameReader m_reader;
    std::array<std::uint8_t, 16384> m_buffer{};
    std::deque<std::string> m_writes;
    bool m_bCloseAfterWrites = false;
};

// The device's own connection to one of the NCS's ports: one message at a time, each waiting
// for its answer; heartbeats when there is nothing else; a new connection after a failure, the
// waits between attempts doubling up to the longest.
class MosDevice::Impl::OutLink : public std::enable_shared_from_this<OutLink> {
public:
    OutLink(Impl& device, MosPort port, std::uint16_t remotePort)
        : m_device(device),
          m_port(port),
          m_remotePort(remotePort),
          m_socket(device.m_io),
          m_resolver(device.m_io),
          m_retryTimer(device.m_io),
          m_heartbeatTimer(device.m_io),
          m_answerTimer(device.m_io),
          m_reader(device.m_options.longestMessageBytes / 2),
          m_wait(device.m_options.firstRetry)
    {
    }

    void Start() { Connect(); }

    // Runs on the network thread. The flag is set before anything is cancelled, because a handler
    // may already be queued with no error and then has just the flag to stop it; the retry timer's
    // handler meets it in Connect.
    void Stop()
    {
        m_bStopped = true;
        m_retryTimer.cancel();
        m_heartbeatTimer.cancel();
        m_answerTimer.cancel();
        m_resolver.cancel();
        CloseQuietly(m_socket);
    }

    // Sends the next thing waiting, if the connection is free.
    void Pump()
    {
        // m_inFlight is set only when a text is ready to go, so m_bBuilding covers the time before
        // that, while the work thread makes it. Without it a second Pump would take another item
        // and two messages would be out at once.
        if (m_bStopped || !m_bUp || m_inFlight || m_bBuilding)
            return;
        std::optional<Outgoing> item;
        // Only the lower link draws on the queue, so the upper one sends nothing but heartbeats.
        if (m_port == MosPort::lower)
            item = m_device.TakeNext();
        // A heartbeat gives way to a waiting object or listing. The flag stays set meanwhile, so
        // the heartbeat goes out once the queue is empty.
        if (!item && m_bHeartbeatDue)
            item = Outgoing{Outgoing::Kind::heartbeat, {}, {}};
        if (!item)
            return;
        if (item->kind == Outgoing::Kind::heartbeat)
            m_bHeartbeatDue = false;
        const std::string messageId = m_device.NextMessageId();
        if (item->kind == Outgoing::Kind::listAll) {
            StartListing(*item, messageId);
            return;
        }
        // The item travels to the work thread and back with its text, since it has already left
        // the queue and Send must be able to put it back. If the connection is lost meanwhile the
        // flag stays set, and a new connection sends nothing until this text has come back.
        m_bBuilding = true;
        asio::post(m_device.m_work, [self = shared_from_this(), item = *item, messageId] {
            std::u16string text = self->m_device.BuildMessage(item, messageId);
            asio::post(self->m_device.m_io,
                       [self, item, messageId, text = std::move(text)] { self->Send(item, messageId, text); });
        });
    }

private:
    // Fail closed the socket before the retry, and async_connect opens it again for each address
    // it tries. The name is looked up anew at every attempt, so a changed address of the NCS is
    // picked up.
    void Connect()
    {
        if (m_bStopped)
            return;
        m_resolver.async_resolve(
            m_device.m_options.ncsHost, std::to_string(m_remotePort),
            [self = shared_from_this()](boost::system::error_code ec, tcp::resolver::results_type found) {
                if (self->m_bStopped)
                    return;
                if (ec) {
                    self->Fail("cannot find " + self->m_device.m_options.ncsHost + ": " + ec.message());
                    return;
                }
                asio::async_connect(self->m_socket, found,
                                    [self](boost::system::error_code connectError, const tcp::endpoint&) {
                                        if (self->m_bStopped)
                                            return;
                                        if (connectError)
                                            self->Fail(connectError.message());
                                        else
                                            self->OnConnected();
                                    });
            });
    }

    void OnConnected()
    {
        m_bUp = true;
        // A message cut off by the loss of the last connection must not be joined to the first
        // bytes of this one, so the reader starts empty.
        m_reader = MosFrameReader(m_device.m_options.longestMessageBytes / 2);
        m_device.Log(std::string("connected to the NCS's ") + MosPortName(m_port) + " port " +
                     std::to_string(m_remotePort));
        // The upper link thus sends a heartbeat as soon as it is up; the lower one first sends
        // what has waited in the queue.
        m_bHeartbeatDue = true;
        ArmHeartbeat();
        Read();
        Pump();
    }

    // Runs at a steady pace whatever else is sent. The flag holds one heartbeat at most: if an
    // answer takes three intervals, one heartbeat follows it, not three.
    void ArmHeartbeat()
    {
        m_heartbeatTimer.expires_after(m_device.m_options.heartbeat);
        m_heartbeatTimer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (ec || self->m_bStopped || !self->m_bUp)
                return;
            self->m_bHeartbeatDue = true;
            self->ArmHeartbeat();
            self->Pump();
        });
    }

    void Send(const Outgoing& item, const std::string& messageId, const std::u16string& text)
    {
        m_bBuilding = false;
        // The connection went down while the text was being made. The item returns to the front of
        // the queue, and OnConnected pumps it out again under a new message id.
        if (!m_bUp || m_bStopped) {
            m_device.RequeueFront(item);
            return;
        }
        if (text.empty()) {  // nothing left to say about it
            Pump();
            return;
        }
        // From here until the answer or a failure, Pump sends nothing more on this link.
        m_inFlight = InFlight{item, messageId};
        // The write refers to these bytes until it ends, so they are kept in a member and not in a
        // local variable.
        m_bytes = Utf16BeBytes(text);
        asio::async_write(m_socket, asio::buffer(m_bytes),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                              if (ec && !self->m_bStopped)
                                  self->Fail("sending failed: " + ec.message());
                          });
        ArmAnswerTimer(messageId);
    }

    // The NCS is to answer within the timeout of the last sign of it: the send's start, or,
    // while a listing goes out, each part of it that the connection took.
    void ArmAnswerTimer(const std::string& messageId)
    {
        // Setting a new time cancels the wait before it, whose handler then gets an error. A
        // handler that was already queued gets none, and the message id tells it that its message
        // has been dealt with.
        m_answerTimer.expires_after(m_device.m_options.answerTimeout);
        m_answerTimer.async_wait([self = shared_from_this(), messageId](boost::system::error_code ec) {
            if (ec || self->m_bStopped || !self->m_inFlight || self->m_inFlight->messageId != messageId)
                return;
            self->Fail("no answer to message " + messageId + " in time");
        });
    }

    // A mosListAll goes out as it is read: the library's thread makes a part while the last
    // one is written, and no more than two wait, so a slow NCS holds back the reading.
    struct Listing {
        // The handlers share ownership, so the link can drop a listing at once while the work
        // thread is still inside Next(); the parts go away when the last handler lets go.
        explicit Listing(std::unique_ptr<MosListAllParts> makeParts) : parts(std::move(makeParts)) {}
        std::unique_ptr<MosListAllParts> parts;  // the library's thread only
        std::deque<std::string> ready;           // the rest: the network thread only
        bool bMaking = false;
        bool bWriting = false;
        bool bAllMade = false;
    };
    // Counts the parts in ready, apart from the one being written. With one part on its way and
    // two ready, making stops; it starts again when a write ends with fewer than two ready.
    static constexpr std::size_t kListingPartsAhead = 2;

    // All parts together are one message with one id. m_inFlight is set before the first part
    // exists, so no object or heartbeat can get between the parts.
    void StartListing(const Outgoing& item, const std::string& messageId)
    {
        m_inFlight = InFlight{item, messageId};
        m_listing = std::make_shared<Listing>(std::make_unique<MosListAllParts>(
            m_device.m_library, m_device.m_options.identity, messageId, m_device.m_options.proxyPathOf));
        ArmAnswerTimer(messageId);
        MakeListingPart(m_listing);
    }

    void MakeListingPart(const std::shared_ptr<Listing>& listing)
    {
        // Set on the network thread before the post, so no second part is asked for while one is
        // being made; the parts must be read one after another.
        listing->bMaking = true;
        asio::post(m_device.m_work, [self = shared_from_this(), listing] {
            std::string part;
            std::string failure;
            try {
                part = listing->parts->Next();
            } catch (const std::exception& e) {
                // The failure is carried as text to the network thread, where the link's state may
                // be changed. Thrown further, it would leave run() and end the program.
                failure = e.what();
            }
            const bool done = listing->parts->Done();
            // Done() is true for the last part, so clips left out are reported once for the whole
            // listing and not part by part.
            if (done && listing->parts->Unreadable() > 0)
                self->m_device.Log("the listing left out " + std::to_string(listing->parts->Unreadable()) +
                                   " clips that could not be read: " + listing->parts->FirstFailure());
            asio::post(self->m_device.m_io, [self, listing, part = std::move(part), failure, done]() mutable {
                self->OnListingPart(listing, std::move(part), failure, done);
            });
        });
    }

    void OnListingPart(const std::shared_ptr<Listing>& listing, std::string part, const std::string& failure, bool done)
    {
        if (m_bStopped || listing != m_listing)
            return;  // the connection was lost meanwhile; the listing starts again on the next
        listing->bMaking = false;
        if (!failure.empty()) {
            // Only the list of clips can fail, before any byte went: nothing is said.
            m_device.Log("reading the library failed: " + failure);
            // The listing is given up and not queued again. m_inFlight has to be cleared before
            // Pump, which would otherwise return at once.
            m_listing.reset();
            m_inFlight.reset();
            m_answerTimer.cancel();
            Pump();
            return;
        }
        listing->bAllMade = done;
        listing->ready.push_back(std::move(part));
        WriteListing(listing);
        // Asked after WriteListing, which may just have taken this part out of ready. The first
        // part therefore leaves ready empty, and the second is made while the first is being
        // written.
        if (!listing->bAllMade && listing->ready.size() < kListingPartsAhead)
            MakeListingPart(listing);
    }

    void WriteListing(const std::shared_ptr<Listing>& listing)
    {
        // Called both when a part arrives and when a write ends. If a write is running its handler
        // calls again; if nothing is ready the next part's arrival does.
        if (listing->bWriting || listing->ready.empty())
            return;
        listing->bWriting = true;
        m_bytes = std::move(listing->ready.front());
        listing->ready.pop_front();
        asio::async_write(m_socket, asio::buffer(m_bytes),
                          [self = shared_from_this(), listing](boost::system::error_code ec, std::size_t) {
                              // A write from a lost connection can end after a new listing has
                              // begun. Comparing the pointers keeps it from changing the state of
                              // the new one.
                              if (self->m_bStopped || listing != self->m_listing)
                                  return;
                              if (ec) {
                                  self->Fail("sending failed: " + ec.message());
                                  return;
                              }
                              listing->bWriting = false;
                              self->ArmAnswerTimer(self->m_inFlight->messageId);
                              if (listing->bAllMade && listing->ready.empty() && !listing->bMaking) {
                                  self->m_listing.reset();  // all sent; the answer is awaited
                                  return;
                              }
                              if (!listing->bAllMade && !listing->bMaking && listing->ready.size() < kListingPartsAhead)
                                  self->MakeListingPart(listing);
                              self->WriteListing(listing);
                          });
    }

    void Read()
    {
        m_socket.async_read_some(
            asio::buffer(m_buffer), [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                if (self->m_bStopped)
                    return;
                if (ec) {
                    self->Fail(ec == asio::error::eof ? "the NCS closed the connection" : ec.message());
                    return;
                }
                std::vector<std::u16string> messages;
                // One read may bring several answers or part of one; the reader keeps the
                // unfinished rest for the next call.
                if (self->m_reader.Feed(std::span<const std::uint8_t>(self->m_buffer.data(), n), messages) ==
                    MosFrameReader::Status::tooLong) {
                    self->Fail("the NCS sent a message longer than the bound");
                    return;
                }
                for (const std::u16string& message : messages)
                    self->OnAnswer(message);
                // The answer timer may have closed the link while this handler was waiting its
                // turn, and then there is no connection to read from.
                if (self->m_bUp)
                    self->Read();
            });
    }

    void OnAnswer(const std::u16string& message)
    {
        const MosParsed parsed = ParseMosXml(message);
        std::string error;
        const auto envelope = parsed.ok ? ReadEnvelope(parsed.root, error) : std::nullopt;
        // Messages that cannot be read, or that come when no answer is awaited, are passed over.
        // The answer timer keeps running, so they do not count as a sign that the message arrived.
        if (!envelope || !m_inFlight)
            return;
        const bool heartbeat = m_inFlight->item.kind == Outgoing::Kind::heartbeat;
        // An answer normally carries the id of the message it answers. For a heartbeat, one
        // without an id is accepted too if its first element is a heartbeat.
        const bool matches =
            envelope->messageId == m_inFlight->messageId ||
            (envelope->messageId.empty() && heartbeat && envelope->elements.front()->name == "heartbeat");
        if (!matches)
            return;
        // A refusal ends the wait just as an acceptance does: it is logged, and the item is not
        // sent again.
        for (const MosElement* element : envelope->elements)
            if (element->name == "mosAck" && element->ChildText("status") == "NACK")
                m_device.Log("the NCS refused message " + m_inFlight->messageId + ": " +
                             element->ChildText("statusDescription"));
        // Cleared before Pump, which sends nothing while a message is in flight.
        m_inFlight.reset();
        m_answerTimer.cancel();
        m_wait = m_device.m_options.firstRetry;  // the NCS answers: the next loss starts waiting short again
        Pump();
    }

    void Fail(const std::string& why)
    {
        if (m_bStopped)
            return;
        // Each wait is said while the waits grow; once at the longest, the link goes quiet until
        // it has been up again.
        if (m_bUp)
            m_bQuiet = false;
        if (!m_bQuiet) {
            const bool longest = m_wait >= m_device.m_options.longestRetry;
            m_device.Log(std::string("the NCS's ") + MosPortName(m_port) + " port: " + why +
                         (longest ? "; trying again every " : "; trying again in ") + std::to_string(m_wait.count()) +
                         " ms");
            m_bQuiet = longest;
        }
        m_bUp = false;
        CloseQuietly(m_socket);
        m_heartbeatTimer.cancel();
        m_answerTimer.cancel();
        m_listing.reset();
        // The unanswered item goes back to the front and is sent again on the next connection; a
        // listing starts from its beginning. A heartbeat is dropped, since OnConnected makes a new
        // one due anyway.
        if (m_inFlight) {
            if (m_inFlight->item.kind != Outgoing::Kind::heartbeat)
                m_device.RequeueFront(m_inFlight->item);
            m_inFlight.reset();
        }
        // A new time cancels a wait still pending, whose handler sees the error and does not
        // connect.
        m_retryTimer.expires_after(m_wait);
        // With a first wait of 1000 ms and a longest of 30000, the waits run 1000, 2000, 4000,
        // 8000, 16000, 30000 and stay there. An answer sets them back, a mere connection does not,
        // so an NCS that accepts but stays silent is tried less and less often.
        m_wait = std::min(m_wait * 2, m_device.m_options.longestRetry);
        m_retryTimer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (!ec)
                self->Connect();
        });
    }

    struct InFlight {
        Outgoing item;
        std::string messageId;
    };

    Impl& m_device;
    MosPort m_port;
    std::uint16_t m_remotePort;
    tcp::socket m_socket;
    tcp::resolver m_resolver;
    asio::steady_timer m_retryTimer;
    asio::steady_timer m_heartbeatTimer;
    asio::steady_timer m_answerTimer;
    MosFrameReader m_reader;
    std::array<std::uint8_t, 16384> m_buffer{};
    std::string m_bytes;
    std::optional<InFlight> m_inFlight;
    std::shared_ptr<Listing> m_listing;
    std::chrono::milliseconds m_wait;
    bool m_bUp = false;
    bool m_bBuilding = false;
    bool m_bHeartbeatDue = false;
    bool m_bStopped = false;
    bool m_bQuiet = false;
};

// The addresses are checked and the ports opened before the threads are started, so a failure
// there can throw with no thread left to join. m_options is declared ahead of m_responder and is
// therefore already filled when the responder takes its parts from it.
MosDevice::Impl::Impl(library::LibraryStore& library, MosDeviceOptions options)
    : m_library(library),
      m_options(std::move(options)),
      m_responder(library, m_options.identity, m_options.proxyPathOf, m_options.rundowns),
      m_ioGuard(m_io.get_executor()),
      m_workGuard(m_work.get_executor()),
      m_lowerAcceptor(m_io),
      m_upperAcceptor(m_io),
      m_queryAcceptor(m_io),
      m_paceTimer(m_io)
{
    // Without a configured address the device listens on loopback, where only programs on the same
    // machine reach it.
    if (m_options.listenAddress.empty())
        m_options.listenAddress = "127.0.0.1";
    boost::system::error_code ec;
    // With no list of peers, whatever addresses the NCS's name has at this moment are allowed. The
    // lookup is not repeated for the acceptors, so a later change of address needs a restart or a
    // configured list.
    if (m_options.allowedPeers.empty()) {
        tcp::resolver resolver(m_io);
        for (const auto& entry : resolver.resolve(m_options.ncsHost, "", ec))
            m_allowed.insert(Plain(entry.endpoint().address()));
        if (ec)
            throw std::runtime_error("cannot find the NCS " + m_options.ncsHost + ": " + ec.message());
    } else {
        for (const std::string& peer : m_options.allowedPeers) {
            const auto address = asio::ip::make_address(peer, ec);
            if (ec)
                throw std::runtime_error("\"" + peer + "\" is not an address");
            m_allowed.insert(Plain(address));
        }
    }
    const auto address = asio::ip::make_address(m_options.listenAddress, ec);
    if (ec)
        throw std::runtime_error("\"" + m_options.listenAddress + "\" is not an address to listen on");
    // A failed bind gets a message naming the port, as a port already in use is the likely cause;
    // the other steps throw Asio's own errors. Port 0 lets the system choose, and Ports() tells
    // which one it took.
    auto open = [&](tcp::acceptor& acceptor, std::uint16_t port, const char* name) {
        const tcp::endpoint endpoint(address, port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        if (acceptor.bind(endpoint, ec))
            throw std::runtime_error(std::string("cannot listen on the ") + name + " port " + std::to_string(port) +
                                     " of " + m_options.listenAddress + ": " + ec.message());
        acceptor.listen();
    };
    open(m_lowerAcceptor, m_options.ports.lower, "lower");
    open(m_upperAcceptor, m_options.ports.upper, "upper");
    open(m_queryAcceptor, m_options.ports.query, "query");

    // Clips present at the start count as known, so they are not announced as new; the NCS gets
    // them by asking for a listing. No lock is needed, as the work thread does not exist yet.
    for (const library::ClipInfo& clip : m_library.ListClips())
        m_known.emplace(clip.guid, clip);

    // These calls and the links' Start only queue operations; their handlers run once m_ioThread
    // calls run(), so they find the device complete.
    Accept(m_lowerAcceptor, MosPort::lower);
    Accept(m_upperAcceptor, MosPort::upper);
    Accept(m_queryAcceptor, MosPort::query);
    m_lowerLink = std::make_shared<OutLink>(*this, MosPort::lower, m_options.ncsPorts.lower);
    m_upperLink = std::make_shared<OutLink>(*this, MosPort::upper, m_options.ncsPorts.upper);
    m_lowerLink->Start();
    m_upperLink->Start();
    m_ioThread = std::thread([this] { m_io.run(); });
    m_workThread = std::thread([this] { m_work.run(); });
    // The callback does no more than copy the change to the work thread, so it does not matter on
    // which thread the watch calls it.
    m_watch = WatchLibrary(m_library, [this](const library::LibraryChange& change) {
        asio::post(m_work, [this, change] { OnLibraryChange(change); });
    });
}

MosDevice::Impl::~Impl()
{
    // Goes first, so that no further changes are posted while the rest is taken down.
    m_watch.reset();
    std::promise<void> closed;
    // The sockets and timers belong to the network thread, so they are closed there. The promise
    // can be captured by reference because the destructor waits for it, and m_io must still be
    // running at this point.
    asio::post(m_io, [this, &closed] {
        CloseQuietly(m_lowerAcceptor);
        CloseQuietly(m_upperAcceptor);
        CloseQuietly(m_queryAcceptor);
        m_paceTimer.cancel();
        m_lowerLink->Stop();
        m_upperLink->Stop();
        closed.set_value();
    });
    closed.get_future().wait();
    // The work thread is joined before the network thread because its tasks post to m_io and use
    // the links. stop() lets the handler now running finish and leaves the queued ones undone.
    m_workGuard.reset();
    m_work.stop();
    m_workThread.join();
    m_ioGuard.reset();
    m_io.stop();
    m_ioThread.join();
}

void MosDevice::Impl::Log(const std::string& line)
{
    if (!m_options.log)
        return;
    std::lock_guard lock(m_logMutex);
    *m_options.log << "mos: " << line << std::endl;
}

void MosDevice::Impl::Accept(tcp::acceptor& acceptor, MosPort port)
{
    acceptor.async_accept([this, &acceptor, port](boost::system::error_code ec, tcp::socket socket) {
        // The one way out of the loop is a closed acceptor; after any other error accepting goes
        // on below.
        if (ec == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (!ec) {
            boost::system::error_code peerError;
            const auto peer = socket.remote_endpoint(peerError);
            // A peer that has already gone has no address to compare and is turned away like one
            // that is not allowed.
            if (peerError || !m_allowed.count(Plain(peer.address()))) {
                Log("refused a connection to the " + std::string(MosPortName(port)) + " port from " +
                    (peerError ? std::string("an unknown address") : peer.address().to_string()) +
                    ": not the NCS's address");
                CloseQuietly(socket);
            } else {
                // Nothing here keeps the session; the read it starts holds it.
                std::make_shared<Session>(*this, std::move(socket), port)->Start();
            }
        }
        Accept(acceptor, port);
    });
}

// Carries a message from the network thread to the library's thread and its answer back. The
// captured session stays alive until then, even if its connection has closed meanwhile.
void MosDevice::Impl::Handle(const std::shared_ptr<Session>& session, std::u16string message)
{
    asio::post(m_work, [this, session, message = std::move(message)] {
        MosAnswer answer;
        try {
            answer = m_responder.Answer(message, session->Port());
        } catch (const std::exception& e) {
            Log(std::string("a message could not be done: ") + e.what());
            // A failure becomes a refusal, so the sender gets an answer instead of waiting for
            // one.
            answer.reply = m_responder.Refusal(std::string("the device failed: ") + e.what());
        }
        asio::post(m_io, [this, session, answer = std::move(answer)] {
            // An empty reply means there is nothing to send back. The reply is handed to the
            // session before the listing it may announce is queued for the lower link.
            if (!answer.reply.empty())
                session->Send(Utf16BeBytes(answer.reply));
            if (answer.listAll)
                QueueListAll(answer.pauseSeconds);
        });
    });
}

void MosDevice::Impl::OnLibraryChange(const library::LibraryChange& change)
{
    std::vector<std::pair<std::string, PendingObject>> changed;
    // Compares a clip with its copy in m_known and brings the copy up to date, so the same change
    // reported twice is sent once.
    auto compare = [&](const library::ClipInfo& clip) {
        const auto known = m_known.find(clip.guid);
        if (known == m_known.end()) {
            changed.push_back({clip.guid, {ObjectStatus::newObject, clip}});
            m_known.emplace(clip.guid, clip);
        } else if (!SameClip(known->second, clip)) {
            changed.push_back({clip.guid, {ObjectStatus::updated, clip}});
            known->second = clip;
        }
    };
    try {
        if (change.everything) {
            std::set<std::string> seen;
            for (const library::ClipInfo& clip : m_library.ListClips()) {
                seen.insert(clip.guid);
                compare(clip);
            }
            // Known clips missing from the full list are gone. Their last record goes into the
            // message before erase removes it, and erase returns the next position so the loop can
            // go on.
            for (auto it = m_known.begin(); it != m_known.end();) {
                if (seen.count(it->first)) {
                    ++it;
                    continue;
                }
                changed.push_back({it->first, {ObjectStatus::deleted, it->second}});
                it = m_known.erase(it);
            }
        } else {
            for (const std::string& guid : change.clips) {
                if (const auto clip = m_library.GetClip(guid)) {
                    // A guid that is neither in the library nor known came and went between two
                    // looks; the NCS never heard of it, and nothing is sent.
                    compare(*clip);
                } else if (const auto known = m_known.find(guid); known != m_known.end()) {
                    changed.push_back({guid, {ObjectStatus::deleted, known->second}});
                    m_known.erase(known);
                }
            }
        }
    } catch (const std::exception& e) {
        Log(std::string("reading the library's changes failed: ") + e.what());
        return;
    }
    if (changed.empty())
        return;
    asio::post(m_io, [this, changed = std::move(changed)] {
        // The whole batch is queued before the one Pump, so changes to a clip within it are merged
        // first.
        for (const auto& [guid, object] : changed)
            Enqueue(guid, object);
        m_lowerLink->Pump();
    });
}

std::u16string MosDevice::Impl::BuildMessage(const Outgoing& item, const std::string& messageId)
{
    const MosIdentity& identity = m_options.identity;
    try {
        switch (item.kind) {
        case Outgoing::Kind::heartbeat: {
            MosXmlWriter xml;
            xml.Open("heartbeat").Element("time", MosTime(NowMs())).Close("heartbeat");
            return MosMessageText(identity, messageId, xml.Str());
        }
        case Outgoing::Kind::object: {
            // The clip is read now, not when it changed, so the message tells its present state.
            // If ReadObjectSource finds nothing any more, the clip goes out as deleted with its
            // last known record.
            if (item.object.status != ObjectStatus::deleted) {
                if (auto source = ReadObjectSource(m_library, item.guid, m_options.proxyPathOf))
                    return MosMessageText(identity, messageId, MosObjectXml(*source, item.object.status));
            }
            ObjectSource gone;
            gone.clip = item.object.last;
            return MosMessageText(identity, messageId, MosObjectXml(gone, ObjectStatus::deleted));
        }
        case Outgoing::Kind::listAll: break;  // the link sends it in parts, as it is read
        }
    } catch (const std::exception& e) {
        Log(std::string("reading the library failed: ") + e.what());
    }
    // An empty text tells Send to go on to the next item.
    return {};
}

void MosDevice::Impl::Enqueue(const std::string& guid, const PendingObject& object)
{
    const auto found = m_pending.find(guid);
    if (found == m_pending.end()) {
        m_pending.emplace(guid, object);
        // The entry carries just the guid, and its place in the queue is kept when the clip
        // changes again.
        m_queue.push_back({Outgoing::Kind::object, guid, {}});
        return;
    }
    // A clip the NCS has not been told of yet stays new until it is gone.
    PendingObject& waiting = found->second;
    // New followed by updated stays new, new followed by deleted becomes deleted, and updated
    // followed by deleted becomes deleted. The newest record is taken in each case.
    if (!(waiting.status == ObjectStatus::newObject && object.status == ObjectStatus::updated))
        waiting.status = object.status;
    waiting.last = object.last;
}

void MosDevice::Impl::RequeueFront(const Outgoing& item)
{
    if (item.kind == Outgoing::Kind::heartbeat)
        return;
    if (item.kind == Outgoing::Kind::object) {
        // That change has its own place in the queue, so putting the older state back would send
        // the clip twice.
        if (m_pending.count(item.guid))
            return;  // a newer change of it waits already
        m_pending.emplace(item.guid, item.object);
    }
    m_queue.push_front({item.kind, item.guid, {}});
}

std::optional<Outgoing> MosDevice::Impl::TakeNext()
{
    while (!m_queue.empty()) {
        Outgoing item = std::move(m_queue.front());
        m_queue.pop_front();
        if (item.kind == Outgoing::Kind::object) {
            const auto found = m_pending.find(item.guid);
            if (found == m_pending.end())
                continue;
            item.object = found->second;
            // From here on a further change to this clip makes a new entry, even while this one is
            // awaiting its answer.
            m_pending.erase(found);
        }
        return item;
    }
    return std::nullopt;
}

void MosDevice::Impl::QueueListAll(int pauseSeconds)
{
    // Without a pause the list goes as one message in parts; with one, each clip goes as an object
    // message of its own.
    if (pauseSeconds <= 0) {
        m_queue.push_back({Outgoing::Kind::listAll, {}, {}});
        m_lowerLink->Pump();
        return;
    }
    // One object every pause seconds: the list is read now, each object when it goes.
    asio::post(m_work, [this, pauseSeconds] {
        std::vector<library::ClipInfo> clips;
        try {
            clips = m_library.ListClips();
        } catch (const std::exception& e) {
            Log(std::string("reading the library failed: ") + e.what());
        }
        asio::post(m_io, [this, pauseSeconds, clips = std::move(clips)] {
            // If guids are still waiting, the timer is running and will reach the new ones too. If
            // the list could not be read, the timer finds nothing and stops.
            const bool idle = m_paced.empty();
            m_paceSeconds = pauseSeconds;
            for (const library::ClipInfo& clip : clips)
                m_paced.push_back(clip.guid);
            if (idle)
                PaceNext();
        });
    });
}

// The pause comes before the first object as well: three clips with a pause of 2 seconds are
// queued after 2, 4 and 6 seconds.
void MosDevice::Impl::PaceNext()
{
    m_paceTimer.expires_after(std::chrono::seconds(m_paceSeconds));
    m_paceTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || m_paced.empty())
            return;
        const std::string guid = std::move(m_paced.front());
        m_paced.pop_front();
        // Only the guid is filled in, as BuildMessage reads the clip itself when the message is
        // made.
        library::ClipInfo last;
        last.guid = guid;
        Enqueue(guid, {ObjectStatus::updated, last});
        m_lowerLink->Pump();
        if (!m_paced.empty())
            PaceNext();
    });
}

MosDevice::MosDevice(library::LibraryStore& library, MosDeviceOptions options)
    : m_impl(std::make_unique<Impl>(library, std::move(options)))
{
}

// Impl is a complete type only in this file, and destroying what m_impl owns needs the complete
// type.
MosDevice::~MosDevice() = default;

MosPorts MosDevice::Ports() const
{
    // Asks the sockets, not the options, so a port chosen by the system is reported as its real
    // number. The acceptors stay open until the destructor runs.
    return {m_impl->m_lowerAcceptor.local_endpoint().port(), m_impl->m_upperAcceptor.local_endpoint().port(),
            m_impl->m_queryAcceptor.local_endpoint().port()};
}

const std::string& MosDevice::ListenAddress() const
{
    return m_impl->m_options.listenAddress;
}

void MosDevice::ClipsChanged(const std::vector<std::string>& guids)
{
    library::LibraryChange change;
    change.clips = guids;
    // May be called from any thread, since the comparison runs on the work thread that owns
    // m_known. If the library's watch reports the same change too, the second report finds no
    // difference and sends nothing.
    asio::post(m_impl->m_work, [impl = m_impl.get(), change] { impl->OnLibraryChange(change); });
}

}  // namespace workstation::mos
