#pragma once

// Copies a library's write-ahead log back into the database file on a thread of its own, so
// that a commit waits only for its own log pages and never for a checkpoint of the commits
// before it.
//
// It takes over SQLite's automatic checkpoint on the connection it serves: after each commit
// that leaves the log at kFramesPerCheckpoint pages or more, the thread checkpoints through a
// connection of its own, without waiting for or blocking readers and writers (PASSIVE). Should
// the log still reach kFramesInline pages (the thread cannot keep up or cannot open the file),
// the committing connection checkpoints itself, as SQLite would. What is left when the last
// connection closes, SQLite checkpoints then.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

struct sqlite3;

namespace workstation::library {

class SqliteDb;

class WalCheckpointer {
public:
    static constexpr int kFramesPerCheckpoint = 1000;  // SQLite's own default
    static constexpr int kFramesInline = 16 * kFramesPerCheckpoint;

    // served must outlive this object.
    WalCheckpointer(const std::filesystem::path& library, SqliteDb& served);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Whether the thread has finished a checkpoint since the last call; for tests.
    bool TakeCheckpointDone();

private:
    static int OnCommit(void* self, sqlite3* db, const char* schema, int frames);
    void Run(std::stop_token stop);
    void Checkpoint(std::unique_ptr<SqliteDb>& own);

    std::filesystem::path m_library;
    SqliteDb& m_served;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_bDue = false;
    bool m_bDone = false;
    std::jthread m_thread;  // last, so that it stops before the members it uses go
};

}  // namespace workstation::library
