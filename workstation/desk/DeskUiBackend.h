#pragma once
// The desk backend over the UI thread: each request is handed to the DeskSession on the UI
// thread through the dispatcher, as one task. An event is checked there and acted on; the task
// then lets the UI thread work off what the action queued, and builds the answer once the
// thread is idle again or waits in a modal loop (a dialog the action opened). Events are taken
// one at a time, in the order they arrive, as one user's input is.
//
// Pages learn of each other's changes by long polling: a state request that waits returns as
// soon as the desk's revision passes the page's, the set of connected pages changes, or after
// a while with nothing new. A page is connected while it waits for a change or has asked
// within the last few seconds.

#include "workstation/desk/DeskSession.h"
#include "workstation/desk/DeskUiDispatcher.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace workstation::desk {

class DeskUiBackend : public server::DeskBackend {
public:
    using ClipsTextSource = std::function<std::shared_ptr<const std::string>(const server::DeskClipsQuery&)>;

    DeskUiBackend(DeskUiDispatcher& dispatcher, DeskSession& session, std::function<nlohmann::json()> clips,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~DeskUiBackend() override;

    // The clip list as text (a cached list); without it the list comes from the json source.
    void SetClipsText(ClipsTextSource source) { m_clipsText = std::move(source); }
    // How long a waiting state request waits for a change at most.
    void SetLongPollWait(std::chrono::milliseconds wait) { m_longPoll = wait; }
    // Ends every waiting state request at once and lets none wait any more (before the
    // server stops, which waits for the requests in progress).
    void EndWaits();
    // Something the windows do not show changed (the library, on another workstation): the
    // state is made again on the UI thread, so that waiting pages hear of it. From any thread.
    void Republish();

    nlohmann::json State() override;
    nlohmann::json Clips() override;
    server::EventResult Handle(const server::DeskEvent& event) override;
    std::string StateText(const server::DeskStateQuery& query) override;
    std::shared_ptr<const std::string> ClipsText(const server::DeskClipsQuery& query) override;

    int PagesConnected();

private:
    struct Slot;
    void AnswerWhenIdle(std::shared_ptr<Slot> slot, std::uint64_t since, int pages);
    // page: the page whose event this answers, told the revision of the answer.
    server::EventResult Await(const std::shared_ptr<Slot>& slot, const char* what, const std::string& page = {});
    void Published(std::uint64_t revision);
    // Notes the page as seen; waiting counts it connected until Left.
    void Seen(const std::string& page, int waiting);
    int CountPagesLocked(std::chrono::steady_clock::time_point now);
    std::uint64_t AnsweredLocked(const std::string& page) const;

    DeskUiDispatcher& m_dispatcher;
    DeskSession& m_session;
    std::function<nlohmann::json()> m_clips;
    ClipsTextSource m_clipsText;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_longPoll = std::chrono::seconds(10);
    std::mutex m_eventMutex;
    std::atomic<bool> m_oneAwake{false};  // a server thread waits awake for its answer

    struct Page {
        int waiting = 0;
        std::chrono::steady_clock::time_point seen;
        std::uint64_t answered = 0;  // the revision that the page's last event answer carried
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_revision = 0;
    std::string m_deskId;
    std::map<std::string, Page> m_pages;
    bool m_bEnded = false;
};

}  // namespace workstation::desk
