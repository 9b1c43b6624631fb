// The write-ahead log of a library connection: the checkpoint thread that copies the log back
// into the file, and commits that defer their flush to disk.

#include "workstation/TempFolder.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/WalCheckpointer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using workstation::library::SqliteDb;
using workstation::library::SqliteDeferredSync;
using workstation::library::SqliteStatement;
using workstation::library::WalCheckpointer;

std::int64_t Pragma(workstation::library::SqliteDb& db, const char* pragma)
{
    SqliteStatement read(db, pragma);
    return read.Step() ? read.ColumnInt(0) : -1;
}

// More pages than the log may hold before a checkpoint is due.
void WriteBigValue(workstation::library::SqliteDb& db, std::uint8_t fill)
{
    const std::vector<std::uint8_t> value(5 * 1024 * 1024, fill);
    SqliteStatement write(db, "INSERT INTO t (id, v) VALUES (1, ?1) ON CONFLICT (id) DO UPDATE SET v = excluded.v");
    write.BindBlob(1, value).Run();
}

bool WaitForCheckpoint(workstation::library::WalCheckpointer& checkpointer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!checkpointer.TakeCheckpointDone()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(WalCheckpointer, TheThreadCopiesTheLogBackAndTheNextCommitsStartTheLogAgain)
{
    TempFolder folder;
    const auto path = folder / "wal.db";
    workstation::library::SqliteDb db(path, SqliteDb::Mode::create);
    db.ExecConstant(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB);");
    workstation::library::WalCheckpointer checkpointer(path, db);
    WriteBigValue(db, 1);
    const auto logged = std::filesystem::file_size(path.string() + "-wal");
    ASSERT_TRUE(WaitForCheckpoint(checkpointer));
    EXPECT_GE(std::filesystem::file_size(path), 5u * 1024 * 1024) << "the pages are in the file itself";

    // SQLite's own checkpoint is off on this connection: without the thread's, the log would
    // hold both values now.
    WriteBigValue(db, 2);
    EXPECT_LE(std::filesystem::file_size(path.string() + "-wal"), logged + 64 * 1024);
    ASSERT_TRUE(WaitForCheckpoint(checkpointer));
    workstation::library::SqliteStatement read(db, "SELECT length(v), hex(substr(v, -1)) FROM t");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(5 * 1024 * 1024, read.ColumnInt(0));
    EXPECT_EQ("02", read.ColumnText(1));
}

TEST(SqliteDeferredSync, OnlyAWalConnectionDefersAndItsLevelComesBack)
{
    TempFolder folder;
    const struct {
        const char* setup;
        std::int64_t inside;
        std::int64_t after;
    } cases[] = {
        {"PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", 1, 2},
        {"PRAGMA journal_mode = WAL; PRAGMA synchronous = EXTRA", 1, 3},
        // A rollback journal keeps its level: NORMAL there can cost the file in a power cut.
        {"PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", 2, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        workstation::library::SqliteDb db(folder / ("sync" + std::to_string(++n) + ".db"), SqliteDb::Mode::create);
        db.ExecConstant(c.setup);
        {
            const workstation::library::SqliteDeferredSync deferred(db);
            EXPECT_EQ(c.inside, Pragma(db, "PRAGMA synchronous")) << c.setup;
        }
        EXPECT_EQ(c.after, Pragma(db, "PRAGMA synchronous")) << c.setup;
    }
}
