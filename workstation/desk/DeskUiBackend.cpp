#include "workstation/desk/DeskUiBackend.h"

#include "platform/MessageQueue.h"

namespace workstation {

DeskUiBackend::DeskUiBackend(DeskUiDispatcher& dispatcher, DeskSession& session,
                             std::function<nlohmann::json()> clips,
                             std::chrono::milliseconds timeout)
    : m_dispatcher(dispatcher), m_session(session), m_clips(std::move(clips)), m_timeout(timeout)
{
}

nlohmann::json DeskUiBackend::StateOnUiThread()
{
    auto state = m_dispatcher.Call<nlohmann::json>([this] { return m_session.State(); }, m_timeout);
    if (!state)
        throw DeskBusyError("the desk's UI thread did not answer in time");
    return std::move(*state);
}

nlohmann::json DeskUiBackend::State()
{
    return StateOnUiThread();
}

nlohmann::json DeskUiBackend::Clips()
{
    return m_clips ? m_clips() : nlohmann::json{{"clips", nlohmann::json::array()}};
}

EventResult DeskUiBackend::Handle(const DeskEvent& event)
{
    std::lock_guard lock(m_eventMutex);
    using Refusal = std::optional<EventResult>;
    const auto checked = m_dispatcher.Call<Refusal>(
        [this, &event]() -> Refusal {
            DeskSession::Verdict verdict = m_session.Check(event);
            if (auto* refusal = std::get_if<EventResult>(&verdict))
                return *refusal;
            // Queued behind this work, so the UI thread is not idle before the action ran.
            m_dispatcher.Post(std::move(std::get<DeskSession::Action>(verdict)));
            return std::nullopt;
        },
        m_timeout);
    if (!checked)
        throw DeskBusyError("the desk's UI thread did not take the event in time");
    if (*checked)
        return **checked;
    if (!AfxWaitUntilIdle(static_cast<DWORD>(m_timeout.count())))
        throw DeskBusyError("the desk is still busy with the event");
    return EventResult::Ok(StateOnUiThread());
}

}  // namespace workstation
