#pragma once
// The desk backend over the UI thread: each request is handed to the DeskSession on the UI
// thread through the dispatcher. An event is checked there, its action queued, and the answer
// is the state once the UI thread is idle again or waits in a modal loop. Events are taken
// one at a time, in the order they arrive, as one user's input is.

#include "workstation/server/DeskBackend.h"
#include "workstation/desk/DeskSession.h"
#include "workstation/desk/DeskUiDispatcher.h"

#include <chrono>
#include <functional>
#include <mutex>

namespace workstation {

class DeskUiBackend : public DeskBackend {
public:
    DeskUiBackend(DeskUiDispatcher& dispatcher, DeskSession& session,
                  std::function<nlohmann::json()> clips,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

    nlohmann::json State() override;
    nlohmann::json Clips() override;
    EventResult Handle(const DeskEvent& event) override;

private:
    nlohmann::json StateOnUiThread();

    DeskUiDispatcher& m_dispatcher;
    DeskSession& m_session;
    std::function<nlohmann::json()> m_clips;
    std::chrono::milliseconds m_timeout;
    std::mutex m_eventMutex;
};

}  // namespace workstation
