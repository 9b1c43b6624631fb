#include "workstation/desk/DeskEditingAnnouncer.h"

#include "workstation/library/LibraryStore.h"

#include <mutex>
#include <string>

namespace workstation::desk {

DeskEditingAnnouncer::DeskEditingAnnouncer(library::LibraryStore& library)
    : m_library(library), m_thread([this] { Run(); })
{
}

DeskEditingAnnouncer::~DeskEditingAnnouncer()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (!m_clip.empty())
        m_library.WithdrawEditing();
}

void DeskEditingAnnouncer::Editing(const std::string& clip)
{
    const std::lock_guard writing(m_writing);
    std::unique_lock lock(m_mutex);
    if (clip == m_clip && (clip.empty() || m_bAnnounced))
        return;
    m_clip = clip;
    lock.unlock();
    // Left behind when withdrawing fails, the announcement lapses unrefreshed; announcing another
    // clip replaces the announcement of the one before.
    bool announced = false;
    if (clip.empty())
        m_library.WithdrawEditing();
    else
        announced = m_library.AnnounceEditing(clip);
    lock.lock();
    m_bAnnounced = announced;
}

std::string DeskEditingAnnouncer::Clip() const
{
    std::lock_guard lock(m_mutex);
    return m_clip;
}

// The library is written outside m_mutex, which the UI thread takes to ask for the clip, and in
// turn with Editing, so that a refresh never brings back an announcement withdrawn meanwhile.
void DeskEditingAnnouncer::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kRefresh, [this] { return m_bStop; })) {
        lock.unlock();
        {
            const std::lock_guard writing(m_writing);
            std::unique_lock state(m_mutex);
            const std::string clip = m_clip;
            const bool announced = m_bAnnounced;
            state.unlock();
            if (!clip.empty()) {
                const bool now = announced ? m_library.RefreshEditing() : m_library.AnnounceEditing(clip);
                state.lock();
                m_bAnnounced = now;
            }
        }
        lock.lock();
    }
}

}  // namespace workstation::desk
