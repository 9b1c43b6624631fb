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
    std::lock_guard lock(m_mutex);
    if (clip == m_clip && (clip.empty() || m_bAnnounced))
        return;
    m_clip = clip;
    if (clip.empty()) {
        // Left behind when this fails, the announcement lapses unrefreshed.
        m_library.WithdrawEditing();
        m_bAnnounced = false;
        return;
    }
    // Announcing another clip replaces the announcement of the one before.
    m_bAnnounced = m_library.AnnounceEditing(clip);
}

std::string DeskEditingAnnouncer::Clip() const
{
    std::lock_guard lock(m_mutex);
    return m_clip;
}

void DeskEditingAnnouncer::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kRefresh, [this] { return m_bStop; })) {
        if (m_clip.empty())
            continue;
        m_bAnnounced = m_bAnnounced ? m_library.RefreshEditing() : m_library.AnnounceEditing(m_clip);
    }
}

}  // namespace workstation::desk
