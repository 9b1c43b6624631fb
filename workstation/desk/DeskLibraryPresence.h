#pragma once
// What the desk shows of the other workstations on its library, as the part "library" of the
// desk state:
//   {"changes": N,           grows with every change heard (the page reads the clip list again)
//    "changed": [GUID] or null: the clips the last change named (null: any clip may have
//                            changed), so that the page reads only those rows again when it
//                            saw the change before
//    "holders": {GUID: {"workstation", "user"}},   clips whose right to update another
//                            workstation holds now
//    "editors": {GUID: [{"workstation", "user", "since"}]}: clips other workstations announce
//                            unsaved edits to (since: ms since 1970), earliest first
//    "loaded": {"clip", "read", "stored"} or null: the edit window's clip, the revision the
//                            window read and the library's revision as last heard (the page loads
//                            the clip again when the library moved on and nothing is edited here),
//    "reachable": false while the watch has lost the library's server (true otherwise),
//    "lostLocks": [{"clip", "name", "workstation", "user"}]: clips whose right to update this
//                            desk held and lost while the server was away, with who holds them
//                            now (workstation and user empty: the lock was broken)}
//
// Changes come from the library's watch; the reads they cause run on a thread of this object's
// own, never on the UI thread, and the desk is told (onChanged) once they are in. While another
// workstation's lock or announcement is shown it is looked at again every few seconds: a lease
// that runs out tells no one.

#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryWatch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace workstation::desk {

class DeskLibraryPresence {
public:
    static constexpr std::chrono::seconds kLockRecheck{2};

    // Borrows the library, which must outlive this object.
    DeskLibraryPresence(const library::LibraryStore& library, std::function<void()> onChanged);
    ~DeskLibraryPresence();
    DeskLibraryPresence(const DeskLibraryPresence&) = delete;
    DeskLibraryPresence& operator=(const DeskLibraryPresence&) = delete;

    // From any thread (the watch's).
    void Heard(const library::LibraryChange& change);

    // The part's text for the edit window's clip (empty: none) read at readRevision.
    std::string PartText(const std::string& loadedClip, std::optional<std::int64_t> readRevision);

private:
    void Run();
    void Read(const library::LibraryChange& change);
    bool ReadHolders();
    bool ReadLostLocks();
    bool ReadEditors();

    const library::LibraryStore& m_library;
    std::function<void()> m_onChanged;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::optional<library::LibraryChange> m_pending;
    std::map<std::string, library::EditLockHolder> m_holders;  // by clip, of other workstations only
    std::vector<library::EditLockHolder> m_editors;            // by clip, of other workstations only
    std::map<std::string, std::int64_t> m_stored;              // clip -> revision heard
    std::string m_loaded;
    struct LostLock {
        library::EditLockHolder holder;  // who holds it now
        std::string name;                // the clip's
    };
    std::map<std::string, LostLock> m_lostLocks;  // by clip
    bool m_bReachable = true;
    std::uint64_t m_changes = 0;
    std::optional<std::vector<std::string>> m_lastChanged;  // none: everything
    std::thread m_thread;
};

}  // namespace workstation::desk
