#include "workstation/library/LibraryWatch.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "workstation/library/LibraryStore.h"

namespace workstation::library {

namespace {

// A library file tells nothing by itself, but its change mark moves with
// every commit, of this process or of another on the machine: looking at it
// costs one small statement.
class ChangeMarkWatch final : public LibraryWatch {
public:
    static constexpr std::chrono::milliseconds kInterval{500};

    ChangeMarkWatch(const LibraryStore& library, LibraryChangeHandler onChange)
        : m_library(library), m_onChange(std::move(onChange)), m_thread([this] { Run(); })
    {
    }

    ~ChangeMarkWatch() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_stopped.notify_all();
        m_thread.join();
    }

private:
    void Run()
    {
        std::optional<std::string> seen;
        bool first = true;
        std::unique_lock lock(m_mutex);
        while (!m_bStop) {
            lock.unlock();
            std::optional<std::string> mark;
            try {
                mark = m_library.ChangeMark();
            } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the reason is inside
                // Looked at again next time.
            }
            if (first || !mark || mark != seen)
                m_onChange({true, {}});
            first = false;
            seen = mark;
            lock.lock();
            m_stopped.wait_for(lock, kInterval, [this] { return m_bStop; });
        }
    }

    const LibraryStore& m_library;
    LibraryChangeHandler m_onChange;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_bStop = false;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<LibraryWatch> WatchLibrary(const LibraryStore& library, LibraryChangeHandler onChange)
{
    return library.Watch(std::move(onChange));
}

std::unique_ptr<LibraryWatch> WatchChangeMark(const LibraryStore& library, LibraryChangeHandler onChange)
{
    return std::make_unique<ChangeMarkWatch>(library, std::move(onChange));
}

}  // namespace workstation::library
