/*
 * Carries closures from the calling threads to the thread that owns a hidden window. Post appends
 * to a deque under a mutex and posts one message, and the window procedure answers each such
 * message by running the item at the front. The message has no payload, so the deque alone decides
 * which work runs next.
 */
#include "workstation/desk/DeskUiDispatcher.h"

#include "platform/CWnd.h"
#include "platform/MessageQueue.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace workstation::desk {

namespace {
constexpr UINT kRunWorkMessage = WM_APP + 0x544;  // one queued piece of work per message
}

class DeskUiDispatcher::CAgentWnd : public CWnd {
public:
    explicit CAgentWnd(DeskUiDispatcher& owner) : m_owner(owner) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRunWorkMessage) {
            m_owner.RunOne();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    DeskUiDispatcher& m_owner;
};

DeskUiDispatcher::DeskUiDispatcher() : m_pAgent(std::make_unique<CAgentWnd>(*this))
{
    // A hidden top-level window of the plain class: it takes no input and is never drawn.
    m_pAgent->CreateEx(0, nullptr, u"desk agent", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
    m_hAgent = m_pAgent->m_hWnd;
}

DeskUiDispatcher::~DeskUiDispatcher()
{
    {
        std::lock_guard lock(m_mutex);
        m_work.clear();
    }
    if (m_pAgent->m_hWnd)
        m_pAgent->DestroyWindow();
}

HWND DeskUiDispatcher::Window() const
{
    return m_hAgent;
}

void DeskUiDispatcher::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    ::PostMessage(m_hAgent, kRunWorkMessage, 0, 0);
}

void DeskUiDispatcher::RunOne()
{
    // Moved out under the lock but run after its release, so the work may itself call Post, or
    // pump messages that run further items, without deadlocking on m_mutex.
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        if (m_work.empty())
            return;
        work = std::move(m_work.front());
        m_work.pop_front();
    }
    try {
        work();
    } catch (const std::exception& error) {
        // Without a log the failure is dropped silently.
        if (m_failureLog)
            m_failureLog(error.what());
    }
}

}  // namespace workstation::desk
