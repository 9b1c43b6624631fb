#include "workstation/desk/DeskUiBackend.h"

#include "platform/MessageQueue.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskSession.h"
#include "workstation/desk/DeskUiDispatcher.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"
#include "workstation/server/DeskLibraryFailure.h"
#include "workstation/text/JsonText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace workstation::desk {

namespace {

using Clock = std::chrono::steady_clock;

// A page that asked within this time still counts as connected.
constexpr auto kPageLinger = std::chrono::seconds(4);
// A waiting request looks again at the pages this often, so a page that went away is counted
// out soon.
constexpr auto kPageCheck = std::chrono::seconds(1);
// Page names are the page's own random text; more are not kept.
constexpr std::size_t kMaxPages = 256;
// Once the UI thread is on with an event, its answer comes within tens of microseconds: a
// server thread that waits that long awake is on with it at once, without a sleeping thread's
// wake-up. A UI thread that has not started within kStartWait is busy with something else or
// waits for a processor, and a thread that spins would only keep one from it.
constexpr auto kAwakeWait = std::chrono::microseconds(300);
constexpr auto kStartWait = std::chrono::microseconds(60);

// Whether the UI thread has more queued than a quit.
bool WorkQueued()
{
    MSG msg{};
    return ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT;
}

}  // namespace

struct DeskUiBackend::Slot {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<server::EventResult> result;
    std::uint64_t revision = 0;        // of the state that a 200 answer carries
    std::atomic<bool> started{false};  // the UI thread is on with the event
    std::atomic<bool> ready{false};    // result is set
    bool taken = false;                // checked and acted on; the answer waits for the UI thread to be idle

    // The first answer stands: an action that failed is answered so before the answer that
    // waits for the UI thread to be idle comes.
    void Fulfil(server::EventResult value, std::uint64_t answered = 0)
    {
        std::lock_guard lock(mutex);
        if (ready.load(std::memory_order_relaxed))
            return;
        result = std::move(value);
        revision = answered;
        ready.store(true, std::memory_order_release);
        done.notify_all();
    }

    // Never yields: on a machine whose processors are all busy, a waiting thread that gives its
    // processor away waits for another program's whole time slice once its answer has come.
    void WaitAwake() const
    {
        const auto start = Clock::now();
        for (unsigned n = 1; !ready.load(std::memory_order_acquire); ++n) {
            if (n % 16 == 0) {
                const auto waited = Clock::now() - start;
                if (waited >= kAwakeWait || (waited >= kStartWait && !started.load(std::memory_order_acquire)))
                    return;
            }
            YieldProcessor();
        }
    }
};

DeskUiBackend::DeskUiBackend(DeskUiDispatcher& dispatcher, DeskSession& session, std::function<nlohmann::json()> clips,
                             std::chrono::milliseconds timeout)
    : m_dispatcher(dispatcher),
      m_session(session),
      m_clips(std::move(clips)),
      m_timeout(timeout),
      m_deskId(session.DeskId())
{
}

DeskUiBackend::~DeskUiBackend()
{
    EndWaits();
}

void DeskUiBackend::EndWaits()
{
    std::lock_guard lock(m_mutex);
    m_bEnded = true;
    m_changed.notify_all();
}

void DeskUiBackend::Republish()
{
    m_dispatcher.Post([this] {
        m_session.Answer(m_session.Revision(), PagesConnected());
        Published(m_session.Revision());
    });
}

void DeskUiBackend::Published(std::uint64_t revision)
{
    std::lock_guard lock(m_mutex);
    if (revision != m_revision) {
        m_revision = revision;
        m_changed.notify_all();
    }
}

int DeskUiBackend::CountPagesLocked(Clock::time_point now)
{
    int count = 0;
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it->second.waiting > 0 || now - it->second.seen < kPageLinger) {
            ++count;
            ++it;
        } else {
            it = m_pages.erase(it);
        }
    }
    return count;
}

std::uint64_t DeskUiBackend::AnsweredLocked(const std::string& page) const
{
    const auto it = m_pages.find(page);
    return it == m_pages.end() ? 0 : it->second.answered;
}

int DeskUiBackend::PagesConnected()
{
    std::lock_guard lock(m_mutex);
    return CountPagesLocked(Clock::now());
}

void DeskUiBackend::Seen(const std::string& page, int waiting)
{
    if (page.empty())
        return;
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    const int before = CountPagesLocked(now);
    if (!m_pages.count(page) && m_pages.size() >= kMaxPages)
        return;
    Page& entry = m_pages[page];
    entry.waiting += waiting;
    entry.seen = now;
    // The other pages show the count: they hear of a new page at once.
    if (CountPagesLocked(now) != before)
        m_changed.notify_all();
}

// On the UI thread: the answer waits until what the action queued has run, so it shows the
// action's effect; inside a modal loop the action opened, the loop runs this too.
void DeskUiBackend::AnswerWhenIdle(std::shared_ptr<Slot> slot, std::uint64_t since, int pages)
{
    if (!WorkQueued()) {
        // Paints what the action invalidated; the queue is empty, so nothing else runs here.
        AfxPumpWaitingMessages();
        if (!WorkQueued()) {
            // Built before the revision is read: building it may move the revision.
            std::string answer = m_session.Answer(since, pages);
            slot->Fulfil(server::EventResult::Text(200, std::move(answer)), m_session.Revision());
            return;
        }
    }
    m_dispatcher.Post([this, slot = std::move(slot), since, pages] { AnswerWhenIdle(slot, since, pages); });
}

server::EventResult DeskUiBackend::Await(const std::shared_ptr<Slot>& slot, const char* what, const std::string& page)
{
    // One thread waits awake at a time: pages that all ask at once after a change would
    // otherwise keep as many cores busy while the UI thread answers them in turn.
    if (!m_oneAwake.exchange(true, std::memory_order_acquire)) {
        slot->WaitAwake();
        m_oneAwake.store(false, std::memory_order_release);
    }
    std::unique_lock lock(slot->mutex);
    std::optional<server::EventResult>& answer = slot->result;
    if (!slot->done.wait_for(lock, m_timeout, [&] { return answer.has_value(); }) || !answer)
        throw server::DeskBusyError(slot->taken ? "the desk is still busy with the event" : what);
    server::EventResult result = std::move(*answer);
    const std::uint64_t answered = slot->revision;
    lock.unlock();
    if (answered && !page.empty()) {
        // Before the revision is published, so that the page's own long poll goes on waiting.
        std::lock_guard pages(m_mutex);
        if (const auto it = m_pages.find(page); it != m_pages.end())
            it->second.answered = std::max(it->second.answered, answered);
    }
    Published(m_session.Revision());
    return result;
}

std::string DeskUiBackend::StateText(const server::DeskStateQuery& query)
{
    Seen(query.page, query.wait ? 1 : 0);
    if (query.wait) {
        std::unique_lock lock(m_mutex);
        const auto until = Clock::now() + m_longPoll;
        const int pages = CountPagesLocked(Clock::now());
        // A page of another run of tgedit, or one behind, is answered at once; what the page's
        // own events answered it has already.
        while (!m_bEnded && m_revision <= std::max(query.since, AnsweredLocked(query.page)) && query.desk == m_deskId &&
               CountPagesLocked(Clock::now()) == pages && Clock::now() < until)
            m_changed.wait_for(lock, kPageCheck);
        if (const auto it = m_pages.find(query.page); it != m_pages.end() && it->second.waiting > 0) {
            --it->second.waiting;
            it->second.seen = Clock::now();
        }
    }
    const int pages = PagesConnected();
    auto slot = std::make_shared<Slot>();
    // What a page of an earlier run has drawn is nothing of this desk.
    const std::uint64_t since = query.desk.empty() || query.desk == m_deskId ? query.since : 0;
    m_dispatcher.Post([this, slot, since, pages] {
        slot->started.store(true, std::memory_order_release);
        slot->Fulfil(server::EventResult::Text(200, m_session.Answer(since, pages)));
    });
    return Await(slot, "the desk's UI thread did not answer in time").text;
}

nlohmann::json DeskUiBackend::State()
{
    return nlohmann::json::parse(StateText({}));
}

nlohmann::json DeskUiBackend::Clips()
{
    return m_clips ? m_clips() : nlohmann::json{{"clips", nlohmann::json::array()}};
}

std::shared_ptr<const std::string> DeskUiBackend::ClipsText(const server::DeskClipsQuery& query)
{
    return m_clipsText ? m_clipsText(query) : server::DeskBackend::ClipsText(query);
}

server::EventResult DeskUiBackend::Handle(const server::DeskEvent& event)
{
    std::lock_guard lock(m_eventMutex);
    // What a page of an earlier run has drawn is nothing of this desk.
    const bool otherDesk = event.against.desk.value_or(m_deskId) != m_deskId;
    const std::uint64_t since = otherDesk ? 0 : event.against.since.value_or(0);
    const int pages = PagesConnected();
    auto slot = std::make_shared<Slot>();
    m_dispatcher.Post([this, slot, event, since, pages] {
        slot->started.store(true, std::memory_order_release);
        DeskSession::Verdict verdict = m_session.Check(event);
        if (auto* refusal = std::get_if<server::EventResult>(&verdict)) {
            // A stale event comes back with the state to redraw from.
            if (refusal->body.value("stale", false)) {
                text::JsonText text;
                text.BeginObject()
                    .Key("error")
                    .String(refusal->body.value("error", ""))
                    .Key("stale")
                    .Bool(true)
                    .Key("state")
                    .Raw(m_session.Answer(since, pages))
                    .EndObject();
                refusal->text = text.Take();
            }
            slot->Fulfil(std::move(*refusal));
            return;
        }
        {
            std::lock_guard taken(slot->mutex);
            slot->taken = true;
        }
        // Queued first: should the action open a modal loop, the loop answers.
        m_dispatcher.Post([this, slot, since, pages] { AnswerWhenIdle(slot, since, pages); });
        try {
            std::get<DeskSession::Action>(verdict)();
        } catch (const library::LibraryError& error) {
            slot->Fulfil(server::LibraryFailureAnswer(error));
        }
    });
    return Await(slot, "the desk's UI thread did not take the event in time",
                 otherDesk ? std::string() : event.against.page.value_or(std::string()));
}

}  // namespace workstation::desk
