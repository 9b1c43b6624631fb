#pragma once
// Runs work on the UI thread for the server's threads. The dispatcher owns a hidden window on
// the UI thread; work posted from any thread reaches it as a message, so it runs in whatever
// loop the UI thread pumps at that moment: the main loop, a dialog's modal loop or a message
// box's loop.

#include "platform/WinUser.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace workstation::desk {

class DeskUiDispatcher {
public:
    // Creates the hidden window; call on the UI thread.
    DeskUiDispatcher();
    // Destroys it on the UI thread; work not yet run is dropped.
    ~DeskUiDispatcher();

    DeskUiDispatcher(const DeskUiDispatcher&) = delete;
    DeskUiDispatcher& operator=(const DeskUiDispatcher&) = delete;

    HWND Window() const;

    // Told what a piece of work threw; the work ends there and the UI thread goes on with the
    // next, since the loop it runs in is the desk's. Set before work is posted.
    void SetFailureLog(std::function<void(const std::string&)> log) { m_failureLog = std::move(log); }

    // Queues the work for the UI thread; from any thread.
    void Post(std::function<void()> work);

    // Runs the work on the UI thread and gives its value, or std::nullopt when it did not run
    // within the time (the UI thread is stuck or gone; the work is then dropped unrun).
    template <class Result>
    std::optional<Result> Call(std::function<Result()> work, std::chrono::milliseconds timeout);

private:
    class CAgentWnd;
    void RunOne();

    std::unique_ptr<CAgentWnd> m_pAgent;
    HWND m_hAgent = nullptr;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    std::function<void(const std::string&)> m_failureLog;
};

template <class Result>
std::optional<Result> DeskUiDispatcher::Call(std::function<Result()> work, std::chrono::milliseconds timeout)
{
    struct Slot {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result> value;
        bool cancelled = false;
    };
    auto slot = std::make_shared<Slot>();
    Post([slot, work = std::move(work)] {
        {
            std::lock_guard lock(slot->mutex);
            if (slot->cancelled)
                return;
        }
        Result value = work();
        std::lock_guard lock(slot->mutex);
        slot->value = std::move(value);
        slot->done.notify_all();
    });
    std::unique_lock lock(slot->mutex);
    if (!slot->done.wait_for(lock, timeout, [&] { return slot->value.has_value(); }))
        slot->cancelled = true;
    return std::move(slot->value);
}

}  // namespace workstation::desk
