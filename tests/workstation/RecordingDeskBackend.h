/*
 * Keeps accepted events in arrival order and counts state reads, all under one mutex, and answers
 * with a state whose serial is the number of events kept so far.
 */
#pragma once
// A DeskBackend that records what reaches it, for tests of the server's own rules. Window
// handle 404 answers "no such window", 409 "not that kind of window".

#include "workstation/server/DeskBackend.h"

#include <mutex>
#include <vector>

namespace workstation::test {

class RecordingDeskBackend : public workstation::server::DeskBackend {
public:
    nlohmann::json State() override
    {
        std::lock_guard lock(m_mutex);
        ++m_stateCalls;
        return StateLocked();
    }

    nlohmann::json Clips() override
    {
        return {
            {"clips", nlohmann::json::array(
                          {{{"guid", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"name", "新闻"}, {"length", 250}}})}};
    }

    workstation::server::EventResult Handle(const workstation::server::DeskEvent& event) override
    {
        std::lock_guard lock(m_mutex);
        const nlohmann::json fields = workstation::server::DeskEventJson(event);
        // Looks at the event's JSON form, so an event without hwnd skips both refusals. A refused
        // event returns before the push and leaves the serial as it was.
        if (fields.contains("hwnd") && fields["hwnd"] == 404)
            return workstation::server::EventResult::Error(404, "no window 404");
        if (fields.contains("hwnd") && fields["hwnd"] == 409)
            return workstation::server::EventResult::Error(409, "window 409 is not a button");
        m_events.push_back(event);
        // The event is already stored, so the first accepted one answers serial 1. Calling State()
        // here would lock m_mutex twice and add to m_stateCalls.
        return workstation::server::EventResult::Ok(StateLocked());
    }

    std::vector<workstation::server::DeskEvent> Events() const
    {
        std::lock_guard lock(m_mutex);
        // A copy made under the lock, so later events don't change it.
        return m_events;
    }

    int StateCalls() const
    {
        std::lock_guard lock(m_mutex);
        return m_stateCalls;
    }

private:
    // The caller must hold m_mutex.
    nlohmann::json StateLocked() const { return {{"serial", m_events.size()}, {"language", "zh"}}; }

    mutable std::mutex m_mutex;
    std::vector<workstation::server::DeskEvent> m_events;
    int m_stateCalls = 0;
};

}  // namespace workstation::test
