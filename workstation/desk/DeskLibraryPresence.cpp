/*
 * Keeps a picture of the library's locks, unsaved edits and clip revisions and writes it as JSON
 * on request. Heard merges a change into m_pending and wakes the worker; Run takes it, queries the
 * library with the mutex released, has the results stored under the mutex and then calls
 * m_onChanged. PartText writes from the stored picture without querying the library, and leaves
 * the loaded clip in m_loaded for the worker's next full reading. m_onChanged runs on the worker
 * or, when the server is lost, on Heard's caller, in both cases with the mutex free.
 */
#include "workstation/desk/DeskLibraryPresence.h"

#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/text/JsonText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace workstation::desk {

namespace {

// The revisions heard of clips the edit window does not hold yet are kept up to this many.
constexpr std::size_t kMostStored = 1024;
// A change naming more clips than this is told as a change of any clip.
constexpr std::size_t kMostNamed = 200;

// "Everything" swallows all names, on either side. Otherwise the set makes a sorted union without
// duplicates: B, A merged with A, C gives A, B, C.
void Merge(library::LibraryChange& into, const library::LibraryChange& change)
{
    if (into.everything || change.everything) {
        into = {true, {}};
        return;
    }
    std::set<std::string> clips(into.clips.begin(), into.clips.end());
    clips.insert(change.clips.begin(), change.clips.end());
    into.clips.assign(clips.begin(), clips.end());
}

}  // namespace

// The thread starts in the initialiser list, so m_thread must stay the last member: Run uses the
// others at once.
DeskLibraryPresence::DeskLibraryPresence(const library::LibraryStore& library, std::function<void()> onChanged)
    : m_library(library), m_onChanged(std::move(onChanged)), m_thread([this] { Run(); })
{
}

// The join waits for a library read or an m_onChanged call in progress, so the destroying thread
// must not hold anything these wait for, nor be the worker itself.
DeskLibraryPresence::~DeskLibraryPresence()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DeskLibraryPresence::Heard(const library::LibraryChange& change)
{
    if (change.lost) {
        {
            std::lock_guard lock(m_mutex);
            m_bReachable = false;
            ++m_changes;
        }
        // Called after the lock is released, because the callee may ask for PartText, which takes
        // the same mutex. The worker is not woken, as there is nothing to read.
        m_onChanged();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Whatever the watch hears, it hears from the server.
        m_bReachable = true;
        // Changes heard while the worker is busy gather in one pending change, which it takes in a
        // single pass.
        if (!m_pending)
            m_pending = library::LibraryChange{};
        Merge(*m_pending, change);
    }
    m_wake.notify_all();
}

void DeskLibraryPresence::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_bStop) {
        // Without foreign locks or announcements on show there is no lease to watch, so a wait
        // that times out goes back to waiting without asking the library.
        const bool showsLocks = !m_holders.empty() || !m_editors.empty();
        const bool woken = m_wake.wait_for(lock, kLockRecheck, [this] { return m_bStop || m_pending; });
        if (m_bStop)
            return;
        if (!woken && !showsLocks)
            continue;
        // A wait that timed out found nothing pending, so the recheck runs with an empty change.
        const library::LibraryChange change = std::exchange(m_pending, std::nullopt).value_or(library::LibraryChange{});
        // Library calls may be slow; with the mutex free, PartText and Heard need not wait for
        // them.
        lock.unlock();
        bool changed = true;
        bool failed = false;
        try {
            // The recheck joins its results with | and not ||, so that all three reads run even
            // when the first has found a difference. A change that was heard counts as changed
            // whatever the reads find.
            if (woken)
                Read(change);
            else
                changed = ReadHolders() | ReadLostLocks() | ReadEditors();
        } catch (const std::exception&) {
            failed = true;
        }
        lock.lock();
        // The pause ends early only for a stop; changes heard meanwhile just gather. The pending
        // full reading then makes the next wait return at once, and m_changes stays as it is until
        // a pass succeeds.
        if (failed) {
            // The library is away for now: everything is read again after a pause.
            m_wake.wait_for(lock, kLockRecheck, [this] { return m_bStop; });
            if (!m_pending)
                m_pending = library::LibraryChange{};
            Merge(*m_pending, {true, {}});
            continue;
        }
        if (!changed)
            continue;
        // m_lastChanged then takes one of three forms: an empty list when only locks were
        // rechecked, none for any clip, or the names. With 200 clips they are still named, with
        // 201 they are not.
        ++m_changes;
        // A recheck of the locks changes no clip's row.
        if (!woken)
            m_lastChanged.emplace();
        else if (change.everything || change.clips.size() > kMostNamed)
            m_lastChanged.reset();
        else
            m_lastChanged = change.clips;
        lock.unlock();
        m_onChanged();
        lock.lock();
    }
}

// The holders of other workstations' live locks, all at once; whether they differ from those shown.
bool DeskLibraryPresence::ReadHolders()
{
    std::map<std::string, library::EditLockHolder> holders;
    for (library::EditLockHolder& holder : m_library.LiveLocks())
        if (holder.ownerId != m_library.OwnerId())
            holders.emplace(holder.clipGuid, std::move(holder));
    std::lock_guard lock(m_mutex);
    // Only clip, owner and token are compared, so a difference in a holder's other fields does not
    // count as a change.
    const auto same = [](const auto& a, const auto& b) {
        return a.first == b.first && a.second.ownerId == b.second.ownerId && a.second.token == b.second.token;
    };
    const bool changed = !std::equal(holders.begin(), holders.end(), m_holders.begin(), m_holders.end(), same);
    m_holders = std::move(holders);
    return changed;
}

// The locks the library lost for this desk, with the names of their clips; whether they differ
// from those shown.
bool DeskLibraryPresence::ReadLostLocks()
{
    std::map<std::string, LostLock> lost;
    for (library::EditLockHolder& holder : m_library.LostLocks()) {
        const std::optional<library::ClipInfo> clip = m_library.GetClip(holder.clipGuid);
        // The key is copied out first: building the LostLock moves the holder away before emplace
        // makes its key. A clip the library does not find gets an empty name.
        std::string guid = holder.clipGuid;
        lost.emplace(std::move(guid), LostLock{std::move(holder), clip ? clip->name : std::string()});
    }
    std::lock_guard lock(m_mutex);
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would run past a shorter m_lostLocks.
    const bool changed = lost.size() != m_lostLocks.size() ||
                         !std::equal(lost.begin(), lost.end(), m_lostLocks.begin(), [](const auto& a, const auto& b) {
                             return a.first == b.first && a.second.holder.token == b.second.holder.token;
                         });
    m_lostLocks = std::move(lost);
    return changed;
}

// Other workstations' announcements of unsaved edits, all at once (there are few); whether they
// differ from those shown.
bool DeskLibraryPresence::ReadEditors()
{
    std::vector<library::EditLockHolder> editors;
    for (library::EditLockHolder& editor : m_library.LiveEditors())
        if (editor.ownerId != m_library.OwnerId())
            editors.push_back(std::move(editor));
    std::lock_guard lock(m_mutex);
    const auto same = [](const library::EditLockHolder& a, const library::EditLockHolder& b) {
        return a.clipGuid == b.clipGuid && a.ownerId == b.ownerId && a.acquiredMs == b.acquiredMs;
    };
    // The order counts too, and is kept as LiveEditors gave it: PartText needs the entries of one
    // clip side by side.
    const bool changed = !std::equal(editors.begin(), editors.end(), m_editors.begin(), m_editors.end(), same);
    m_editors = std::move(editors);
    return changed;
}

void DeskLibraryPresence::Read(const library::LibraryChange& change)
{
    ReadEditors();
    std::string loaded;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the mutex, since PartText writes it from another thread.
        loaded = m_loaded;
    }
    if (change.everything) {
        ReadHolders();
        ReadLostLocks();
        const std::optional<library::ClipInfo> clip = loaded.empty() ? std::nullopt : m_library.GetClip(loaded);
        std::lock_guard lock(m_mutex);
        // A full reading keeps only the loaded clip's revision; those of other clips come back as
        // changes name them.
        m_stored.clear();
        if (clip)
            m_stored[loaded] = clip->revision;
        return;
    }
    for (const std::string& guid : change.clips) {
        std::optional<library::EditLockHolder> holder = m_library.LiveLockHolder(guid);
        const std::optional<library::ClipInfo> clip = m_library.GetClip(guid);
        std::lock_guard lock(m_mutex);
        // A clip locked by this desk, or by no one, is taken off the list of foreign holders.
        if (holder && holder->ownerId != m_library.OwnerId())
            m_holders[guid] = std::move(*holder);
        else
            m_holders.erase(guid);
        // The map is emptied when full, not trimmed. PartText shows a clip without an entry at the
        // revision the window read.
        if (m_stored.size() >= kMostStored)
            m_stored.clear();
        if (clip)
            m_stored[guid] = clip->revision;
    }
}

std::string DeskLibraryPresence::PartText(const std::string& loadedClip, std::optional<std::int64_t> readRevision)
{
    std::lock_guard lock(m_mutex);
    m_loaded = loadedClip;
    text::JsonText out;
    out.BeginObject().Key("changes").Number(static_cast<std::int64_t>(m_changes)).Key("changed");
    if (m_lastChanged) {
        out.BeginArray();
        for (const std::string& guid : *m_lastChanged)
            out.String(guid);
        out.EndArray();
    } else {
        out.Null();
    }
    out.Key("holders").BeginObject();
    for (const auto& [guid, holder] : m_holders)
        out.Key(guid)
            .BeginObject()
            .Key("workstation")
            .String(holder.process.hostName)
            .Key("user")
            .String(holder.user)
            .EndObject();
    out.EndObject().Key("editors").BeginObject();
    // The inner loop moves the outer iterator on, making one array per run of equal clips: A, A, B
    // gives two entries under A and one under B.
    for (auto editor = m_editors.begin(); editor != m_editors.end();) {
        const std::string& clip = editor->clipGuid;
        out.Key(clip).BeginArray();
        for (; editor != m_editors.end() && editor->clipGuid == clip; ++editor)
            out.BeginObject()
                .Key("workstation")
                .String(editor->process.hostName)
                .Key("user")
                .String(editor->user)
                .Key("since")
                .Number(editor->acquiredMs)
                .EndObject();
        out.EndArray();
    }
    out.EndObject().Key("loaded");
    if (loadedClip.empty() || !readRevision) {
        out.Null();
    } else {
        // The stored revision is not shown below the one read, as the window may have read a newer
        // one than was last heard: read 7 with 5 heard gives 7, with 9 heard gives 9.
        const auto stored = m_stored.find(loadedClip);
        out.BeginObject()
            .Key("clip")
            .String(loadedClip)
            .Key("read")
            .Number(*readRevision)
            .Key("stored")
            .Number(stored == m_stored.end() ? *readRevision : std::max(stored->second, *readRevision))
            .EndObject();
    }
    out.Key("reachable").Bool(m_bReachable).Key("lostLocks").BeginArray();
    for (const auto& [guid, lost] : m_lostLocks)
        out.BeginObject()
            .Key("clip")
            .String(guid)
            .Key("name")
            .String(lost.name)
            .Key("workstation")
            .String(lost.holder.process.hostName)
            .Key("user")
            .String(lost.holder.user)
            .EndObject();
    out.EndArray();
    out.EndObject();
    return out.Take();
}

}  // namespace workstation::desk
