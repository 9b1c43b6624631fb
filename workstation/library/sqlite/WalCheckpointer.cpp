#include "workstation/library/sqlite/WalCheckpointer.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

#include <sqlite3.h>

#include "workstation/library/LibraryRules.h"
#include "workstation/library/sqlite/Sqlite.h"

namespace workstation::library {

WalCheckpointer::WalCheckpointer(const std::filesystem::path& library, SqliteDb& served)
    : m_library(library), m_served(served), m_thread([this](std::stop_token stop) { Run(stop); })
{
    sqlite3_wal_hook(m_served.Handle(), &WalCheckpointer::OnCommit, this);
}

WalCheckpointer::~WalCheckpointer()
{
    sqlite3_wal_hook(m_served.Handle(), nullptr, nullptr);
    m_thread.request_stop();
    m_thread.join();
}

bool WalCheckpointer::TakeCheckpointDone()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_bDone, false);
}

// Runs on the committing thread, inside SQLite, after the commit is durable.
int WalCheckpointer::OnCommit(void* self, sqlite3* db, const char* schema, int frames)
{
    if (frames >= kFramesInline) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (frames >= kFramesPerCheckpoint) {
        auto* checkpointer = static_cast<WalCheckpointer*>(self);
        std::lock_guard lock(checkpointer->m_mutex);
        checkpointer->m_bDue = true;
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::Run(std::stop_token stop)
{
    std::unique_ptr<SqliteDb> own;
    std::unique_lock lock(m_mutex);
    while (m_wake.wait(lock, stop, [this] { return m_bDue; })) {
        m_bDue = false;
        lock.unlock();
        Checkpoint(own);
        lock.lock();
        m_bDone = true;
    }
}

// A failure leaves the pages in the log, where every reader finds them; the next commit asks
// again, and the log's growth is bounded by the commit's own checkpoint.
void WalCheckpointer::Checkpoint(std::unique_ptr<SqliteDb>& own)
{
    // SQLite would die of SIGBUS writing through the shared memory of such a file.
    if (UnchangeableJournalFile(m_library)) {
        // Nor may its connection checkpoint as it closes.
        if (own)
            own->SkipCheckpointOnClose();
        return;
    }
    try {
        if (!own) {
            own = std::make_unique<SqliteDb>(m_library, SqliteDb::Mode::openExisting);
            // Until it has read the file, a connection does not know that the file is in WAL
            // mode, and its checkpoint does nothing.
            own->ExecConstant("SELECT 1 FROM sqlite_schema LIMIT 1");
        }
        sqlite3_wal_checkpoint_v2(own->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } catch (const SqliteError&) {
        own.reset();
    }
}

}  // namespace workstation::library
