#pragma once

// Listens to a PostgreSQL library's notifications on a connection of its own
// (a LISTEN on the store's connection would be lost with every reconnect and
// would hear nothing while a call holds it).
//
// Each notification's payload only names a clip; a payload that does not is
// taken as "read everything again". Notifications that arrive together are
// handed on as one change; more than kMostClips clips become everything.
// Every time the listen is set up (at the start and after the connection
// was lost) the handler hears "everything", since what was sent while no one
// listened is never sent again. A lost connection is opened again after a
// pause that doubles with each failure, up to the longest pause; the handler
// hears once that it was lost.
//
// A quiet connection is not trusted: after a while without a word from the
// server the listener asks it a short question, and a server that does not
// answer it soon (stopped, or its machine frozen with its sockets open)
// counts as lost.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "workstation/library/LibraryWatch.h"

namespace workstation::library {

class PgConnection;

// The pause before the first attempt to listen again, and the longest one.
struct PgListenPauses {
    std::chrono::milliseconds first{100};
    std::chrono::milliseconds longest{4000};
    // How long the connection may be quiet before the server is asked, and how long its
    // answer may take.
    std::chrono::milliseconds quiet{4000};
    std::chrono::milliseconds answer{5000};
};

class PgLibraryListener final : public LibraryWatch {
public:
    static constexpr std::size_t kMostClips = 256;

    PgLibraryListener(std::string conninfo, LibraryChangeHandler onChange, PgListenPauses pauses = {});
    ~PgLibraryListener() override;
    PgLibraryListener(const PgLibraryListener&) = delete;
    PgLibraryListener& operator=(const PgLibraryListener&) = delete;

    // The server process of the listening connection, 0 while there is none
    // (for tests that cut it).
    int ServerProcessId() const { return m_serverPid.load(); }
    // How many times the listen was set up so far.
    int Listens() const { return m_listens.load(); }

private:
    void Run();
    void Listen(PgConnection& connection);
    // Asks a connection quiet for a while whether its server is still there; throws if not.
    void Check(PgConnection& connection);
    bool Pause(std::chrono::milliseconds pause);  // false when stopping

    std::string m_conninfo;
    LibraryChangeHandler m_onChange;
    PgListenPauses m_pauses;
    std::atomic<int> m_serverPid{0};
    std::atomic<int> m_listens{0};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_bStop = false;
    std::thread m_thread;
};

// The clip a notification's payload names, canonical; empty when it names none.
std::string ClipOfNotification(const std::string& payload);

}  // namespace workstation::library
