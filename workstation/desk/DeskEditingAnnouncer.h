#pragma once
// Tells the library's other workstations which clip this desk's edit window holds unsaved edits
// to: announced when the page first sees them, withdrawn once they are saved or discarded or the
// window holds another clip, and refreshed on a thread of this object's own while they last, so
// that the announcement of a desk that stopped lapses. An announcement that failed (the library
// away) is tried again at the next refresh.

#include "workstation/library/LibraryStore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace workstation::desk {

class DeskEditingAnnouncer {
public:
    // Well within the library's default expiry of an announcement.
    static constexpr std::chrono::seconds kRefresh{10};

    // Borrows the library, which must outlive this object.
    explicit DeskEditingAnnouncer(library::LibraryStore& library);
    ~DeskEditingAnnouncer();  // withdraws
    DeskEditingAnnouncer(const DeskEditingAnnouncer&) = delete;
    DeskEditingAnnouncer& operator=(const DeskEditingAnnouncer&) = delete;

    // The clip with unsaved edits; empty: none. Writes only when it changed.
    void Editing(const std::string& clip);
    std::string Clip() const;

private:
    void Run();

    library::LibraryStore& m_library;
    std::mutex m_writing;  // one write of the library at a time, in the order asked
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::string m_clip;
    bool m_bAnnounced = false;
    std::thread m_thread;
};

}  // namespace workstation::desk
